// The base-directory search: builds the list of base directories of one kind from the
// environment and walks it with the caller's relative name, globbing each joined path (read
// mode) or preparing the one path to write to (write mode).
#include "search.hh"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_set>

#include "internal/handles.hh"
#include "internal/sudo_owner.hh"
#include "portglob/glob_iterator.hh"

namespace tintora::basedir {
namespace {

void append_to_list(std::string &list, std::string_view text) {
  if (!list.empty()) list.push_back(':');
  list.append(text);
}

// True for the entries the walk uses: absolute paths, and whatever HOME gave (a relative or
// empty HOME is taken as it stands).
bool usable_entry(const DirectoryList &dirs, std::string_view entry) {
  const auto offset = static_cast<size_t>(entry.data() - dirs.text.data());
  return offset < dirs.home_end || entry.front() == '/';
}

// Under sudo, files of the user scope are made as the user who invoked sudo; a later
// system-scope call takes the process back to root. Failures are not reported and the ids are
// not restored afterwards.
void switch_ids_for_sudo(int scope) {
  const std::optional<sudo::InvokingUser> user = sudo::invoking_user();
  if (!user) return;
  if (scope == xdg_scope_user) {
    if (geteuid() != 0) return;
    if (setegid(user->gid) == 0 && seteuid(user->uid) != 0) {
      // Left as it is: the search still hands out the path.
    }
  } else if (scope == xdg_scope_system) {
    if (getuid() != 0 || geteuid() == 0) return;
    if (setegid(getgid()) != 0 || seteuid(getuid()) != 0) {
      // Left as it is: the search still hands out the path.
    }
  }
}

// Creates every missing directory on the way to the file the path names (the part after the
// last '/' is not created). A new directory takes the permission bits of the deepest directory
// that already existed, or mode when none did. Stops at the first directory that cannot be
// made: the caller's write to the path then fails and is reported there.
void create_directories(std::string path, mode_t mode) {
  const size_t first = !path.empty() && path.front() == '/' ? 1 : 0;
  for (size_t slash = path.find('/', first); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    path[slash] = '\0';  // the prefix up to this '/' names one directory
    struct stat info;
    bool made = true;
    if (::stat(path.c_str(), &info) == 0)
      mode = info.st_mode & 0777;
    else if (::mkdir(path.c_str(), mode) == 0)
      sudo::give_new_entry(path.c_str());
    else if (errno != EEXIST)
      made = false;
    path[slash] = '/';
    if (!made) return;
  }
}

// Owns one glob iteration for the lifetime of a scope.
class GlobIteration {
 public:
  explicit GlobIteration(const std::string &pattern)
      : started_(tintora::glob_iterator::start(state_, pattern.c_str()) == 0) {}
  ~GlobIteration() { tintora::glob_iterator::finish(state_); }
  GlobIteration(const GlobIteration &) = delete;
  GlobIteration &operator=(const GlobIteration &) = delete;

  bool started() const { return started_; }
  unique_text next() { return unique_text(tintora::glob_iterator::next(state_)); }
  bool copy_failed() const { return state_.merr != 0; }

