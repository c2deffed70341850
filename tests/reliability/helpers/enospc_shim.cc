// A preload library for tests that makes the disk look full below one directory, where no
// real small file system can be mounted. With TINTORA_TEST_ENOSPC_DIR naming a directory (as
// the kernel spells it, symbolic links resolved), the calls named in TINTORA_TEST_ENOSPC_CALLS
// ("write" for write, pwrite and writev; "fsync" for fsync and fdatasync; "close" for close,
// which still closes the descriptor, as a network file system reports a late write error;
// write and fsync when unset) fail with ENOSPC on files below it. TINTORA_TEST_ENOSPC_AFTER lets
// that many bytes through first, the last of them as a short write, as a file system does when it
// fills up. Every other call goes through unchanged.
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool names_call(const char *call) {
  const char *calls = std::getenv("TINTORA_TEST_ENOSPC_CALLS");
  if (!calls) return std::strcmp(call, "close") != 0;
  return std::strstr(calls, call);
}

bool below_full_directory(int fd) {
  const char *dir = std::getenv("TINTORA_TEST_ENOSPC_DIR");
  if (!dir || !*dir) return false;
  const int saved_errno = errno;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  errno = saved_errno;
  if (length < 0) return false;
  target[length] = '\0';
  const size_t dir_length = std::strlen(dir);
  return std::strncmp(target, dir, dir_length) == 0 && target[dir_length] == '/';
}

// The bytes still allowed through before the disk is full.
std::atomic<long long> &room_left() {
  static std::atomic<long long> room{[] {
    const char *after = std::getenv("TINTORA_TEST_ENOSPC_AFTER");
    return after ? std::atoll(after) : 0LL;
  }()};
  return room;
}

// How many of size bytes a write below the full directory may still write: 0 when none
// (errno is then ENOSPC), -1 when the call is not affected at all.
ssize_t allowed_bytes(int fd, size_t size) {
  if (!names_call("write") || !below_full_directory(fd)) return -1;
  const long long room = room_left().load();
  if (room <= 0) {
    errno = ENOSPC;
    return 0;
  }
  const long long granted =
      static_cast<long long>(size) < room ? static_cast<long long>(size) : room;
  room_left() -= granted;
  return static_cast<ssize_t>(granted);
}

template <typename Function>
Function next(const char *name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool sync_fails(int fd) {
  if (!names_call("fsync") || !below_full_directory(fd)) return false;
  errno = ENOSPC;
  return true;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void *bytes, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
  const ssize_t allowed = allowed_bytes(fd, size);
  if (allowed == 0) return -1;
  return real(fd, bytes, allowed < 0 ? size : static_cast<size_t>(allowed));
}

ssize_t pwrite(int fd, const void *bytes, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
  const ssize_t allowed = allowed_bytes(fd, size);
  if (allowed == 0) return -1;
  return real(fd, bytes, allowed < 0 ? size : static_cast<size_t>(allowed), offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count) {
  static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
  if (names_call("write") && below_full_directory(fd)) {
    errno = ENOSPC;  // short vectored writes are not modelled: the disk is simply full
    return -1;
  }
  return real(fd, vector, count);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  return sync_fails(fd) ? -1 : real(fd);
}

int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  return sync_fails(fd) ? -1 : real(fd);
}

int close(int fd) {
  static const auto real = next<int (*)(int)>("close");
  const bool fails = names_call("close") && below_full_directory(fd);
  const int result = real(fd);
  if (result != 0 || !fails) return result;
  errno = ENOSPC;
  return -1;
}

}  // extern "C"
