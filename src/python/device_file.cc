#include "device_file.hh"

#include <pybind11/stl.h>

#include "database_files.hh"
#include "edid.hh"
#include "internal/device_database.hh"
#include "errors.hh"
#include "json_values.hh"
#include "messages.hh"
#include "python_text.hh"

namespace tintora::python {
namespace {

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

Device make_device(int position, const char *device_class, const tintoraJValue *node) {
  Device device{position, device_class, py::dict()};
  if (node && node->type == tintoraJTypeObject) device.members = to_python(node);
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

}  // namespace

DeviceFile::DeviceFile(const py::object &path, bool system) {
  MessageCapture capture;
  // A located database that does not exist yet is the normal first run: no devices.
  const bool located = path.is_none();
  path_ = located ? located_database(system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, capture)
                  : path_of(path);
  try {
    config_ = read_database(path_, located ? tintoraFILE_MISSING_IS_EMPTY : 0);
    // An empty database (a blank file, or none yet) holds no device node to look for.
    if (config_->quor->u.object.count == 0) config_.reset();
  } catch (...) {
    capture.finish();
    throw;
  }
  capture.log();
}

tintoraConfig_s *DeviceFile::document() const {
  if (closed_) throw py::value_error("the device file is closed");
  return config_.get();
}

py::list DeviceFile::devices() const {
  py::list devices;
  tintoraConfig_s *config = document();
  if (!config) return devices;
  MessageCapture capture;
  // Counting reports a document without the device node, as every reader of it does.
  tintoraConfig_DevicesCount(config, nullptr);
  capture.log();
  for_each_device(config, [&](int position, const char *device_class, const tintoraJValue *node) {
    devices.append(py::cast(make_device(position, device_class, node)));
    return true;
  });
  return devices;
}

std::optional<Device> DeviceFile::device_at(int position) const {
  std::optional<Device> found;
  tintoraConfig_s *config = document();
  if (!config || position < 0) return found;
  for_each_device(config, [&](int at, const char *device_class, const tintoraJValue *node) {
    if (at < position) return true;
    found = make_device(at, device_class, node);
    return false;
  });
  return found;
}

std::optional<Device> DeviceFile::find(const py::kwargs &members) const {
  tintoraConfig_s *config = document();
  const py::str match = py::module_::import("json").attr("dumps")(members);
  const char *match_json = utf8_of(match, "the members");
  if (!config) return std::nullopt;
  MessageCapture capture;
  const int position = tintoraConfig_DeviceFind(config, nullptr, 0, match_json);
  capture.log();
  return device_at(position);
}

std::optional<Device> DeviceFile::find_edid(const py::buffer &edid) const {
  tintoraConfig_s *config = document();
  const ByteView bytes(edid);
  // Decoding first raises EdidError for bytes that are no EDID, where finding only says -1.
  edid_record(bytes);
  if (!config) return std::nullopt;
  MessageCapture capture;
  const int position = tintoraConfig_DeviceFindEdid(config, nullptr, bytes.data(), bytes.size());
  capture.log();
  return device_at(position);
}

Device DeviceFile::edid_device(const py::buffer &edid) const {
  tintoraConfig_s *config = document();
  const ByteView bytes(edid);
  py::dict record = edid_record(bytes);
  if (config) {
    MessageCapture capture;
    const int position = tintoraConfig_DeviceFindEdid(config, nullptr, bytes.data(), bytes.size());
    capture.log();
    if (std::optional<Device> registered = device_at(position)) return *registered;
  }
  return Device{std::nullopt, "monitor", std::move(record)};
}

void DeviceFile::close() {
  closed_ = true;
  config_.reset();
}

void register_device_file(py::module_ &module) {
  py::class_<Device>(module, "Device",
                     "One device of a device database file: its position, its class and its\n"
                     "members.")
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
      "closes the file on exit.")
      .def(py::init<const py::object &, bool>(), py::arg("path") = py::none(),
           py::arg("system") = false)
      .def_property_readonly("path", &DeviceFile::path, "The path of the file.")
      .def_property_readonly("closed", &DeviceFile::closed, "True once close() was called.")
      .def_property_readonly(
          "devices", &DeviceFile::devices,
          "The devices of the built-in classes, in their numbering, as a new list of\n"
          "Device.")
      .def("find", &DeviceFile::find,
           "The first device whose members include all the given ones, or None: a\n"
           "member matches when its text is the same (2 matches \"2\"; True, False and\n"
           "None match only the same JSON value). find(EDID_serial=\"AD27P-004211\").")
      .def("find_edid", &DeviceFile::find_edid, py::arg("edid"),
           "The monitor registered for an EDID (bytes), or None. A monitor is known by\n"
           "EDID_mnft, EDID_model_id and EDID_serial when its EDID has a serial, else\n"
           "by EDID_md5 (two identical panels without a serial look the same). Raises\n"
           "EdidError for bytes that are no EDID.")
      .def("edid_device", &DeviceFile::edid_device, py::arg("edid"),
           "The monitor of an EDID (bytes): the registered device as find_edid() finds\n"
           "it, else a new Device with position None and the members\n"
           "device_from_edid() gives, ready to be registered. Raises EdidError for\n"
           "bytes that are no EDID.")
      .def("close", &DeviceFile::close,
           "Releases the file's document; later uses raise ValueError.")
      .def(
          "__enter__", [](DeviceFile &file) -> DeviceFile & { return file; },
          py::return_value_policy::reference)
      .def("__exit__", [](DeviceFile &file, const py::args &) { file.close(); });
}

}  // namespace tintora::python
