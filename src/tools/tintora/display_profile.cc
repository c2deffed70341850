#include "display_profile.hh"

#include "devices.hh"
#include "display_made_profile.hh"
#include "displays.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "profiles.hh"

namespace tintora::cli {
namespace {

// The library's one lookup of a display's profile: the user's device, then the system's device
// for the same display (only the system's with --system). A file named by --db-file is not one
// of the located databases, so it is not asked.
std::string located_display_profile(const Run &run, const std::string &edid,
                                    const std::string &connector) {
  if (run.options().db_file) return {};
  const unique_text path(tintoraDisplayProfilePath(edid.data(), edid.size(),
                                                   connector.empty() ? nullptr : connector.c_str(),
                                                   profile_scope(run), nullptr));
  return path ? std::string(path.get()) : std::string();
}

}  // namespace

DisplayProfile display_profile(Run &run, const std::string &edid, const std::string &connector) {
  DisplayProfile found;
  if (edid.empty()) return found;
  Database *database = run.database();
  if (database) found.device = shown_display_position(*database, edid, connector);
  if (found.device >= 0)
    found.name = DeviceView(database->device(found.device)->node).text(kProfileMember);
  found.path = located_display_profile(run, edid, connector);
  if (!found.path.empty()) {
    found.status = DisplayProfile::kFound;
    return found;
  }
  if (found.device < 0) return found;
  if (found.name.empty()) {
    found.status = DisplayProfile::kNoProfile;
    return found;
  }
  const ProfileLookup lookup = find_profile(run, found.name);
  found.status = lookup.found ? DisplayProfile::kFound : DisplayProfile::kNotFound;
  if (lookup.found) found.path = lookup.found->path;
  return found;
}

void make_missing_profile(Run &run, DisplayProfile &profile) {
  Database *database = run.database();
  if (profile.status != DisplayProfile::kNoProfile || !database) return;
  const MadeProfile made =
      make_profile_of(DeviceView(database->device(profile.device)->node), false);
  if (!made.bytes) {
    profile.refusal = refusal_text(made, format_text(_("device %d"), profile.device));
    return;
  }
  profile.status = DisplayProfile::kMade;
  profile.made = *made.bytes;
  profile.srgb_declared_wrongly = made.srgb_declared_wrongly;
}

}  // namespace tintora::cli
