// The commands that find profiles by the display they were made for: profiles (what the ICC
// folders hold, and which device each display profile fits) and assign --match.
#include <lcms2.h>

#include <cstdio>

#include "commands.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/json_text.hh"
#include "json_writer.hh"
#include "profile_identity.hh"
#include "table.hh"

namespace tintora::cli {
namespace {

// The entries of a meta tag that say which display a profile is for.
constexpr const char *kEdidKeys[] = {"EDID_md5", "EDID_mnft", "EDID_model", "EDID_serial"};

// A profile class signature as its four letters ("mntr").
std::string signature_text(unsigned signature) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((signature >> shift) & 0xff);
    if (c != ' ' && c != '\0') text += c;
  }
  return text;
}

std::string description_of(const InstalledProfile &profile) {
  if (!profile.info) return _("no ICC profile");
  return profile.info->description.empty() ? _("no description") : profile.info->description;
}

std::string positions_text(const std::vector<int> &positions) {
  std::string text;
  for (const int position : positions) text += (text.empty() ? "" : ",") + std::to_string(position);
  return text.empty() ? "-" : text;
}

std::string edid_keys_text(const InstalledProfile &profile) {
  std::string text;
  for (const char *key : kEdidKeys) {
    const std::string value = edid_profile::meta_value(profile.meta, key);
    if (!value.empty()) text += (text.empty() ? "" : " ") + std::string(key) + "=" + value;
  }
  return text.empty() ? "-" : text;
}

std::string json_record(const InstalledProfile &profile, const std::vector<int> &devices) {
  JsonRecord record;
  record.add_text("path", profile.path);
  if (profile.info) {
    record.add_text("class", signature_text(profile.info->device_class));
    record.add_text("description", profile.info->description);
  } else {
    record.add_null("class");
    record.add_null("description");
  }
  std::string meta = "{";
  for (const auto &[key, value] : profile.meta) {
    if (meta.size() > 1) meta += ", ";
    append_json_string(meta, key);
    meta += ": ";
    append_json_string(meta, value);
  }
  record.add_raw("meta", meta + "}");
  std::string positions = "[";
  for (const int position : devices)
    positions += (positions.size() > 1 ? ", " : "") + std::to_string(position);
  record.add_raw("devices", positions + "]");
  return record.text(1);
}

}  // namespace

int profiles_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(0, 0);
  Database *database = run.database();
  if (!database) return kExitFailure;
  const bool json = arguments.has("--json");
  std::vector<std::string> records;
  Table table;
  table.add_row({_("PATH"), _("CLASS"), _("DESCRIPTION"), _("EDID"), _("DEVICE")});
  for (const InstalledProfile &profile : installed_profiles(run)) {
    const std::vector<int> devices = fitting_devices(*database, profile);
    records.push_back(json_record(profile, devices));
    const bool display = profile.info && profile.info->device_class == cmsSigDisplayClass;
    table.add_row({profile.path,
                   profile.info ? profile_class_name(profile.info->device_class) : "-",
                   description_of(profile), display ? edid_keys_text(profile) : "-",
                   positions_text(devices)});
  }
  if (json) {
    print_json_array(records);
  } else if (records.empty()) {
    note(_("the ICC folders hold no profiles"));
  } else {
    std::fputs(table.text().c_str(), stdout);
  }
  return kExitOk;
}

int assign_matching(Run &run, const Arguments &arguments) {
  Database *database = run.database();
  if (!database) return kExitFailure;
  const std::optional<DeviceChoice> choice = choose_device(run, *database, arguments);
  if (!choice) return kExitFailure;
  arguments.expect_operands(choice->operands_used, choice->operands_used);
  if (arguments.has("--install") || arguments.has("--force"))
    throw UsageError{_("--match finds the profile itself: it takes no --install or --force")};
  const DeviceView device(database->device(choice->position)->node);
  std::vector<std::string> fitting;
  for (const InstalledProfile &profile : installed_profiles(run))
    if (profile_fits(profile, device)) fitting.push_back(profile.path);
  if (fitting.empty())
    return fail(format_text(_("no profile in the ICC folders names the display of device %d"),
                            choice->position));
  if (fitting.size() > 1) {
    std::string names;
    for (const std::string &path : fitting) names += (names.empty() ? "" : ", ") + path;
    throw UsageError{format_text(_("several profiles name the display of device %d: %s; name "
                                   "the one to assign"),
                                 choice->position, names.c_str())};
  }
  const std::string &path = fitting.front();
  return run_command(run, "assign",
                     {std::to_string(choice->position), path.substr(path.rfind('/') + 1)});
}

}  // namespace tintora::cli
