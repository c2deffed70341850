// tintora.DeviceFile and tintora.Device: one device database file and its devices, read or
// edited under the file's lock (tintora.edit).
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "initialised.hh"
#include "internal/handles.hh"

namespace tintora::python {

namespace py = pybind11;

// One device: its position in the file's numbering (None for a record not in any file), its
// class and its members with their JSON types.
struct Device {
  std::optional<int> position;
  std::string device_class;
  py::dict members;

  // For the cycle collector (collected.hh): the members dict is the one Python object held.
  int traverse(visitproc visit, void *arg) const {
    Py_VISIT(members.ptr());
    return 0;
  }
  // An empty dict in its place, as repr and comparison expect one. Should none be had, the
  // members stay and the collector reports the MemoryError.
  void drop_references() {
    if (PyObject *empty = PyDict_New()) members = py::reinterpret_steal<py::dict>(empty);
  }
};

struct EditDeleter {
  void operator()(tintoraEdit_s *edit) const noexcept { tintoraConfig_EditAbort(edit); }
};
// An edit of a file held open: its lock and the document read under it.
using unique_edit = std::unique_ptr<tintoraEdit_s, EditDeleter>;

class DeviceFile {
 public:
  // path None: the located user's (system: the system's) database file, which need not exist
  // yet (then it holds no devices).
  DeviceFile(const py::object &path, bool system);
  ~DeviceFile();
  DeviceFile(const DeviceFile &) = delete;
  DeviceFile &operator=(const DeviceFile &) = delete;
  // The same file opened for editing: its lock is held until the edit ends.
  static std::unique_ptr<DeviceFile> edit(const py::object &path, bool system);

  const std::string &path() const { return path_; }
  bool closed() const { return closed_; }
  bool editing() const { return static_cast<bool>(edit_); }
  py::list devices();
  std::optional<Device> find(const py::kwargs &members);
  std::optional<Device> find_edid(const py::buffer &edid);
  Device edid_device(const py::buffer &edid);
  void close();

  // For the cycle collector (collected.hh): the device list made is the one Python object
  // held, and it is made again when next asked for.
  int traverse(visitproc visit, void *arg) const {
    if (devices_) Py_VISIT(devices_->ptr());
    return 0;
  }
  void drop_references() { changed(); }

  // The edits; ValueError unless the file was opened with tintora.edit().
  Device add(const std::string &device_class, const py::dict &members);
  void set(int position, const py::kwargs &members);
  void unset(int position, const py::args &keys);
  void remove(int position);
  Device add_monitor(const py::buffer &edid, const std::optional<py::str> &connector);
  void assign(int position, const py::str &profile_name);
  // Ends the edit: writes the document when the with-block ended normally (commit), else
  // drops it. WriteError when it cannot be written.
  void end_edit(bool commit);

 private:
  DeviceFile() = default;
  // The document; NULL for a read file that does not exist or is blank. ValueError once
  // closed.
  tintoraConfig_s *document() const;
  // The document being edited; ValueError when the file is not open for editing.
  tintoraConfig_s *edited() const;
  // The device list, built when first asked for after the file was read or edited.
  const py::list &device_list();
  std::optional<Device> device_at(int position);
  // The device at position, which must be there: IndexError otherwise.
  Device existing_device(int position);
  // The document changed: the device list is built again when next asked for.
  void changed() { devices_.reset(); }
  // Sets the member key of the device at position to value_json (NULL: removes it);
  // ValueError with the library's reason when it refuses.
  void set_member(int position, const char *key, const std::string *value_json);

  std::string path_;
  unique_config config_;  // the document read, when not editing
  unique_edit edit_;      // the edit held open, which owns the document
  tintoraConfig_s *document_ = nullptr;
  std::optional<py::list> devices_;
  // A display add_monitor registered in this edit: its EDID and connector.
  struct RegisteredDisplay {
    std::string edid;
    std::optional<std::string> connector;
  };
  std::vector<RegisteredDisplay> registered_;  // the displays add_monitor registered in this edit
  std::optional<std::string> held_;            // the name HeldEdits knows the edited file by
  bool closed_ = false;
};

void register_device_file(py::module_ &module);

}  // namespace tintora::python

TINTORA_PYTHON_REQUIRE_INITIALISED(tintora::python::Device)
TINTORA_PYTHON_REQUIRE_INITIALISED(tintora::python::DeviceFile)
