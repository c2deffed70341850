// Adding, changing and removing devices of a configuration object's tree. Everything that can
// fail (reading the new text, making new nodes, growing an array) happens before the tree is
// touched, and a new part is joined to the tree in one last step, so a failed edit leaves the
// document as it was.
#include "tintora_config/device_edit.hh"

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/jtree_nodes.hh"
#include "internal/report.hh"
#include "tintora_config/config_object.hh"
#include "tintora_config/device_document.hh"
#include "tintora_config/writer_rules.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_path.hh"

namespace tintora::config {
namespace {

constexpr const char kSet[] = "tintoraConfig_DeviceSet";

void warn(const tintoraConfig_s &config, const char *function_name, const std::string &text) {
  TN_REPORT_AS(tintoraLevelWarning, &config, function_name, "%s", text.c_str());
}

// What a warning about a text calls it: the device, or the value of a member.
std::string text_name(const char *member_key) {
  return member_key ? format_text(_("the value of \"%s\""), member_key) : _("the device");
}

// The tree of a JSON text that a writer may take in, a device or (member_key given) the value
// of a member; nothing (after a warning that says why) for a text that is not JSON or holds
// what a written document would lose.
unique_jtree parse_for_writing(const tintoraConfig_s &config, const char *function_name,
                               const char *text, const char *member_key) {
  if (const std::optional<std::string> refusal = what_a_writer_would_cut(text)) {
    warn(config, function_name,
         format_text("%s: %s", text_name(member_key).c_str(), refusal->c_str()));
    return nullptr;
  }
  std::string problem;
  unique_jtree tree = parse_with_problem(text, problem);
  if (!tree)
    warn(config, function_name,
         format_text(_("%s is not JSON: %s"), text_name(member_key).c_str(), problem.c_str()));
  return tree;
}

// A new empty object or array; nothing when memory runs out.
unique_jtree new_container(tintoraJType type) {
  unique_jtree node = zero_filled_node();
  if (node) node->type = type;
  return node;
}

// The device wrapped in what the document lacks above it: the class array, and above that one
// object for each member of the chain from missing_from on. The top of the new part, or nothing
// when memory runs out (the device is then released with what was made).
unique_jtree wrap_device(unique_jtree device, const char *device_class, size_t missing_from) {
  unique_jtree part = new_container(tintoraJTypeArray);
  if (!part || !jpath::add_element(*part, device.get())) return nullptr;
  static_cast<void>(device.release());  // the class array holds it now
  // From the class array up to the first missing member: each level holds the one below.
  size_t chain_length = 0;
  while (kDeviceChain[chain_length]) ++chain_length;
  const char *key = device_class;
  for (size_t level = chain_length; level > missing_from; --level) {
    unique_jtree holder = new_container(tintoraJTypeObject);
    if (!holder || !jpath::add_member(*holder, key, part.get())) return nullptr;
    static_cast<void>(part.release());  // the holder holds it now
    part = std::move(holder);
    key = kDeviceChain[level - 1];
  }
  return part;
}

// How far the document holds the chain to the device node: the deepest object reached, and
// the index of the first member that is missing (the chain's length when none is).
struct ChainEnd {
  tintoraJValue *object = nullptr;
  size_t missing_from = 0;
};

// The chain's end, or nothing after a warning when the top or a member of the chain is no
// object.
std::optional<ChainEnd> walk_chain(tintoraConfig_s &config, const char *function_name) {
  tintoraJValue *node = config.quor;
  std::string path;
  for (size_t level = 0;; ++level) {
    if (!node || node->type != tintoraJTypeObject) {
      warn(config, function_name,
           path.empty() ? std::string(_("the document is not a JSON object"))
                        : format_text(_("%s is not an object"), path.c_str()));
      return std::nullopt;
    }
    const char *key = kDeviceChain[level];
    if (!key) return ChainEnd{node, level};
    tintoraJValue *child = jpath::find_member(*node, key);
    if (!child) return ChainEnd{node, level};
    path += (path.empty() ? "" : "/") + std::string(key);
    node = child;
  }
}

bool lists_class(const char **classes, const char *device_class) {
  for (const char **name = classes_or_builtin(classes); *name; ++name)
    if (std::strcmp(*name, device_class) == 0) return true;
  return false;
}

// The object device at pos, or nullptr: silently when there is none, after a warning when the
// device there is not an object or the document has no device node.
tintoraJValue *device_object_at(tintoraConfig_s &config, const char **classes, int pos) {
  tintoraJValue *device_node = device_node_or_warn(config, kSet);
  if (!device_node) return nullptr;
  const DevicePlace place = locate_place(*device_node, classes, pos);
  tintoraJValue *device = place.array ? child_at(*place.array, place.index) : nullptr;
  if (place.array && (!device || device->type != tintoraJTypeObject)) {
    warn(config, kSet, format_text(_("device %d is not an object"), pos));
    return nullptr;
  }
  return device;
}

}  // namespace

int add_device(tintoraConfig_s &config, const char **classes, const char *device_class,
               const char *device_json, const char *function_name) {
  if (!lists_class(classes, device_class)) {
    warn(config, function_name,
         format_text(_("the device class \"%s\" is not in the list of classes"), device_class));
    return -1;
  }
  unique_jtree device = parse_for_writing(config, function_name, device_json, nullptr);
  if (!device) return -1;
  if (device->type != tintoraJTypeObject) {
    warn(config, function_name, _("the device is not a JSON object"));
    return -1;
  }
  const std::optional<ChainEnd> end = walk_chain(config, function_name);
  if (!end) return -1;
  const bool has_device_node = !kDeviceChain[end->missing_from];
  tintoraJValue *class_member =
      has_device_node ? jpath::find_member(*end->object, device_class) : nullptr;
  if (class_member && class_member->type != tintoraJTypeArray) {
    warn(config, function_name,
         format_text(_("%s/%s is not an array"), kDeviceNodePath, device_class));
    return -1;
  }

  // The position comes from the document before the device joins it.
  const size_t before =
      has_device_node ? first_position_of(*end->object, classes, device_class).value_or(0) : 0;
  const size_t position = before + (class_member ? class_member->u.array.count : 0);
  if (position > static_cast<size_t>(INT_MAX)) {
    warn(config, function_name, _("the document holds too many devices to number another"));
    return -1;
  }

  bool joined = false;
  if (class_member) {
    joined = jpath::add_element(*class_member, device.get());
    if (joined) static_cast<void>(device.release());  // the class array holds it now
  } else {
    const char *key = has_device_node ? device_class : kDeviceChain[end->missing_from];
    unique_jtree part = wrap_device(std::move(device), device_class, end->missing_from);
    joined = part && jpath::add_member(*end->object, key, part.get());
    if (joined) static_cast<void>(part.release());  // the document holds it now
  }
  if (!joined) {
    warn(config, function_name, _("out of memory"));
    return -1;
  }
  return static_cast<int>(position);
}

int set_member(tintoraConfig_s &config, const char **classes, int pos, const char *key,
               const char *value_json) {
  tintoraJValue *device = device_object_at(config, classes, pos);
  if (!device) return kNotEdited;
  if (!value_json) return jpath::remove_members(*device, key) > 0 ? kEdited : kNotEdited;

  unique_jtree value = parse_for_writing(config, kSet, value_json, key);
  if (!value) return kNotEdited;
  if (const std::optional<size_t> index = jpath::find_member_index(*device, key)) {
    tintoraJValue *&slot = device->u.object.values[*index];
    jtree::free_tree(slot);
    slot = value.release();
    return kEdited;
  }
  if (!jpath::add_member(*device, key, value.get())) {
    warn(config, kSet, _("out of memory"));
    return kNotEdited;
  }
  static_cast<void>(value.release());  // the device holds it now
  return kEdited;
}

int remove_device(tintoraConfig_s &config, const char **classes, int pos) {
  tintoraJValue *device_node = find_device_node(config);
  if (!device_node) return kNotEdited;
  const DevicePlace place = locate_place(*device_node, classes, pos);
  if (!place.array || !place.array->u.array.values) return kNotEdited;
  jpath::remove_child_at(*place.array, place.index);
  return kEdited;
}

}  // namespace tintora::config
