// Profiles found by the display they were made for: the identity that a display profile's
// meta tag names (EDID_md5, else manufacturer, model and a real serial), matched against the
// devices of the database, for `tintora profiles`, `assign --match`, the note of add-monitor
// and the check of `assign --install`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.hh"
#include "devices.hh"
#include "identity.hh"
#include "profiles.hh"

namespace tintora::cli {

// A file of the ICC folders and what Little CMS reads of it.
struct InstalledProfile {
  std::string path;
  std::optional<ProfileInfo> info;  // none when the file is not an ICC profile
  edid_profile::MetaEntries meta;   // its meta tag; empty when it has none
};

// The files directly in the ICC folders that the library searches for the run's scope
// (tintoraProfileFolders()), in the order the folders are searched, each folder's files by
// name.
std::vector<InstalledProfile> installed_profiles(const Run &run);

// What the profile in bytes holds; info is none when the bytes are not an ICC profile.
InstalledProfile read_installed_profile(const std::string &path, const std::string &bytes);

// The identity a device's EDID_ members give (empty texts where it has none).
edid_profile::DisplayIdentity device_identity(const DeviceView &view);

// Whether the profile's meta tag names the display the device is.
bool profile_fits(const InstalledProfile &profile, const DeviceView &device);

// The positions of the monitors whose display the profile's meta tag names.
std::vector<int> fitting_devices(const Database &database, const InstalledProfile &profile);

// Warns when the display profile in file names, in its meta tag, a display other than the
// one of device position (a profile made for another monitor).
void check_profile_identity(const std::string &file, const Database &database, int position);

// What to tell of the profiles of the ICC folders that fit the monitor registered as device
// position, one note each.
std::vector<std::string> fitting_profile_notes(const Run &run, const Database &database,
                                               int position);

}  // namespace tintora::cli
