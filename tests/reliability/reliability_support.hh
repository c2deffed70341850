// Helpers of the reliability tests: scratch directories, environment overrides, whole-file
// reading and writing, running the tool (or another program) as a subprocess under chosen
// limits, and a comparable summary of the devices in a database text.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/child_exit.hh"
#include "common/process.hh"
#include "common/scoped_env.hh"
#include "common/test_support.hh"
#include "internal/device_database.hh"
#include "internal/tree_json.hh"
#include "tintora.h"

namespace tintora::test {

namespace fs = std::filesystem;

inline std::string example_database() {
  return read_file(fs::path(TINTORA_SOURCE_DIR) / "examples" / "devices.json");
}

// Sends the library's and the JSON layer's messages to one hook while it lives, then puts
// back the hooks it found.
class MessageHooks {
 public:
  explicit MessageHooks(tintoraMessage_f hook)
      : library_(tintoraMessage_p), json_layer_(quor_message_p) {
    tintoraMessageFuncSet(hook);
    quor_message_func_set(hook);
  }
  ~MessageHooks() {
    tintoraMessageFuncSet(library_);
    quor_message_func_set(json_layer_);
  }
  MessageHooks(const MessageHooks &) = delete;
  MessageHooks &operator=(const MessageHooks &) = delete;

 private:
  tintoraMessage_f library_;
  quor_message_f json_layer_;
};

// A message hook that drops every message, for tests that check results, not reports.
inline int ignore_message(int, const void *, const char *, ...) {
  return 0;
}

// A home of its own: HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS inside a scratch directory,
// so that the user's database is <scratch>/config/color/settings/tintora.json.
class ScratchHome {
 public:
  ScratchHome()
      : home_("HOME", dir_ / "home"),
        config_home_("XDG_CONFIG_HOME", dir_ / "config"),
        config_dirs_("XDG_CONFIG_DIRS", dir_ / "system") {
    fs::create_directories(dir_ / "home");
  }
  fs::path user_db() const {
    return fs::path(dir_.path()) / "config" / "color" / "settings" / "tintora.json";
  }
  fs::path dir() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  ScopedEnv home_, config_home_, config_dirs_;
};

struct ToolRun {
  int exit_code = -1;  // 128 + signal number when the tool was killed
  std::string out;
  std::string err;
};

struct ToolLimits {
  std::optional<rlim_t> file_size;  // RLIMIT_FSIZE of the child
  unsigned timeout_seconds = 30;    // the child is killed (SIGALRM) when it runs longer
};

// How a child is set up besides its limits.
struct ChildSetup {
  std::vector<std::string> environment;  // "NAME=value" entries added to the child's
  std::optional<uid_t> user;       // run as this user and the group of the same number (root only)
  std::optional<fs::path> output;  // standard output goes here instead of dir/tool.out
};

// The user that tests run as when they must not be root: nobody on Debian.
constexpr uid_t kUnprivilegedUser = 65534;

// Drops root to the user (and its same-numbered group) for good; false when that failed.
inline bool become_user(uid_t user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(user)) == 0 &&
         ::setuid(user) == 0;
}

inline int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts program (environment inherited, plus the setup's entries) with stdout and stderr
// going to files in dir (or as the setup says), which are opened before the child gives up root;
// the caller waits. stdin is /dev/null.
inline pid_t start_program(const std::string &program, const std::vector<std::string> &args,
                           const fs::path &dir, const ToolLimits &limits = {},
                           const ChildSetup &setup = {}) {
  ProcessSetup process;
  process.argv = {program};
  process.argv.insert(process.argv.end(), args.begin(), args.end());
  process.overrides = setup.environment;
  process.input = "/dev/null";
  process.output = setup.output.value_or(dir / "tool.out").string();
  process.error = (dir / "tool.err").string();
  process.timeout_seconds = limits.timeout_seconds;
  process.before_exec = [file_size = limits.file_size, user = setup.user] {
    if (file_size) {
      const rlimit limit{*file_size, *file_size};
      ::setrlimit(RLIMIT_FSIZE, &limit);
#ifdef TINTORA_COVERAGE
      // The counters a coverage build writes at exit would pass the limit and kill the child.
      ::signal(SIGXFSZ, SIG_IGN);
#endif
    }
    return !user || become_user(*user);
  };
  return start_process(process);
}

inline pid_t start_tool(const std::vector<std::string> &args, const fs::path &dir,
                        const ToolLimits &limits = {}) {
  return start_program(TINTORA_DEVICE_PATH, args, dir, limits);
}

inline ToolRun wait_tool(pid_t pid, const fs::path &dir) {
  return {wait_process(pid), read_file(dir / "tool.out"), read_file(dir / "tool.err")};
}

inline ToolRun run_program(const std::string &program, const std::vector<std::string> &args,
                           const fs::path &dir, const ToolLimits &limits = {},
                           const ChildSetup &setup = {}) {
  return wait_tool(start_program(program, args, dir, limits, setup), dir);
}

inline ToolRun run_tool(const std::vector<std::string> &args, const fs::path &dir,
                        const ToolLimits &limits = {}) {
  return run_program(TINTORA_DEVICE_PATH, args, dir, limits);
}

// The names in a directory, sorted, so that a test sees what a writer left behind.
inline std::vector<std::string> names_in(const fs::path &dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The device node of a database text written as JSON, so that two databases compare by
// their devices; "<unparsable>" when the text is no JSON, "<no devices>" without the node.
inline std::string device_summary(const std::string &text) {
  tintoraJValue *root = tintoraJTreeParse(text.c_str(), nullptr, 0);
  if (!root) return "<unparsable>";
  tintoraJValue *devices = tintoraJTreeGet(root, kDeviceChain, tintoraJTypeObject);
  std::string summary = "<no devices>";
  if (devices) {
    const unique_text json = tree_json(*devices);
    summary = json ? json.get() : "<no text>";
  }
  tintoraJTreeFree(root);
  return summary;
}

}  // namespace tintora::test
