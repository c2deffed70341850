#include "json_values.hh"

#include <cstring>

#include "python_text.hh"

namespace tintora::python {
namespace {

py::object steal(PyObject *object) {
  if (!object) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

bool is_integer_spelling(const char *source) {
  return !std::strpbrk(source, ".eE");
}

py::object number_to_python(const tintoraJValue &node) {
  const auto &number = node.u.number;
  if (number.source && is_integer_spelling(number.source))
    return steal(PyLong_FromString(number.source, nullptr, 10));
  if (number.flags & tintoraJNumberDoubleValid) return steal(PyFloat_FromDouble(number.real));
  if (number.source) {
    const double value = PyOS_string_to_double(number.source, nullptr, nullptr);
    if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return steal(PyFloat_FromDouble(value));
  }
  return steal(PyLong_FromLongLong(number.integer));
}

py::object object_to_python(const tintoraJValue &node) {
  const auto &object = node.u.object;
  py::dict members;
  for (size_t i = 0; i < object.count; ++i) {
    const py::str key = to_str(object.keys[i] ? object.keys[i] : "");
    if (PyDict_Contains(members.ptr(), key.ptr()) == 1) continue;
    members[key] = to_python(object.values[i]);
  }
  return members;
}

py::object array_to_python(const tintoraJValue &node) {
  const auto &array = node.u.array;
  py::list elements(array.count);
  for (size_t i = 0; i < array.count; ++i)
    PyList_SET_ITEM(elements.ptr(), static_cast<Py_ssize_t>(i),
                    to_python(array.values[i]).release().ptr());
  return elements;
}

}  // namespace

py::object to_python(const tintoraJValue *node) {
  if (!node) return py::none();
  switch (node->type) {
    case tintoraJTypeString:
      return to_str(node->u.text ? node->u.text : "");
    case tintoraJTypeNumber:
      return number_to_python(*node);
    case tintoraJTypeObject:
      return object_to_python(*node);
    case tintoraJTypeArray:
      return array_to_python(*node);
    case tintoraJTypeTrue:
      return py::bool_(true);
    case tintoraJTypeFalse:
      return py::bool_(false);
    default:
      return py::none();
  }
}

}  // namespace tintora::python
