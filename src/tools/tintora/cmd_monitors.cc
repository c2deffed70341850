// The commands about displays: monitors (what is connected, and which device each display
// is registered as) and add-monitor (register displays from their EDID).
#include <cstdio>

#include "commands.hh"
#include "displays.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "json_writer.hh"
#include "table.hh"
#include "tree_edit.hh"

namespace tintora::cli {
namespace {

constexpr const char *kIdentityMembers[] = {"manufacturer", "model", "serial"};

// A display to register: how messages name it, its EDID and the record made of it.
struct EdidSource {
  std::string name;
  std::string edid;
  std::string record;
};

// The monitor array of the database, made when missing. NULL, after a message, when the file
// holds something else where the device node or the array belongs.
tintoraJValue *monitor_array(Database &database) {
  tintoraJValue *root = database.editable_root();
  const auto refuse = [&](const std::string &what) -> tintoraJValue * {
    fail(format_text(_("cannot add a device to %s: %s"), database.path().c_str(), what.c_str()));
    return nullptr;
  };
  // Only objects may stand along the chain; a new root is still empty.
  std::string path;
  tintoraJValue *node = root;
  for (const char **key = kDeviceChain; node; ++key) {
    if (node->type != tintoraJTypeObject && !(node == root && node->type == 0))
      return refuse(format_text(_("%s is not a JSON object"), path.empty() ? "/" : path.c_str()));
    if (!*key) break;
    path += (path.empty() ? "" : "/") + std::string(*key);
    const char *keys[] = {*key, nullptr};
    node =
        node->type == tintoraJTypeObject ? tintoraJTreeGet(node, keys, tintoraJTypeAny) : nullptr;
  }
  tintoraJValue *device_node = tintoraJTreeGetValue(root, tintoraJFlagCreate, kDeviceNodePath);
  if (!device_node) throw std::bad_alloc();
  if (device_node->type == tintoraJTypeNull) {  // just made
    device_node->type = tintoraJTypeObject;
    device_node->u.object = {};
  }
  tintoraJValue *array = find_member(*device_node, "monitor");
  if (!array) {
    if (!set_member(*device_node, "monitor", array_node())) throw std::bad_alloc();
    array = find_member(*device_node, "monitor");
  }
  if (array->type != tintoraJTypeArray)
    return refuse(format_text(_("%s/monitor is not a JSON array"), kDeviceNodePath));
  return array;
}

// The position the last device of array has.
int last_position_in(const Database &database, const tintoraJValue *array) {
  const auto &devices = database.devices();
  for (size_t i = devices.size(); i-- > 0;)
    if (devices[i].array == array) return static_cast<int>(i);
  return -1;
}

// The displays to register: the files named, or every connected display. False after a
// message when one cannot be read or holds no EDID.
bool collect_sources(const Arguments &arguments, std::vector<EdidSource> &sources) {
  if (!arguments.operands().empty()) {
    for (const std::string_view word : arguments.operands()) {
      const std::string file(word);
      std::optional<std::string> edid = read_edid_file(file);
      if (!edid) return false;
      sources.push_back({file, std::move(*edid), {}});
    }
  } else {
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
    for (const Display &display : scan.displays)
      sources.push_back({display.connector, display.edid, {}});
  }
  for (EdidSource &source : sources) {
    std::string problem;
    std::optional<std::string> record = edid_record(source.edid, problem);
    if (!record) {
      fail(format_text(_("%s holds no usable EDID: %s"), source.name.c_str(), problem.c_str()));
      return false;
    }
    source.record = std::move(*record);
  }
  return true;
}

// Adds the device record of source to array; returns its position.
int register_source(Database &database, tintoraJValue &array, const EdidSource &source) {
  std::string problem;
  unique_jtree device(parse_document(source.record.c_str(), problem));
  if (!device || !append_element(array, std::move(device))) throw std::bad_alloc();
  database.tree_changed();
  return last_position_in(database, &array);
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
    std::string problem;
    const std::optional<std::string> record = edid_record(display.edid, problem);
    const unique_jtree device(record ? parse_document(record->c_str(), problem) : nullptr);
    const DeviceView view(device.get());
    const int position = record ? registered_position(*database, display.edid) : -1;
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
  if (!collect_sources(arguments, sources)) return kExitFailure;
  std::vector<std::string> lines;
  const int exit_code = edit_database(run, [&](Database &database) {
    lines.clear();
    bool changed = false;
    for (const EdidSource &source : sources) {
      const int registered = registered_position(database, source.edid);
      if (registered >= 0) {
        lines.push_back(format_text(_("%s is registered already, as device %d"),
                                    source.name.c_str(), registered));
        continue;
      }
      tintoraJValue *array = monitor_array(database);
      if (!array) return Edit::kFail;
      lines.push_back(format_text(_("registered %s as device %d"), source.name.c_str(),
                                  register_source(database, *array, source)));
      changed = true;
    }
    return changed ? Edit::kWrite : Edit::kKeep;
  });
  if (exit_code == kExitOk)
    for (const std::string &line : lines) std::printf("%s\n", printable(line).c_str());
  return exit_code;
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
  tintoraJValue *array = monitor_array(database);
  return array ? register_source(database, *array, {name, edid, std::move(*record)}) : -1;
}

}  // namespace tintora::cli
