// The exception classes of the module: tintora.Error and the subclasses a caller may want to
// tell apart.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace tintora::python {

namespace py = pybind11;

struct ErrorTypes {
  py::handle error;        // tintora.Error: anything the library refused
  py::handle read_error;   // a file could not be read (also an OSError)
  py::handle parse_error;  // a file's content is not a JSON document (also a ValueError)
  py::handle write_error;  // a key could not be written (also an OSError)
  py::handle edid_error;   // bytes that are no EDID (also a ValueError)
};

// Makes the classes and adds them to the module.
void register_errors(py::module_ &module);
// The classes; valid once register_errors ran.
const ErrorTypes &errors();

// Raises error_type with text (for failures the library does not report itself).
[[noreturn]] void raise_error(py::handle error_type, const char *text);

}  // namespace tintora::python
