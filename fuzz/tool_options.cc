// The tool's option reader over a fuzzed argument vector: the input's NUL-separated words
// are the arguments behind the program name. The reader must end in one of its outcomes,
// name a known option when it finds one wrong, and leave every text setting pointing into
// the argument it came from.
#include <array>
#include <cstring>

#include "fuzz_targets.hh"
#include "tintora.h"
#include "../src/tools/tintora_device/options.hh"

namespace tintora::fuzz {
namespace {

constexpr size_t kMaxArguments = 64;

bool points_into_arguments(std::string_view value, const std::vector<std::string> &words) {
  for (const std::string &word : words) {
    const char *begin = word.c_str();
    if (value.data() >= begin && value.data() + value.size() <= begin + word.size()) return true;
  }
  return false;
}

void check_value(const std::optional<std::string_view> &value,
                 const std::vector<std::string> &words) {
  if (value) check(points_into_arguments(*value, words), "a setting points outside argv");
}

bool known_report_name(const std::string &name) {
  static const std::array<const char *, 5> names = {"-file_name", "-device_class", "-list_pos",
                                                    "-device", "-db-file"};
  for (const char *known : names)
    if (name == known) return true;
  return false;
}

}  // namespace

int tool_options(const uint8_t *data, size_t size) {
  silence_messages();
  const std::string input = as_text(data, size);
  std::vector<std::string> words{"tintora_device"};
  for (std::string_view word : split(input, '\0')) {
    if (words.size() > kMaxArguments) break;
    words.emplace_back(word);
  }
  std::vector<const char *> argv;
  for (const std::string &word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  const int debug_before = tintora_debug;
  device::Options options;
  const device::ParseResult result =
      device::parse_options(static_cast<int>(words.size()), argv.data(), options, nullptr);
  tintora_debug = debug_before;  // -v raises the library's level; keep runs independent

  switch (result.outcome) {
    case device::ParseOutcome::kRun:
      check(!(options.erase && !options.position_given()), "erase without a position runs");
      check(result.wrong_option.empty(), "a run with a wrong option");
      break;
    case device::ParseOutcome::kUsage:
      break;
    case device::ParseOutcome::kWrong:
      check(known_report_name(result.wrong_option), "unknown report name", result.wrong_option);
      break;
    default:
      fail("the option reader ended in no known outcome");
  }
  check(options.verbose >= 0, "a negative verbose count");
  if (options.erase || options.add) check(options.json, "-a or -e without JSON output");
  check_value(options.device_class, words);
  check_value(options.add_file, words);
  check_value(options.db_file, words);
  return 0;
}

}  // namespace tintora::fuzz
