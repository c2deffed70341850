// The commands about displays: monitors (what is connected, and which device each display
// is registered as) and add-monitor (register displays from their EDID).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "commands.hh"
#include "displays.hh"
#include "profile_identity.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/json_text.hh"
#include "json_writer.hh"
#include "table.hh"

namespace tintora::cli {
namespace {

constexpr const char *kIdentityMembers[] = {"manufacturer", "model", "serial"};

// A display to register: how messages name it, the connector it is connected to (empty for
// an EDID file), its EDID and the record made of it.
struct EdidSource {
  std::string name;
  std::string connector;
  std::string edid;
  std::string record;
};

// The record of source's EDID, or none after a message saying why it is refused.
bool make_record(EdidSource &source, const std::string &problem_before_decoding = {}) {
  std::string problem = problem_before_decoding;
  std::optional<std::string> record;
  if (problem.empty()) record = edid_record(source.edid, problem);
  if (!record) {
    fail(format_text(_("%s holds no usable EDID: %s"), source.name.c_str(), problem.c_str()));
    return false;
  }
  source.record = std::move(*record);
  return true;
}

// The displays to register: the files named, or every connected display. A source that
// cannot be read or holds no EDID is left out after a message, and refused counts it. False,
// after a message, when there is no display tree to scan.
bool collect_sources(const Arguments &arguments, std::vector<EdidSource> &sources,
                     size_t &refused) {
  if (!arguments.operands().empty()) {
    for (const std::string_view word : arguments.operands()) {
      EdidSource source{std::string(word), {}, {}, {}};
      std::optional<std::string> edid = read_edid_file(source.name);
      if (edid) source.edid = std::move(*edid);
      if (edid && make_record(source))
        sources.push_back(std::move(source));
      else
        ++refused;
    }
    return true;
  }
  const DisplayScan scan = scan_displays();
  if (!scan.available) {
    fail(format_text(_("no display connectors are listed here (%s does not exist); name the "
                       "EDID files to register"),
                     scan.directory.c_str()));
    return false;
  }
  if (scan.displays.empty()) {
    fail(format_text(_("no display is connected (no EDID below %s)"), scan.directory.c_str()));
    return false;
  }
  for (const Display &display : scan.displays) {
    EdidSource source{display.connector, display.connector, display.edid, {}};
    if (make_record(source, display.problem))
      sources.push_back(std::move(source));
    else
      ++refused;
  }
  return true;
}

// The library's registration of the displays, as the tool tells it: one line per display and
// the profiles of the ICC folders that fit the new devices.
struct Registration {
  std::vector<std::string> lines;
  std::vector<std::string> notes;
};

struct MovedFromDeleter {
  void operator()(char **block) const noexcept { std::free(block); }
};

// What the line of a registered display says, from the library's outcome.
std::string registration_line(const EdidSource &source, int position, int outcome,
                              const char *moved_from) {
  if (outcome == tintoraDISPLAY_ADDED)
    return format_text(_("registered %s as device %d"), source.name.c_str(), position);
  if (moved_from)
    return format_text(_("%s is registered already, as device %d (moved from %s)"),
                       source.name.c_str(), position, moved_from);
  return format_text(_("%s is registered already, as device %d"), source.name.c_str(), position);
}

// Registers the displays in one pass of the library; kFail after a message when the file
// holds something else where the device node or the monitor array belongs (the library's
// warning says what).
Edit register_sources(const Run &run, Database &database, const std::vector<EdidSource> &sources,
                      Registration &registration) {
  const size_t count = sources.size();
  std::vector<const void *> edids(count);
  std::vector<size_t> sizes(count);
  std::vector<const char *> connectors(count);
  for (size_t i = 0; i < count; ++i) {
    edids[i] = sources[i].edid.data();
    sizes[i] = sources[i].edid.size();
    connectors[i] = sources[i].connector.empty() ? nullptr : sources[i].connector.c_str();
  }
  std::vector<int> positions(count), outcomes(count);
  char **moved_from = nullptr;
  const int changed = tintoraConfig_RegisterDisplays(
      database.config(), nullptr, count, edids.data(), sizes.data(), connectors.data(),
      positions.data(), outcomes.data(), &moved_from, nullptr);
  const std::unique_ptr<char *, MovedFromDeleter> moved(moved_from);
  if (changed < 0) {
    fail(format_text(_("cannot add a device to %s"), database.path().c_str()));
    return Edit::kFail;
  }
  for (size_t i = 0; i < count; ++i) {
    registration.lines.push_back(
        registration_line(sources[i], positions[i], outcomes[i], moved ? moved.get()[i] : nullptr));
    if (outcomes[i] != tintoraDISPLAY_ADDED) continue;
    for (std::string &text : fitting_profile_notes(run, database, positions[i]))
      registration.notes.push_back(std::move(text));
  }
  return changed ? Edit::kWrite : Edit::kKeep;
}

}  // namespace

int monitors_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(0, 0);
  const DisplayScan scan = scan_displays();
  if (!scan.available)
    return fail(format_text(_("no display connectors are listed here (%s does not exist)"),
                            scan.directory.c_str()));
  Database *database = run.database();
  if (!database) return kExitFailure;
  const bool json = arguments.has("--json");
  std::vector<std::string> records;
  Table table;
  table.add_row({_("CONNECTOR"), _("MANUFACTURER"), _("MODEL"), _("SERIAL"), _("DEVICE")});
  for (const Display &display : scan.displays) {
    std::string problem = display.problem;
    std::optional<std::string> record;
    if (problem.empty()) record = edid_record(display.edid, problem);
    const unique_jtree device(record ? parse_document(record->c_str(), problem) : nullptr);
    const DeviceView view(device.get());
    const int position =
        record ? shown_display_position(*database, display.edid, display.connector) : -1;
    JsonRecord entry;
    entry.add_text("connector", display.connector);
    std::vector<std::string> row = {display.connector};
    for (const char *name : kIdentityMembers) {
      const std::string text = view.text(name);
      text.empty() ? entry.add_null(name) : entry.add_text(name, text);
      row.push_back(text.empty() ? "-" : text);
    }
    position < 0 ? entry.add_null("device") : entry.add_number("device", position);
    row.push_back(position >= 0 ? std::to_string(position)
                  : record      ? _("not registered")
                                : format_text(_("no usable EDID: %s"), problem.c_str()));
    records.push_back(entry.text(1));
    table.add_row(std::move(row));
  }
  if (json)
    print_json_array(records);
  else if (!scan.displays.empty())
    std::fputs(table.text().c_str(), stdout);
  if (scan.displays.empty())
    return fail(
        format_text(_("no display is connected (no EDID below %s)"), scan.directory.c_str()));
  return kExitOk;
}

