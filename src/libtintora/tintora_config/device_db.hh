// The device database document as the configuration object holds it: the class table, the
// device node, device positions, device records and the JSON text of one device.
#pragma once

#include <cstddef>
#include <string>

#include "tintora.h"

namespace tintora::config {

// The built-in class list (monitor, scanner, printer, camera), NULL-terminated.
const char **builtin_classes();
// The list to use: the caller's, or the built-in one for NULL.
const char **classes_or_builtin(const char **classes);
// The number of names before the list's NULL end.
int class_count(const char *const *classes);

// The object org/zephyrane/tintora/device of the document, or nullptr.
tintoraJValue *find_device_node(const tintoraConfig_s &config);
// As find_device_node, but warns about the object on behalf of function_name when the node
// is missing.
tintoraJValue *device_node_or_warn(const tintoraConfig_s &config, const char *function_name);

// The array of one class inside the device node, or nullptr when the class is missing or not
// an array.
tintoraJValue *class_array(tintoraJValue &device_node, const char *class_name);

// The number of devices of the listed classes.
int count_devices(tintoraJValue &device_node, const char **classes);

// One device found by its position: the list's own class-name pointer and the element.
struct DeviceSlot {
  const char *class_name = nullptr;
  const tintoraJValue *device = nullptr;
};

// The device at pos in the numbering of the listed classes. Only the class arrays' sizes
// are consulted on the way, so the cost does not depend on the devices before pos.
DeviceSlot locate_device(tintoraJValue &device_node, const char **classes, int pos);

// Text of a member value as a device record shows it.
std::string record_value_text(const tintoraJValue &value);

// Stores the keys and values arrays of a device object through the given addresses (each
// skipped when NULL), all made with alloc. False when any block could not be allocated; what
// was allocated is still handed over, failed slots stay NULL.
bool fill_record(const tintoraJValue &device, tintoraAlloc_f alloc, char ***keys, char ***values);

// Flags of the device JSON text.
inline constexpr int kJsonContinues = 1;    // a join instead of the document head
inline constexpr int kJsonMoreFollows = 2;  // close the device only, not the document

// The device database JSON text of one device with its head or join and its close or tail.
// An empty text when no device was found (slot without class).
std::string device_json_text(const DeviceSlot &slot, int flags, const char *previous_class);

// Appends any value in compact JSON form; containers are walked without recursion.
void append_json_value(std::string &out, const tintoraJValue *value);

}  // namespace tintora::config
