// Files that root makes for the user who ran a command through sudo. Root writing in that
// user's own folders (a database named with --db-file, the user's configuration folder) would
// leave root-owned files there, which the user's own later writes could neither replace nor
// lock. So a new file or directory that root makes under sudo in a directory the invoking user
// owns is given to that user and group; a file that is replaced keeps its owner (the writer
// sees to that). Header-only, so that the tools' lock and the library's writers share it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "internal/symlinks.hh"

namespace tintora::sudo {

// A leading decimal integer read as atoi reads it (0 when there is none), saturating instead
// of overflowing.
inline long leading_integer(const char *text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    const int digit = *text - '0';
    if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

struct InvokingUser {
  uid_t uid;
  gid_t gid;
};

// The user and group that SUDO_UID and SUDO_GID name, each read as atoi reads it (the
// base-directory search's callers rely on that reading); none unless both are set.
inline std::optional<InvokingUser> invoking_user() {
  const char *uid = std::getenv("SUDO_UID");
  const char *gid = std::getenv("SUDO_GID");
  if (!uid || !gid) return std::nullopt;
  return InvokingUser{static_cast<uid_t>(leading_integer(uid)),
                      static_cast<gid_t>(leading_integer(gid))};
}

// Whom a new entry of directory goes to: the invoking user, when this process runs as root
// under sudo and the directory belongs to that user; none otherwise (root's own folders, a run
// without sudo, a SUDO_UID that names root).
inline std::optional<InvokingUser> new_entry_owner(std::string_view directory) {
  if (::geteuid() != 0) return std::nullopt;
  const std::optional<InvokingUser> user = invoking_user();
  if (!user || user->uid == 0) return std::nullopt;
  struct stat info;
  if (::stat(std::string(directory).c_str(), &info) != 0 || info.st_uid != user->uid)
    return std::nullopt;
  return user;
}

// Gives the file open at fd, just made in directory, to the invoking user (new_entry_owner).
// When that fails the file stays root's, as it would without the rule; nothing else is lost.
inline void give_new_file(int fd, std::string_view directory) {
  if (const std::optional<InvokingUser> owner = new_entry_owner(directory)) {
    if (::fchown(fd, owner->uid, owner->gid) != 0) {
      // Left as root's.
    }
  }
}

// The same for the entry at path, just made (a directory); a link there is not followed.
inline void give_new_entry(const char *path) {
  if (const std::optional<InvokingUser> owner = new_entry_owner(directory_of(path))) {
    if (::lchown(path, owner->uid, owner->gid) != 0) {
      // Left as root's.
    }
  }
}

}  // namespace tintora::sudo
