// Keeps the files the library opens off the standard descriptors 0, 1 and 2. In a process
// that closed one of them (a daemon, a tool started with 2>&-), the next open takes its
// number, and whatever the program then writes to its standard output or error would land in
// the database, its temporary or its lock file (header-only: the tools take their locks
// through the same helpers).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tintora {

// Returns fd itself when it lies above the standard descriptors (or is -1); otherwise a
// duplicate above them, with close-on-exec, after closing fd: -1 with errno when that fails.
inline int above_standard_descriptors(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

// Whether the descriptor fd is closed.
inline bool is_closed_descriptor(int fd) {
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// For a program's start: opens /dev/null on each of 0, 1 and 2 that is closed, so that the
// files it opens later never take their numbers and what it writes to its standard streams
// goes nowhere. With keep_output_failing, a closed standard output gets /dev/null opened for
// reading only instead: writes to it still fail (EBADF) as they did on the closed descriptor,
// so that the program can tell that its output was lost. False when one could not be opened.
inline bool open_missing_standard_descriptors(bool keep_output_failing = false) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!is_closed_descriptor(fd)) continue;
    const bool read_only = fd == STDIN_FILENO || (fd == STDOUT_FILENO && keep_output_failing);
    // The lowest free number is fd itself, as every lower one is open.
    const int opened = ::open("/dev/null", read_only ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace tintora
