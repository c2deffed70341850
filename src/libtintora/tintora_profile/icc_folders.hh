// The folders colour profiles live in, located along the XDG data directories by the rules of
// basedir_search/xdg_directories.hh.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tintora::icc {

// The ICC folders of a ::tintoraSCOPE_e in search order. The user's: the one profiles are
// installed into (color/icc below the user's data directory), then the stores other
// programs install into (icc below it, ~/.color/icc). The system's: color/icc below each of
// the system's data directories, then colord's store. tintoraSCOPE_ALL: the user's, then the
// system's; no folders for a scope that has neither bit.
// Throws std::bad_alloc when memory runs out.
std::vector<std::string> folders(int scope);

// The folder profiles of tintoraSCOPE_USER or tintoraSCOPE_SYSTEM are installed into, the
// first one the scope's search looks in; whether or not it exists, nothing is created. None,
// after a warning on behalf of reporter saying why, when it cannot be located or for another
// scope. Throws std::bad_alloc when memory runs out.
std::optional<std::string> install_folder(int scope, const char *reporter);

}  // namespace tintora::icc
