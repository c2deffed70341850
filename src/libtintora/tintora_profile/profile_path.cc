// The profile search. ArgyllCMS and other programs keep profiles in subfolders of the ICC
// folders (color/icc/devices/display/), so a folder is searched two levels deep; within a
// level the first subfolder in byte order wins, so that the same files always give the same
// answer, whatever order the file system lists them in.
#include "profile_path.hh"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "icc_folders.hh"
#include "internal/i18n.hh"
#include "internal/profile_names.hh"
#include "internal/report.hh"

namespace tintora::profile {
namespace {

// An open folder, read entry by entry.
class Folder {
 public:
  Folder(int parent_fd, const char *path) {
    const int fd = ::openat(parent_fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    stream_ = ::fdopendir(fd);
    if (!stream_) ::close(fd);
  }
  ~Folder() {
    if (stream_) ::closedir(stream_);
  }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;

  bool is_open() const { return stream_ != nullptr; }
  int fd() const { return ::dirfd(stream_); }

  // The names of the folders in it (links to folders too), in the order it lists them.
  std::vector<std::string> subfolders() const {
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(stream_)) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      if (entry->d_type == DT_DIR || is_folder(entry)) names.emplace_back(name);
    }
    return names;
  }

  bool holds_file(const std::string &relative) const {
    struct stat info;
    return ::fstatat(fd(), relative.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
  }

 private:
  bool is_folder(const dirent *entry) const {
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat info;
    return ::fstatat(fd(), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
  }

  DIR *stream_ = nullptr;
};

// Keeps the least of the relative paths offered, comparing them folder by folder.
class FirstInByteOrder {
 public:
  void offer(std::vector<std::string> folders) {
    if (!best_ || folders < *best_) best_ = std::move(folders);
  }
  // The kept path below folder, ending in name; none when nothing was offered.
  std::optional<std::string> path(const std::string &folder, std::string_view name) const {
    if (!best_) return std::nullopt;
    std::string joined = folder;
    for (const std::string &part : *best_) joined.append("/").append(part);
    return joined.append("/").append(name);
  }

 private:
  std::optional<std::vector<std::string>> best_;
};

std::optional<std::string> search_folder(const std::string &folder, const std::string &name) {
  const Folder top(AT_FDCWD, folder.c_str());
  if (!top.is_open()) return std::nullopt;
  if (top.holds_file(name)) return folder + "/" + name;
  const std::vector<std::string> level_one = top.subfolders();
  FirstInByteOrder first;
  for (const std::string &sub : level_one)
    if (top.holds_file(sub + "/" + name)) first.offer({sub});
  if (std::optional<std::string> found = first.path(folder, name)) return found;
  for (const std::string &sub : level_one) {
    const Folder middle(top.fd(), sub.c_str());
    if (!middle.is_open()) continue;
    for (const std::string &deeper : middle.subfolders())
      if (middle.holds_file(deeper + "/" + name)) first.offer({sub, deeper});
  }
  return first.path(folder, name);
}

bool is_regular_file(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> profile_path(std::string_view name, int scope) {
  if (!is_profile_name(name)) {
    const std::string shown(name);
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraProfilePath", "\"%s\" %s", shown.c_str(),
                 _("is not a profile name: give a file name or an absolute path"));
    return std::nullopt;
  }
  const std::string file(name);
  if (file.front() == '/') return is_regular_file(file) ? std::optional(file) : std::nullopt;
  for (const std::string &folder : icc::folders(scope))
    if (std::optional<std::string> found = search_folder(folder, file)) return found;
  return std::nullopt;
}

}  // namespace tintora::profile