int add_monitor_command(Run &run, const Arguments &arguments) {
  std::vector<EdidSource> sources;
  size_t refused = 0;
  if (!collect_sources(arguments, sources, refused)) return kExitFailure;
  if (sources.empty()) return kExitFailure;  // each was refused, with a message
  Registration registration;
  const int exit_code = edit_database(run, [&](Database &database) {
    registration = {};
    return register_sources(run, database, sources, registration);
  });
  if (exit_code == kExitOk) {
    for (const std::string &line : registration.lines) std::printf("%s\n", printable(line).c_str());
    for (const std::string &text : registration.notes) note(printable(text));
  }
  // The displays that were refused have been named; the others are registered.
  return refused ? kExitFailure : exit_code;
}

}  // namespace tintora::cli

namespace tintora::cli {

int register_display(Database &database, const std::string &name, const std::string &edid) {
  EdidSource source{name, {}, edid, {}};
  if (!make_record(source)) return -1;
  std::vector<int> position(1, -1);
  const void *bytes = edid.data();
  const size_t size = edid.size();
  if (tintoraConfig_RegisterDisplays(database.config(), nullptr, 1, &bytes, &size, nullptr,
                                     position.data(), nullptr, nullptr, nullptr) < 0) {
    fail(format_text(_("cannot add a device to %s"), database.path().c_str()));
    return -1;
  }
  return position[0];
}

}  // namespace tintora::cli
