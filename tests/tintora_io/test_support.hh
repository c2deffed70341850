// Small helpers shared by the file, base-directory and glob tests: a scratch directory,
// saved environment variables, a forked child, and a message hook that records reports.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_recorder.hh"
#include "common/scoped_env.hh"
#include "common/child_exit.hh"
#include "common/test_support.hh"
#include "tintora.h"

namespace tintora::test {

inline mode_t permission_bits(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  return info.st_mode & 07777;
}

inline std::vector<std::string> directory_entries(const std::string &directory) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  return names;
}

// Runs body in a forked child and returns its exit status (or 128 + signal when it was
// killed). The body returns 0 for success and a distinct number for each failed check.
inline int run_in_child(const std::function<int()> &body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) child_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Sets tintora_debug for the lifetime of the object.
class ScopedDebugLevel {
 public:
  explicit ScopedDebugLevel(int level) : saved_(tintora_debug) { tintora_debug = level; }
  ~ScopedDebugLevel() { tintora_debug = saved_; }
  ScopedDebugLevel(const ScopedDebugLevel &) = delete;
  ScopedDebugLevel &operator=(const ScopedDebugLevel &) = delete;

 private:
  int saved_;
};

// Sets the process umask for the lifetime of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask &) = delete;
  ScopedUmask &operator=(const ScopedUmask &) = delete;

 private:
  mode_t saved_;
};

}  // namespace tintora::test
