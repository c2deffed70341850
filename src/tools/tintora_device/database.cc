#include "database.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal/device_database.hh"
#include "internal/i18n.hh"
#include "internal/unkept_text.hh"
#include "report_text.hh"

namespace tintora::device {
namespace {

bool path_exists(const std::string &path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

bool is_device(const struct stat &status) {
  return S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

// A device gives no file to read, and some (/dev/zero, a disk) give text without end: it is
// refused with a warning before anything is read. A terminal on standard input is not such a
// source: it is read up to the end the user types.
bool refuse_device(const LoadedFile &source) {
  struct stat status;
  const bool device =
      source.name.empty()
          ? ::fstat(STDIN_FILENO, &status) == 0 && is_device(status) && !::isatty(STDIN_FILENO)
          : ::stat(source.name.c_str(), &status) == 0 && is_device(status);
  if (device)
    TN_TOOL_WARN(_("%s is a device, not a file, and is not read"), source.shown_name().c_str());
  return device;
}

// A configuration object that holds text and tree in place of the empty document it was made
// with. The object's members are public, and it releases these as it does its own. NULL (with
// text and tree left as they are) when there is no memory for the object.
tintoraConfig_s *config_holding(unique_text &text, unique_jtree &tree) {
  tintoraConfig_s *config = tintoraConfig_FromMem("{}");
  if (!config) return nullptr;
  std::free(config->json_text);
  config->json_text = text.release();
  tintoraJTreeFree(config->quor);
  config->quor = tree.release();
  return config;
}

// The configuration object takes the text over instead of copying it as
// tintoraConfig_FromMem() does: the database text is the largest block a run reads, and a
// copy would cost as much memory again. A text that gives no tree goes through
// tintoraConfig_FromMem() after all, which reports why.
void make_config(LoadedFile &file) {
  const char *text = file.read_text.get();
  unique_jtree tree(text ? tintoraJTreeParse(text, nullptr, 0) : nullptr);
  if (tree) file.config.reset(config_holding(file.read_text, tree));
  if (!file.config) file.config.reset(tintoraConfig_FromMem(text));
  tintoraConfig_SetInfo(file.config.get(), file.shown_name().c_str());
}

constexpr const char *kDocumentExample =
    R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"manufacturer":"...","model":"..."}]}}}}})";

std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// What the devices to add hold, class by class, besides the devices of the run's classes.
struct AdditionsShape {
  std::string missing_node;               // why there is no device node, when there is none
  std::vector<std::string> not_arrays;    // classes of the list that are no arrays
  std::vector<std::string> outside_list;  // members of the device node outside the list
};

// The device node's path as far as it exists: what a source without devices holds instead.
std::string describe_missing_node(const tintoraJValue *root) {
  if (!root || root->type != tintoraJTypeObject) return _("its top level is not a JSON object");
  std::string path;
  const tintoraJValue *node = root;
  for (const char *const *key = kDeviceChain; *key; ++key) {
    const char *keys[] = {*key, nullptr};
    const tintoraJValue *next =
        tintoraJTreeGet(const_cast<tintoraJValue *>(node), keys, tintoraJTypeAny);
    if (!next || next->type != tintoraJTypeObject) {
      if (path.empty()) return _("it holds no org/zephyrane/tintora/device object");
      return format_text(_("it holds no org/zephyrane/tintora/device object (only %s)"),
                         path.c_str());
    }
    path += (path.empty() ? "" : "/") + std::string(*key);
    node = next;
  }
  return {};
}

AdditionsShape shape_of(const tintoraJValue *root, const ClassList &classes) {
  AdditionsShape shape;
  shape.missing_node = describe_missing_node(root);
  if (!shape.missing_node.empty()) return shape;
  tintoraJValue *node =
      tintoraJTreeGet(const_cast<tintoraJValue *>(root), kDeviceChain, tintoraJTypeObject);
  const auto &members = node->u.object;
  for (size_t i = 0; i < members.count; ++i) {
    const char *name = members.keys[i] ? members.keys[i] : "";
    bool in_list = false;
    for (int c = 0; c < classes.count() && !in_list; ++c)
      in_list = std::strcmp(name, classes.name(c)) == 0;
    if (!in_list)
      shape.outside_list.push_back(name);
    else if (members.values[i]->type != tintoraJTypeArray)
      shape.not_arrays.push_back(name);
  }
  return shape;
}

std::string class_names(const ClassList &classes) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(classes.count()));
  for (int c = 0; c < classes.count(); ++c) names.push_back(classes.name(c));
  return joined(names);
}

// What was found in place of devices to add, in one phrase.
std::string found_instead(const AdditionsShape &shape, const ClassList &classes) {
  if (!shape.missing_node.empty()) return shape.missing_node;
  std::vector<std::string> parts;
  if (!shape.not_arrays.empty())
    parts.push_back(format_text(_("%s is not a JSON array"), joined(shape.not_arrays).c_str()));
  if (!shape.outside_list.empty())
    parts.push_back(format_text(_("%s is outside the device classes %s"),
                                joined(shape.outside_list).c_str(), class_names(classes).c_str()));
  if (parts.empty()) return _("its device classes hold no device");
  return joined(parts);
}

