// The temporaries the writer makes beside a file it replaces (".<name>.tmp.<pid>.<seq>.<ns>"),
// and the removal of those that writers killed in the middle of a write left behind.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// Removes the temporaries beside target whose writer process is gone. Only a holder of the
// file's lock calls it: no other locked writer can be writing one of them then, and one whose
// process still runs is left alone.
inline void remove_orphaned_temporaries(const std::string &target) {
  const std::string prefix = temporary_name_prefix(target);
  DIR *directory = ::opendir(std::string(directory_of(target)).c_str());
  if (!directory) return;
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

}  // namespace tintora
