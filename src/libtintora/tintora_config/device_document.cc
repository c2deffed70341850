// Classes, the device node and device positions of a device database document.
#include "tintora_config/device_document.hh"

#include <cstring>
#include <limits>

#include "internal/device_database.hh"
#include "internal/report.hh"
#include "tintora_core/jtree_path.hh"

namespace tintora::config {
namespace {

// Static and read-only; handed out as the list type of the interface, which callers must not
// write through.
const char *const kBuiltinClasses[] = {"monitor", "scanner", "printer", "camera", nullptr};

// Devices of one class array, as the 32-bit count the interface reports.
int element_count(const tintoraJValue &array) {
  const size_t count = array.u.array.count;
  const auto max = static_cast<size_t>(std::numeric_limits<int>::max());
  return static_cast<int>(count < max ? count : max);
}

}  // namespace

const char **builtin_classes() {
  return const_cast<const char **>(kBuiltinClasses);
}

const char **classes_or_builtin(const char **classes) {
  return classes ? classes : builtin_classes();
}

int class_count(const char *const *classes) {
  int count = 0;
  while (classes[count]) ++count;
  return count;
}

tintoraJValue *find_device_node(const tintoraConfig_s &config) {
  return jpath::find_by_keys(config.quor, kDeviceChain, tintoraJTypeObject);
}

tintoraJValue *device_node_or_warn(const tintoraConfig_s &config, const char *function_name) {
  tintoraJValue *device_node = find_device_node(config);
  if (!device_node)
    TN_REPORT_AS(tintoraLevelWarning, &config, function_name, "could not find %s %s",
                 kDeviceNodePath, config.info ? config.info : "");
  return device_node;
}

tintoraJValue *class_array(tintoraJValue &device_node, const char *class_name) {
  const char *const keys[] = {class_name, nullptr};
  return jpath::find_by_keys(&device_node, keys, tintoraJTypeArray);
}

int count_devices(tintoraJValue &device_node, const char **classes) {
  int sum = 0;
  for (const char **name = classes_or_builtin(classes); *name; ++name)
    if (const tintoraJValue *array = class_array(device_node, *name)) sum += element_count(*array);
  return sum;
}

int devices_in(const tintoraConfig_s &config, const char **classes) {
  tintoraJValue *device_node = device_node_or_warn(config, "tintoraConfig_DevicesCount");
  return device_node ? count_devices(*device_node, classes) : 0;
}

const char *first_class_name(const tintoraConfig_s &config) {
  const tintoraJValue *device_node = device_node_or_warn(config, "tintoraConfig_DeviceClassGet");
  if (!device_node || !device_node->u.object.count || !device_node->u.object.keys) return nullptr;
  const char *first_class = device_node->u.object.keys[0];
  return first_class && *first_class ? first_class : nullptr;
}

DevicePlace locate_place(tintoraJValue &device_node, const char **classes, int pos) {
  if (pos < 0) return {};
  // Positions still to skip before the device, class by class.
  size_t remaining = static_cast<size_t>(pos);
  for (const char **name = classes_or_builtin(classes); *name; ++name) {
    tintoraJValue *array = class_array(device_node, *name);
    if (!array) continue;
    const size_t count = array->u.array.count;
    if (remaining < count) return {*name, array, remaining};
    remaining -= count;
  }
  return {};
}

DeviceSlot locate_device(tintoraJValue &device_node, const char **classes, int pos) {
  const DevicePlace place = locate_place(device_node, classes, pos);
  if (!place.array) return {};
  const tintoraJValue *device =
      place.array->u.array.values ? place.array->u.array.values[place.index] : nullptr;
  return {place.class_name, device};
}

std::optional<size_t> first_position_of(tintoraJValue &device_node, const char **classes,
                                        const char *class_name) {
  size_t position = 0;
  for (const char **name = classes_or_builtin(classes); *name; ++name) {
    if (std::strcmp(*name, class_name) == 0) return position;
    if (const tintoraJValue *array = class_array(device_node, *name))
      position += array->u.array.count;
  }
  return std::nullopt;
}

}  // namespace tintora::config
