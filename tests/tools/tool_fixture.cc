/*
 * Starts the tool as a child process in the scratch directory and collects what it leaves there. A
 * tag ties the steps of a run together: input is read from tag.in, start_with() launches the
 * process with output to tag.out and tag.err by default, and wait_for() reads those two files once
 * the process has ended. run(), run_with() and run_merged() do this in one call, each with a fixed
 * tag. JSON results are checked by a Python script run through the shell.
 */
#include "tool_fixture.hh"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "common/process.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

// A run that hangs is killed rather than holding up the suite.
constexpr unsigned kRunLimitSeconds = 120;

// Within single quotes the shell expands nothing, so only the quote itself needs care: it closes
// the string, adds an escaped quote and opens a new string. For example, d['x'] becomes
// 'd['\''x'\'']'.
std::string shell_quote(const std::string &text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// The name of a "NAME=value" entry, or the whole of a bare name.
std::string_view variable_name(std::string_view entry) {
  // Without a '=' find() gives npos, and substr() then takes the whole entry.
  return entry.substr(0, entry.find('='));
}

// Applies the changes in order to a copy of env. "HOME=/x" removes the old HOME entry and appends
// the new one, a bare "HOME" only removes it, and "HOME=" leaves the variable set but empty.
std::vector<std::string> changed(std::vector<std::string> env,
                                 const std::vector<std::string> &changes) {
  for (const std::string &change : changes) {
    std::erase_if(env, [&](const std::string &entry) {
      return variable_name(entry) == variable_name(change);
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

}  // namespace

bool file_exists(const std::string &path) {
  return fs::exists(path);
}

std::string data_file(const std::string &name) {
  return std::string(TINTORA_TEST_DATA_DIR) + "/" + name;
}

// Only the home directory is created; the two configuration paths are just named. user_db() and
// system_db() are built from them, so a suite that overrides SetUp() must call this one before
// using either.
void ToolTest::SetUp() {
  home_ = scratch_ + "/home";
  config_home_ = scratch_ + "/config";
  config_dirs_ = scratch_ + "/etc-xdg";
  fs::create_directories(home_);
}

std::string ToolTest::program() const {
  return TINTORA_DEVICE_PATH;
}

// The list starts from fixed values instead of a copy of the test's own environment, so personal
// settings and locale do not change the results.
std::vector<std::string> ToolTest::environment() const {
  std::vector<std::string> env = {"HOME=" + home_, "XDG_CONFIG_HOME=" + config_home_,
                                  "XDG_CONFIG_DIRS=" + config_dirs_, "PATH=/usr/bin:/bin",
                                  "LC_ALL=C"};
  // Sanitizer settings of the test run reach the tool too.
  for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char *value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
#ifdef TINTORA_GCOV_COUNTERS_SHIM_PATH
  // A coverage build's tool writes its counters past a run's file size limit too.
  env.push_back("LD_PRELOAD=" TINTORA_GCOV_COUNTERS_SHIM_PATH);
#endif
  return env;
}

int ToolTest::start(const std::vector<std::string> &args, const std::string &tag,
                    bool merged_output) const {
  RunSetup setup;
  setup.merged_output = merged_output;
  return start_with(args, tag, setup);
}

// Returns without waiting. Runs that overlap need different tags, or they would share their files.
int ToolTest::start_with(const std::vector<std::string> &args, const std::string &tag,
                         const RunSetup &setup) const {
  const std::string in_path = scratch_ + "/" + tag + ".in";
  const std::string out_path = scratch_ + "/" + tag + ".out";
  const std::string err_path = scratch_ + "/" + tag + ".err";
  // Input that a test has already written under this tag is kept. That includes input left from an
  // earlier run, which is why run() and its variants write theirs anew each time.
  if (!file_exists(in_path)) write_file(in_path, "");

  ProcessSetup process;
  process.argv = {program()};
  process.argv.insert(process.argv.end(), args.begin(), args.end());
  // The test's changes come last, so they also override what a suite's own environment() returns.
  process.environment = changed(environment(), environment_changes_);
  process.input = in_path;
  process.output = setup.output.empty() ? out_path : setup.output;
  process.error = err_path;
  process.merged_output = setup.merged_output;
  process.close_output = setup.close_output;
  // Relative names in the arguments, such as new.json, therefore mean files in the scratch
  // directory.
  process.directory = scratch_;
  process.timeout_seconds = kRunLimitSeconds;
  // Limits and ignored signals survive exec, so what is set here holds for the tool. The values
  // are captured by copy, and false reports that a limit could not be set.
  process.before_exec = [size = setup.file_size, files = setup.open_files] {
    if (size) {
      // The soft limit alone, which is the one the kernel enforces: the hard one stays, so that
      // the coverage build's counters can still be written as the run ends.
      rlimit limit{};
      if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
      limit.rlim_cur = *size;
      // SIGXFSZ would kill the tool at the limit; when it is ignored, the write fails with EFBIG
      // and the tool's own error handling is tested.
      if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    }
    // The zeros only fill the structure when no limit was asked for; the test of files below then
    // skips the call.
    const rlimit open_limit{files.value_or(0), files.value_or(0)};
    return !files || ::setrlimit(RLIMIT_NOFILE, &open_limit) == 0;
  };
  return start_process(process);
}

// The tag must be the one the process was started with. The files are read only after the process
// has ended, when they are complete.
RunResult ToolTest::wait_for(int pid, const std::string &tag) const {
  RunResult result;
  result.exit_code = wait_process(pid);
  result.out = read_file(scratch_ + "/" + tag + ".out");
  result.err = read_file(scratch_ + "/" + tag + ".err");
  return result;
}

RunResult ToolTest::run(const std::vector<std::string> &args, const std::string &stdin_text) const {
  write_file(scratch_ + "/run.in", stdin_text);
  return wait_for(start(args, "run"), "run");
}

RunResult ToolTest::run_with(const std::vector<std::string> &args, const RunSetup &setup) const {
  write_file(scratch_ + "/setup.in", "");
  return wait_for(start_with(args, "setup", setup), "setup");
}

RunResult ToolTest::run_merged(const std::vector<std::string> &args) const {
  write_file(scratch_ + "/merged.in", "");
  return wait_for(start(args, "merged", true), "merged");
}

void ToolTest::put_user_db(std::string_view text) const {
  write_file(user_db(), text);
}

// Gives what the script prints without its trailing newlines, so "True\n" is compared as "True".
// The script's own error messages are discarded, leaving "<invalid>" as the only sign of failure.
std::string ToolTest::json_eval(const std::string &file, const std::string &expression) {
  const std::string script = std::string(TINTORA_SOURCE_DIR) + "/tests/tools/json_eval.py";
  const std::string command = "python3 " + shell_quote(script) + " " + shell_quote(file) + " " +
                              shell_quote(expression) + " 2>/dev/null";
  std::FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "<invalid>";
  std::string output;
  char buffer[512];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // The exit status is known only here, after all output is read, so output from a script that
  // then failed is thrown away.
  if (::pclose(pipe) != 0) return "<invalid>";
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Takes the first key that ends in "model", so EDID_model counts as well as model. A device that
// is not an object has no items(), which makes the whole expression fail.
std::string ToolTest::device_models(const std::string &file) {
  return json_eval(file,
                   "' '.join(c + ':' + ','.join(next((v for k, v in x.items() if "
                   "k.endswith('model')), '-') for x in devices) for c, devices in "
                   "d['org']['zephyrane']['tintora']['device'].items())");
}

// Each call overwrites the same scratch file, which is finished with once json_eval() returns.
std::string ToolTest::json_eval_text(const std::string &text, const std::string &expression) const {
  const std::string file = scratch_ + "/evaluated.json";
  write_file(file, text);
  return json_eval(file, expression);
}

}  // namespace tintora::test
