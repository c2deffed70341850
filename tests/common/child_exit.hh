// Ends a forked child at once, as _exit does: no exit handlers, no destructors of objects the
// child shares with its parent. A coverage build first writes the child's gcov counters, which
// _exit would drop, so that code run only in children counts as run.
#pragma once

#include <unistd.h>

#ifdef TINTORA_COVERAGE
#include <sys/resource.h>

#include <csignal>

extern "C" void __gcov_dump(void);
#endif

namespace tintora::test {

[[noreturn]] inline void child_exit(int status) {
#ifdef TINTORA_COVERAGE
  // A child that tested a file size limit must not be killed for its counters.
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  __gcov_dump();
#endif
  ::_exit(status);
}

}  // namespace tintora::test
