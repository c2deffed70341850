// Helpers of the reliability tests: scratch directories, environment overrides, whole-file
// reading and writing, running the tool as a subprocess, and a comparable summary of the
// devices in a database text.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tintora.h"

namespace tintora::reliability {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path &path, const std::string &text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string example_database() {
  return read_file(fs::path(TINTORA_SOURCE_DIR) / "examples" / "devices.json");
}

// A fresh directory below the temporary directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "tintora_reliability.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const fs::path &path() const { return path_; }
  fs::path operator/(const std::string &name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Sets (or, with no value, unsets) an environment variable for the object's life.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, std::optional<std::string> value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A home of its own: HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS inside a scratch directory,
// so that the user's database is <scratch>/config/color/settings/tintora.json.
class ScratchHome {
 public:
  ScratchHome()
      : home_("HOME", (dir_ / "home").string()),
        config_home_("XDG_CONFIG_HOME", (dir_ / "config").string()),
        config_dirs_("XDG_CONFIG_DIRS", (dir_ / "system").string()) {
    fs::create_directories(dir_ / "home");
  }
  fs::path user_db() const { return dir_ / "config" / "color" / "settings" / "tintora.json"; }
  const ScratchDir &dir() const { return dir_; }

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

inline int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts the tool (environment inherited) with stdout and stderr going to files in dir; the
// caller waits. stdin is /dev/null.
inline pid_t start_tool(const std::vector<std::string> &args, const fs::path &dir,
                        const ToolLimits &limits = {}) {
  const std::string out = (dir / "tool.out").string(), err = (dir / "tool.err").string();
  std::vector<std::string> words{TINTORA_DEVICE_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (limits.file_size) {
    const rlimit limit{*limits.file_size, *limits.file_size};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ::alarm(limits.timeout_seconds);
  if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
      !std::freopen(err.c_str(), "w", stderr))
    ::_exit(126);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

inline ToolRun wait_tool(pid_t pid, const fs::path &dir) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {exit_code_of(status), read_file(dir / "tool.out"), read_file(dir / "tool.err")};
}

inline ToolRun run_tool(const std::vector<std::string> &args, const fs::path &dir,
                        const ToolLimits &limits = {}) {
  return wait_tool(start_tool(args, dir, limits), dir);
}

// The device node of a database text written as JSON, so that two databases compare by
// their devices; "<unparsable>" when the text is no JSON, "<no devices>" without the node.
inline std::string device_summary(const std::string &text) {
  tintoraJValue *root = tintoraJTreeParse(text.c_str(), nullptr, 0);
  if (!root) return "<unparsable>";
  const char *chain[] = {"org", "zephyrane", "tintora", "device", nullptr};
  tintoraJValue *devices = tintoraJTreeGet(root, chain, tintoraJTypeObject);
  std::string summary = "<no devices>";
  if (devices) {
    int level = 0;
    char *json = nullptr;
    tintoraJTreeToJson(devices, &level, &json);
    summary = json ? json : "<no text>";
    std::free(json);
  }
  tintoraJTreeFree(root);
  return summary;
}

}  // namespace tintora::reliability
