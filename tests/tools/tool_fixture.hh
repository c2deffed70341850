// Runs the built tintora_device as a subprocess in a scratch directory of its own: its own
// HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS, a chosen standard input, and standard output and
// standard error captured into files.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_support.hh"

namespace tintora::test {

// The device node of the document json_eval() binds to d, as a Python expression.
inline constexpr const char *kDevices = "d['org']['zephyrane']['tintora']['device']";

struct RunResult {
  int exit_code = -1;  // 128 + signal number when the tool was killed
  std::string out;
  std::string err;
};

bool file_exists(const std::string &path);
std::string data_file(const std::string &name);  // a file of tests/tools/data

// How a run's standard output and limits are set up, for start_with().
struct RunSetup {
  bool merged_output = false;        // standard error into the standard output's file (as 2>&1)
  std::string output;                // standard output goes to this file instead (/dev/full, say)
  bool close_output = false;         // the run starts with its standard output closed (as >&-)
  std::optional<rlim_t> file_size;   // RLIMIT_FSIZE of the run, which ignores SIGXFSZ then
  std::optional<rlim_t> open_files;  // RLIMIT_NOFILE of the run: a leaked descriptor runs out
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The program the fixture runs: tintora_device here; suites of other tools override it.
  virtual std::string program() const;

  // Runs the tool with args (argv[0] is the tool's path); stdin_text is its standard input.
  RunResult run(const std::vector<std::string> &args, const std::string &stdin_text = "") const;
  // As run(), with standard output and standard error into one file (as 2>&1 does): the
  // result's out holds both, in the order they were written.
  RunResult run_merged(const std::vector<std::string> &args) const;
  // Starts the tool without waiting for it; wait_for() collects it.
  int start(const std::vector<std::string> &args, const std::string &tag,
            bool merged_output = false) const;
  int start_with(const std::vector<std::string> &args, const std::string &tag,
                 const RunSetup &setup) const;
  // As run(), set up so.
  RunResult run_with(const std::vector<std::string> &args, const RunSetup &setup) const;
  RunResult wait_for(int pid, const std::string &tag) const;

  // The user's database path as the tool locates it.
  std::string user_db() const { return config_home_ + "/color/settings/tintora.json"; }
  std::string system_db() const { return config_dirs_ + "/color/settings/tintora.json"; }
  // Places text as the user's database.
  void put_user_db(std::string_view text) const;
  std::string scratch(const std::string &name) const { return scratch_ + "/" + name; }

  // Evaluates a Python expression over the JSON document in file, bound to d, with the script
  // json_eval.py beside the tests (a strict parser: a trailing NUL byte or any other stray
  // byte fails). "<invalid>" when it fails.
  static std::string json_eval(const std::string &file, const std::string &expression);
  // The classes of a device database document with the models of their devices, such as
  // "monitor:AD24,V32 printer:P1" ("-" for a device without a model key).
  static std::string device_models(const std::string &file);
  // The same for a text, such as the tool's standard output.
  std::string json_eval_text(const std::string &text, const std::string &expression) const;

  virtual std::vector<std::string> environment() const;

  // Changes a test makes to the runs' environment, over what environment() gives: a "NAME=value"
  // entry replaces the variable, a bare "NAME" leaves it out.
  std::vector<std::string> environment_changes_;

  ScratchDir scratch_dir_;
  std::string scratch_ = scratch_dir_.path();
  std::string home_;
  std::string config_home_;
  std::string config_dirs_;
};

}  // namespace tintora::test
