// A preload library for the tool runs of a coverage build. A tool writes its gcov counters as
// it ends, into files of the build tree; a run that tests the file size limit would have those
// writes fail (or be killed by SIGXFSZ for them) and say so on its standard error, which the
// test checks. When a counter file is opened, the process is past its last write of its own:
// the soft limit goes back up to the hard one and SIGXFSZ is ignored, so the counters go out
// and the run is judged by what the tool did. Every call goes on to the C library unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool names_counter_file(const char *path) {
  const size_t length = path ? std::strlen(path) : 0;
  return length > 5 && std::strcmp(path + length - 5, ".gcda") == 0;
}

void lift_file_size_limit(const char *path) {
  if (!names_counter_file(path)) return;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

template <typename Function>
Function next(const char *name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The mode argument of open, present when the flags create a file.
mode_t mode_of(int flags, std::va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char *path, int flags, ...) {
  static const auto real = next<int (*)(const char *, int, ...)>("open");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  lift_file_size_limit(path);
  return real(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  static const auto real = next<int (*)(const char *, int, ...)>("open64");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  lift_file_size_limit(path);
  return real(path, flags, mode);
}

FILE *fopen(const char *path, const char *mode) {
  static const auto real = next<FILE *(*)(const char *, const char *)>("fopen");
  lift_file_size_limit(path);
  return real(path, mode);
}

FILE *fopen64(const char *path, const char *mode) {
  static const auto real = next<FILE *(*)(const char *, const char *)>("fopen64");
  lift_file_size_limit(path);
  return real(path, mode);
}

}  // extern "C"
