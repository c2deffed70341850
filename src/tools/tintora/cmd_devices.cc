// The commands that read devices: list, show, find.
#include <cstdio>
#include <cstring>

#include "commands.hh"
#include "devices.hh"
#include "internal/device_database.hh"
#include "internal/handles.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/json_text.hh"
#include "json_writer.hh"
#include "pairs.hh"
#include "profiles.hh"
#include "table.hh"

namespace tintora::cli {
namespace {

// The members a device line shows, after its position and class.
constexpr const char *kLineMembers[] = {"manufacturer", "model", "serial", "profile_name"};

// The class --class names; throws UsageError for a class outside the built-in list.
const char *chosen_class(const Arguments &arguments) {
  const std::optional<std::string_view> wanted = arguments.value("--class");
  return wanted ? known_class(*wanted) : nullptr;
}

// The scope of the devices of the file the run reads, as --json names it: none for the one
// file --db-file names.
const char *file_scope(const Run &run) {
  if (run.options().db_file) return nullptr;
  return run.options().system ? "system" : "user";
}

// Prints the devices at positions, one line each, or with --json as an array of objects.
void print_devices(const Run &run, const Database &database, const std::vector<int> &positions,
                   bool json) {
  if (json) {
    std::vector<std::string> records;
    for (const int position : positions) {
      const DeviceSlot slot = *database.device(position);
      const DeviceView view(slot.node);
      JsonRecord record;
      record.add_number("position", position);
      record.add_text("class", slot.device_class);
      for (const char *name : kLineMembers) {
        if (view.member(name))
          record.add_text(name, view.text(name));
        else
          record.add_null(name);
      }
      // A member after the others, so that readers of the earlier ones see them as before.
      if (const char *scope = slot.system ? "system" : file_scope(run))
        record.add_text("scope", scope);
      records.push_back(record.text(1));
    }
    print_json_array(records);
    return;
  }
  if (positions.empty()) return;
  Table table;
  table.add_row({_("N"), _("CLASS"), _("MANUFACTURER"), _("MODEL"), _("SERIAL"), _("PROFILE")});
  for (const int position : positions) {
    const DeviceSlot slot = *database.device(position);
    const DeviceView view(slot.node);
    std::vector<std::string> row = {std::to_string(position), slot.device_class};
    for (const char *name : kLineMembers) {
      const std::string text = view.text(name);
      row.push_back(text.empty() ? "-" : text);
    }
    // The system's devices are marked in a last column of their own, so that the columns
    // before it read as for the user's.
    if (slot.system) row.push_back(_("(system)"));
    table.add_row(std::move(row));
  }
  std::fputs(table.text().c_str(), stdout);
}

std::vector<int> positions_of_class(const Database &database, const char *device_class) {
  std::vector<int> positions;
  const int count = database.device_count();
  for (int i = 0; i < count; ++i)
    if (!device_class || std::strcmp(database.device(i)->device_class, device_class) == 0)
      positions.push_back(i);
  return positions;
}

// The JSON object of the pairs of find: KEY=TEXT matches a value whose text is TEXT,
// KEY:=JSON one that is that JSON value (true, null, an object ...).
std::string match_object(const std::vector<std::string_view> &words) {
  std::vector<Pair> pairs;
  pairs.reserve(words.size());
  for (const std::string_view word : words) pairs.push_back(read_pair(word));
  return pairs_object(pairs);
}

void print_members(const tintoraJValue &device) {
  if (device.type != tintoraJTypeObject) {
    std::printf("%s\n", printable(value_text(device)).c_str());
    return;
  }
  Table table;
  const auto &members = device.u.object;
  for (size_t i = 0; i < members.count; ++i)
    table.add_row({members.keys[i] ? members.keys[i] : "", value_text(*members.values[i])});
  std::fputs(table.text().c_str(), stdout);
}

// The line of show about the device's profile file.
std::string profile_file_line(const std::string &name, const ProfileLookup &lookup) {
  if (!lookup.found) return format_text(_("profile file: %s is in no ICC directory"), name.c_str());
  const ProfileFile &file = *lookup.found;
  if (!file.check.info)
    return format_text(_("profile file: %s (not a valid ICC profile: %s)"), file.path.c_str(),
                       file.check.problem.c_str());
  const std::string &description = file.check.info->description;
  return format_text(_("profile file: %s (%s)"), file.path.c_str(),
                     description.empty() ? _("no description") : description.c_str());
}

}  // namespace

int list_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(0, 0);
  const char *device_class = chosen_class(arguments);
  Database *database = run.database();
  if (!database) return kExitFailure;
  const std::vector<int> positions = positions_of_class(*database, device_class);
  const bool json = arguments.has("--json");
  // An empty listing says why it is empty, so that it is not taken for a failure to read; the
  // empty JSON array says so itself.
  if (positions.empty() && !json) {
    const char *path = database->path().c_str();
    note(device_class ? format_text(_("%s holds no devices of class %s"), path, device_class)
                      : format_text(_("%s holds no devices"), path));
    return kExitOk;
  }
  print_devices(run, *database, positions, json);
  return kExitOk;
}

int show_command(Run &run, const Arguments &arguments) {
  const std::optional<Display> display = display_read_ahead(arguments);
  Database *database = database_for_display(run, display);
  if (!database) return kExitFailure;
  const std::optional<DeviceChoice> choice =
      choose_device(run, *database, arguments, 0, display ? &*display : nullptr);
  if (!choice) return kExitFailure;
  const DeviceSlot slot = *database->device(choice->position);
  if (arguments.has("--json")) {
    std::string text;
    append_indented_json(text, *slot.node, 0);
    std::printf("%s\n", text.c_str());
    return kExitOk;
  }
  const std::string title =
      slot.system
          ? format_text(_("device %d (%s, the system's: device %d of %s)"), choice->position,
                        slot.device_class, database->file_position(choice->position),
                        database->system()->path().c_str())
          : format_text(_("device %d (%s)"), choice->position, slot.device_class);
  std::printf("%s\n", printable(title).c_str());
  print_members(*slot.node);
  const DeviceView view(slot.node);
  const std::string profile_name = view.text("profile_name");
  if (profile_name.empty()) return kExitOk;
  const ProfileLookup lookup = find_profile(run, profile_name);
  if (!lookup.is_name) return fail(not_a_profile_name(profile_name));
  std::printf("%s\n", printable(profile_file_line(profile_name, lookup)).c_str());
  return kExitOk;
}

int find_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(1, std::nullopt);
  const std::string match = match_object(arguments.operands());
  const char *device_class = chosen_class(arguments);
  Database *database = run.database_matching(match);
  if (!database) return kExitFailure;
  std::vector<int> found;
  for (const int position : matching_devices(*database, match))
    if (!device_class || std::strcmp(database->device(position)->device_class, device_class) == 0)
      found.push_back(position);
  print_devices(run, *database, found, arguments.has("--json"));
  if (found.empty()) return fail(_("no device matches"));
  return kExitOk;
}

}  // namespace tintora::cli
