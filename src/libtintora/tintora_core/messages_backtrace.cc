// The debugger backtrace that tintora_backtrace adds to every formatted message.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "internal/descriptors.hh"
#include "messages.hh"

namespace tintora::messages {

void print_backtrace() {
  const pid_t pid = getpid();
  // mkstemp makes the script a new file, readable and writable by its owner only.
  char script_path[] = "/tmp/tintora_gdb_temp.XXXXXX";
  const int made = mkstemp(script_path);
  const int fd = above_standard_descriptors(made);
  if (made >= 0 && fd < 0) std::remove(script_path);
  FILE *script = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!script) {
    if (fd >= 0) {
      close(fd);
      std::remove(script_path);
    }
    std::fprintf(stderr, "%s:%d %s() Could not open %s\n", TINTORA_MODULE, __LINE__,
                 "tintoraMessageFormat", script_path);
    return;
  }
  std::fprintf(script, "attach %d\n", static_cast<int>(pid));
  std::fputs("thread 1\nbacktrace\ndetach", script);
  std::fclose(script);

  std::fprintf(stderr, "GDB output:\n");
  std::fflush(stderr);
  const std::string command = std::string("gdb -batch -x ") + script_path;
  // What gdb (or the shell, when there is none) has to say shows on standard error itself.
  [[maybe_unused]] const int status = std::system(command.c_str());
  std::remove(script_path);
}

}  // namespace tintora::messages
