// tintora.DeviceFile and tintora.Device: one device database file and its devices.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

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
};

class DeviceFile {
 public:
  // path None: the located user's (system: the system's) database file, which need not exist
  // yet (then it holds no devices).
  DeviceFile(const py::object &path, bool system);

  const std::string &path() const { return path_; }
  bool closed() const { return closed_; }
  py::list devices() const;
  std::optional<Device> find(const py::kwargs &members) const;
  std::optional<Device> find_edid(const py::buffer &edid) const;
  Device edid_device(const py::buffer &edid) const;
  void close();

 private:
  // The loaded document; NULL for a file that does not exist or is blank. ValueError once
  // closed.
  tintoraConfig_s *document() const;
  std::optional<Device> device_at(int position) const;

  std::string path_;
  unique_config config_;
  bool closed_ = false;
};

void register_device_file(py::module_ &module);

}  // namespace tintora::python

TINTORA_PYTHON_REQUIRE_INITIALISED(tintora::python::Device)
TINTORA_PYTHON_REQUIRE_INITIALISED(tintora::python::DeviceFile)
