// Colour profiles: finding the file a device names in the ICC directories, reading a
// profile's header and description (with Little CMS), and installing a profile file into
// the user's ICC directory.
#pragma once

#include <optional>
#include <string>

namespace tintora::cli {

// What Little CMS reads of a profile.
struct ProfileInfo {
  std::string description;    // its description text (UTF-8), or empty
  unsigned device_class = 0;  // its device class signature ('mntr', 'prtr', 'scnr', ...)
};

// None when the bytes are no ICC profile.
std::optional<ProfileInfo> read_profile_info(const std::string &bytes);

struct ProfileFile {
  std::string path;
  std::string description;  // or a note that the file is not a profile
};

// The profile file name names, searched in the user's XDG data home and then the XDG data
// dirs, each with color/icc (an absolute name is taken as it is); none when it is in none.
std::optional<ProfileFile> find_profile(const std::string &name);

// The bytes of the file at path, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string &path);

// The profile class a device class expects ('mntr' for a monitor ...); 0 when any fits.
unsigned expected_profile_class(const char *device_class);
// "display", "output (printer)" ...: the words for a profile class in messages.
std::string profile_class_name(unsigned profile_class);

}  // namespace tintora::cli
