// The exported functions of the configuration object: argument checks, one call into the
// module's C++, the result in the caller's allocator, and no exception past the C edge.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "internal/c_edge.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora_config/config_object.hh"
#include "tintora_config/database_file.hh"
#include "tintora_config/device_document.hh"
#include "tintora_config/display_registration.hh"
#include "tintora_config/device_edit.hh"
#include "tintora_config/device_find.hh"
#include "tintora_config/edit_file.hh"
#include "tintora_config/key_queries.hh"
#include "tintora_string/strings.hh"

namespace {

using tintora::guarded;
using tintora::guarded_void;
namespace config = tintora::config;
namespace strings = tintora::strings;

// A NULL buffer or a size of 0 makes this a no-op, so callers pass their arguments through
// unchecked. snprintf cuts a long reason to size - 1 characters and still terminates it: with a
// size of 8, "no path given" becomes "no path". An empty reason clears the buffer.
void write_reason(char *buffer, size_t size, const char *reason) {
  if (buffer && size) std::snprintf(buffer, size, "%s", reason);
}

// Hands the reason a file could not be edited to the caller's buffer, or, without one, to the
// message hook.
void pass_on_reason(const std::string &reason, char *error_buffer, size_t error_buffer_size,
                    const char *function = "tintoraConfig_EditFile") {
  // The reason takes one route only: a caller that gave a usable buffer gets no message through
  // the hook as well.
  if (error_buffer && error_buffer_size) {
    write_reason(error_buffer, error_buffer_size, reason.c_str());
    return;
  }
  // The reason goes through "%s" and is never the format itself, since it may contain percent
  // signs, for instance from a path.
  TN_REPORT_AS(tintoraLevelWarning, nullptr, function, "%s", reason.c_str());
}

// The object of a database file that read() reads, or NULL with the reason in the buffer.
template <class Read>
tintoraConfig_s *read_file_by(const char *path, char *error_buffer, size_t error_buffer_size,
                              const Read &read) {
  // Clearing comes first, so that text left from an earlier call is not taken for a reason when
  // this one succeeds.
  write_reason(error_buffer, error_buffer_size, "");
  if (!path) {
    write_reason(error_buffer, error_buffer_size, _("no path given"));
    return nullptr;
  }
  // read() runs here, before the function returns, which is why the callers' lambdas can capture
  // their parameters by reference. An exception other than bad_alloc passes the inner handler and
  // is left to guarded(), which yields NULL without a reason in the buffer.
  return guarded<tintoraConfig_s *>(nullptr, [&]() -> tintoraConfig_s * {
    // Running out of memory is caught inside guarded() because out there the failure would become
    // a bare NULL, with nothing to tell the caller why.
    try {
      config::DatabaseFile file = read();
      if (!file.config) write_reason(error_buffer, error_buffer_size, file.reason.c_str());
      // Ownership leaves the DatabaseFile here and passes to the caller. Without an object,
      // release() gives NULL, which is the failure result, so both outcomes share this line.
      return file.config.release();
    } catch (const std::bad_alloc &) {
      write_reason(error_buffer, error_buffer_size, std::strerror(ENOMEM));
      return nullptr;
    }
  });
}

}  // namespace

// An edit held open between tintoraConfig_EditBegin() and its commit or abort.
struct tintoraEdit_s {
  // Held by value, so deleting the handle also runs the destructor of the file edit; commit and
  // abort both end the handle that way.
  config::FileEdit file;
};

