#include "display_profile.hh"

#include "devices.hh"
#include "displays.hh"
#include "profiles.hh"

namespace tintora::cli {

DisplayProfile display_profile(Run &run, const std::string &edid, const std::string &connector) {
  static_cast<void>(connector);
  DisplayProfile found;
  Database *database = edid.empty() ? nullptr : run.database();
  if (!database) return found;
  found.device = registered_position(*database, edid);
  if (found.device < 0) return found;
  found.name = DeviceView(database->device(found.device)->node).text("profile_name");
  if (found.name.empty()) {
    found.status = DisplayProfile::kNoProfile;
    return found;
  }
  const std::optional<ProfileFile> file = find_profile(found.name);
  found.status = file ? DisplayProfile::kFound : DisplayProfile::kNotFound;
  if (file) found.path = file->path;
  return found;
}

}  // namespace tintora::cli