 private:
  portglob state_{};
  bool started_;
};

// Appends the matches of one pattern whose key no earlier path had.
xdg_err collect_matches(const std::string &pattern, std::vector<std::string> &paths,
                        std::unordered_set<std::string> &keys) {
  const size_t slash = pattern.rfind('/');
  const size_t key_position = slash == std::string::npos ? 0 : slash + 1;
  GlobIteration glob(pattern);
  if (!glob.started()) return xdg_err_alloc;
  while (const unique_text match = glob.next()) {
    const std::string_view text(match.get());
    if (keys.emplace(match_key(text, key_position)).second) paths.emplace_back(text);
  }
  return glob.copy_failed() ? xdg_err_alloc : xdg_err_ok;
}

SearchResult read_paths(const DirectoryList &dirs, std::string_view name) {
  const std::vector<std::string_view> alternatives = split_entries(name);
  SearchResult result;
  std::unordered_set<std::string> keys;
  for (const std::string_view entry : split_entries(dirs.text)) {
    if (entry.empty()) return {xdg_err_malformed, {}};
    if (!usable_entry(dirs, entry)) continue;
    for (const std::string_view alternative : alternatives) {
      if (alternative.empty()) return {xdg_err_malformed, {}};
      const xdg_err error = collect_matches(join_path(entry, alternative), result.paths, keys);
      if (error != xdg_err_ok) return {error, {}};
    }
  }
  if (result.paths.empty()) result.error = xdg_err_nopath;
  return result;
}

SearchResult write_path(const DirectoryList &dirs, std::string_view name, int scope) {
  std::string_view directory;
  for (const std::string_view entry : split_entries(dirs.text)) {
    if (entry.empty()) return {xdg_err_malformed, {}};
    if (usable_entry(dirs, entry)) {
      directory = entry;
      break;
    }
  }
  if (directory.empty()) return {xdg_err_nopath, {}};
  const std::vector<std::string_view> alternatives = split_entries(name);
  if (alternatives.empty()) return {xdg_err_nopath, {}};
  if (alternatives.front().empty()) return {xdg_err_malformed, {}};

  std::string path = join_path(directory, alternatives.front());
  prepare_write_path(path, scope);
  SearchResult result;
  result.paths.push_back(std::move(path));
  return result;
}

}  // namespace

const KindVariables *kind_variables(int kind) {
  static const KindVariables data{"XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS",
                                  "/usr/local/share:/usr/share"};
  static const KindVariables config{"XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg"};
  static const KindVariables cache{"XDG_CACHE_HOME", ".cache", nullptr, nullptr};
  switch (kind) {
    case xdg_kind_data:
      return &data;
    case xdg_kind_config:
      return &config;
    case xdg_kind_cache:
      return &cache;
    default:
      return nullptr;
  }
}

void prepare_write_path(const std::string &path, int scope) {
  switch_ids_for_sudo(scope);
  create_directories(path, scope == xdg_scope_user ? 0700 : 0755);
}

std::vector<std::string_view> split_entries(std::string_view text) {
  std::vector<std::string_view> entries;
  if (text.empty()) return entries;
  if (text.back() == ':') text.remove_suffix(1);
  for (;;) {
    const size_t colon = text.find(':');
    entries.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return entries;
    text.remove_prefix(colon + 1);
  }
}

std::string join_path(std::string_view directory, std::string_view name) {
  std::string joined;
  joined.reserve(directory.size() + 1 + name.size());
  joined.append(directory);
  if (!directory.empty() && directory.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

std::string_view match_key(std::string_view match, size_t key_position) {
  if (key_position <= match.size()) return match.substr(key_position);
  const size_t slash = match.rfind('/');
  return slash == std::string_view::npos ? match : match.substr(slash + 1);
}

DirectoryList directory_list(int kind, bool user_part, bool system_part) {
  DirectoryList dirs;
  const KindVariables *variables = kind_variables(kind);
  if (!variables) return dirs;
  if (user_part) {
    if (const char *user_directory = std::getenv(variables->user_variable)) {
      append_to_list(dirs.text, user_directory);
    } else if (const char *home = std::getenv("HOME")) {
      append_to_list(dirs.text, join_path(home, variables->home_suffix));
      dirs.home_end = dirs.text.size();
    } else {
      dirs.error = xdg_err_nohome;
      return dirs;
    }
  }
  if (system_part && variables->system_variable) {
    const char *system_directories = std::getenv(variables->system_variable);
    append_to_list(dirs.text, system_directories ? system_directories : variables->system_default);
  }
  return dirs;
}

SearchResult search(int kind, int mode, int scope, std::string_view name) {
  const bool read_mode = mode == xdg_mode_read;
  const DirectoryList dirs = directory_list(kind, read_mode || scope == xdg_scope_user,
                                            read_mode || scope == xdg_scope_system);
  if (dirs.error != xdg_err_ok) return {dirs.error, {}};
  if (dirs.text.empty()) return {xdg_err_nopath, {}};
  return read_mode ? read_paths(dirs, name) : write_path(dirs, name, scope);
}

}  // namespace tintora::basedir
