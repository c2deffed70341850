// Replacing one file of a folder by its name, never through a symbolic link: the bytes go into
// a temporary in the folder, reach the disk, and are renamed over the name, which then is a
// regular file of the folder whatever stood there (a link itself is replaced, not its target).
// Nothing outside the folder is created or changed. Header-only: the tools install profiles
// through it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "internal/descriptors.hh"
#include "internal/file_size_signal.hh"
#include "internal/temporary_files.hh"

namespace tintora {

namespace folder_detail {

// Makes a new temporary for name in the folder; its descriptor, or -1 with errno set.
inline int create_temporary(int folder_fd, std::string_view name, std::string &temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(name);
    const int fd = ::openat(folder_fd, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return above_standard_descriptors(fd);
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The temporary's content: the bytes, on disk, with the mode (and, where the writer may, the
// owner) of the file replaced. 0 or the errno of the failed step; the descriptor is closed.
inline int fill_temporary(int fd, std::string_view bytes, const struct stat *replaced) {
  int error = 0;
  if (replaced) {
    if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
      // Only root may give a file away; the file then belongs to the writer.
    }
    if (::fchmod(fd, replaced->st_mode & 07777) != 0) error = errno;
  }
  {
    FileSizeSignalGuard guard;
    if (!error && !tintora::write_all(fd, bytes, guard)) error = errno;
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  return error;
}

}  // namespace folder_detail

// Replaces (or makes) the file name (a bare file name) in the folder open as folder_fd with
// bytes. replaced: the attributes of the regular file that stands there, kept by the new one;
// NULL for a new file (mode 0666 less the umask). Temporaries of earlier writers of name that
// were killed are removed first. Returns 0, or the errno of the step that failed, the folder
// then being as it was.
inline int replace_in_folder(int folder_fd, std::string_view name, std::string_view bytes,
                             const struct stat *replaced) {
  remove_orphaned_temporaries_in(folder_fd, name);
  std::string temporary;
  const int fd = folder_detail::create_temporary(folder_fd, name, temporary);
  if (fd < 0) return errno;
  int error = folder_detail::fill_temporary(fd, bytes, replaced);
  if (!error && ::renameat(folder_fd, temporary.c_str(), folder_fd, std::string(name).c_str()) != 0)
    error = errno;
  if (error) {
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    return error;
  }
  ::fsync(folder_fd);  // makes the rename durable; the file is in place already
  return 0;
}

}  // namespace tintora
