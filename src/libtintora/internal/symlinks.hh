// Following symbolic links by hand, for the writer (which replaces the file a link points to,
// so the link stays) and for the writers' lock (which must be the same for every spelling of
// one database file).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tintora {

inline std::string_view directory_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

inline std::string_view final_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

inline std::optional<std::string> read_link(const std::string &link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The file that writing to path really replaces: symbolic links are followed (a dangling link
// names the file that writing would make). No value (errno set) when a link cannot be read or
// the chain of links is too long.
inline std::optional<std::string> resolve_links(const char *path) {
  constexpr int kMaxSymlinkHops = 40;
  std::string current(path);
  for (int hop = 0;; ++hop) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (hop == kMaxSymlinkHops) {
      errno = ELOOP;
      return std::nullopt;
    }
    std::optional<std::string> target = read_link(current);
    if (!target) return std::nullopt;
    if (target->empty() || target->front() == '/' || current.find('/') == std::string::npos) {
      current = std::move(*target);
    } else {
      std::string joined(directory_of(current));
      if (joined.back() != '/') joined.push_back('/');
      joined.append(*target);
      current = std::move(joined);
    }
  }
}

// One spelling for every path that names the same file: links of the file itself followed,
// its directory made absolute and free of links, "." and "..". Where the directory does not
// exist (yet), the path as links leave it.
inline std::string canonical_file_path(const std::string &path) {
  std::string file = resolve_links(path.c_str()).value_or(path);
  const std::unique_ptr<char, void (*)(void *)> directory(
      ::realpath(std::string(directory_of(file)).c_str(), nullptr), std::free);
  if (!directory) return file;
  std::string canonical(directory.get());
  if (canonical.back() != '/') canonical.push_back('/');
  canonical.append(final_name(file));
  return canonical;
}

}  // namespace tintora
