#include "device_file.hh"

#include <pybind11/stl.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "collected.hh"
#include "database_files.hh"
#include "edid.hh"
#include "errors.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/profile_names.hh"
#include "json_values.hh"
#include "messages.hh"
#include "python_text.hh"

namespace tintora::python {
namespace {

constexpr const char *kProfileMember = "profile_name";

// Visits the devices of the built-in classes in the library's numbering (the classes in the
// order of the class list, each class's array in order; every element is a device) until
// visit returns false.
template <class Visit>
void for_each_device(tintoraConfig_s *config, Visit &&visit) {
  tintoraJValue *device_node = tintoraJTreeGet(config->quor, kDeviceChain, tintoraJTypeObject);
  if (!device_node) return;
  int class_count = 0;
  const char **classes = tintoraConfigGetDeviceClasses(nullptr, &class_count);
  int position = 0;
  for (int c = 0; c < class_count; ++c) {
    const char *class_key[] = {classes[c], nullptr};
    const tintoraJValue *array = tintoraJTreeGet(device_node, class_key, tintoraJTypeArray);
    if (!array) continue;
    for (size_t i = 0; i < array->u.array.count; ++i)
      if (!visit(position++, classes[c], array->u.array.values[i])) return;
  }
}

bool has_device_node(const tintoraConfig_s &config) {
  return tintoraJTreeGet(config.quor, kDeviceChain, tintoraJTypeObject) != nullptr;
}

Device make_device(int position, const char *device_class, const tintoraJValue *node,
                   TextMemo &texts) {
  Device device{position, device_class, py::dict()};
  if (node && node->type == tintoraJTypeObject) device.members = to_python(node, texts);
  return device;
}

std::string device_repr(const Device &device) {
  const std::string position =
      device.position ? std::to_string(*device.position) : std::string("None");
  return "Device(position=" + position +
         ", device_class=" + std::string(py::repr(py::str(device.device_class))) +
         ", members=" + std::string(py::repr(device.members)) + ")";
}

bool same_device(const Device &a, const Device &b) {
  return a.position == b.position && a.device_class == b.device_class && a.members.equal(b.members);
}

// The JSON text of a Python value, as Python's json module writes it: str, int, float, bool,
// None, list, tuple and dict keep their JSON types. A value JSON has no form for (NaN, an
// infinity, an object of another type) raises ValueError or TypeError.
std::string json_text_of(const py::handle &value) {
  const py::str text = py::module_::import("json").attr("dumps")(
      value, py::arg("ensure_ascii") = false, py::arg("allow_nan") = false);
  return utf8_of(text, "the value");
}

}  // namespace

DeviceFile::DeviceFile(const py::object &path, bool system) {
  MessageCapture capture;
  // A located database that does not exist yet is the normal first run: no devices.
  const bool located = path.is_none();
  path_ = located ? located_database(system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, capture)
                  : path_of(path);
  try {
    // Only the tree is looked at: the file's text is not kept beside it.
    config_ =
        read_database(path_, tintoraFILE_TREE_ONLY | (located ? tintoraFILE_MISSING_IS_EMPTY : 0));
    // An empty database (a blank file, or none yet) holds no device node to look for.
    if (config_->quor->u.object.count == 0) config_.reset();
  } catch (...) {
    capture.finish();
    throw;
  }
  capture.log();
  document_ = config_.get();
}

std::unique_ptr<DeviceFile> DeviceFile::edit(const py::object &path, bool system) {
  std::unique_ptr<DeviceFile> file(new DeviceFile());
  MessageCapture capture;
  file->path_ = path.is_none()
                    ? located_database(system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, capture)
                    : path_of(path);
  // A second edit of the file here would wait for the first for ever.
  file->held_ = HeldEdits::hold(file->path_);
  char reason[kParseErrorSize] = {};
  file->edit_.reset(
      tintoraConfig_EditBegin(file->path_.c_str(), &file->document_, reason, sizeof reason));
  capture.log();
  if (file->edit_) return file;
  // Read as a writer reads it, a file that cannot be read or whose content a writer refuses
  // raises ReadError or ParseError as a read does; one that reads could not be locked.
  MessageCapture quiet;
  try {
    read_database(file->path_, tintoraFILE_MISSING_IS_EMPTY | tintoraFILE_TO_REWRITE |
                                   tintoraFILE_REFUSE_COMMENTS);
  } catch (...) {
    quiet.finish();
    throw;
  }
  quiet.finish();
  raise_error(errors().write_error, reason);
}

DeviceFile::~DeviceFile() {
  if (held_) HeldEdits::release(*held_);
}

tintoraConfig_s *DeviceFile::document() const {
  if (closed_) throw py::value_error("the device file is closed");
  return document_;
}

tintoraConfig_s *DeviceFile::edited() const {
  tintoraConfig_s *config = document();
  if (!edit_)
    throw py::value_error(_("the device file is not open for editing: tintora.edit() opens it"));
  return config;
}

const py::list &DeviceFile::device_list() {
  tintoraConfig_s *config = document();
  if (devices_) return *devices_;
  py::list devices;
  if (config) {
    // Counting reports a document without the device node, as every reader of it does; a
    // document being edited may be empty still.
    if (config->quor->u.object.count != 0) {
      MessageCapture capture;
      tintoraConfig_DevicesCount(config, nullptr);
      capture.log();
    }
    TextMemo texts;
    const CollectorPause pause;
    for_each_device(config, [&](int position, const char *device_class, const tintoraJValue *node) {
      devices.append(py::cast(make_device(position, device_class, node, texts)));
      return true;
    });
  }
  devices_ = std::move(devices);
  return *devices_;
}

py::list DeviceFile::devices() {
  const py::list &devices = device_list();
  // A new list each time, so that a caller's change to it does not reach the next one.
  PyObject *copy = PyList_GetSlice(devices.ptr(), 0, PyList_GET_SIZE(devices.ptr()));
  if (!copy) throw py::error_already_set();
  return py::reinterpret_steal<py::list>(copy);
}

std::optional<Device> DeviceFile::device_at(int position) {
  std::optional<Device> found;
  tintoraConfig_s *config = document();
  if (!config || position < 0) return found;
  if (devices_) {
    if (static_cast<size_t>(position) < devices_->size())
      found = (*devices_)[static_cast<size_t>(position)].cast<Device>();
    return found;
  }
  // Without the list only the one device is made.
  for_each_device(config, [&](int at, const char *device_class, const tintoraJValue *node) {
    if (at < position) return true;
    TextMemo texts;
    found = make_device(at, device_class, node, texts);
    return false;
  });
  return found;
}

Device DeviceFile::existing_device(int position) {
  std::optional<Device> device = device_at(position);
  if (!device) throw py::index_error(format_text(_("no device at position %d"), position));
  return std::move(*device);
}

std::optional<Device> DeviceFile::find(const py::kwargs &members) {
  tintoraConfig_s *config = document();
  const py::str match = py::module_::import("json").attr("dumps")(members);
  const char *match_json = utf8_of(match, "the members");
  if (!config || !has_device_node(*config)) return std::nullopt;
  MessageCapture capture;
  const int position = tintoraConfig_DeviceFind(config, nullptr, 0, match_json);
  capture.log();
  return device_at(position);
}

std::optional<Device> DeviceFile::find_edid(const py::buffer &edid) {
  tintoraConfig_s *config = document();
  const ByteView bytes(edid);
  // Decoding first raises EdidError for bytes that are no EDID, where finding only says -1.
  edid_record(bytes);
  if (!config || !has_device_node(*config)) return std::nullopt;
  MessageCapture capture;
  const int position = tintoraConfig_DeviceFindEdid(config, nullptr, bytes.data(), bytes.size());
  capture.log();
  return device_at(position);
}

Device DeviceFile::edid_device(const py::buffer &edid) {
  tintoraConfig_s *config = document();
  const ByteView bytes(edid);
  py::dict record = edid_record(bytes);
  if (config && has_device_node(*config)) {
    MessageCapture capture;
    const int position = tintoraConfig_DeviceFindEdid(config, nullptr, bytes.data(), bytes.size());
    capture.log();
    if (std::optional<Device> registered = device_at(position)) return *registered;
  }
  return Device{std::nullopt, "monitor", std::move(record)};
}

void DeviceFile::close() {
  closed_ = true;
  devices_.reset();
  document_ = nullptr;
  edit_.reset();  // an edit that is closed writes nothing
  config_.reset();
  if (held_) HeldEdits::release(*held_);
  held_.reset();
}

void DeviceFile::end_edit(bool commit) {
  unique_edit edit = std::move(edit_);
  close();
  if (!edit || !commit) return;
  MessageCapture capture;
  char reason[kParseErrorSize] = {};
  const int status = tintoraConfig_EditCommit(edit.release(), reason, sizeof reason);
  capture.log();
  if (status != 0) raise_error(errors().write_error, reason);
}

Device DeviceFile::add(const std::string &device_class, const py::dict &members) {
  tintoraConfig_s *config = edited();
  const std::string device_json = json_text_of(members);
  MessageCapture capture;
  const int position =
      tintoraConfig_DeviceAdd(config, nullptr, device_class.c_str(), device_json.c_str());
  if (position < 0)
    capture.raise(PyExc_ValueError, format_text(_("could not add a %s"), device_class.c_str()));
  capture.log();
  changed();
  return existing_device(position);
}

namespace {

// Sets the member key of the device at position of config to value_json (NULL: removes it);
// ValueError with the library's reason when it refuses.
void set_device_member(tintoraConfig_s *config, int position, const char *key,
                       const std::string *value_json) {
  MessageCapture capture;
  const int status = tintoraConfig_DeviceSet(config, nullptr, position, key,
                                             value_json ? value_json->c_str() : nullptr);
  if (status != 0)
    capture.raise(PyExc_ValueError,
                  format_text(_("could not change %s of device %d"), key, position));
  capture.log();
}

// Lets the library judge every value on a device of its own, so that a value it refuses (a
// text holding \u0000, say) is found before the first member of the real device changes.
void check_values(const std::vector<std::pair<std::string, std::string>> &values) {
  const unique_config scratch(
      tintoraConfig_FromMem(R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{}]}}}}})"));
  if (!scratch) throw std::bad_alloc();
  for (const auto &[key, value_json] : values)
    set_device_member(scratch.get(), 0, key.c_str(), &value_json);
}

}  // namespace

