// An advisory lock that serialises the read-edit-write of one database file between
// processes. It locks "<file>.lock" beside the database rather than the database itself,
// because the atomic replace of the writer swaps the database's inode away. The lock dies
// with its holder, so a crashed writer never blocks the next one. The lock file sits beside
// the file the database path finally names, so that writers naming it through a link, or
// through another spelling of its directory, share one lock.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "internal/descriptors.hh"
#include "internal/sudo_owner.hh"
#include "internal/symlinks.hh"
#include "internal/temporary_files.hh"

namespace tintora {

class FileLock {
 public:
  explicit FileLock(const std::string &database_path) {
    const std::string file = canonical_file_path(database_path);
    path_ = file + ".lock";
    fd_ = above_standard_descriptors(open_lock_file(path_));
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    int rc;
    do rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // A writer killed while it held the lock left its temporary behind; it is ours to remove.
    // Without the memory for that the lock is still held (and released by the destructor);
    // the temporaries wait for the next writer.
    try {
      remove_orphaned_temporaries(file);
    } catch (const std::bad_alloc &) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
  }
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

  // False when the lock file could not be opened or locked (its directory is missing or
  // read-only, a directory stands in its place, ...). Writers then refuse to write: without
  // the lock, concurrent writers would lose each other's changes.
  bool locked() const { return fd_ >= 0; }
  // The errno value of the failed open or flock; 0 while locked.
  int error() const { return error_; }
  // The lock file's path.
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  // Opens the lock file, making it when it is missing; one made under sudo in the invoking
  // user's directory is theirs (sudo_owner.hh), so that their own later writes can lock it.
  static int open_lock_file(const std::string &path) {
    constexpr int kAttempts = 3;  // the file may go between the two opens
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        sudo::give_new_file(fd, directory_of(path));
        return fd;
      }
      if (errno != EEXIST) return -1;
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd >= 0 || errno != ENOENT) return fd;
    }
    // A dangling link, say: made where the link leads, as an open that creates does.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }

  int fd_ = -1;
  int error_ = 0;
};

}  // namespace tintora
