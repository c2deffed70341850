// Runs the built tintora_device as a subprocess in a scratch directory of its own: its own
// HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS, a chosen standard input, and standard output and
// standard error captured into files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tintora::tool_test {

struct RunResult {
  int exit_code = -1;  // 128 + signal number when the tool was killed
  std::string out;
  std::string err;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, std::string_view content);
bool file_exists(const std::string &path);
std::string data_file(const std::string &name);  // a file of tests/tools/data

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program the fixture runs: tintora_device here; suites of other tools override it.
  virtual std::string program() const;

  // Runs the tool with args (argv[0] is the tool's path); stdin_text is its standard input.
  RunResult run(const std::vector<std::string> &args, const std::string &stdin_text = "") const;
  // Starts the tool without waiting for it; wait_for() collects it.
  int start(const std::vector<std::string> &args, const std::string &tag) const;
  RunResult wait_for(int pid, const std::string &tag) const;

  // The user's database path as the tool locates it.
  std::string user_db() const { return config_home_ + "/color/settings/tintora.json"; }
  std::string system_db() const { return config_dirs_ + "/color/settings/tintora.json"; }
  // Places text as the user's database.
  void put_user_db(std::string_view text) const;
  std::string scratch(const std::string &name) const { return scratch_ + "/" + name; }

  // Evaluates a Python expression over the JSON document in file, bound to d (a strict
  // parser: a trailing NUL byte or any other stray byte fails). "<invalid>" when it fails.
  static std::string json_eval(const std::string &file, const std::string &expression);
  // The classes of a device database document with the models of their devices, such as
  // "monitor:AD24,V32 printer:P1" ("-" for a device without a model key).
  static std::string device_models(const std::string &file);
  // The same for a text, such as the tool's standard output.
  std::string json_eval_text(const std::string &text, const std::string &expression) const;

  virtual std::vector<std::string> environment() const;

  std::string scratch_;
  std::string home_;
  std::string config_home_;
  std::string config_dirs_;
};

}  // namespace tintora::tool_test