extern "C" {

// The text is not checked here: a NULL json_text reaches make_config() as it is.
tintoraConfig_s *tintoraConfig_FromMem(const char *json_text) {
  return guarded<tintoraConfig_s *>(nullptr, [&] { return config::make_config(json_text); });
}

// The path is checked in read_file_by() before the lambda runs, so read_database_file() is not
// called with a NULL path. The same holds for the two variants below.
tintoraConfig_s *tintoraConfig_FromFile(const char *path, int flags, char *error_buffer,
                                        size_t error_buffer_size) {
  return read_file_by(path, error_buffer, error_buffer_size,
                      [&] { return config::read_database_file(path, flags); });
}

// Only the path is checked on this side; edid and size go to read_display_devices() as given.
tintoraConfig_s *tintoraConfig_FromFileDisplay(const char *path, int flags, const void *edid,
                                               size_t size, char *error_buffer,
                                               size_t error_buffer_size) {
  return read_file_by(path, error_buffer, error_buffer_size,
                      [&] { return config::read_display_devices(path, flags, edid, size); });
}

tintoraConfig_s *tintoraConfig_FromFileMatching(const char *path, int flags, const char *match_json,
                                                char *error_buffer, size_t error_buffer_size) {
  return read_file_by(path, error_buffer, error_buffer_size,
                      [&] { return config::read_matching_devices(path, flags, match_json); });
}

// Takes the address of the caller's pointer so that it can be set to NULL afterwards. A second
// call with the same variable then returns at the first check.
void tintoraConfig_Release(tintoraConfig_s **object) {
  if (!object || !*object) return;
  // guarded_void() keeps an exception from leaving, so the caller's pointer is cleared even when
  // the release ends in one.
  guarded_void([&] { config::release_config(*object); });
  *object = nullptr;
}

void tintoraConfig_SetInfo(tintoraConfig_s *object, const char *info) {
  if (!object || !info) return;
  guarded_void([&] { config::set_info(*object, info); });
}

const char **tintoraConfigGetDeviceClasses(const char **device_classes, int *count) {
  // The list returned is the one that gets counted, so the count fits the result whether the
  // caller's list or the built-in one was chosen.
  const char **classes = config::classes_or_builtin(device_classes);
  if (count) *count = config::class_count(classes);
  return classes;
}

int tintoraConfig_DevicesCount(tintoraConfig_s *object, const char **device_classes) {
  // A NULL object counts as one without devices, and so does a count that ends in an exception: 0
  // alone does not tell these cases apart.
  if (!object) return 0;
  return guarded(0, [&] { return config::devices_in(*object, device_classes); });
}

char *tintoraConfig_DeviceClassGet(tintoraConfig_s *object, tintoraAlloc_f alloc) {
  if (!object) return nullptr;
  return guarded<char *>(nullptr, [&]() -> char * {
    // The name is checked before copying, so an object without a class gives NULL and alloc is not
    // used. Otherwise the caller receives a copy of its own, made with alloc.
    const char *name = config::first_class_name(*object);
    return name ? strings::copy(name, alloc) : nullptr;
  });
}

const char *tintoraConfig_DeviceGet(tintoraConfig_s *object, const char **device_classes, int pos,
                                    char ***keys, char ***values, tintoraAlloc_f alloc) {
  if (!object) return nullptr;
  return guarded<const char *>(nullptr, [&] {
    return config::device_record(*object, device_classes, pos, keys, values, alloc);
  });
}

const char *tintoraConfig_DeviceGetJSON(tintoraConfig_s *object, const char **device_classes,
                                        int pos, int flags, const char *device_class, char **json,
                                        tintoraAlloc_f alloc) {
  // A NULL object is not an error here: the caller still gets a text, as without a device.
  return guarded<const char *>(nullptr, [&] {
    return config::device_json(object, device_classes, pos, flags, device_class, json, alloc);
  });
}

int tintoraConfig_GetKeyNames(tintoraConfig_s *object, const char *xpath, int levels,
                              tintoraAlloc_f alloc, char ***key_names, int *n) {
  // The fallback equals the status for bad arguments, so a caller can't tell an exception inside
  // from a NULL object or path.
  return guarded(config::kBadArguments, [&] {
    // Without an object or a path the caller still gets a list, an empty one.
    const bool bad = !object || !xpath;
    // The conditional also guards the dereference: *object is evaluated only when both object and
    // xpath are present.
    const config::KeyPaths found =
        bad ? config::KeyPaths{} : config::key_paths(*object, xpath, levels);
    // The order of the two operands matters. hand_out_names() has to run even when bad is true,
    // because it delivers the empty list; with bad tested first, the short circuit would skip it
    // and leave the outputs unset.
    if (!config::hand_out_names(found.paths, alloc, key_names, n) || bad)
      return config::kBadArguments;
    return found.status;
  });
}

int tintoraConfig_GetString(tintoraConfig_s *object, const char *xpath, const char **value) {
  if (!object || !xpath) {
    // The output is cleared so that a caller who ignores the status does not read an old pointer.
    if (value) *value = nullptr;
    return config::kBadArguments;
  }
  return guarded(config::kBadArguments, [&] { return config::string_at(*object, xpath, value); });
}

int tintoraConfig_GetStringf(tintoraConfig_s *object, const char **value, const char *format, ...) {
  // Passing a NULL path on purpose reaches the bad-argument branch of tintoraConfig_GetString(),
  // which clears *value and returns kBadArguments. It also keeps va_start away from a NULL format.
  if (!format) return tintoraConfig_GetString(object, nullptr, value);
  va_list arguments;
  va_start(arguments, format);
  // guarded() turns an exception into a status, so control comes back here and va_end is reached
  // on every path. The object is handed on as a pointer, without a check on this side.
  const int status = guarded(config::kBadArguments, [&] {
    return config::string_at_formatted(object, value, format, arguments);
  });
  va_end(arguments);
  return status;
}

int tintoraConfig_GetStrings(tintoraConfig_s *object, char *const *xpaths, tintoraAlloc_f alloc,
                             char ***values, int *n) {
  // Both outputs are set before any check, so a failure found here leaves NULL and 0 rather than
  // what the caller's variables held before.
  if (values) *values = nullptr;
  if (n) *n = 0;
  if (!object || !xpaths) return config::kBadArguments;
  return guarded(config::kBadArguments,
                 [&] { return config::strings_at(*object, xpaths, alloc, values, n); });
}

char *tintoraGetInstallPath(int kind, int scope, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&]() -> char * {
    // As with the class name, a missing path gives NULL without a call to copy(), and a found one
    // is copied into the caller's allocator.
    const char *path = config::install_path(kind, scope);
    return path ? strings::copy(path, alloc) : nullptr;
  });
}

