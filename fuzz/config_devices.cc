// A configuration object from fuzzed text, every device read as a record and as JSON text.
// Each device's JSON text, and the document chained from all devices, must parse again and
// hold the device under its class.
#include <cstring>

#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

constexpr int kMaxDevices = 64;

void release_array(char **array) {
  if (!array) return;
  for (char **entry = array; *entry; ++entry) std::free(*entry);
  std::free(array);
}

// The number of entries before the first NULL: DeviceGet leaves a NULL at an empty key.
size_t entries(char **array) {
  size_t n = 0;
  while (array && array[n]) ++n;
  return n;
}

void read_record(tintoraConfig_s *config, const char **classes, int pos) {
  char **keys = nullptr;
  char **values = nullptr;
  const char *device_class = tintoraConfig_DeviceGet(config, classes, pos, &keys, &values, malloc);
  check(device_class != nullptr, "a counted device has no class");
  check((keys == nullptr) == (values == nullptr), "only one of keys and values was written");
  if (!keys) return;
  // Every member has a value text, so the values array counts the members; a key slot is
  // NULL where the member's key was empty.
  const size_t members = entries(values);
  for (size_t j = 0; j < members; ++j) std::free(keys[j]);
  check(keys[members] == nullptr, "the keys array is not terminated");
  std::free(keys);
  release_array(values);
}

// A complete document of the one device at pos parses and holds a device under its class.
void read_json(tintoraConfig_s *config, const char **classes, int pos) {
  char *json = nullptr;
  const char *device_class =
      tintoraConfig_DeviceGetJSON(config, classes, pos, 0, nullptr, &json, nullptr);
  check(device_class != nullptr, "a counted device has no class in its JSON");
  check(json != nullptr, "no JSON text for a device");
  tintoraJValue *tree = tintoraJTreeParse(json, nullptr, 0);
  if (!tree) fail("the JSON text of a device does not parse", json);
  const char *chain[] = {"org", "zephyrane", "tintora", "device", device_class, nullptr};
  tintoraJValue *list = tintoraJTreeGet(tree, chain, tintoraJTypeArray);
  check(list && tintoraJValueCount(list) == 1, "the device JSON holds no device", json);
  tintoraJTreeFree(tree);
  std::free(json);
}

// All devices chained into one document, as a caller numbering devices would.
void read_chained(tintoraConfig_s *config, const char **classes, int count) {
  std::string document;
  const char *previous = nullptr;
  for (int pos = 0; pos < count; ++pos) {
    const int flags = (pos > 0 ? 1 : 0) | (pos + 1 < count ? 2 : 0);
    char *json = nullptr;
    previous = tintoraConfig_DeviceGetJSON(config, classes, pos, flags, previous, &json, nullptr);
    check(json != nullptr, "no JSON text for a chained device");
    document.append(json);
    std::free(json);
  }
  tintoraJValue *tree = tintoraJTreeParse(document.c_str(), nullptr, 0);
  if (!tree) fail("the chained device JSON does not parse", document);
  tintoraJTreeFree(tree);
}

void read_devices(tintoraConfig_s *config, const char **classes) {
  int class_count = 0;
  classes = tintoraConfigGetDeviceClasses(classes, &class_count);
  const int count = tintoraConfig_DevicesCount(config, classes);
  check(count >= 0, "a negative device count");
  const int checked = count < kMaxDevices ? count : kMaxDevices;
  for (int pos = 0; pos < checked; ++pos) {
    read_record(config, classes, pos);
    read_json(config, classes, pos);
  }
  if (count > 0 && count <= kMaxDevices) read_chained(config, classes, count);
  char **keys = nullptr;
  char **values = nullptr;
  check(!tintoraConfig_DeviceGet(config, classes, count, &keys, &values, malloc),
        "a device behind the last one");
  check(!tintoraConfig_DeviceGet(config, classes, -1, &keys, &values, malloc),
        "a device at a negative position");
}

}  // namespace

int config_devices(const uint8_t *data, size_t size) {
  silence_messages();
  const std::string text = as_text(data, size);
  tintoraConfig_s *config = tintoraConfig_FromMem(text.c_str());
  if (!config) return 0;
  tintoraConfig_SetInfo(config, "fuzz input");

  read_devices(config, nullptr);
  // The document's first class alone, as the tool's -c gives it.
  if (char *first_class = tintoraConfig_DeviceClassGet(config, nullptr)) {
    const char *one_class[] = {first_class, nullptr};
    read_devices(config, one_class);
    std::free(first_class);
  }
  tintoraConfig_Release(&config);
  check(config == nullptr, "release left the pointer set");
  return 0;
}

}  // namespace tintora::fuzz
