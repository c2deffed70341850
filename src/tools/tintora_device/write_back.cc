#include "write_back.hh"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "internal/device_database.hh"
#include "internal/i18n.hh"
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
  kDevicesOnly,  // nothing but arrays of the run's classes: the document replaces it whole
  kMore,         // other members too: only the run's class arrays are replaced
  kUnusable,     // unreadable, or no device database: it must not be written over
};

struct Inspection {
  Content content = Content::kNothing;
  std::string problem;  // why the file is unusable
  unique_jtree tree;    // the file's tree (kDevicesOnly, kMore)
};

Inspection unusable(std::string problem) {
  return {Content::kUnusable, std::move(problem), nullptr};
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
  if (!database.text) return unusable(_("the file could not be read"));
  if (database.blank()) return {};
  std::string error;
  unique_jtree tree = database.parse(error);
  if (!tree) return unusable(format_text(_("the file is no JSON document (%s)"), error.c_str()));
  if (tree->type != tintoraJTypeObject)
    return unusable(_("the file is no device database (its top level is no JSON object)"));

  // Walk down the chain: each member of it that exists must be an object, and the file holds
  // nothing else when every level has that one member alone.
  bool only_devices = true;
  std::string path;
  tintoraJValue *node = tree.get();
  for (const char *const *key = kDeviceChain; *key; ++key) {
    const size_t members = node->u.object.count;
    tintoraJValue *next = first_member(node, *key);
    path += path.empty() ? "" : "/";
    path += *key;
    if (!next) {
      only_devices = only_devices && members == 0;
      return {only_devices ? Content::kDevicesOnly : Content::kMore, {}, std::move(tree)};
    }
    if (next->type != tintoraJTypeObject)
      return unusable(
          format_text(_("the file is no device database (%s is no JSON object)"), path.c_str()));
    only_devices = only_devices && members == 1;
    node = next;
  }
  // A class member that is no array holds no devices the run could show, so replacing it
  // would lose it.
  for (int c = 0; c < classes.count(); ++c) {
    const tintoraJValue *member = first_member(node, classes.name(c));
    if (member && member->type != tintoraJTypeArray)
      return unusable(format_text(_("the file is no device database (%s/%s is no JSON array)"),
                                  path.c_str(), classes.name(c)));
  }
  only_devices = only_devices && holds_only_classes(*node, classes);
  return {only_devices ? Content::kDevicesOnly : Content::kMore, {}, std::move(tree)};
}

// Replaces the class arrays of the run in the database tree by those of the document; a
// class the document lacks is taken out of the tree. Everything else in the tree stays.
bool merge_document(tintoraJValue *root, const DeviceDocument &document, const ClassList &classes) {
  unique_jtree written;
  if (!document.text.empty()) {
    written.reset(tintoraJTreeParse(document.text.c_str(), nullptr, 0));
    if (!written) return false;
  }
  tintoraJValue *written_devices =
      written ? tintoraJTreeGet(written.get(), kDeviceChain, tintoraJTypeObject) : nullptr;
  for (int c = 0; c < classes.count(); ++c) {
    const char *name = classes.name(c);
    const std::string path = std::string(kDeviceNodePath) + "/" + name;
    tintoraJValue *array = written_devices ? first_member(written_devices, name) : nullptr;
    if (array) {
      tintoraJValue *target = tintoraJTreeGetValue(root, tintoraJFlagCreate, path.c_str());
      if (!target) return false;
      // The nodes trade contents: the tree takes the new array, the document's tree releases
      // the old one.
      std::swap(*target, *array);
    } else if (tintoraJTreeGetValue(root, 0, path.c_str())) {
      tintoraJTreeFreeNode(root, path.c_str());
    }
  }
  return true;
}

int write_text(const std::string &path, std::string_view text) {
  const size_t written = tintoraWriteFile(path.c_str(), text.data(), text.size());
  if (written == text.size()) return 0;
  TN_REPORT_AS(tintoraLevelWarning, nullptr, "main", "Could not write file %s  %u!=%u",
               path.c_str(), static_cast<unsigned>(written), static_cast<unsigned>(text.size()));
  return 1;
}

int write_merged(const std::string &path, tintoraJValue *root, const DeviceDocument &document,
                 const ClassList &classes) {
  if (!merge_document(root, document, classes)) {
    TN_TOOL_WARN(_("Can not write file %s: the devices could not be merged into it"), path.c_str());
    return 1;
  }
  int level = 0;
  char *json = nullptr;
  tintoraJTreeToJson(root, &level, &json);
  const unique_text text(json);
  if (!text || !*text) {
    TN_TOOL_WARN(_("Can not write file %s: no JSON text was made of it"), path.c_str());
    return 1;
  }
  return write_text(path, text.get());
}

int remove_file(const std::string &path) {
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return 0;
  TN_TOOL_WARN(_("Could not remove file %s: %s"), path.c_str(), std::strerror(errno));
  return 1;
}

// -d without -e picked none of the database's devices: writing would empty the file.
bool selected_nothing(const RunData &run, const DeviceDocument &document) {
  const Options &options = run.options;
  return options.position_given() && !options.erase && run.database.devices > 0 &&
         document.database_devices_taken == 0;
}

}  // namespace

int write_back(const RunData &run, const DeviceDocument &document, bool additions_failed) {
  const std::string &path = run.database.name;
  if (run.classes.single_class()) {
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "main",
                 "Can not write file %s  with single device class \"%s\"", path.c_str(),
                 run.classes.name(0));
    return 1;
  }
  if (additions_failed) {
    TN_TOOL_WARN(_("Can not write file %s: the devices to add could not be read"), path.c_str());
    return 1;
  }
  if (selected_nothing(run, document)) {
    TN_TOOL_WARN(_("Can not write file %s: no device at position %d, it is left as it was"),
                 path.c_str(), run.options.position);
    return 1;
  }
  Inspection inspection = inspect(run.database, run.classes);
  switch (inspection.content) {
    case Content::kUnusable:
      TN_TOOL_WARN(_("Can not write file %s: %s; it is left as it was"), path.c_str(),
                   inspection.problem.c_str());
      return 1;
    case Content::kMore:
      return write_merged(path, inspection.tree.get(), document, run.classes);
    case Content::kNothing:
    case Content::kDevicesOnly:
      break;
  }
  return document.text.empty() ? remove_file(path) : write_text(path, document.text);
}

}  // namespace tintora::device
