// Replacing a file safely: the bytes go into a temporary file beside the target, reach the
// disk, and the temporary is renamed over the target, so the target holds either its old or
// its new content at every moment, also after a crash or a failed write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <new>
#include <string>
#include <string_view>

#include "file_io.hh"
#include "internal/descriptors.hh"
#include "internal/file_size_signal.hh"
#include "internal/sudo_owner.hh"
#include "internal/symlinks.hh"
#include "internal/temporary_files.hh"
#include "internal/report.hh"
#include "io_report.hh"
#include "paths.hh"

namespace tintora::io {
namespace {

// The temporary file beside the target; removed again unless it was committed.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;

  // Creates a new file next to target, with the permissions fopen would give a new file.
  bool create(const std::string &target) {
    std::string directory(directory_of(target));
    if (directory.back() != '/') directory.push_back('/');
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = directory + temporary_name(target);
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        path_ = candidate;
        fd_ = above_standard_descriptors(fd_);
        return fd_ >= 0;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // A new file made under sudo in the invoking user's directory is theirs (sudo_owner.hh).
  void give_to_invoking_user(std::string_view directory) const {
    sudo::give_new_file(fd_, directory);
  }

  // Gives the temporary the owner and permission bits of the file it replaces.
  bool take_attributes_of(const struct stat &original) {
    struct stat own;
    if (::fstat(fd_, &own) != 0) return false;
    if (own.st_uid != original.st_uid || own.st_gid != original.st_gid) {
      if (::fchown(fd_, original.st_uid, original.st_gid) != 0) {
        // Only root may give a file away; the file then belongs to the writer.
      }
    }
    return ::fchmod(fd_, original.st_mode & 07777) == 0;
  }

  bool write_all(std::string_view bytes, FileSizeSignalGuard &guard) {
    return tintora::write_all(fd_, bytes, guard);
  }

  // Flushes the content to disk and closes the file; false when either step failed.
  bool sync_and_close() {
    const bool synced = ::fsync(fd_) == 0;
    const int error = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced) errno = error;
    return synced && closed;
  }

  bool rename_over(const std::string &target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// Makes the rename itself durable; a failure here loses nothing that is not on disk already.
// It comes after the rename, so running out of memory here must not fail the write.
void sync_directory_of(const std::string &target) noexcept try {
  const std::string directory(directory_of(target));
  const int fd =
      above_standard_descriptors(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
} catch (const std::bad_alloc &) {
}

// Replaces target with the content make gives. On failure, error receives the errno of the
// failed step (taken before the temporary is cleaned up, which may change errno); it is 0 when
// make gave up on its own. The temporary is made when the first piece comes, so that a maker
// that gives up before it (an edit that changed nothing) leaves the folder as it was.
bool replace_file(const std::string &target, const ContentMaker &make, int &error) {
  struct stat original;
  const bool exists = ::stat(target.c_str(), &original) == 0;
  TemporaryFile temporary;
  bool opened = false;
  const auto open_temporary = [&] {
    // A file its owner made read-only stays protected, as it would against writing in place.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    if (!temporary.create(target)) return false;
    if (exists && !temporary.take_attributes_of(original)) return false;
    if (!exists) temporary.give_to_invoking_user(directory_of(target));
    opened = true;
    return true;
  };
  const auto fail = [&error] {
    error = errno;
    return false;
  };
  errno = 0;
  {
    FileSizeSignalGuard guard;
    int write_error = 0;
    const PieceWriter write_piece = [&](std::string_view piece) {
      if ((opened || open_temporary()) && temporary.write_all(piece, guard)) return true;
      write_error = errno;
      return false;
    };
    if (!make(write_piece)) {
      error = write_error;
      return false;
    }
  }
  if (!opened && !open_temporary()) return fail();
  if (!temporary.sync_and_close() || !temporary.rename_over(target)) return fail();
  sync_directory_of(target);
  return true;
}

// Replaces the file path names (a link's target for a link) with what make gives; reports a
// failed step as a failed write of path.
bool write_resolved(const char *path, const ContentMaker &make) {
  int error = 0;
  const std::optional<std::string> target = resolve_links(path);
  if (!target)
    error = errno;
  else if (replace_file(*target, make, error))
    return true;
  if (error != 0 && reports_file_errors())
    report_errno(ErrnoWording::writing, "tintoraWriteFile", path, error);
  errno = error;  // the caller names the reason
  return false;
}

}  // namespace

size_t write_file(const char *path, const void *data, size_t size) {
  const std::string_view bytes(static_cast<const char *>(data), size);
  const auto write_whole = [bytes](const PieceWriter &write_piece) { return write_piece(bytes); };
  return write_resolved(path, write_whole) ? size : 0;
}

size_t write_file_making_directories(const char *path, const void *data, size_t size) {
  if (make_directory_for(path) != 0) return 0;
  if (!data || size == 0) {
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraWriteFile", "no data to write into: \"%s\"",
                 path);
    return 0;
  }
  return write_file(path, data, size);
}

bool write_file_as_made(const char *path, const ContentMaker &make) {
  if (make_directory_for(path) != 0) return false;
  return write_resolved(path, make);
}

}  // namespace tintora::io