int tintoraConfig_DeviceFind(tintoraConfig_s *config, const char **device_classes, int start,
                             const char *match_json) {
  // The argument check and its report sit inside guarded() too, so an exception raised while
  // reporting also ends as -1. The other find functions follow the same pattern.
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
    // Only the pointer is tested; the size, 0 included, is left to find_device_of_edid().
    if (!config || !edid) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceFindEdid", "%s",
                   _("a configuration object and an EDID are needed"));
      return -1;
    }
    return config::find_device_of_edid(*config, device_classes, edid, size);
  });
}

int tintoraConfig_DeviceFindDisplay(tintoraConfig_s *config, const char **device_classes,
                                    const void *edid, size_t size, const char *connector) {
  return guarded(-1, [&] {
    // The connector is not part of this check, so a NULL one is passed on to
    // find_device_of_display().
    if (!config || !edid) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceFindDisplay", "%s",
                   _("a configuration object and an EDID are needed"));
      return -1;
    }
    return config::find_device_of_display(*config, device_classes, edid, size, connector);
  });
}

int tintoraConfig_DeviceFindDevice(tintoraConfig_s *config, const char **device_classes,
                                   tintoraConfig_s *other, int other_position) {
  return guarded(-1, [&] {
    // Both objects are dereferenced below, so both must be present; other_position is passed on
    // without a range check.
    if (!config || !other) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceFindDevice", "%s",
                   _("a configuration object and another one to compare with are needed"));
      return -1;
    }
    return config::find_same_device(*config, device_classes, *other, other_position);
  });
}

