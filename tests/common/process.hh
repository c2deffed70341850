// The tests' one way of running a program in a process of its own: its arguments and
// environment, where its standard streams go, a time limit, and what the child does last
// before it runs the program (limits, another user, closed descriptors).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/child_exit.hh"

extern char **environ;

namespace tintora::test {

struct ProcessSetup {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // The whole environment of the program; none: the test's own, with overrides over it.
  std::optional<std::vector<std::string>> environment;
  std::vector<std::string> overrides;  // "NAME=value" entries put over the environment
  // Files for standard input, output and error; an empty name keeps the test's descriptor.
  std::string input, output, error;
  bool merged_output = false;      // standard error into the output's file (as 2>&1)
  bool close_output = false;       // standard output closed (as >&-)
  std::string directory;           // the working directory; empty: the test's own
  unsigned timeout_seconds = 120;  // a run that hangs is killed rather than holding up a suite
  // Runs in the child after the streams are set up, just before the program; exits 125 when
  // it returns false.
  std::function<bool()> before_exec;
};

namespace process_detail {

inline std::vector<char *> pointers(std::vector<std::string> &words) {
  std::vector<char *> list;
  list.reserve(words.size() + 1);
  for (std::string &word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

// Makes the file the child's descriptor target; false when it cannot be opened.
inline bool redirect(const std::string &path, int flags, int target) {
  if (path.empty()) return true;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  if (fd != target && (::dup2(fd, target) < 0 || ::close(fd) != 0)) return false;
  return true;
}

}  // namespace process_detail

// Starts the program without waiting for it; wait_process() collects it. -1 when fork fails.
// A child that cannot set up its streams or directory exits 126, one that cannot run the
// program 127.
inline pid_t start_process(const ProcessSetup &setup) {
  std::vector<std::string> words = setup.argv;
  std::vector<char *> argv = process_detail::pointers(words);
  std::vector<std::string> entries = setup.environment.value_or(std::vector<std::string>{});
  std::vector<char *> env = process_detail::pointers(entries);
  std::vector<std::string> overrides = setup.overrides;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  using process_detail::redirect;
  const int write_flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!redirect(setup.input, O_RDONLY, 0) || !redirect(setup.output, write_flags, 1) ||
      (setup.merged_output ? ::dup2(1, 2) < 0 : !redirect(setup.error, write_flags, 2)) ||
      (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0))
    child_exit(126);
  if (setup.close_output) ::close(1);
  if (!setup.environment)
    for (std::string &entry : overrides) ::putenv(entry.data());
  if (setup.before_exec && !setup.before_exec()) child_exit(125);
  ::alarm(setup.timeout_seconds);
  ::execve(argv[0], argv.data(), setup.environment ? env.data() : environ);
  child_exit(127);
}

// Waits for the process: its exit code, 128 + the signal's number when a signal ended it, -1
// when it cannot be waited for.
inline int wait_process(pid_t pid) {
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (pid <= 0 || waited != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

inline int run_process(const ProcessSetup &setup) {
  return wait_process(start_process(setup));
}

}  // namespace tintora::test
