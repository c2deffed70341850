// The device database document a configuration object holds: the class table, the device node,
// device positions, device records and the JSON text of one device.
#pragma once

#include <cstddef>
#include <optional>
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

// The number of devices of the listed classes in the document; 0 (after a warning) without
// a device node.
int devices_in(const tintoraConfig_s &config, const char **classes);

// The first class name of the document's device node (a pointer into the tree); nullptr when
// there is none, it is empty, or there is no device node (warned about).
const char *first_class_name(const tintoraConfig_s &config);

// One device found by its position: the list's own class-name pointer and the element.
struct DeviceSlot {
  const char *class_name = nullptr;
  const tintoraJValue *device = nullptr;
};

// Where the device at pos of the numbering of the listed classes sits: its class (the list's
// own name pointer), the class array and the index there; no array when there is no device.
struct DevicePlace {
  const char *class_name = nullptr;
  tintoraJValue *array = nullptr;
  size_t index = 0;
};

// The place of the device at pos in the numbering of the listed classes. Only the class arrays'
// sizes are consulted on the way, so the cost does not depend on the devices before pos.
DevicePlace locate_place(tintoraJValue &device_node, const char **classes, int pos);

// The device at pos in the numbering of the listed classes, as locate_place() finds it.
DeviceSlot locate_device(tintoraJValue &device_node, const char **classes, int pos);

// The position the first device of class_name has, or would have, in the numbering of the
// listed classes (the devices of the classes listed before it); nullopt when the list does not
// name the class.
std::optional<size_t> first_position_of(tintoraJValue &device_node, const char **classes,
                                        const char *class_name);

// Text of a member value as a device record shows it.
std::string record_value_text(const tintoraJValue &value);

// Stores the keys and values arrays of a device object through the given addresses (each
// skipped when NULL), all made with alloc. False when any block could not be allocated; what
// was allocated is still handed over, failed slots stay NULL.
bool fill_record(const tintoraJValue &device, tintoraAlloc_f alloc, char ***keys, char ***values);

// The class name of the device at pos (a pointer into the class list), its record handed out
// through keys and values as fill_record() does when it is an object (an allocation failure is
// reported); nullptr when there is no such device.
const char *device_record(tintoraConfig_s &config, const char **classes, int pos, char ***keys,
                          char ***values, tintoraAlloc_f alloc);

// The device database JSON text of one device with its head or join and its close or tail, as
// the flags tintoraDeviceJSONContinues and tintoraDeviceJSONMoreFollows select.
// An empty text when no device was found (slot without class).
std::string device_json_text(const DeviceSlot &slot, int flags, const char *previous_class);

// The device text of the device at pos of config (nullptr: none) handed out in *json (when
// json is given) as one block from alloc (NULL: zero-filled calloc) of at least 4096 bytes,
// also when no device was found. The device's class name, or nullptr when there is none or
// (reported) the block cannot be had.
const char *device_json(tintoraConfig_s *config, const char **classes, int pos, int flags,
                        const char *previous_class, char **json, tintoraAlloc_f alloc);

// Appends any value in compact JSON form; containers are walked without recursion.
void append_json_value(std::string &out, const tintoraJValue *value);

}  // namespace tintora::config
