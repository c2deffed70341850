// The XDG base directories as a program that follows the XDG rules reads them: a variable
// that is set but empty counts as unset, and a path that is not absolute is invalid and is
// ignored. An empty or relative HOME gives no user's directory at all, so that nothing is ever
// located below the current directory. The one reading of these variables for every file the
// library locates by them: the device database and the ICC folders. (basedir_search reads the
// variables its own way, taking an empty one as it stands: its callers rely on that.)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintora::basedir {

// Why the user's base directory of a kind cannot be located.
enum class HomeProblem { none, unset, empty, relative };

// The user's home directory as HOME gives it: none, with the problem, when HOME is unset,
// empty or not an absolute path.
struct HomeDirectory {
  std::optional<std::string> path;
  HomeProblem problem = HomeProblem::none;
};
HomeDirectory home_directory();

struct UserBaseDirectory {
  std::optional<std::string> path;  // none: it cannot be located (problem says why)
  HomeProblem problem = HomeProblem::none;
  const char *variable = nullptr;      // the kind's variable, such as "XDG_CONFIG_HOME"
  std::optional<std::string> ignored;  // the variable's value when it was ignored as relative
};

// The value of an XDG variable that holds one directory: none when it is unset, empty or
// not an absolute path.
std::optional<std::string> xdg_directory_variable(const char *name);

// The absolute entries of an XDG variable that holds a ':'-separated list of directories, in
// their order; empty and relative entries are left out.
std::vector<std::string> xdg_directory_list_variable(const char *name);

// The user's base directory of an xdg_kind: the kind's variable (XDG_CONFIG_HOME, ...) when it
// holds an absolute path, else HOME joined with the kind's default (".config", ...).
UserBaseDirectory user_base_directory(int kind);

// The system's base directories of an xdg_kind in priority order: the absolute entries of the
// kind's list variable (XDG_CONFIG_DIRS, ...), or its default when it has none. Empty for a
// kind without system directories (the cache).
std::vector<std::string> system_base_directories(int kind);

// In the user's words (translated): why the user's base directory cannot be located, such as
// "HOME is empty"; with a relative variable, that it was ignored too. Empty when it can be.
std::string home_problem_text(const UserBaseDirectory &directory);

// In the user's words (translated): that the kind's variable was ignored because its value is
// not an absolute path. Empty when it was not ignored.
std::string ignored_variable_text(const UserBaseDirectory &directory);

// The path of relative below the user's base directory of an xdg_kind. None when it cannot be
// located, after a warning on behalf of reporter that begins with cannot_locate and says why
// ("...: HOME is empty"); a variable ignored as relative is warned about as well.
std::optional<std::string> user_base_path(int kind, std::string_view relative,
                                          const char *cannot_locate, const char *reporter);

// The path of relative below the first of the system's base directories of an xdg_kind; none
// for a kind without system directories.
std::optional<std::string> system_base_path(int kind, std::string_view relative);

}  // namespace tintora::basedir
