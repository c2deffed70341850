// The compiled part of the Python package tintora: the library's device database, device
// files, EDID decoding and profile search, with the library's messages as exceptions and log
// records.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "database.hh"
#include "device_file.hh"
#include "edid.hh"
#include "errors.hh"
#include "messages.hh"
#include "profiles.hh"

namespace py = pybind11;

PYBIND11_MODULE(_tintora, module) {
  module.doc() = "The compiled part of the package tintora; import tintora instead.";
  // Classes and signatures name the package that re-exports them, not this inner module.
  const py::object inner_name = module.attr("__name__");
  module.attr("__name__") = "tintora";
  // The library's debug level from TN_DEBUG and its message catalogue.
  tintoraInit();
  tintora::python::register_errors(module);
  tintora::python::register_database(module);
  tintora::python::register_device_file(module);
  tintora::python::register_edid(module);
  tintora::python::register_profiles(module);
  module.attr("__version__") = TINTORA_VERSION;
  module.attr("__name__") = inner_name;
}