int tintoraConfig_DeviceFindDevices(tintoraConfig_s *config, const char **device_classes,
                                    tintoraConfig_s *other, int *positions, size_t count) {
  return guarded(-1, [&] {
    // A NULL positions is accepted only together with a count of 0, when there is nothing to
    // store.
    if (!config || !other || (!positions && count)) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceFindDevices", "%s",
                   _("a configuration object, another one to compare with and room for the "
                     "positions are needed"));
      return -1;
    }
    const std::vector<int> found =
        config::find_same_devices(*config, device_classes, *other, count);
    // The results are copied only once the whole search is done, so an exception during it leaves
    // the caller's array untouched. The return value is then 0 for success, not a position as in
    // the single searches.
    std::copy(found.begin(), found.end(), positions);
    return 0;
  });
}

int tintoraConfig_DeviceAdd(tintoraConfig_s *config, const char **device_classes,
                            const char *device_class, const char *device_json) {
  return guarded(-1, [&] {
    if (!config || !device_class || !device_json) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceAdd", "%s",
                   _("a configuration object, a device class and a device are needed"));
      return -1;
    }
    // The class and the device text are known to be present here; device_classes may be NULL and
    // is passed on as it is.
    return config::add_device(*config, device_classes, device_class, device_json);
  });
}

int tintoraConfig_DeviceSet(tintoraConfig_s *config, const char **device_classes, int position,
                            const char *key, const char *value_json) {
  return guarded(config::kNotEdited, [&] {
    // value_json is left out of the check: a NULL value goes through to set_member().
    if (!config || !key) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_DeviceSet", "%s",
                   _("a configuration object and a member key are needed"));
      return config::kNotEdited;
    }
    return config::set_member(*config, device_classes, position, key, value_json);
  });
}

int tintoraConfig_DeviceRemove(tintoraConfig_s *config, const char **device_classes, int position) {
  // Unlike its neighbours, this one answers a NULL object with the status alone and reports no
  // message.
  if (!config) return config::kNotEdited;
  return guarded(config::kNotEdited,
                 [&] { return config::remove_device(*config, device_classes, position); });
}

int tintoraConfig_RegisterDisplays(tintoraConfig_s *config, const char **device_classes,
                                   size_t count, const void *const *edids, const size_t *sizes,
                                   const char *const *connectors, int *positions, int *outcomes,
                                   char ***moved_from, tintoraAlloc_f alloc) {
  // Set before the arguments are checked, so the caller finds NULL here on an early failure too.
  if (moved_from) *moved_from = nullptr;
  return guarded(-1, [&] {
    // The arrays are required only when count is above 0. The connectors and outcomes may be NULL
    // with any count: with two displays and no connectors, both entries get a NULL connector.
    if (!config || (count && (!edids || !sizes || !positions))) {
      TN_REPORT_AS(tintoraLevelWarning, config, "tintoraConfig_RegisterDisplays", "%s",
                   _("a configuration object, the EDIDs, their sizes and room for the "
                     "positions are needed"));
      return -1;
    }
    std::vector<config::DisplayToRegister> displays(count);
    for (size_t i = 0; i < count; ++i)
      displays[i] = {edids[i], sizes[i], connectors ? connectors[i] : nullptr};
    // One slot for each display, in the caller's order, so results[i] belongs to edids[i].
    std::vector<config::RegisteredDisplay> results(count);
    const int changed =
        config::register_displays(*config, device_classes, displays, results, moved_from, alloc);
    // Leaving before the loop keeps positions and outcomes as the caller had them when the
    // registration fails.
    if (changed < 0) return -1;
    for (size_t i = 0; i < count; ++i) {
      positions[i] = results[i].position;
      if (outcomes) outcomes[i] = results[i].outcome;
    }
    return changed;
  });
}

int tintoraConfig_EditFile(const char *path, int (*edit)(tintoraConfig_s *config, void *data),
                           void *data, char *error_buffer, size_t error_buffer_size) {
  // The same edit with no flags set; the checks, the reason and the result all come from the
  // function below.
  return tintoraConfig_EditFileFlags(path, 0, edit, data, error_buffer, error_buffer_size);
}

