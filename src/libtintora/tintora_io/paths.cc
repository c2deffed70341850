// Taking paths apart, testing them and creating directories.
#include "paths.hh"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "internal/report.hh"
#include "internal/sudo_owner.hh"
#include "io_report.hh"
#include "tintora.h"

namespace tintora::io {
namespace {

constexpr const char *kIsDirName = "tintoraIsDirFull_";
constexpr const char *kMakeDirName = "tintoraMakeDir_";

// The directories that make_directory_for visits are all prefixes of the one path it was
// given, so they are kept as lengths into a single buffer instead of as copies: a deep path
// then costs linear work, not quadratic.
class PathPrefixes {
 public:
  explicit PathPrefixes(const char *path) : buffer_(path) {}

  size_t size() const { return buffer_.size(); }

  // The directory part of the prefix: the length up to its last slash; a slash at the very
  // start stands for the root directory. No value means the current directory.
  std::optional<size_t> directory_of(size_t length) const {
    const size_t slash = last_slash(length);
    if (slash == std::string::npos) return std::nullopt;
    return slash == 0 ? 1 : slash;
  }

  // The parent of the prefix, by the rule of parent_path.
  size_t parent_of(size_t length) const {
    size_t slash = last_slash(length);
    if (slash == std::string::npos) return length;
    if (slash + 1 == length) {
      --length;
      slash = last_slash(length);
      if (slash == std::string::npos) return length;
    }
    return slash + 1;
  }

  // Runs call on the prefix as a NUL-terminated path.
  template <class Call>
  auto with_prefix(size_t length, Call &&call) {
    const char saved = buffer_[length];
    buffer_[length] = '\0';
    auto result = call(buffer_.c_str());
    buffer_[length] = saved;
    return result;
  }

  std::string copy(size_t length) const { return buffer_.substr(0, length); }

 private:
  size_t last_slash(size_t length) const {
    return length == 0 ? std::string::npos : buffer_.rfind('/', length - 1);
  }

  std::string buffer_;
};

bool directory_exists_now(const char *path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// One directory to create, and the path of the creation step that asked for it (named in
// its report).
struct MissingDirectory {
  size_t length;
  size_t requested_by;
};

}  // namespace

std::string directory_part(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash));
}

std::string parent_path(std::string_view path) {
  if (path.find('/') == std::string_view::npos) return std::string(path);
  if (path.back() == '/') {
    path.remove_suffix(1);
    if (path.find('/') == std::string_view::npos) return std::string(path);
  }
  return std::string(path.substr(0, path.rfind('/') + 1));
}

int is_directory(const char *path) {
  struct stat info;
  if (::stat(path, &info) != 0) {
    if (reports_file_errors()) report_errno(ErrnoWording::checks, kIsDirName, path, errno);
    return 0;
  }
  return S_ISDIR(info.st_mode) ? 1 : 0;
}

int is_openable_file(const char *path, const char *mode) {
  struct stat info;
  if (::stat(path, &info) != 0) {
    if (reports_file_errors())
      report_errno(ErrnoWording::checks, "tintoraIsFileFull_", path, errno);
    return 0;
  }
  if ((info.st_mode & (S_IFREG | S_IFLNK)) == 0) return 0;
  if (FILE *file = std::fopen(path, mode)) {
    std::fclose(file);
    return 1;
  }
  tintoraMessage_p(tintoraLevelDebug, nullptr, "not existent: %s", path);
  return 0;
}

int make_directory_for(const char *path) {
  PathPrefixes prefixes(path);
  const auto is_dir = [&](size_t length) { return prefixes.with_prefix(length, is_directory); };

  std::optional<size_t> directory = prefixes.directory_of(prefixes.size());
  if (!directory) return is_directory(".") ? 0 : -1;
  if (is_dir(*directory)) return 0;

  // Walk up to the deepest directory that exists, noting every missing one on the way.
  std::vector<MissingDirectory> missing;
  size_t requested_by = prefixes.size();
  for (;;) {
    missing.push_back({*directory, requested_by});
    const size_t parent = prefixes.parent_of(*directory);
    if (is_dir(parent)) break;
    requested_by = parent;
    const std::optional<size_t> above = prefixes.directory_of(parent);
    if (!above) {
      is_directory(".");
      break;
    }
    if (*above >= *directory || is_dir(*above)) break;
    directory = above;
  }

  int result = 0;
  int first_error = 0;
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    result = prefixes.with_prefix(level->length, [](const char *name) {
      if (::mkdir(name, 0755) == 0) {
        sudo::give_new_entry(name);
        return 0;
      }
      // Another process may have made it in the meantime; that is just as good.
      const int error = errno;
      if (error == EEXIST && directory_exists_now(name)) return 0;
      // Something else stands where the directory should be.
      errno = error == EEXIST ? ENOTDIR : error;
      return -1;
    });
    if (result != 0) {
      const int error = errno;
      if (first_error == 0) first_error = error;
      if (reports_file_errors())
        report_errno(ErrnoWording::writing, kMakeDirName,
                     prefixes.copy(level->requested_by).c_str(), error);
    }
  }
  // The caller learns the reason of the first directory that could not be made.
  if (result != 0) errno = first_error;
  return result;
}

}  // namespace tintora::io