void DeviceFile::set_member(int position, const char *key, const std::string *value_json) {
  set_device_member(edited(), position, key, value_json);
  changed();
}

void DeviceFile::set(int position, const py::kwargs &members) {
  edited();
  existing_device(position);
  // Every value is written out and judged before the first is set, so that a value that is
  // refused changes nothing.
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto &[key, value] : members)
    values.emplace_back(utf8_of(py::reinterpret_borrow<py::str>(key), "the key"),
                        json_text_of(value));
  check_values(values);
  for (const auto &[key, value_json] : values) set_member(position, key.c_str(), &value_json);
}

void DeviceFile::unset(int position, const py::args &keys) {
  edited();
  const Device device = existing_device(position);
  std::vector<std::string> names;
  for (const py::handle key : keys) {
    if (!py::isinstance<py::str>(key)) throw py::type_error(_("a member key is a str"));
    if (!device.members.contains(key)) throw py::key_error(py::str(key));
    names.emplace_back(utf8_of(py::reinterpret_borrow<py::str>(key), "the key"));
  }
  for (const std::string &name : names) set_member(position, name.c_str(), nullptr);
}

void DeviceFile::remove(int position) {
  tintoraConfig_s *config = edited();
  if (tintoraConfig_DeviceRemove(config, nullptr, position) != 0)
    throw py::index_error(format_text(_("no device at position %d"), position));
  changed();
}

