// The commands about displays: monitors (what is connected, and which device each display
// is registered as) and add-monitor (register displays from their EDID).
#include <cstdio>
#include <unordered_set>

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
// The member that records the connector a monitor was registered at.
constexpr const char *kConnectorMember = "connector";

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

// The text of a device's connector member, the first of that key as the library reads it;
// empty when it has none.
std::string connector_of(tintoraJValue &device) {
  const char *keys[] = {kConnectorMember, nullptr};
  const tintoraJValue *member = device.type == tintoraJTypeObject
                                    ? tintoraJTreeGet(&device, keys, tintoraJTypeString)
                                    : nullptr;
  return member && member->u.text ? member->u.text : "";
}

// Sets the connector member of the device at position to connector.
void set_connector(Database &database, int position, const std::string &connector) {
  std::string value;
  append_json_string(value, connector);
  if (tintoraConfig_DeviceSet(database.config(), nullptr, position, kConnectorMember,
                              value.c_str()) != 0)
    throw std::bad_alloc();
}

// Adds the device record of source, with its connector, as the last monitor; returns its
// position, or -1 after a message when the file holds something else where the device node
// or the monitor array belongs (the library's warning says what).
int register_source(Database &database, const EdidSource &source) {
  const int position =
      tintoraConfig_DeviceAdd(database.config(), nullptr, "monitor", source.record.c_str());
  if (position < 0) {
    fail(format_text(_("cannot add a device to %s"), database.path().c_str()));
    return -1;
  }
  if (!source.connector.empty()) set_connector(database, position, source.connector);
  return position;
}

// Registers displays in one edit of the database, telling apart displays of one identity
// (identical panels, or panels whose serial is a placeholder) by their connector: a display
// keeps the device registered at its connector; then a display whose identity has a device
// that no display here keeps takes that device over (the monitor was moved, or was registered
// before connectors were recorded), and its connector member follows it; every other display
// becomes a new device.
class Registration {
 public:
  Registration(const Run &run, Database &database, const std::vector<EdidSource> &sources)
      : run_(run), database_(database), sources_(sources), lines_(sources.size()) {}

  Edit run() {
    for (size_t i = 0; i < sources_.size(); ++i)
      if (!sources_[i].connector.empty()) keep_device_at_connector(i);
    for (size_t i = 0; i < sources_.size(); ++i)
      if (lines_[i].empty() && !place(i)) return Edit::kFail;
    return changed_ ? Edit::kWrite : Edit::kKeep;
  }
  const std::vector<std::string> &lines() const { return lines_; }
  // Which profiles of the ICC folders fit the displays registered here.
  const std::vector<std::string> &notes() const { return notes_; }

 private:
  void keep_device_at_connector(size_t i) {
    const EdidSource &source = sources_[i];
    const int position = registered_position(database_, source.edid, source.connector);
    if (position < 0) return;
    tintoraJValue *device = database_.device(position)->node;
    if (connector_of(*device) != source.connector) return;
    kept_.insert(device);
    lines_[i] = registered_already(source, position);
  }

  bool place(size_t i) {
    const EdidSource &source = sources_[i];
    const int position = registered_position(database_, source.edid, source.connector);
    if (position >= 0 && !is_kept(database_.device(position)->node)) {
      take_over(i, position);
      return true;
    }
    if (position >= 0 && source.connector.empty()) {  // an EDID file names no connector
      lines_[i] = registered_already(source, position);
      return true;
    }
    const int added = register_source(database_, source);
    if (added < 0) return false;
    kept_.insert(database_.device(added)->node);
    lines_[i] = format_text(_("registered %s as device %d"), source.name.c_str(), added);
    for (std::string &text : fitting_profile_notes(run_, database_, added))
      notes_.push_back(std::move(text));
    changed_ = true;
    return true;
  }

  // The display's device has no connector member or another connector's: it follows the
  // display.
  void take_over(size_t i, int position) {
    const EdidSource &source = sources_[i];
    tintoraJValue *device = database_.device(position)->node;
    kept_.insert(device);
    lines_[i] = registered_already(source, position);
    if (source.connector.empty() || device->type != tintoraJTypeObject) return;
    const std::string before = connector_of(*device);
    set_connector(database_, position, source.connector);
    changed_ = true;
    if (!before.empty())
      lines_[i] = format_text(_("%s is registered already, as device %d (moved from %s)"),
                              source.name.c_str(), position, before.c_str());
  }

  std::string registered_already(const EdidSource &source, int position) const {
    return format_text(_("%s is registered already, as device %d"), source.name.c_str(), position);
  }
  bool is_kept(const tintoraJValue *device) const { return kept_.contains(device); }

  const Run &run_;
  Database &database_;
  const std::vector<EdidSource> &sources_;
  std::vector<std::string> lines_;                  // what became of each source, in their order
  std::vector<std::string> notes_;                  // the profiles of the ICC folders that fit them
  std::unordered_set<const tintoraJValue *> kept_;  // the devices displays here have taken
  bool changed_ = false;
};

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
  std::vector<std::string> lines, notes;
  const int exit_code = edit_database(run, [&](Database &database) {
    Registration registration(run, database, sources);
    const Edit edit = registration.run();
    lines = registration.lines();
    notes = registration.notes();
    return edit;
  });
  if (exit_code == kExitOk) {
    for (const std::string &line : lines) std::printf("%s\n", printable(line).c_str());
    for (const std::string &text : notes) note(printable(text));
  }
  // The displays that were refused have been named; the others are registered.
  return refused ? kExitFailure : exit_code;
}

}  // namespace tintora::cli

namespace tintora::cli {

int register_display(Database &database, const std::string &name, const std::string &edid) {
  std::string problem;
  std::optional<std::string> record = edid_record(edid, problem);
  if (!record) {
    fail(format_text(_("%s holds no usable EDID: %s"), name.c_str(), problem.c_str()));
    return -1;
  }
  return register_source(database, {name, {}, edid, std::move(*record)});
}

}  // namespace tintora::cli
