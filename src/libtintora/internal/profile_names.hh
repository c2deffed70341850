// What a device's profile_name may be (header-only, so that the tools, which link only the
// exported library, refuse the names the library's profile search refuses).
#pragma once

#include <string_view>

namespace tintora {

// A profile_name is either an absolute path or a bare file name, which is looked up in the
// ICC folders. Anything else ("../x", "a/b", ".", "..") would reach outside them.
inline bool is_bare_profile_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}
inline bool is_profile_name(std::string_view name) {
  return (!name.empty() && name.front() == '/') || is_bare_profile_name(name);
}

}  // namespace tintora
