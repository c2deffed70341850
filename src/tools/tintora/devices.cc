#include "devices.hh"

#include <cstring>

#include "displays.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/json_text.hh"
#include "json_writer.hh"
#include "pairs.hh"

namespace tintora::cli {
namespace {

// The one device a KEY=VALUE selector matches; none, after a message naming the count, when it
// matches none or several.
std::optional<int> selected_position(Database &database, const Pair &selector) {
  const std::vector<int> found = matching_devices(database, pairs_object({selector}));
  if (found.size() == 1) return found.front();
  const std::string shown = selector.key + (selector.json ? ":=" : "=") + selector.text;
  if (found.empty())
    fail(format_text(_("%s matches no device; it has to match one"), shown.c_str()));
  else
    fail(
        format_text(_("%s matches %zu devices; it has to match one"), shown.c_str(), found.size()));
  return std::nullopt;
}

std::optional<DeviceChoice> device_of(Database &database, const Arguments &arguments,
                                      const Display *read_ahead) {
  const bool by_edid = arguments.has(kEdidOption.name);
  const bool by_connector = arguments.has(kConnectorOption.name);
  if (by_edid && by_connector) throw UsageError{_("--edid and --connector exclude each other")};
  if (by_edid || by_connector) {
    const std::optional<Display> display =
        read_ahead ? std::optional<Display>(*read_ahead) : named_display(arguments);
    if (!display) return std::nullopt;
    const std::string shown(by_edid ? *arguments.value(kEdidOption.name)
                                    : *arguments.value(kConnectorOption.name));
    std::string problem = display->problem;
    if (!problem.empty() || !edid_record(display->edid, problem)) {
      fail(format_text(_("%s holds no usable EDID: %s"), shown.c_str(), problem.c_str()));
      return std::nullopt;
    }
    const int position = shown_display_position(database, display->edid, display->connector);
    if (position < 0) {
      fail(format_text(_("the display of %s is not registered (tintora add-monitor registers it)"),
                       shown.c_str()));
      return std::nullopt;
    }
    return DeviceChoice{position, 0};
  }
  if (arguments.operands().empty())
    throw UsageError{
        _("no device given: name it by N, KEY=VALUE, --edid FILE or --connector NAME")};
  const std::string word(arguments.operands().front());
  if (is_pair(word)) {
    const std::optional<int> position = selected_position(database, read_pair(word));
    if (!position) return std::nullopt;
    return DeviceChoice{*position, 1};
  }
  const std::optional<int> position = read_count(word);
  if (!position)
    throw UsageError{format_text(_("'%s' is not a device position (0, 1, ...)"), word.c_str())};
  if (!database.device(*position)) {
    if (database.system())
      fail(format_text(_("there is no device %d among the user's and the system's (they are %d)"),
                       *position, database.device_count()));
    else
      fail(format_text(_("there is no device %d in %s (it holds %d)"), *position,
                       database.path().c_str(), database.device_count()));
    return std::nullopt;
  }
  return DeviceChoice{*position, 1};
}

// Whether a device named for a change may be changed: the system's devices shown after the
// user's are not written from the user's side. False after a message saying how to.
bool changeable(const Database &database, int position) {
  if (!database.edited() || !database.device(position)->system) return true;
  fail(format_text(_("device %d is the system's: tintora --system changes it, as device %d there; "
                     "tintora add-monitor or tintora add makes a device of your own"),
                   position, database.file_position(position)));
  return false;
}

}  // namespace

std::optional<Display> named_display(const Arguments &arguments) {
  if (const auto file = arguments.value(kEdidOption.name)) {
    std::optional<std::string> edid = read_edid_file(std::string(*file));
    if (!edid) return std::nullopt;
    return Display{{}, {}, std::move(*edid), {}};
  }
  return connected_display(std::string(*arguments.value(kConnectorOption.name)));
}

std::optional<DeviceChoice> choose_device(Run &run, Database &database, const Arguments &arguments,
                                          std::optional<size_t> operands_after,
                                          const Display *read_ahead) {
  (void)run;
  const std::optional<DeviceChoice> choice = device_of(database, arguments, read_ahead);
  if (choice && !changeable(database, choice->position)) return std::nullopt;
  if (choice && operands_after)
    arguments.expect_operands(choice->operands_used, choice->operands_used + *operands_after);
  return choice;
}

std::optional<Display> display_read_ahead(const Arguments &arguments) {
  if (!arguments.has(kEdidOption.name) || arguments.has(kConnectorOption.name)) return std::nullopt;
  std::optional<std::string> edid =
      read_edid_bytes(std::string(*arguments.value(kEdidOption.name)));
  if (!edid) return std::nullopt;
  return Display{{}, {}, std::move(*edid), {}};
}

Database *database_for_display(Run &run, const std::optional<Display> &display) {
  std::string problem;
  if (!display || !edid_record(display->edid, problem)) return run.database();
  return run.database_of_display(display->edid);
}

const char *known_class(std::string_view word) {
  int count = 0;
  const char **classes = tintoraConfigGetDeviceClasses(nullptr, &count);
  std::string known;
  for (int c = 0; c < count; ++c) {
    if (word == classes[c]) return classes[c];
    known += (c ? ", " : "") + std::string(classes[c]);
  }
  const std::string text(word);
  throw UsageError{
      format_text(_("unknown device class '%s' (known: %s)"), text.c_str(), known.c_str())};
}

tintoraJValue *member_holder(const Database &database, int position) {
  tintoraJValue *device = database.device(position)->node;
  if (device->type == tintoraJTypeObject) return device;
  fail(format_text(_("device %d is not a JSON object and holds no members"), position));
  return nullptr;
}

bool set_profile_name(Database &database, int position, const std::string &name) {
  const tintoraJValue *node = member_holder(database, position);
  if (!node) return false;
  const std::string key = DeviceView(node).key(kProfileMember);
  std::string value;
  append_json_string(value, name);
  if (tintoraConfig_DeviceSet(database.config(), nullptr, position, key.c_str(), value.c_str()) !=
      0)
    throw std::bad_alloc();
  return true;
}

DeviceView::DeviceView(const tintoraJValue *device)
    : device_(device && device->type == tintoraJTypeObject ? device : nullptr) {
  if (!device_) return;
  const auto &members = device_->u.object;
  for (size_t i = 0; i < members.count; ++i) {
    const tintoraJValue *value = members.values[i];
    if (members.keys[i] && std::strcmp(members.keys[i], "prefix") == 0 &&
        value->type == tintoraJTypeString)
      prefix_ = value->u.text;
  }
}

const tintoraJValue *DeviceView::member(std::string_view name) const {
  if (!device_) return nullptr;
  const auto &members = device_->u.object;
  const tintoraJValue *found = nullptr;
  for (size_t i = 0; i < members.count; ++i)
    if (members.keys[i] && short_name(members.keys[i], prefix_) == name) found = members.values[i];
  return found;
}

std::string DeviceView::text(std::string_view name) const {
  const tintoraJValue *value = member(name);
  return value ? value_text(*value) : std::string();
}

std::string DeviceView::key(std::string_view name) const {
  if (device_) {
    const auto &members = device_->u.object;
    for (size_t i = members.count; i-- > 0;)
      if (members.keys[i] && short_name(members.keys[i], prefix_) == name) return members.keys[i];
  }
  return std::string(name);
}

namespace {

// The positions in the database's own file of the devices matching match_json, in order.
std::vector<int> matching_in_file(const Database &database, const std::string &match_json) {
  std::vector<int> found;
  // The library warns when asked about a document without devices.
  if (database.own_count() == 0) return found;
  for (int start = 0;;) {
    const int position =
        tintoraConfig_DeviceFind(database.config(), nullptr, start, match_json.c_str());
    if (position < 0) break;
    found.push_back(position);
    start = position + 1;
  }
  return found;
}

}  // namespace

std::vector<int> matching_devices(Database &database, const std::string &match_json) {
  std::vector<int> found = matching_in_file(database, match_json);
  if (!database.system()) return found;
  for (const int system_position : matching_in_file(*database.system(), match_json))
    if (const int position = database.shown_position(system_position); position >= 0)
      found.push_back(position);
  return found;
}

std::string value_text(const tintoraJValue &value) {
  if (value.type == tintoraJTypeString) return value.u.text ? value.u.text : "";
  if (value.type == tintoraJTypeNumber && value.u.number.source) return value.u.number.source;
  std::string text;
  append_compact_json(text, value);
  return text;
}

}  // namespace tintora::cli
