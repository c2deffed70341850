// Reading the XDG base-directory variables by the XDG rules (empty counts as unset, relative
// paths are ignored), for the functions that locate files without basedir_search.
#include "xdg_directories.hh"

#include <cstdlib>
#include <string_view>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "search.hh"

namespace tintora::basedir {
namespace {

bool is_absolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

}  // namespace

std::optional<std::string> xdg_directory_variable(const char *name) {
  const char *value = name ? std::getenv(name) : nullptr;
  if (!value || !is_absolute(value)) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> xdg_directory_list_variable(const char *name) {
  std::vector<std::string> directories;
  const char *value = name ? std::getenv(name) : nullptr;
  if (!value) return directories;
  for (const std::string_view entry : split_entries(value))
    if (is_absolute(entry)) directories.emplace_back(entry);
  return directories;
}

HomeDirectory home_directory() {
  HomeDirectory home;
  const char *value = std::getenv("HOME");
  if (!value)
    home.problem = HomeProblem::unset;
  else if (!*value)
    home.problem = HomeProblem::empty;
  else if (!is_absolute(value))
    home.problem = HomeProblem::relative;
  else
    home.path = value;
  return home;
}

UserBaseDirectory user_base_directory(int kind) {
  UserBaseDirectory directory;
  const KindVariables *variables = kind_variables(kind);
  if (!variables) return directory;
  directory.variable = variables->user_variable;
  if ((directory.path = xdg_directory_variable(variables->user_variable))) return directory;
  const char *value = std::getenv(variables->user_variable);
  if (value && *value) directory.ignored = value;

  const HomeDirectory home = home_directory();
  directory.problem = home.problem;
  if (home.path) directory.path = join_path(*home.path, variables->home_suffix);
  return directory;
}

std::vector<std::string> system_base_directories(int kind) {
  const KindVariables *variables = kind_variables(kind);
  if (!variables || !variables->system_variable) return {};
  std::vector<std::string> directories = xdg_directory_list_variable(variables->system_variable);
  if (directories.empty()) {
    for (const std::string_view entry : split_entries(variables->system_default))
      directories.emplace_back(entry);
  }
  return directories;
}

std::string home_problem_text(const UserBaseDirectory &directory) {
  std::string home;
  switch (directory.problem) {
    case HomeProblem::none:
      return {};
    case HomeProblem::unset:
      home = _("HOME is not set");
      break;
    case HomeProblem::empty:
      home = _("HOME is empty");
      break;
    case HomeProblem::relative: {
      const char *value = std::getenv("HOME");
      home = format_text(_("HOME (%s) is not an absolute path"), value ? value : "");
      break;
    }
  }
  if (!directory.ignored) return home;
  return format_text(_("%s, and %s"), ignored_variable_text(directory).c_str(), home.c_str());
}

std::string ignored_variable_text(const UserBaseDirectory &directory) {
  if (!directory.ignored || !directory.variable) return {};
  return format_text(_("%s (%s) is not an absolute path and is ignored"), directory.variable,
                     directory.ignored->c_str());
}

std::optional<std::string> user_base_path(int kind, std::string_view relative,
                                          const char *cannot_locate, const char *reporter) {
  const UserBaseDirectory directory = user_base_directory(kind);
  if (!directory.path) {
    TN_REPORT_AS(tintoraLevelWarning, nullptr, reporter, "%s: %s", cannot_locate,
                 home_problem_text(directory).c_str());
    return std::nullopt;
  }
  if (directory.ignored)
    TN_REPORT_AS(tintoraLevelWarning, nullptr, reporter, "%s",
                 ignored_variable_text(directory).c_str());
  return join_path(*directory.path, relative);
}

std::optional<std::string> system_base_path(int kind, std::string_view relative) {
  const std::vector<std::string> directories = system_base_directories(kind);
  if (directories.empty()) return std::nullopt;
  return join_path(directories.front(), relative);
}

}  // namespace tintora::basedir
