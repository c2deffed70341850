#include "write_back.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "internal/device_database.hh"
#include "internal/i18n.hh"
#include "internal/tree_json.hh"
#include "report_text.hh"

namespace tintora::device {
namespace {

tintoraJValue *first_member(tintoraJValue *object, const char *key) {
  const char *keys[] = {key, nullptr};
  return tintoraJTreeGet(object, keys, tintoraJTypeAny);
}

// What the database file holds, as far as writing it back is concerned.
enum class Content {
  kNothing,      // no file, or a blank one
  kDevicesOnly,  // nothing but arrays of the run's classes: it goes with its last device
  kMore,         // other members too: they stay when no device is left
  kUnusable,     // unreadable, or no device database: it must not be written over
};

struct Inspection {
  Content content = Content::kNothing;
  std::string problem;  // why the file is unusable
};

Inspection unusable(std::string problem) {
  return {Content::kUnusable, std::move(problem)};
}

// True when every member of the device node is the one array of a class of the run.
bool holds_only_classes(const tintoraJValue &device_node, const ClassList &classes) {
  const auto &members = device_node.u.object;
  for (size_t i = 0; i < members.count; ++i) {
    if (!members.keys[i] || members.values[i]->type != tintoraJTypeArray) return false;
    bool in_list = false;
    for (int c = 0; c < classes.count() && !in_list; ++c)
      in_list = std::strcmp(members.keys[i], classes.name(c)) == 0;
    if (!in_list) return false;
    for (size_t k = 0; k < i; ++k)
      if (std::strcmp(members.keys[k], members.keys[i]) == 0) return false;
  }
  return true;
}

Inspection inspect(const LoadedFile &database, const ClassList &classes) {
  if (!database.exists) return {};
  // The library's rule has judged the file as it was read.
  if (!database.config) return unusable(database.problem);

  // Walk down the chain: each member of it that exists must be an object, and the file holds
  // nothing else when every level has that one member alone.
  bool only_devices = true;
  std::string path;
  tintoraJValue *node = database.config->quor;
  for (const char *const *key = kDeviceChain; *key; ++key) {
    const size_t members = node->u.object.count;
    tintoraJValue *next = first_member(node, *key);
    path += path.empty() ? "" : "/";
    path += *key;
    if (!next) {
      only_devices = only_devices && members == 0;
      return {only_devices ? Content::kDevicesOnly : Content::kMore, {}};
    }
    if (next->type != tintoraJTypeObject)
      return unusable(format_text(_("the file is not a device database (%s is not a JSON object)"),
                                  path.c_str()));
    only_devices = only_devices && members == 1;
    node = next;
  }
  // A class member that is not an array holds no devices the run could show, so replacing it
  // would lose it.
  for (int c = 0; c < classes.count(); ++c) {
    const tintoraJValue *member = first_member(node, classes.name(c));
    if (member && member->type != tintoraJTypeArray)
      return unusable(
          format_text(_("the file is not a device database (%s/%s is not a JSON array)"),
                      path.c_str(), classes.name(c)));
  }
  only_devices = only_devices && holds_only_classes(*node, classes);
  return {only_devices ? Content::kDevicesOnly : Content::kMore, {}};
}

tintoraJValue *class_array(tintoraJValue *device_node, const char *name) {
  const char *keys[] = {name, nullptr};
  return device_node ? tintoraJTreeGet(device_node, keys, tintoraJTypeArray) : nullptr;
}

tintoraJValue *device_node_of(tintoraJValue *root) {
  return root ? tintoraJTreeGet(root, kDeviceChain, tintoraJTypeObject) : nullptr;
}

std::string class_path(const char *name) {
  return std::string(kDeviceNodePath) + "/" + name;
}

// Takes the erased device out of the database (the library's removal); a class the erase
// leaves empty goes, with the members of the device chain it leaves empty.
void erase_device(tintoraConfig_s &database, const DeviceDocument &document,
                  const ClassList &classes) {
  if (!document.erased()) return;
  const char *erased_class = classes.name(document.erased_class);
  const char *one_class[] = {erased_class, nullptr};
  if (tintoraConfig_DeviceRemove(&database, one_class, document.erased_index) != 0) return;
  const tintoraJValue *array = class_array(device_node_of(database.quor), erased_class);
  if (array && array->u.array.count == 0)
    tintoraJTreeFreeNode(database.quor, class_path(erased_class).c_str());
}

// Appends the devices to add to their classes of the database (the library's addition, which
// makes a missing class at the end of the device node and a missing device chain).
bool append_additions(tintoraConfig_s &database, const LoadedFile *additions,
                      const ClassList &classes) {
  tintoraJValue *added_node = additions ? device_node_of(additions->tree.get()) : nullptr;
  if (!added_node) return true;
  for (int c = 0; c < classes.count(); ++c) {
    const tintoraJValue *added = class_array(added_node, classes.name(c));
    for (size_t i = 0; added && i < added->u.array.count; ++i) {
      const unique_text device = tree_json_as_spelled(*added->u.array.values[i]);
      if (!device ||
          tintoraConfig_DeviceAdd(&database, classes.names(), classes.name(c), device.get()) < 0)
        return false;
    }
  }
  return true;
}

bool holds_devices(tintoraJValue *root, const ClassList &classes) {
  tintoraJValue *device_node = device_node_of(root);
  for (int c = 0; c < classes.count(); ++c)
    if (const tintoraJValue *array = class_array(device_node, classes.name(c)))
      if (array->u.array.count > 0) return true;
  return false;
}

int write_text(const std::string &path, std::string_view text) {
  errno = 0;
  const size_t written = tintoraWriteFile(path.c_str(), text.data(), text.size());
  if (written == text.size()) return 0;
  const int error = errno;
  TN_REPORT_AS(tintoraLevelWarning, nullptr, "main", "Could not write file %s  %u!=%u: %s",
               path.c_str(), static_cast<unsigned>(written), static_cast<unsigned>(text.size()),
               error != 0 ? std::strerror(error) : _("the reason is not known"));
  return 1;
}

int write_tree(const std::string &path, tintoraJValue *root) {
  const unique_text text = tree_json_as_spelled(*root);
  if (!text || !*text) {
    TN_TOOL_WARN(_("Can not write file %s: no JSON text was made of it"), path.c_str());
    return 1;
  }
  std::string file_text(text.get());
  if (file_text.back() != '\n') file_text.push_back('\n');
  return write_text(path, file_text);
}

int remove_file(const std::string &path) {
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return 0;
  TN_TOOL_WARN(_("Could not remove file %s: %s"), path.c_str(), std::strerror(errno));
  return 1;
}

bool is_link(const std::string &path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A file its owner made read-only, or one this process may not write: even the owner's root
// leaves a file without any write permission as it is.
bool is_read_only(const std::string &path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// What becomes of a file that held nothing but devices when its last device goes: it is
// removed, unless it is a symbolic link (dotfiles keep the database elsewhere), whose target
// then gets the document without the device while the link stays, or read-only, which refuses
// the write as replacing it would be refused.
int write_without_devices(const std::string &path, tintoraJValue *root) {
  if (is_link(path)) return write_tree(path, root);
  if (is_read_only(path)) {
    TN_TOOL_WARN(_("Can not write file %s: it is read-only, and erasing its last device would "
                   "remove it; it is left as it was"),
                 path.c_str());
    return 1;
  }
  return remove_file(path);
}

// The devices to add when they hold a text that the rewrite would cut short, named for the
// refusal; empty when there is none. (The database file's own are refused when it is read.)
std::string cut_short_source(const RunData &run) {
  if (run.additions && holds_cut_text(run.additions->text())) return run.additions->shown_name();
  return {};
}

}  // namespace

int write_back(const RunData &run, const DeviceDocument &document,
               const LoadedFile *failed_additions, tintoraConfig_s *database) {
  const std::string &path = run.database.name;
  const Options &options = run.options;
  if (run.classes.single_class()) {
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "main",
                 "Can not write file %s  with single device class \"%s\"", path.c_str(),
                 run.classes.name(0));
    return 1;
  }
  if (failed_additions && failed_additions->adds_nothing) {
    TN_TOOL_WARN(_("Can not write file %s: %s adds no device; it is left as it was"), path.c_str(),
                 failed_additions->shown_name().c_str());
    return 1;
  }
  if (failed_additions) {
    TN_TOOL_WARN(_("Can not write file %s: the devices to add could not be read"), path.c_str());
    return 1;
  }
  // -d picks the devices the document shows; written back, it would drop all the others.
  if (options.position_given() && !options.erase) {
    TN_TOOL_WARN(_("Can not write file %s: -w with -d %d would keep only that device (-e -d %d "
                   "erases one); it is left as it was"),
                 path.c_str(), options.position, options.position);
    return 1;
  }
  const Inspection inspection = inspect(run.database, run.classes);
  if (inspection.content == Content::kUnusable) {
    TN_TOOL_WARN(_("Can not write file %s: %s; it is left as it was"), path.c_str(),
                 inspection.problem.c_str());
    return 1;
  }
  if (const std::string source = cut_short_source(run); !source.empty()) {
    TN_TOOL_WARN(_("Can not write file %s: %s holds a text with a NUL character (\\u0000) or a "
                   "lone surrogate escape, which the rewrite would cut or change; it is left as "
                   "it was"),
                 path.c_str(), source.c_str());
    return 1;
  }
  // A file that is not there yet starts as an empty database.
  unique_config fresh(database ? nullptr : tintoraConfig_FromMem("{}"));
  tintoraConfig_s *edited = database ? database : fresh.get();
  if (!edited) {
    TN_TOOL_WARN(_("Can not write file %s: the devices could not be merged into it"), path.c_str());
    return 1;
  }
  erase_device(*edited, document, run.classes);
  if (!append_additions(*edited, run.additions, run.classes)) {
    TN_TOOL_WARN(_("Can not write file %s: the devices could not be merged into it"), path.c_str());
    return 1;
  }
  if (inspection.content != Content::kMore && !holds_devices(edited->quor, run.classes))
    return write_without_devices(path, edited->quor);
  return write_tree(path, edited->quor);
}

}  // namespace tintora::device