// The classes of the devices to add that are left out although other devices are added.
void warn_left_out(const LoadedFile &source, const AdditionsShape &shape,
                   const ClassList &classes) {
  for (const std::string &name : shape.not_arrays)
    TN_TOOL_WARN(_("the devices to add from %s: %s is not a JSON array and is left out"),
                 source.shown_name().c_str(), name.c_str());
  for (const std::string &name : shape.outside_list)
    TN_TOOL_WARN(_("the devices to add from %s: %s is outside the device classes %s and is "
                   "left out"),
                 source.shown_name().c_str(), name.c_str(), class_names(classes).c_str());
}

// Why the devices to add are no JSON document: for a named file, the library's rule of a
// database file names the line and column; for standard input, the parser's text.
std::string parse_failure(const LoadedFile &source, const std::string &parser_text) {
  if (source.name.empty()) return parser_text;
  char reason[kParseErrorSize] = {};
  const unique_config config(tintoraConfig_FromFile(source.name.c_str(), 0, reason, sizeof reason));
  return config || !*reason ? parser_text : std::string(reason);
}

}  // namespace

std::string LoadedFile::shown_name() const {
  return name.empty() ? _("standard input") : name;
}

ClassList::ClassList(const std::optional<std::string_view> &device_class) {
  if (device_class) {
    single_name_ = std::string(*device_class);
    own_names_ = {single_name_.c_str(), nullptr};
    names_ = own_names_.data();
    count_ = 1;
  } else {
    names_ = tintoraConfigGetDeviceClasses(nullptr, &count_);
  }
}

bool LoadedFile::blank() const {
  if (!text()) return true;
  for (const char *at = text(); *at; ++at)
    if (!std::isspace(static_cast<unsigned char>(*at))) return false;
  return true;
}

unique_jtree LoadedFile::parse(std::string &error) const {
  return unique_jtree(parse_document(text(), error));
}

LoadedFile load_database(const std::string &path, ClassList &classes, bool named, bool rewrite) {
  LoadedFile file;
  file.name = path;
  file.exists = path_exists(path);
  file.refused = file.exists && refuse_device(file);
  if ((file.exists || named) && !file.refused) {
    // Read by the library's rule of what a database file is; a run that writes the file back
    // has it refuse texts the rewrite would cut.
    char reason[kParseErrorSize] = {};
    const int flags =
        (named ? 0 : tintoraFILE_MISSING_IS_EMPTY) | (rewrite ? tintoraFILE_TO_REWRITE : 0);
    file.config.reset(tintoraConfig_FromFile(path.c_str(), flags, reason, sizeof reason));
    file.problem = reason;
    if (!file.config)
      TN_TOOL_WARN(_("DB file %s is not usable: %s; it is read as holding no devices"),
                   path.c_str(), reason);
  }
  // An empty database (a blank file, or none) holds no device node to look for.
  const bool empty = !file.config || file.config->quor->u.object.count == 0;
  file.devices = empty ? 0 : tintoraConfig_DevicesCount(file.config.get(), classes.names());
  tintoraMessage_p(tintoraLevelDebug, file.config.get(), "Found %d devices.", file.devices);
  return file;
}

LoadedFile read_add_source(const Options &options) {
  LoadedFile source;
  if (options.add_file) source.name = std::string(*options.add_file);
  source.refused = refuse_device(source);
  if (source.refused) return source;
  if (!source.name.empty()) {
    source.read_text.reset(tintoraOpenFile(source.name.c_str(), nullptr));
  } else {
    size_t size = 0;
    source.read_text.reset(tintoraReadFileSToMem(stdin, &size));
  }
  return source;
}

bool load_add_source(LoadedFile &source, ClassList &classes) {
  const std::string shown_name = source.shown_name();
  if (source.refused) return false;
  if (!source.text()) {
    TN_TOOL_WARN(_("could not read the devices to add from %s"), shown_name.c_str());
    return false;
  }
  if (source.blank()) return true;
  // Parsed here first, so that a text that is not JSON is reported by the source's name.
  std::string error;
  source.tree = source.parse(error);
  if (!source.tree) {
    TN_TOOL_WARN(_("the devices to add from %s are no JSON document (%s)"), shown_name.c_str(),
                 parse_failure(source, error).c_str());
    return false;
  }
  make_config(source);
  const AdditionsShape shape = shape_of(source.tree.get(), classes);
  if (source.config && shape.missing_node.empty())
    source.devices = tintoraConfig_DevicesCount(source.config.get(), classes.names());
  tintoraMessage_p(tintoraLevelDebug, source.config.get(), "Found %d devices.", source.devices);
  if (source.devices == 0) {
    source.adds_nothing = true;
    TN_TOOL_WARN(_("%s adds no device: %s; a device document looks like %s"), shown_name.c_str(),
                 found_instead(shape, classes).c_str(), kDocumentExample);
    return false;
  }
  warn_left_out(source, shape, classes);
  return true;
}

bool holds_cut_text(const char *text) {
  return text && find_unkept_text(text).first_cut_escape != UnkeptText::kNowhere;
}

}  // namespace tintora::device