Device DeviceFile::add_monitor(const py::buffer &edid, const std::optional<py::str> &connector) {
  tintoraConfig_s *config = edited();
  const ByteView bytes(edid);
  edid_record_json(bytes);  // EdidError for bytes that are not an EDID
  std::optional<std::string> connector_name;
  if (connector) connector_name = utf8_of(*connector, "the connector");
  // Every display of this edit is registered again with the new one, so that the library sees
  // which devices displays already took: identical panels stay apart across the calls.
  const char *first = static_cast<const char *>(bytes.data());
  registered_.push_back({std::string(first, first + bytes.size()), connector_name});
  const size_t count = registered_.size();
  std::vector<const void *> edids(count);
  std::vector<size_t> sizes(count);
  std::vector<const char *> connectors(count);
  for (size_t i = 0; i < count; ++i) {
    edids[i] = registered_[i].edid.data();
    sizes[i] = registered_[i].edid.size();
    connectors[i] = registered_[i].connector ? registered_[i].connector->c_str() : nullptr;
  }
  std::vector<int> positions(count, -1);
  MessageCapture capture;
  const int edited_devices = tintoraConfig_RegisterDisplays(
      config, nullptr, count, edids.data(), sizes.data(), connectors.data(), positions.data(),
      nullptr, nullptr, nullptr);
  if (edited_devices < 0) {
    registered_.pop_back();
    capture.raise(PyExc_ValueError, _("could not add a monitor"));
  }
  capture.log();
  if (edited_devices > 0) changed();
  return existing_device(positions.back());
}

