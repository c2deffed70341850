#include "errors.hh"

#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "python_text.hh"

namespace tintora::python {
namespace {

ErrorTypes types;

// A new exception class tintora.NAME with bases; the module keeps it for the life of the
// process.
py::handle make_error(py::module_ &module, const char *name, const char *doc, py::handle bases) {
  const std::string qualified = std::string("tintora.") + name;
  PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
  if (!type) throw py::error_already_set();
  module.add_object(name, py::handle(type));
  return py::handle(type);
}

py::tuple bases_of(py::handle first, PyObject *second) {
  return py::make_tuple(first, py::handle(second));
}

}  // namespace

void register_errors(py::module_ &module) {
  types.error = make_error(module, "Error",
                           "A failure the library reported; the text is the library's message.",
                           py::handle(PyExc_Exception));
  types.read_error = make_error(module, "ReadError",
                                "A file could not be read (missing, no permission, a directory).",
                                bases_of(types.error, PyExc_OSError));
  types.parse_error =
      make_error(module, "ParseError", "A file was read, but its content is not a JSON document.",
                 bases_of(types.error, PyExc_ValueError));
  types.write_error =
      make_error(module, "WriteError",
                 "A key could not be written into a database file; the file is left as it was.",
                 bases_of(types.error, PyExc_OSError));
  types.edid_error = make_error(module, "EdidError",
                                "Bytes that are no EDID: too short, a wrong header or checksum.",
                                bases_of(types.error, PyExc_ValueError));
}

const ErrorTypes &errors() {
  return types;
}

void raise_error(py::handle error_type, const char *text) {
  PyErr_SetString(error_type.ptr(), text);
  throw py::error_already_set();
}

}  // namespace tintora::python
