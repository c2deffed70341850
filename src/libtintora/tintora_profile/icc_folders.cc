// The ICC folders of the user and of the system.
#include "icc_folders.hh"

#include "basedir_search/search.hh"
#include "basedir_search/xdg_directories.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora.h"

namespace tintora::icc {
namespace {

constexpr const char *kIccBelowData = "color/icc";

void append_user_folders(std::vector<std::string> &found) {
  if (const std::optional<std::string> data = basedir::user_base_directory(xdg_kind_data).path) {
    found.push_back(basedir::join_path(*data, kIccBelowData));
    found.push_back(basedir::join_path(*data, "icc"));
  }
  if (const std::optional<std::string> home = basedir::home_directory().path)
    found.push_back(basedir::join_path(*home, ".color/icc"));
}

void append_system_folders(std::vector<std::string> &found) {
  for (const std::string &data : basedir::system_base_directories(xdg_kind_data))
    found.push_back(basedir::join_path(data, kIccBelowData));
  found.emplace_back("/var/lib/colord/icc");
}

}  // namespace

std::vector<std::string> folders(int scope) {
  std::vector<std::string> found;
  if (scope == tintoraSCOPE_ALL || (scope & tintoraSCOPE_USER)) append_user_folders(found);
  if (scope == tintoraSCOPE_ALL || (scope & tintoraSCOPE_SYSTEM)) append_system_folders(found);
  return found;
}

std::optional<std::string> install_folder(int scope, const char *reporter) {
  if (scope == tintoraSCOPE_USER)
    return basedir::user_base_path(xdg_kind_data, kIccBelowData,
                                   _("cannot locate the user's ICC directory"), reporter);
  if (scope == tintoraSCOPE_SYSTEM) return basedir::system_base_path(xdg_kind_data, kIccBelowData);
  TN_REPORT_AS(tintoraLevelWarning, nullptr, reporter, "%s %d",
               _("profiles are installed for the user or the system, not for the scope"), scope);
  return std::nullopt;
}

}  // namespace tintora::icc
