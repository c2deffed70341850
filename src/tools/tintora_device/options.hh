// The command line of tintora_device: its settings, the option table that reads them, and the
// usage text. Nothing here ends the process, so a fuzz target can drive the reader in-process.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tintora::device {

// The settings one run works with. Text values point into the argument vector.
struct Options {
  int verbose = 0;
  bool list = false;
  bool long_listing = false;
  bool json = false;
  bool add = false;
  bool erase = false;
  bool write = false;
  bool system = false;
  bool show_path = false;
  int position = -1;  // -1: no device selected
  std::optional<std::string_view> device_class;
  std::optional<std::string_view> add_file;  // none: standard input
  std::optional<std::string_view> db_file;   // none: locate the database

  bool position_given() const { return position != -1; }
};

// What reading the arguments ended with.
enum class ParseOutcome {
  kRun,    // go on with the settings
  kUsage,  // print the usage text and end with 0
  kWrong,  // report the wrong option, print the usage text and end with 1
};

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::kRun;
  std::string wrong_option;  // report name of the wrong option (kWrong)
};

// Reads argv[1..argc-1] into options. With verbose on, value options echo their values to
// echo (standard error in the tool; may be NULL to stay silent).
ParseResult parse_options(int argc, const char *const *argv, Options &options,
                          std::FILE *echo = stderr);

// Writes the usage text; program is argv[0].
void print_usage(std::FILE *out, const char *program);

}  // namespace tintora::device
