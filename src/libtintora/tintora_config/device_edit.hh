// Editing the devices of a configuration object in place: adding a device to its class, setting
// or removing one member of a device, removing a device. Only the nodes concerned change; the
// document is neither parsed nor written again, so an edit costs the same in a document of a
// few devices as in one of many thousands.
#pragma once

#include "tintora.h"

namespace tintora::config {

// Results of the member and device edits.
inline constexpr int kEdited = 0;
inline constexpr int kNotEdited = 1;

// Appends the device, a JSON object text, to the array of device_class, making the members of
// the chain to the device node and the class array where they are missing. The new device's
// position in the numbering of classes (NULL: the built-in list); -1 after a warning on behalf
// of function_name when the text is not a JSON object, the list does not name the class, a member
// of the chain is not an object, the class member is not an array, or memory runs out. The
// document is unchanged whenever the result is -1.
int add_device(tintoraConfig_s &config, const char **classes, const char *device_class,
               const char *device_json, const char *function_name = "tintoraConfig_DeviceAdd");

// Sets the member key of the device at pos to the JSON value text value_json, or removes it
// for a NULL value_json. Where the device repeats the key, its first member takes the value
// and the later ones stay; a removal removes every member of the key. kEdited, or kNotEdited
// for no device there, a device that is not an object, a value that is not JSON (warned about), a
// removal of a member the device does not have, or no memory (the device then unchanged).
int set_member(tintoraConfig_s &config, const char **classes, int pos, const char *key,
               const char *value_json);

// Removes the device at pos; the devices after it in its class move up by one. kEdited, or
// kNotEdited when there is no device there.
int remove_device(tintoraConfig_s &config, const char **classes, int pos);

}  // namespace tintora::config
