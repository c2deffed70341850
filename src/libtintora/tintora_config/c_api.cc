// The exported functions of the configuration object: argument checks, the call into C++,
// and no exception past the C edge.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora_config/config_object.hh"
#include "tintora_config/device_db.hh"
#include "tintora_config/device_find.hh"
#include "tintora_config/key_queries.hh"

namespace {

using tintora::guarded;
using tintora::guarded_void;
namespace config = tintora::config;

constexpr size_t kJsonBufferSize = 4096;

// Messages from inside the guarded bodies name their exported function explicitly, since
// __func__ there is the lambda's.

// The JSON text in one block from alloc (zero-filled calloc for NULL) of at least the
// customary 4096 bytes, larger when the text needs it.
char *hand_over_json(const std::string &text, tintoraAlloc_f alloc, size_t *size) {
  *size = std::max(kJsonBufferSize, text.size() + 1);
  char *block = static_cast<char *>(alloc ? alloc(*size) : std::calloc(*size, 1));
  if (!block) return nullptr;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

}  // namespace

extern "C" {

tintoraConfig_s *tintoraConfig_FromMem(const char *json_text) {
  return guarded<tintoraConfig_s *>(nullptr, [&] { return config::make_config(json_text); });
}

void tintoraConfig_Release(tintoraConfig_s **object) {
  guarded_void([&] {
    if (!object || !*object) return;
    config::release_config(*object);
    *object = nullptr;
  });
}

void tintoraConfig_SetInfo(tintoraConfig_s *object, const char *info) {
  guarded_void([&] {
    if (object && info) config::set_info(*object, info);
  });
}

const char **tintoraConfigGetDeviceClasses(const char **device_classes, int *count) {
  const char **classes = config::classes_or_builtin(device_classes);
  if (count) *count = config::class_count(classes);
  return classes;
}

int tintoraConfig_DevicesCount(tintoraConfig_s *object, const char **device_classes) {
  return guarded(0, [&] {
    if (!object) return 0;
    tintoraJValue *device_node = config::device_node_or_warn(*object, "tintoraConfig_DevicesCount");
    return device_node ? config::count_devices(*device_node, device_classes) : 0;
  });
}

char *tintoraConfig_DeviceClassGet(tintoraConfig_s *object, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&]() -> char * {
    if (!object) return nullptr;
    const tintoraJValue *device_node =
        config::device_node_or_warn(*object, "tintoraConfig_DeviceClassGet");
    if (!device_node || !device_node->u.object.count || !device_node->u.object.keys) return nullptr;
    const char *first_class = device_node->u.object.keys[0];
    if (!first_class || !*first_class) return nullptr;
    return tintoraStringCopy(first_class, alloc);
  });
}

const char *tintoraConfig_DeviceGet(tintoraConfig_s *object, const char **device_classes, int pos,
                                    char ***keys, char ***values, tintoraAlloc_f alloc) {
  return guarded<const char *>(nullptr, [&]() -> const char * {
    if (!object) return nullptr;
    tintoraJValue *device_node = config::device_node_or_warn(*object, "tintoraConfig_DeviceGet");
    if (!device_node) return nullptr;
    const config::DeviceSlot slot = config::locate_device(*device_node, device_classes, pos);
    if (slot.device && slot.device->type == tintoraJTypeObject &&
        !config::fill_record(*slot.device, alloc, keys, values))
      TN_REPORT_AS(tintoraLevelError, object, "tintoraConfig_DeviceGet",
                   "could not allocate the record of device %d", pos);
    return slot.class_name;
  });
}

const char *tintoraConfig_DeviceGetJSON(tintoraConfig_s *object, const char **device_classes,
                                        int pos, int flags, const char *device_class, char **json,
                                        tintoraAlloc_f alloc) {
  return guarded<const char *>(nullptr, [&]() -> const char * {
    config::DeviceSlot slot;
    if (object) {
      // The warning names the record function, as the device is read as a record.
      tintoraJValue *device_node = config::device_node_or_warn(*object, "tintoraConfig_DeviceGet");
      if (device_node) slot = config::locate_device(*device_node, device_classes, pos);
    }
    if (!json) return slot.class_name;
    size_t size = 0;
    char *block = hand_over_json(config::device_json_text(slot, flags, device_class), alloc, &size);
    if (!block) {
      TN_REPORT_AS(tintoraLevelError, object, "tintoraConfig_DeviceGetJSON",
                   "could not allocate %d bytes", static_cast<int>(size));
      return nullptr;
    }
    *json = block;
    return slot.class_name;
  });
}

int tintoraConfig_GetKeyNames(tintoraConfig_s *object, const char *xpath, int levels,
                              tintoraAlloc_f alloc, char ***key_names, int *n) {
  return guarded(config::kBadArguments,
                 [&] { return config::key_names(object, xpath, levels, alloc, key_names, n); });
}

int tintoraConfig_GetString(tintoraConfig_s *object, const char *xpath, const char **value) {
  return guarded(config::kBadArguments, [&] { return config::string_at(object, xpath, value); });
}

int tintoraConfig_GetStringf(tintoraConfig_s *object, const char **value, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int status = guarded(config::kBadArguments, [&] {
    return config::string_at_formatted(object, value, format, arguments);
  });
  va_end(arguments);
  return status;
}

int tintoraConfig_GetStrings(tintoraConfig_s *object, char *const *xpaths, tintoraAlloc_f alloc,
                             char ***values, int *n) {
  return guarded(config::kBadArguments,
                 [&] { return config::strings_at(object, xpaths, alloc, values, n); });
}

char *tintoraGetInstallPath(int kind, int scope, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&]() -> char * {
    const char *path = config::install_path(kind, scope);
    return path ? tintoraStringCopy(path, alloc) : nullptr;
  });
}

int tintoraConfig_DeviceFind(tintoraConfig_s *config, const char **device_classes, int start,
                             const char *match_json) {
  return guarded(-1, [&] {
    if (!config || !match_json) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceFind", "%s",
                   _("a configuration object and the members to match are needed"));
      return -1;
    }
    return config::find_device_matching(*config, device_classes, start, match_json);
  });
}

int tintoraConfig_DeviceFindEdid(tintoraConfig_s *config, const char **device_classes,
                                 const void *edid, size_t size) {
  return guarded(-1, [&] {
    if (!config || !edid) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceFindEdid", "%s",
                   _("a configuration object and an EDID are needed"));
      return -1;
    }
    return config::find_device_of_edid(*config, device_classes, edid, size);
  });
}

}  // extern "C"
