// Finding a device by its members, and the device registered for an EDID.
#include "tintora_config/device_find.hh"

#include <algorithm>
#include <climits>
#include <span>
#include <string_view>

#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora_config/device_document.hh"
#include "tintora_core/jtree.hh"
#include "tintora_edid/edid.hh"

namespace tintora::config {
namespace {

bool has_record_text(const tintoraJValue &value) {
  return value.type == tintoraJTypeString || value.type == tintoraJTypeNumber ||
         value.type == tintoraJTypeArray;
}

MemberMatch match_of(const char *key, const tintoraJValue *value) {
  MemberMatch match{key ? key : "", true, {}};
  if (value && has_record_text(*value)) {
    match.form = record_value_text(*value);
  } else {
    match.has_record_text = false;
    append_json_value(match.form, value);
  }
  return match;
}

// Whether value compares equal to the match's value; strings and numbers without building a
// text, as they are what a search meets most.
bool value_matches(const tintoraJValue *value, const MemberMatch &match) {
  if (!value) return !match.has_record_text && match.form == "null";
  if (has_record_text(*value) != match.has_record_text) return false;
  if (value->type == tintoraJTypeString || value->type == tintoraJTypeNumber) {
    const char *text = value->type == tintoraJTypeString ? value->u.text : value->u.number.source;
    if (text) return std::string_view(text) == match.form;
  }
  if (match.has_record_text) return record_value_text(*value) == match.form;
  std::string form;
  append_json_value(form, value);
  return form == match.form;
}

bool holds_member(const tintoraJValue &device, const MemberMatch &match) {
  char *const *keys = device.u.object.keys;
  tintoraJValue *const *values = device.u.object.values;
  if (!keys || !values) return false;
  for (size_t j = 0; j < device.u.object.count; ++j)
    if (keys[j] && match.key == keys[j] && value_matches(values[j], match)) return true;
  return false;
}

bool holds_all(const tintoraJValue *device, const std::vector<MemberMatch> &match) {
  if (!device || device->type != tintoraJTypeObject) return false;
  for (const MemberMatch &member : match)
    if (!holds_member(*device, member)) return false;
  return true;
}

// The value of the first member key of the object device (the one lookups take), or nullptr.
const tintoraJValue *first_member(const tintoraJValue &device, std::string_view key) {
  char *const *keys = device.u.object.keys;
  if (!keys || !device.u.object.values) return nullptr;
  for (size_t j = 0; j < device.u.object.count; ++j)
    if (keys[j] && key == keys[j]) return device.u.object.values[j];
  return nullptr;
}

// The text of a member that a device record gives a string or a number; none for others.
std::optional<std::string> identity_text(const tintoraJValue &device, std::string_view key) {
  const tintoraJValue *value = first_member(device, key);
  if (!value || (value->type != tintoraJTypeString && value->type != tintoraJTypeNumber))
    return std::nullopt;
  return record_value_text(*value);
}

// The members that identify a stored monitor record by the rule edid::identity() applies to
// an EDID: manufacturer ID, product code and a real serial, else the EDID's MD5. None for a
// device that holds neither, such as one registered by hand.
std::optional<std::vector<MemberMatch>> record_identity(const tintoraJValue &device) {
  if (device.type != tintoraJTypeObject) return std::nullopt;
  const auto mnft = identity_text(device, "EDID_mnft");
  const auto model_id = identity_text(device, "EDID_model_id");
  const auto serial = identity_text(device, "EDID_serial");
  if (mnft && model_id && serial && !edid::is_placeholder_serial_text(*serial))
    return std::vector<MemberMatch>{{"EDID_mnft", true, *mnft},
                                    {"EDID_model_id", true, *model_id},
                                    {"EDID_serial", true, *serial}};
  if (auto md5 = identity_text(device, "EDID_md5"))
    return std::vector<MemberMatch>{{"EDID_md5", true, std::move(*md5)}};
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<MemberMatch>> matches_of_json(const char *json_text) {
  const unique_jtree tree(jtree::parse(json_text, nullptr, 0));
  if (!tree || tree->type != tintoraJTypeObject) return std::nullopt;
  std::vector<MemberMatch> match;
  const auto &object = tree->u.object;
  match.reserve(object.count);
  for (size_t j = 0; j < object.count; ++j)
    match.push_back(match_of(object.keys ? object.keys[j] : nullptr,
                             object.values ? object.values[j] : nullptr));
  return match;
}

int find_device(tintoraJValue &device_node, const char **classes, int start,
                const std::vector<MemberMatch> &match) {
  size_t position = 0;
  const size_t first = static_cast<size_t>(std::max(start, 0));
  for (const char **name = classes_or_builtin(classes); *name; ++name) {
    const tintoraJValue *array = class_array(device_node, *name);
    if (!array) continue;
    const size_t count = array->u.array.count;
    // Classes wholly before the start are passed over by their size alone.
    for (size_t i = first > position ? std::min(first - position, count) : 0; i < count; ++i) {
      if (position + i > static_cast<size_t>(INT_MAX)) return -1;
      if (array->u.array.values && holds_all(array->u.array.values[i], match))
        return static_cast<int>(position + i);
    }
    position += count;
  }
  return -1;
}

std::optional<std::vector<MemberMatch>> identity_match(const void *edid, size_t size,
                                                       const void *object, const char *function) {
  const char *reason = nullptr;
  const auto record = edid::decode(edid::edid_bytes(edid, size), &reason);
  if (!record) {
    TN_REPORT_AS(tintoraLevelWarning, object, function, "%s", _(reason));
    return std::nullopt;
  }
  std::vector<MemberMatch> match;
  for (auto &[key, text] : edid::identity(*record))
    match.push_back({std::string(key), true, std::move(text)});
  return match;
}

int find_device_matching(tintoraConfig_s &config, const char **classes, int start,
                         const char *match_json) {
  const auto match = matches_of_json(match_json);
  if (!match) {
    TN_REPORT_AS(tintoraLevelWarning, &config, "tintoraConfig_DeviceFind", "%s",
                 _("the members to match are no JSON object"));
    return -1;
  }
  tintoraJValue *device_node = device_node_or_warn(config, "tintoraConfig_DeviceFind");
  return device_node ? find_device(*device_node, classes, start, *match) : -1;
}

int find_device_of_edid(tintoraConfig_s &config, const char **classes, const void *edid,
                        size_t size) {
  constexpr const char *kFunction = "tintoraConfig_DeviceFindEdid";
  const auto match = identity_match(edid, size, &config, kFunction);
  tintoraJValue *device_node = match ? device_node_or_warn(config, kFunction) : nullptr;
  return device_node ? find_device(*device_node, classes, 0, *match) : -1;
}

int find_display(tintoraJValue &device_node, const char **classes,
                 std::vector<MemberMatch> identity, const char *connector) {
  if (connector) {
    identity.push_back({"connector", true, connector});
    const int at_connector = find_device(device_node, classes, 0, identity);
    if (at_connector >= 0) return at_connector;
    identity.pop_back();
  }
  return find_device(device_node, classes, 0, identity);
}

int find_device_of_display(tintoraConfig_s &config, const char **classes, const void *edid,
                           size_t size, const char *connector) {
  constexpr const char *kFunction = "tintoraConfig_DeviceFindDisplay";
  auto match = identity_match(edid, size, &config, kFunction);
  tintoraJValue *device_node = match ? device_node_or_warn(config, kFunction) : nullptr;
  return device_node ? find_display(*device_node, classes, std::move(*match), connector) : -1;
}

int find_same_device(tintoraConfig_s &config, const char **classes, tintoraConfig_s &other,
                     int other_position) {
  tintoraJValue *other_node = find_device_node(other);
  if (!other_node || other_position < 0) return -1;
  const DeviceSlot slot = locate_device(*other_node, classes, other_position);
  if (!slot.device) return -1;
  const auto identity = record_identity(*slot.device);
  if (!identity) return -1;
  tintoraJValue *device_node = find_device_node(config);
  if (!device_node) return -1;
  const std::optional<size_t> first = first_position_of(*device_node, classes, slot.class_name);
  const tintoraJValue *array = class_array(*device_node, slot.class_name);
  if (!first || !array || *first > static_cast<size_t>(INT_MAX)) return -1;
  // The first match at or after the class's first device; one beyond the class is of another.
  const int found = find_device(*device_node, classes, static_cast<int>(*first), *identity);
  return found >= 0 && static_cast<size_t>(found) < *first + array->u.array.count ? found : -1;
}

}  // namespace tintora::config
