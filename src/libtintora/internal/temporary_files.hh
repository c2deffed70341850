// The temporaries the writer makes beside a file it replaces (".<name>.tmp.<pid>.<seq>.<ns>"),
// and the removal of those that writers killed in the middle of a write left behind.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "internal/symlinks.hh"

namespace tintora {

inline constexpr size_t kMaxTempBaseName = 200;  // keeps a temporary's name inside NAME_MAX

// ".<name>.tmp." for the file target: what every temporary's name beside it begins with.
inline std::string temporary_name_prefix(std::string_view target) {
  std::string prefix(".");
  prefix.append(final_name(target).substr(0, kMaxTempBaseName)).append(".tmp.");
  return prefix;
}

// A new name for a temporary beside target: its prefix, this process's id (by which a later
// writer tells whether the writer is gone), a sequence number and the time's nanoseconds.
inline std::string temporary_name(std::string_view target) {
  static std::atomic<unsigned> sequence{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return temporary_name_prefix(target) + std::to_string(::getpid()) + "." +
         std::to_string(sequence.fetch_add(1)) + "." + std::to_string(now.tv_nsec);
}

// Removes the temporaries for the file target_name in the open directory whose writer process
// is gone; the descriptor stays open. A temporary whose process still runs is left alone, so
// a writer running beside keeps its own.
inline void remove_orphaned_temporaries_in(int directory_fd, std::string_view target_name) {
  const std::string prefix = temporary_name_prefix(target_name);
  const int own_fd = ::fcntl(directory_fd, F_DUPFD_CLOEXEC, 3);
  if (own_fd < 0) return;
  ::lseek(own_fd, 0, SEEK_SET);
  DIR *directory = ::fdopendir(own_fd);
  if (!directory) {
    ::close(own_fd);
    return;
  }
  while (const dirent *entry = ::readdir(directory)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) continue;
    const char *pid_text = entry->d_name + prefix.size();
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(pid_text, &end, 10);
    if (end == pid_text || *end != '.' || errno || pid <= 0 || pid != static_cast<pid_t>(pid))
      continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(directory), entry->d_name, 0);
  }
  ::closedir(directory);
}

// Removes the temporaries beside target whose writer process is gone (see above).
inline void remove_orphaned_temporaries(const std::string &target) {
  const int directory =
      ::open(std::string(directory_of(target)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  remove_orphaned_temporaries_in(directory, final_name(target));
  ::close(directory);
}

}  // namespace tintora
