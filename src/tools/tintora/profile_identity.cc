#include "profile_identity.hh"

#include <algorithm>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "meta_tag.hh"
#include "run.hh"
#include "tintora.h"

namespace tintora::cli {
namespace {

// Every file directly in an ICC folder; the folders are those find_profile() searches.
constexpr const char *kIccFiles = "color/icc/*";

bool is_monitor(const DeviceSlot &slot) {
  return slot.device_class && std::string_view(slot.device_class) == "monitor";
}

// Keeps the folders in the order found and sorts each folder's files by name, so that the
// listing does not depend on the order of the directory entries.
void sort_by_folder_then_name(std::vector<std::string> &files) {
  std::vector<std::string> folders;
  std::vector<std::pair<size_t, std::string>> keyed;
  for (std::string &file : files) {
    const std::string folder = file.substr(0, file.rfind('/'));
    auto known = std::find(folders.begin(), folders.end(), folder);
    if (known == folders.end()) known = folders.insert(folders.end(), folder);
    keyed.emplace_back(static_cast<size_t>(known - folders.begin()), std::move(file));
  }
  std::sort(keyed.begin(), keyed.end());
  files.clear();
  for (auto &[folder, file] : keyed) files.push_back(std::move(file));
}

}  // namespace

std::vector<InstalledProfile> installed_profiles() {
  char **paths = nullptr;
  const int count =
      basedir_search(nullptr, &paths, xdg_kind_data, xdg_mode_read, xdg_scope_user, kIccFiles);
  std::vector<std::string> files;
  for (int i = 0; i < count && paths; ++i)
    if (tintoraIsFileFull_(paths[i], "r")) files.emplace_back(paths[i]);
  if (paths) xdg_free(paths, count);
  sort_by_folder_then_name(files);
  std::vector<InstalledProfile> profiles;
  for (const std::string &file : files) {
    profiles.push_back(
        read_installed_profile(file, read_profile_file(file).bytes.value_or(std::string())));
  }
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
  const std::vector<DeviceSlot> &devices = database.devices();
  for (size_t i = 0; i < devices.size(); ++i)
    if (is_monitor(devices[i]) && profile_fits(profile, DeviceView(devices[i].node)))
      positions.push_back(static_cast<int>(i));
  return positions;
}

void check_profile_identity(const std::string &file, const Database &database, int position) {
  const DeviceSlot *slot = database.device(position);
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

std::vector<std::string> fitting_profile_notes(const Database &database, int position) {
  std::vector<std::string> notes;
  const DeviceSlot *slot = database.device(position);
  if (!slot) return notes;
  const DeviceView view(slot->node);
  for (const InstalledProfile &profile : installed_profiles())
    if (profile_fits(profile, view))
      notes.push_back(
          format_text(_("the profile %s fits device %d (tintora assign %d --match assigns it)"),
                      profile.path.c_str(), position, position));
  return notes;
}

}  // namespace tintora::cli
