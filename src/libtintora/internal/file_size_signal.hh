// Keeping a write beyond the file size limit (RLIMIT_FSIZE) from killing the process, so that
// the writers can report "File too large" (header-only: the tools install files through it
// too).
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <string_view>

namespace tintora {

// Keeps a write beyond the file size limit (RLIMIT_FSIZE) from killing the process: while the
// guard lives SIGXFSZ is blocked, and one that the guarded writes raised is taken away again,
// so that the write just fails with EFBIG. A caller that blocks SIGXFSZ itself keeps it.
class FileSizeSignalGuard {
 public:
  FileSizeSignalGuard() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    active_ =
        pthread_sigmask(SIG_BLOCK, &signal_, &previous_) == 0 && !sigismember(&previous_, SIGXFSZ);
  }
  ~FileSizeSignalGuard() {
    if (!active_) return;
    sigset_t pending;
    if (raised_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
      const timespec no_wait{};
      sigtimedwait(&signal_, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  FileSizeSignalGuard(const FileSizeSignalGuard &) = delete;
  FileSizeSignalGuard &operator=(const FileSizeSignalGuard &) = delete;

  void note_file_too_big() { raised_ = true; }

 private:
  sigset_t signal_;
  sigset_t previous_;
  bool active_ = false;
  bool raised_ = false;
};

// Writes every byte to fd under the guard, again after an interrupted write; false with errno
// set when a write failed (EFBIG noted in the guard).
inline bool write_all(int fd, std::string_view bytes, FileSizeSignalGuard &guard) {
  while (!bytes.empty()) {
    const ssize_t written =
        ::write(fd, bytes.data(), bytes.size() < SSIZE_MAX ? bytes.size() : SSIZE_MAX);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EFBIG) guard.note_file_too_big();
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace tintora
