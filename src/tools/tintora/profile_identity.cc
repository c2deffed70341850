#include "profile_identity.hh"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "meta_tag.hh"
#include "run.hh"
#include "tintora.h"

namespace tintora::cli {
namespace {

bool is_monitor(const DeviceSlot &slot) {
  return slot.device_class && std::string_view(slot.device_class) == "monitor";
}

// The ICC folders the library searches for the run's scope, in its order.
std::vector<std::string> icc_folders(const Run &run) {
  std::unique_ptr<char, decltype(&std::free)> list(
      tintoraProfileFolders(profile_scope(run), nullptr), &std::free);
  if (!list) throw std::bad_alloc();
  std::vector<std::string> folders;
  for (const char *folder = list.get(); *folder; folder += std::strlen(folder) + 1)
    folders.emplace_back(folder);
  return folders;
}

// The regular files directly in folder (a link counts as what it points to), by name, so that
// the listing does not depend on the order of the directory entries; none when it cannot be
// read.
std::vector<std::string> files_in(const std::string &folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error))
    if (std::error_code kind; entry.is_regular_file(kind)) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<InstalledProfile> installed_profiles(const Run &run) {
  std::vector<InstalledProfile> profiles;
  for (const std::string &folder : icc_folders(run))
    for (const std::string &file : files_in(folder))
      profiles.push_back(
          read_installed_profile(file, read_profile_file(file).bytes.value_or(std::string())));
  return profiles;
}

InstalledProfile read_installed_profile(const std::string &path, const std::string &bytes) {
  InstalledProfile profile{path, check_profile(bytes).info, {}};
  if (profile.info)
    profile.meta = edid_profile::read_meta(bytes).value_or(edid_profile::MetaEntries{});
  return profile;
}

edid_profile::DisplayIdentity device_identity(const DeviceView &view) {
  return {view.text("md5"), view.text("mnft"), view.text("manufacturer"), view.text("model"),
          view.text("serial")};
}

bool profile_fits(const InstalledProfile &profile, const DeviceView &device) {
  if (profile.meta.empty()) return false;
  const edid_profile::DisplayIdentity identity = device_identity(device);
  if (identity.md5.empty() && identity.mnft.empty()) return false;
  return edid_profile::meta_names_display(profile.meta, identity);
}

std::vector<int> fitting_devices(const Database &database, const InstalledProfile &profile) {
  std::vector<int> positions;
  for (int position = 0; position < database.device_count(); ++position) {
    const std::optional<DeviceSlot> slot = database.device(position);
    if (slot && is_monitor(*slot) && profile_fits(profile, DeviceView(slot->node)))
      positions.push_back(position);
  }
  return positions;
}

void check_profile_identity(const std::string &file, const Database &database, int position) {
  const std::optional<DeviceSlot> slot = database.device(position);
  if (!slot || !is_monitor(*slot)) return;
  const DeviceView device(slot->node);
  const edid_profile::DisplayIdentity identity = device_identity(device);
  if (identity.md5.empty() && identity.mnft.empty()) return;  // a device without its EDID
  const std::optional<std::string> bytes = read_profile_file(file).bytes;
  if (!bytes) return;  // installing it says why
  const InstalledProfile profile = read_installed_profile(file, *bytes);
  const bool names_a_display = !edid_profile::meta_value(profile.meta, "EDID_md5").empty() ||
                               !edid_profile::meta_value(profile.meta, "EDID_serial").empty();
  if (!names_a_display || profile_fits(profile, device)) return;
  note(format_text(_("warning: %s was made for another display than that of device %d"),
                   file.c_str(), position));
}

std::vector<std::string> fitting_profile_notes(const Run &run, const Database &database,
                                               int position) {
  std::vector<std::string> notes;
  const std::optional<DeviceSlot> slot = database.device(position);
  if (!slot) return notes;
  const DeviceView view(slot->node);
  for (const InstalledProfile &profile : installed_profiles(run))
    if (profile_fits(profile, view))
      notes.push_back(
          format_text(_("the profile %s fits device %d (tintora assign %d --match assigns it)"),
                      profile.path.c_str(), position, position));
  return notes;
}

}  // namespace tintora::cli
