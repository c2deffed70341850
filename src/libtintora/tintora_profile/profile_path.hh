// Finding the profile file a device's profile_name names: an absolute path names itself, a
// bare file name is looked up in the ICC folders of a scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintora::profile {

// The regular file name names in the ICC folders of scope (a ::tintoraSCOPE_e), searched in
// the order of icc::folders(); in each folder the file itself, then the subfolders, then
// their subfolders, the first in byte order of the folder names winning on each level. None
// when there is no such file, or (after a warning) when name is not a profile name.
// Throws std::bad_alloc when memory runs out.
std::optional<std::string> profile_path(std::string_view name, int scope);

}  // namespace tintora::profile
