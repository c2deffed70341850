// The profile file of the monitor registered for a connected display: the database of each
// scope asked in turn for the display's device, the device's profile_name resolved in the ICC
// folders.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tintora::profile {

// The existing profile file that the device registered for the display (its EDID of size
// bytes, the connector it is connected to or NULL) names in the databases of scope (a
// ::tintoraSCOPE_e): tintoraSCOPE_ALL asks the user's database, then the system's; the first
// device that names a profile decides, its name resolved by profile_path() in the same scope.
// A scope's database file that is missing or cannot be read contributes nothing. None when no
// device names a profile or there is no such file; none after a warning for an EDID that
// cannot be decoded. Throws std::bad_alloc when memory runs out.
std::optional<std::string> display_profile_path(const void *edid, size_t size,
                                                const char *connector, int scope);

}  // namespace tintora::profile
