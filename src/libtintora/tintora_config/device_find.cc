// Finding a device by its members, and the device registered for an EDID.
#include "tintora_config/device_find.hh"

#include <algorithm>
#include <climits>
#include <new>
#include <span>
#include <string_view>
#include <unordered_map>

#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "internal/device_database.hh"
#include "tintora_config/database_file.hh"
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

// Whether the stored key is key, read only up to the first difference: most members of a
// device differ from the key searched for in their first bytes.
bool is_key(const char *stored, const std::string &key) {
  for (const char c : key) {
    if (c == '\0' || *stored != c) return false;  // a stored key ends at its first NUL
    ++stored;
  }
  return *stored == '\0';
}

bool holds_member(const tintoraJValue &device, const MemberMatch &match) {
  char *const *keys = device.u.object.keys;
  tintoraJValue *const *values = device.u.object.values;
  if (!keys || !values) return false;
  for (size_t j = 0; j < device.u.object.count; ++j)
    if (keys[j] && is_key(keys[j], match.key) && value_matches(values[j], match)) return true;
  return false;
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

bool holds_all(const tintoraJValue *device, const std::vector<MemberMatch> &match) {
  if (!device || device->type != tintoraJTypeObject) return false;
  for (const MemberMatch &member : match)
    if (!holds_member(*device, member)) return false;
  return true;
}

std::optional<std::vector<MemberMatch>> matches_of_json(const char *json_text) {
  const unique_jtree tree(jtree::parse(json_text, nullptr, 0));
  return matches_of_tree(tree.get());
}

std::optional<std::vector<MemberMatch>> matches_of_tree(const tintoraJValue *tree) {
  if (!tree || tree->type != tintoraJTypeObject) return std::nullopt;
  std::vector<MemberMatch> match;
  const auto &object = tree->u.object;
  match.reserve(object.count);
  for (size_t j = 0; j < object.count; ++j)
    match.push_back(match_of(object.keys ? object.keys[j] : nullptr,
                             object.values ? object.values[j] : nullptr));
  return match;
}

jtree::KeptElements devices_holding(const std::vector<MemberMatch> &match) {
  jtree::KeptElements kept;
  for (const char **name = kDeviceChain; *name; ++name) kept.path.emplace_back(*name);
  kept.keep = [&match](const tintoraJValue &device) { return holds_all(&device, match); };
  return kept;
}

DatabaseFile read_matching_devices(const char *path, int flags, const char *match_json) {
  char description[kParseErrorSize] = {};
  const unique_jtree tree(match_json ? jtree::parse(match_json, description, sizeof description)
                                     : nullptr);
  // Running out of memory is no verdict on the members.
  if (!tree && std::string_view(description).starts_with("Out of memory")) throw std::bad_alloc();
  const auto match = matches_of_tree(tree.get());
  if (!match) return {nullptr, _("the members to match are not a JSON object")};
  const jtree::KeptElements kept = devices_holding(*match);
  return read_database_file(path, flags, Reading::rule, &kept);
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

namespace {

// Calls visit(position, class name, device) for each device in the numbering of the listed
// classes, up to the last position an int holds; visit returns false to stop.
template <class Visit>
void visit_devices(tintoraJValue &device_node, const char **classes, Visit visit) {
  size_t position = 0;
  for (const char **name = classes_or_builtin(classes); *name; ++name) {
    const tintoraJValue *array = class_array(device_node, *name);
    if (!array) continue;
    for (size_t i = 0; i < array->u.array.count; ++i, ++position) {
      if (position > static_cast<size_t>(INT_MAX)) return;
      const tintoraJValue *device = array->u.array.values ? array->u.array.values[i] : nullptr;
      if (!visit(static_cast<int>(position), *name, device)) return;
    }
  }
}

// The members of matches sorted by their keys, each key once, so that one pass over a device's
// members finds the members of every match.
class KeyTable {
 public:
  explicit KeyTable(std::span<const std::vector<MemberMatch>> matches) {
    for (const std::vector<MemberMatch> &match : matches)
      for (const MemberMatch &member : match)
        if (std::find(keys_.begin(), keys_.end(), member.key) == keys_.end())
          keys_.push_back(member.key);
    found_.resize(keys_.size());
  }

  // Notes which members of device bear each key.
  void read(const tintoraJValue &device) {
    for (std::vector<const tintoraJValue *> &values : found_) values.clear();
    char *const *keys = device.u.object.keys;
    tintoraJValue *const *values = device.u.object.values;
    if (!keys || !values) return;
    for (size_t j = 0; j < device.u.object.count; ++j) {
      if (!keys[j]) continue;
      for (size_t k = 0; k < keys_.size(); ++k)
        if (is_key(keys[j], keys_[k])) found_[k].push_back(values[j]);
    }
  }

  // Whether the device read last holds every member of match, as holds_all() tells.
  bool holds(const std::vector<MemberMatch> &match) const {
    for (const MemberMatch &member : match) {
      const size_t k =
          static_cast<size_t>(std::find(keys_.begin(), keys_.end(), member.key) - keys_.begin());
      const std::vector<const tintoraJValue *> &values = found_[k];
      if (std::none_of(values.begin(), values.end(),
                       [&](const tintoraJValue *value) { return value_matches(value, member); }))
        return false;
    }
    return true;
  }

 private:
  std::vector<std::string> keys_;
  std::vector<std::vector<const tintoraJValue *>> found_;  // per key, the values bearing it
};

}  // namespace

std::vector<std::vector<int>> find_devices_holding(
    tintoraJValue &device_node, const char **classes,
    std::span<const std::vector<MemberMatch>> matches) {
  std::vector<std::vector<int>> found(matches.size());
  KeyTable table(matches);
  visit_devices(device_node, classes, [&](int position, const char *, const tintoraJValue *device) {
    if (!device || device->type != tintoraJTypeObject) return true;
    table.read(*device);
    for (size_t m = 0; m < matches.size(); ++m)
      if (table.holds(matches[m])) found[m].push_back(position);
    return true;
  });
  return found;
}

namespace {

// The members that identify the monitor of an EDID; none, with the decoder's reason, when it
// cannot be decoded.
std::optional<std::vector<MemberMatch>> decoded_identity(const void *edid, size_t size,
                                                         const char *&reason) {
  const auto record = edid::decode(edid::edid_bytes(edid, size), &reason);
  if (!record) return std::nullopt;
  std::vector<MemberMatch> match;
  for (auto &[key, text] : edid::identity(*record))
    match.push_back({std::string(key), true, std::move(text)});
  return match;
}

}  // namespace

std::optional<std::vector<MemberMatch>> identity_match(const void *edid, size_t size,
                                                       const void *object, const char *function) {
  const char *reason = nullptr;
  auto match = decoded_identity(edid, size, reason);
  if (!match) TN_REPORT_AS(tintoraLevelWarning, object, function, "%s", _(reason));
  return match;
}

DatabaseFile read_display_devices(const char *path, int flags, const void *edid, size_t size) {
  const char *reason = nullptr;
  const auto identity = edid ? decoded_identity(edid, size, reason) : std::nullopt;
  if (!identity) return {nullptr, edid ? _(reason) : _("no EDID given")};
  // The connector only chooses among the devices of the identity: all of them are kept.
  const jtree::KeptElements kept = devices_holding(*identity);
  return read_database_file(path, flags, Reading::rule, &kept);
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

namespace {

// One text for a class and an identity, so that identities are looked up by hashing.
std::string identity_key(std::string_view class_name,
                         std::initializer_list<std::string_view> texts) {
  std::string key(class_name);
  for (const std::string_view text : texts) {
    key += '\0';
    key += text;
  }
  return key;
}

// The texts a device's members of key compare by, as value_matches() compares them: every
// member of the key, repeated ones too, whose value a device record gives a text.
std::vector<std::string> compared_texts(const tintoraJValue &device, std::string_view key) {
  std::vector<std::string> texts;
  char *const *keys = device.u.object.keys;
  tintoraJValue *const *values = device.u.object.values;
  if (!keys || !values) return texts;
  for (size_t j = 0; j < device.u.object.count; ++j) {
    if (!keys[j] || key != keys[j] || !values[j] || !has_record_text(*values[j])) continue;
    const tintoraJValue &value = *values[j];
    const char *raw = value.type == tintoraJTypeString   ? value.u.text
                      : value.type == tintoraJTypeNumber ? value.u.number.source
                                                         : nullptr;
    texts.push_back(raw ? std::string(raw) : record_value_text(value));
  }
  return texts;
}

// Every identity key under which a device of class_name is found: one for each of its MD5
// texts, and one for each combination of its manufacturer, product and serial texts.
std::vector<std::string> keys_found_under(const tintoraJValue &device, const char *class_name) {
  std::vector<std::string> keys;
  for (const std::string &md5 : compared_texts(device, "EDID_md5"))
    keys.push_back(identity_key(class_name, {"EDID_md5", md5}));
  const std::vector<std::string> serials = compared_texts(device, "EDID_serial");
  if (serials.empty()) return keys;
  const std::vector<std::string> models = compared_texts(device, "EDID_model_id");
  for (const std::string &mnft : compared_texts(device, "EDID_mnft"))
    for (const std::string &model : models)
      for (const std::string &serial : serials)
        keys.push_back(identity_key(class_name, {"EDID_mnft", mnft, model, serial}));
  return keys;
}

std::string key_of_identity(const char *class_name, const std::vector<MemberMatch> &identity) {
  if (identity.size() == 1) return identity_key(class_name, {"EDID_md5", identity[0].form});
  return identity_key(class_name,
                      {"EDID_mnft", identity[0].form, identity[1].form, identity[2].form});
}

}  // namespace

std::vector<int> find_same_devices(tintoraConfig_s &config, const char **classes,
                                   tintoraConfig_s &other, size_t count) {
  std::vector<int> found(count, -1);
  tintoraJValue *other_node = find_device_node(other);
  tintoraJValue *device_node = count ? find_device_node(config) : nullptr;
  if (!other_node || !device_node) return found;
  // The identity of each device of other, and the first device of config under each.
  std::vector<std::string> wanted(count);
  std::unordered_map<std::string, int> first_under;
  visit_devices(*other_node, classes,
                [&](int position, const char *class_name, const tintoraJValue *device) {
                  if (static_cast<size_t>(position) >= count) return false;
                  const auto identity = device ? record_identity(*device) : std::nullopt;
                  if (identity) {
                    wanted[static_cast<size_t>(position)] = key_of_identity(class_name, *identity);
                    first_under.emplace(wanted[static_cast<size_t>(position)], -1);
                  }
                  return true;
                });
  if (first_under.empty()) return found;
  visit_devices(*device_node, classes,
                [&](int position, const char *class_name, const tintoraJValue *device) {
                  if (!device || device->type != tintoraJTypeObject) return true;
                  for (const std::string &key : keys_found_under(*device, class_name)) {
                    const auto entry = first_under.find(key);
                    if (entry != first_under.end() && entry->second < 0) entry->second = position;
                  }
                  return true;
                });
  for (size_t i = 0; i < count; ++i)
    if (!wanted[i].empty()) found[i] = first_under[wanted[i]];
  return found;
}

}  // namespace tintora::config