int tintoraConfig_EditFileFlags(const char *path, int flags,
                                int (*edit)(tintoraConfig_s *config, void *data), void *data,
                                char *error_buffer, size_t error_buffer_size) {
  // This return comes before the buffer is touched and reports nothing, so the caller has only the
  // -1 to go by.
  if (!path || !edit) return -1;
  if (error_buffer && error_buffer_size) error_buffer[0] = '\0';
  std::string reason;
  // Nothing comes back when the edit ran out of memory on the way (the lock is given up and
  // nothing written).
  const std::optional<int> status = guarded<std::optional<int>>(
      std::nullopt, [&] { return config::edit_file(path, edit, data, reason, flags); });
  // An empty optional can come only from guarded(), which keeps an exception distinct from every
  // status edit_file() may return, kFileNotEdited included.
  if (!status) reason = _("out of memory");
  // The text decides, not the status: whatever edit_file() leaves in reason is passed on,
  // whichever status came with it.
  if (!reason.empty()) pass_on_reason(reason, error_buffer, error_buffer_size);
  return status.value_or(config::kFileNotEdited);
}

// On success the caller holds an open edit and must end it exactly once, with
// tintoraConfig_EditCommit() or tintoraConfig_EditAbort(), since each of them deletes the handle.
tintoraEdit_s *tintoraConfig_EditBegin(const char *path, tintoraConfig_s **config,
                                       char *error_buffer, size_t error_buffer_size) {
  write_reason(error_buffer, error_buffer_size, "");
  if (config) *config = nullptr;
  if (!path || !config) return nullptr;
  std::string reason;
  tintoraEdit_s *edit = guarded<tintoraEdit_s *>(nullptr, [&]() -> tintoraEdit_s * {
    // The handle is owned by a unique_ptr until begin() has succeeded, so a failure or an
    // exception on the way destroys it. Only release() lets it out to the caller.
    auto opened = std::make_unique<tintoraEdit_s>();
    if (!opened->file.begin(path, reason)) return nullptr;
    return opened.release();
  });
  // A failed begin() normally brings its own reason, which is kept. An empty one is what remains
  // when an exception cut the work short, and it gets this text so that the caller is not left
  // without any.
  if (!edit && reason.empty()) reason = _("out of memory");
  if (!edit) {
    pass_on_reason(reason, error_buffer, error_buffer_size, "tintoraConfig_EditBegin");
    return nullptr;
  }
  *config = edit->file.config();
  // *config was taken from the edit itself and is set only on this path; after any failure it is
  // still the NULL from the start.
  return edit;
}

int tintoraConfig_EditCommit(tintoraEdit_s *edit, char *error_buffer, size_t error_buffer_size) {
  write_reason(error_buffer, error_buffer_size, "");
  if (!edit) return -1;
  // From here the handle is gone whatever the outcome: a failed commit destroys it too, so the
  // caller must neither retry with it nor abort it afterwards.
  const std::unique_ptr<tintoraEdit_s> ended(edit);
  std::string reason;
  // The optional serves as in tintoraConfig_EditFileFlags(): an exception leaves it empty, and the
  // caller then gets kFileNotEdited with the out of memory text.
  const std::optional<int> status =
      guarded<std::optional<int>>(std::nullopt, [&] { return ended->file.commit(reason); });
  if (!status) reason = _("out of memory");
  if (!reason.empty())
    pass_on_reason(reason, error_buffer, error_buffer_size, "tintoraConfig_EditCommit");
  return status.value_or(config::kFileNotEdited);
}

void tintoraConfig_EditAbort(tintoraEdit_s *edit) {
  // Ends the edit through the destructor of its file, without calling commit(). A NULL handle is
  // fine, since delete ignores it.
  delete edit;
}

}  // extern "C"
