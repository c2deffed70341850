// Device records (keys and value texts) and the device database JSON text of one device.
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <algorithm>
#include <cstdlib>

#include "internal/alloc.hh"
#include "internal/device_database.hh"
#include "internal/device_record_text.hh"
#include "internal/jtree_nodes.hh"
#include "internal/json_numbers.hh"
#include "internal/json_text.hh"
#include "internal/report.hh"
#include "tintora_config/device_document.hh"

namespace tintora::config {
namespace {

using record::array_text;
using record::is_scalar_text_kind;
using record::kNoStringOrNumber;
using record::kNoValueFound;

// Writes a scalar, or opens a container and returns true so that the caller walks into it.
bool append_scalar_or_open(std::string &out, const tintoraJValue *node) {
  if (!node) {
    out.append("null");
    return false;
  }
  switch (node->type) {
    case tintoraJTypeString:
      append_json_string(out, node->u.text ? node->u.text : "");
      break;
    case tintoraJTypeNumber:
      append_number_as_spelled(out, *node);
      break;
    case tintoraJTypeTrue:
      out.append("true");
      break;
    case tintoraJTypeFalse:
      out.append("false");
      break;
    case tintoraJTypeObject:
      out.push_back('{');
      return true;
    case tintoraJTypeArray:
      out.push_back('[');
      return true;
    default:
      out.append("null");
      break;  // null, and nodes of no kind
  }
  return false;
}

bool holds_only_texts(const tintoraJValue &array) {
  for (size_t i = 0; i < array.u.array.count; ++i)
    if (!is_scalar_text_kind(child_at(array, i))) return false;
  return true;
}

// The value of one member line of the device JSON text. Strings and numbers are written as
// JSON strings, arrays of strings and numbers as arrays of JSON strings, and values that a
// record cannot hold as text in their own JSON form.
void append_member_value(std::string &out, const tintoraJValue *value) {
  if (!value) {
    out.append("null");
    return;
  }
  switch (value->type) {
    case tintoraJTypeString:
    case tintoraJTypeNumber: {
      const char *text = stored_text(*value);
      append_json_string(out, text ? std::string_view(text) : kNoValueFound);
      return;
    }
    case tintoraJTypeArray:
      if (holds_only_texts(*value))
        out.append(array_text(*value, true));
      else
        append_json_value(out, value);
      return;
    case tintoraJTypeObject:
    case tintoraJTypeTrue:
    case tintoraJTypeFalse:
    case tintoraJTypeNull:
      append_json_value(out, value);
      return;
    default:
      append_json_string(out, kNoStringOrNumber);
      return;
  }
}

void append_opening(std::string &out, const char *class_name, int flags,
                    const char *previous_class) {
  if (flags & tintoraDeviceJSONContinues) {
    if (!previous_class) return;
    if (class_name == previous_class) {
      out.append(frame::kSameClassJoin);
      return;
    }
    out.append(frame::kNewClassJoin);
  } else {
    out.append(frame::kDocumentHead);
  }
  append_json_string(out, class_name);
  out.append(frame::kClassArrayOpen);
}

// Every member is written, one with an empty key too: the text is what the tool writes back
// into the database, so a member the record cannot name must not be lost there.
void append_members(std::string &out, const tintoraJValue &device) {
  const size_t count = device.u.object.count;
  char *const *keys = device.u.object.keys;
  for (size_t j = 0; j < count; ++j) {
    out.append(frame::kMemberIndent);
    append_json_string(out, keys && keys[j] ? keys[j] : "");
    out.append(": ");
    append_member_value(out, child_at(device, j));
    if (j + 1 < count) out.push_back(',');
    out.push_back('\n');
  }
}

// A block of n + 1 zeroed pointers from alloc, or nullptr.
char **new_text_array(size_t n, tintoraAlloc_f alloc) {
  const size_t bytes = (n + 1) * sizeof(char *);
  auto *array = static_cast<char **>(or_malloc(alloc)(bytes));
  if (array) std::memset(array, 0, bytes);
  return array;
}

// A copy of the record text of value made with alloc; nullptr when memory runs out. A string's
// or number's text is copied straight from the node.
char *copy_record_value(const tintoraJValue &value, tintoraAlloc_f alloc) noexcept {
  if (is_scalar_text_kind(&value)) return copy_text(record::scalar_text(value), alloc);
  try {
    return copy_text(record_value_text(value), alloc);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Device texts are handed out in blocks of at least this size: callers have relied on the room
// to append to the text in place.
constexpr size_t kJsonBlockSize = 4096;

// The JSON text in one block from alloc (zero-filled calloc for NULL) of at least
// kJsonBlockSize bytes, larger when the text needs it; its size goes to size.
char *hand_over_json(const std::string &text, tintoraAlloc_f alloc, size_t &size) {
  size = std::max(kJsonBlockSize, text.size() + 1);
  char *block = static_cast<char *>(alloc ? alloc(size) : std::calloc(size, 1));
  if (!block) return nullptr;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

}  // namespace

std::string record_value_text(const tintoraJValue &value) {
  return record::value_text(value);
}

bool fill_record(const tintoraJValue &device, tintoraAlloc_f alloc, char ***keys, char ***values) {
  const size_t n = device.u.object.count;
  char **key_slots = keys ? new_text_array(n, alloc) : nullptr;
  char **value_slots = values ? new_text_array(n, alloc) : nullptr;
  bool complete = (!keys || key_slots) && (!values || value_slots);
  if (keys) *keys = key_slots;
  if (values) *values = value_slots;
  char *const *member_keys = device.u.object.keys;
  for (size_t j = 0; j < n; ++j) {
    const char *key = member_keys ? member_keys[j] : nullptr;
    if (key_slots && key && *key) {
      key_slots[j] = copy_text(key, alloc);
      complete = complete && key_slots[j];
    }
    const tintoraJValue *value = child_at(device, j);
    if (value_slots && value) {
      value_slots[j] = copy_record_value(*value, alloc);
      complete = complete && value_slots[j];
    }
  }
  return complete;
}

std::string device_json_text(const DeviceSlot &slot, int flags, const char *previous_class) {
  std::string out;
  if (!slot.class_name) return out;
  append_opening(out, slot.class_name, flags, previous_class);
  if (slot.device && slot.device->type == tintoraJTypeObject) append_members(out, *slot.device);
  out.append(frame::kDeviceClose);
  if (!(flags & tintoraDeviceJSONMoreFollows)) out.append(frame::kDocumentEnd);
  return out;
}

const char *device_record(tintoraConfig_s &config, const char **classes, int pos, char ***keys,
                          char ***values, tintoraAlloc_f alloc) {
  tintoraJValue *device_node = device_node_or_warn(config, "tintoraConfig_DeviceGet");
  if (!device_node) return nullptr;
  const DeviceSlot slot = locate_device(*device_node, classes, pos);
  if (slot.device && slot.device->type == tintoraJTypeObject &&
      !fill_record(*slot.device, alloc, keys, values))
    TN_REPORT_AS(tintoraLevelError, &config, "tintoraConfig_DeviceGet",
                 "could not allocate the record of device %d", pos);
  return slot.class_name;
}

const char *device_json(tintoraConfig_s *config, const char **classes, int pos, int flags,
                        const char *previous_class, char **json, tintoraAlloc_f alloc) {
  DeviceSlot slot;
  if (config) {
    // The warning names the record function, as the device is read as a record.
    tintoraJValue *device_node = device_node_or_warn(*config, "tintoraConfig_DeviceGet");
    if (device_node) slot = locate_device(*device_node, classes, pos);
  }
  if (!json) return slot.class_name;
  size_t size = 0;
  char *block = hand_over_json(device_json_text(slot, flags, previous_class), alloc, size);
  if (!block) {
    TN_REPORT_AS(tintoraLevelError, config, "tintoraConfig_DeviceGetJSON",
                 "could not allocate %d bytes", static_cast<int>(size));
    return nullptr;
  }
  *json = block;
  return slot.class_name;
}

void append_json_value(std::string &out, const tintoraJValue *value) {
  struct Open {
    const tintoraJValue *container;
    size_t next;
  };
  std::vector<Open> stack;
  if (append_scalar_or_open(out, value)) stack.push_back({value, 0});
  while (!stack.empty()) {
    const tintoraJValue &container = *stack.back().container;
    const size_t index = stack.back().next++;
    const bool is_object = container.type == tintoraJTypeObject;
    if (index == count_of(container)) {
      out.push_back(is_object ? '}' : ']');
      stack.pop_back();
      continue;
    }
    if (index) out.push_back(',');
    if (is_object) {
      char *const *keys = container.u.object.keys;
      append_json_string(out, keys && keys[index] ? keys[index] : "");
      out.push_back(':');
    }
    const tintoraJValue *child = child_at(container, index);
    if (append_scalar_or_open(out, child)) stack.push_back({child, 0});
  }
}

}  // namespace tintora::config
