// The exported profile searches and install folder: argument checks, then the C++ side.
#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "display_profile.hh"
#include "icc_folders.hh"
#include "profile_path.hh"
#include "tintora.h"

using tintora::guarded;

extern "C" {

char *tintoraProfilePath(const char *profile_name, int scope, tintoraAlloc_f alloc) {
  if (!profile_name) return nullptr;
  return guarded<char *>(nullptr, [&]() -> char * {
    const std::optional<std::string> path = tintora::profile::profile_path(profile_name, scope);
    return path ? tintora::copy_text(*path, alloc) : nullptr;
  });
}

char *tintoraProfileInstallFolder(int scope, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&]() -> char * {
    const std::optional<std::string> folder =
        tintora::icc::install_folder(scope, "tintoraProfileInstallFolder");
    return folder ? tintora::copy_text(*folder, alloc) : nullptr;
  });
}

char *tintoraProfileFolders(int scope, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&]() -> char * {
    std::string list;
    for (const std::string &folder : tintora::icc::folders(scope)) {
      list += folder;
      list += '\0';
    }
    return tintora::copy_text(list, alloc);  // its own NUL ends the list
  });
}

char *tintoraDisplayProfilePath(const void *edid, size_t size, const char *connector, int scope,
                                tintoraAlloc_f alloc) {
  if (!edid) return nullptr;
  return guarded<char *>(nullptr, [&]() -> char * {
    const std::optional<std::string> path =
        tintora::profile::display_profile_path(edid, size, connector, scope);
    return path ? tintora::copy_text(*path, alloc) : nullptr;
  });
}

}  // extern "C"