void DeviceFile::assign(int position, const py::str &profile_name) {
  edited();
  const char *name = utf8_of(profile_name, "the profile name");
  if (!is_profile_name(name))
    throw py::value_error(
        format_text(_("'%s' is not a profile name: give a file name or an absolute path"), name));
  existing_device(position);
  const std::string name_json = json_text_of(profile_name);
  set_member(position, kProfileMember, &name_json);
}

void register_device_file(py::module_ &module) {
  py::class_<Device>(module, "Device",
                     "One device of a device database file: its position, its class and its\n"
                     "members.",
                     collected<Device>())
      .def(py::init([](std::optional<int> position, std::string device_class, py::dict members) {
             return Device{position, std::move(device_class), std::move(members)};
           }),
           py::arg("position"), py::arg("device_class"), py::arg("members"))
      .def_readonly("position", &Device::position,
                    "The device's number in its file (the numbering tintora_device shows: the\n"
                    "classes monitor, scanner, printer, camera in turn, each in file order); None\n"
                    "for a record that is in no file.")
      .def_readonly("device_class", &Device::device_class,
                    "The device's class: \"monitor\", \"scanner\", \"printer\" or \"camera\".")
      .def_readonly("members", &Device::members,
                    "The device's members with their JSON types: str, int, float, bool, None,\n"
                    "list or dict.")
      .def("__repr__", &device_repr)
      .def(
          "__eq__",
          [](const Device &device, const py::object &other) -> py::object {
            if (!py::isinstance<Device>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(same_device(device, other.cast<const Device &>()));
          },
          py::arg("other"));

  py::class_<DeviceFile>(
      module, "DeviceFile",
      "A device database file and the devices in it, read when it is opened.\n"
      "\n"
      "path None opens the user's database file (with system=True the system's),\n"
      "located as tintora_device locates it; a located file that does not exist yet\n"
      "holds no devices. Raises ReadError when the file cannot be read and\n"
      "ParseError when it is not a JSON document. Usable as a context manager, which\n"
      "closes the file on exit. tintora.edit() opens one that can change.",
      collected<DeviceFile>())
      .def(py::init<const py::object &, bool>(), py::arg("path") = py::none(),
           py::arg("system") = false)
      .def_property_readonly("path", &DeviceFile::path, "The path of the file.")
      .def_property_readonly("closed", &DeviceFile::closed, "True once close() was called.")
      .def_property_readonly("editing", &DeviceFile::editing,
                             "True while the file is open for editing (tintora.edit()).")
      .def_property_readonly(
          "devices", &DeviceFile::devices,
          "The devices of the built-in classes, in their numbering, as a new list of\n"
          "Device. The devices are made once, when first asked for after the file was\n"
          "read or changed, and the lists share them: change the file, not their members.")
      .def("find", &DeviceFile::find,
           "The first device whose members include all the given ones, or None: a\n"
           "member matches when its text is the same (2 matches \"2\"; True, False and\n"
           "None match only the same JSON value). find(EDID_serial=\"AD27P-004211\").")
      .def("find_edid", &DeviceFile::find_edid, py::arg("edid"),
           "The monitor registered for an EDID (bytes), or None. A monitor is known by\n"
           "EDID_mnft, EDID_model_id and EDID_serial when its EDID has a real serial,\n"
           "else by EDID_md5 (two identical panels look the same; add_monitor tells\n"
           "them apart by their connector). Raises EdidError for bytes that are no EDID.")
      .def("edid_device", &DeviceFile::edid_device, py::arg("edid"),
           "The monitor of an EDID (bytes): the registered device as find_edid() finds\n"
           "it, else a new Device with position None and the members\n"
           "device_from_edid() gives, ready to be registered. Raises EdidError for\n"
           "bytes that are no EDID.")
      .def("add", &DeviceFile::add, py::arg("device_class"), py::arg("members"),
           "Editing only: appends a device of device_class (\"monitor\", \"scanner\",\n"
           "\"printer\" or \"camera\") with the members of the dict members, whose values\n"
           "keep their types as JSON values (str, int, float, bool, None, list, dict);\n"
           "returns the new Device. The devices of later classes move up by one. Raises\n"
           "ValueError for another class or a value JSON cannot hold (NaN), TypeError for\n"
           "a value of another type.")
      .def("set", &DeviceFile::set, py::arg("position"),
           "Editing only: set(position, key=value, ...) sets members of the device at\n"
           "position, each value as a JSON value of its type (None is null); a member the\n"
           "device has keeps its place, a new one comes last. Raises IndexError when there\n"
           "is no device there, ValueError or TypeError for a value JSON cannot hold or\n"
           "a writer would cut (a text with \"\\0\"), and then sets none; ValueError when\n"
           "the device is not an object.")
      .def("unset", &DeviceFile::unset, py::arg("position"),
           "Editing only: unset(position, key, ...) removes members of the device at\n"
           "position. Raises IndexError when there is no device there, KeyError for a\n"
           "member it does not have (and then removes none).")
      .def("remove", &DeviceFile::remove, py::arg("position"),
           "Editing only: removes the device at position; the later devices move up by\n"
           "one. Raises IndexError when there is no device there.")
      .def("add_monitor", &DeviceFile::add_monitor, py::arg("edid"),
           py::arg("connector") = py::none(),
           "Editing only: registers the monitor of a connected display, its EDID (bytes)\n"
           "and the connector it is connected to (\"DP-1\"; None when unknown), and returns\n"
           "its Device, as the library's tintoraConfig_RegisterDisplays registers it together\n"
           "with the displays added before in this edit. A display keeps the device\n"
           "registered at its connector (and its profile); else it takes over a device of\n"
           "its identity that no display of this edit took (the monitor was moved, or was\n"
           "registered before connectors were recorded), and the device's connector member\n"
           "follows it; else it gets the record device_from_edid() gives, with a connector\n"
           "member when the connector is given. A display without connector is the first\n"
           "device of its identity. Identical panels at two connectors are two devices.\n"
           "Raises EdidError for bytes that are not an EDID.")
      .def("assign", &DeviceFile::assign, py::arg("position"), py::arg("profile_name"),
           "Editing only: gives the device at position the profile profile_name, a file\n"
           "name looked up in the ICC folders (see tintora.profile_path) or an absolute\n"
           "path; the file need not be there yet. Raises ValueError for any other name\n"
           "(\"a/b.icc\", \"..\"), IndexError when there is no device there.")
      .def("close", &DeviceFile::close,
           "Releases the file's document; later uses raise ValueError. A file open for\n"
           "editing is left as it was (nothing is written) and its lock given up.")
      .def(
          "__enter__", [](DeviceFile &file) -> DeviceFile & { return file; },
          py::return_value_policy::reference)
      .def(
          "__exit__",
          [](DeviceFile &file, const py::object &type, const py::object &, const py::object &) {
            if (file.editing())
              file.end_edit(type.is_none());
            else
              file.close();
          },
          py::arg("type"), py::arg("value"), py::arg("traceback"));

  module.def("edit", &DeviceFile::edit, py::arg("path") = py::none(), py::arg("system") = false,
             "Opens a device database file for editing, as a DeviceFile that can change\n"
             "(add, set, unset, remove, add_monitor, assign), for a with statement:\n"
             "\n"
             "    with tintora.edit() as devices:\n"
             "        monitor = devices.add_monitor(edid, \"DP-1\")\n"
             "        devices.assign(monitor.position, \"studio.icc\")\n"
             "\n"
             "path and system name the file as for DeviceFile; its missing folders are made\n"
             "(the lock file goes beside it), a missing file when something is written. The\n"
             "file's lock, the one every writer of it takes (Database.set, the tintora\n"
             "commands), is held from this call until the with-block ends, and the file is\n"
             "read under it: no other writer changes it meanwhile, they wait (in this\n"
             "process a second edit of the file or a Database write into it raises\n"
             "WriteError instead, for it would wait for ever). When the block ends normally\n"
             "the changed document replaces the file at once (an unchanged one is not\n"
             "written; WriteError when it cannot be written); when it raises, nothing is\n"
             "written. Raises ReadError or ParseError as DeviceFile does, also for a file a\n"
             "writer would cut (comments, a \\u0000 escape), and WriteError when the lock\n"
             "cannot be had.");
}

}  // namespace tintora::python
