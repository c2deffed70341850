// The folders colour profiles live in, and what a device's profile_name may be (header-only,
// so that the tools, which link only the exported library, install profiles where the
// library's search looks first).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tintora.h"

namespace tintora {

// A profile_name is either an absolute path or a bare file name, which is looked up in the
// ICC folders. Anything else ("../x", "a/b", ".", "..") would reach outside them.
inline bool is_bare_profile_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}
inline bool is_profile_name(std::string_view name) {
  return (!name.empty() && name.front() == '/') || is_bare_profile_name(name);
}

namespace icc {

// An XDG variable's directory; empty when it is unset, empty (which counts as unset) or
// relative (which the base-directory rules ignore).
inline std::string absolute_variable(const char *name) {
  const char *value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// The user's data home: XDG_DATA_HOME, else ~/.local/share; empty without either.
inline std::string data_home() {
  std::string home = absolute_variable("XDG_DATA_HOME");
  if (home.empty()) {
    home = absolute_variable("HOME");
    if (!home.empty()) home += "/.local/share";
  }
  return home;
}

// The user's ICC folders in search order: the one profiles are installed into, then the
// stores other programs install into.
inline void append_user_folders(std::vector<std::string> &folders) {
  const std::string data = data_home();
  if (!data.empty()) {
    folders.push_back(data + "/color/icc");
    folders.push_back(data + "/icc");
  }
  const std::string home = absolute_variable("HOME");
  if (!home.empty()) folders.push_back(home + "/.color/icc");
}

// color/icc below each absolute entry of XDG_DATA_DIRS (unset or empty: /usr/local/share,
// /usr/share), in their order.
inline void append_data_dirs_folders(std::vector<std::string> &folders) {
  const char *dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty() && entry.front() == '/')
      folders.push_back(std::string(entry).append("/color/icc"));
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
}

// The system's ICC folders in search order: those below XDG_DATA_DIRS, then colord's store.
inline void append_system_folders(std::vector<std::string> &folders) {
  append_data_dirs_folders(folders);
  folders.push_back("/var/lib/colord/icc");
}

// The ICC folders of a ::tintoraSCOPE_e in search order: tintoraSCOPE_ALL the user's, then
// the system's; no folders for a scope that has neither bit.
inline std::vector<std::string> folders(int scope) {
  std::vector<std::string> found;
  if (scope == tintoraSCOPE_ALL || (scope & tintoraSCOPE_USER)) append_user_folders(found);
  if (scope == tintoraSCOPE_ALL || (scope & tintoraSCOPE_SYSTEM)) append_system_folders(found);
  return found;
}

// The folder profiles of a scope are installed into, the first one its search looks in: the
// user's first ICC folder (tintoraSCOPE_USER), else the first below XDG_DATA_DIRS. Empty when
// there is none (no HOME and no XDG_DATA_HOME; no absolute entry in XDG_DATA_DIRS).
inline std::string install_folder(int scope) {
  std::vector<std::string> found;
  if (scope == tintoraSCOPE_USER)
    append_user_folders(found);
  else
    append_data_dirs_folders(found);
  return found.empty() ? std::string() : found.front();
}

}  // namespace icc
}  // namespace tintora
