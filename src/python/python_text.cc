#include "python_text.hh"

#include <cstring>

namespace tintora::python {

py::str to_str(const char *text) {
  return to_str(std::string_view(text));
}

py::str to_str(std::string_view text) {
  PyObject *str =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (!str) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

const char *utf8_of(const py::str &text, const char *what) {
  Py_ssize_t size = 0;
  const char *utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (!utf8) throw py::error_already_set();
  if (std::strlen(utf8) != static_cast<size_t>(size))
    throw py::value_error(std::string(what) + " holds a NUL character");
  return utf8;
}

std::string path_of(const py::handle &path) {
  PyObject *encoded = nullptr;
  if (!PyUnicode_FSConverter(path.ptr(), &encoded)) throw py::error_already_set();
  const py::bytes bytes = py::reinterpret_steal<py::bytes>(encoded);
  return std::string(bytes);
}

}  // namespace tintora::python
