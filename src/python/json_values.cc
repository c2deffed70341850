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
  if (number.source && is_integer_spelling(number.source)) {
    // An integer the parser holds exactly is made from its value, which is quicker than
    // reading its text again; a longer one from its text, to the last digit.
    if (number.flags & tintoraJNumberIntValid) return steal(PyLong_FromLongLong(number.integer));
    return steal(PyLong_FromString(number.source, nullptr, 10));
  }
  if (number.flags & tintoraJNumberDoubleValid) return steal(PyFloat_FromDouble(number.real));
  if (number.source) {
    const double value = PyOS_string_to_double(number.source, nullptr, nullptr);
    if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return steal(PyFloat_FromDouble(value));
  }
  return steal(PyLong_FromLongLong(number.integer));
}

py::object object_to_python(const tintoraJValue &node, KeyMemo &keys) {
  const auto &object = node.u.object;
  py::dict members;
  for (size_t i = 0; i < object.count; ++i) {
    const py::handle key = keys.key(object.keys[i] ? object.keys[i] : "", i);
    // Of a repeated key the first member stays.
    const py::object value = to_python(object.values[i], keys);
    if (!PyDict_SetDefault(members.ptr(), key.ptr(), value.ptr())) throw py::error_already_set();
  }
  return members;
}

py::object array_to_python(const tintoraJValue &node, KeyMemo &keys) {
  const auto &array = node.u.array;
  py::list elements(array.count);
  for (size_t i = 0; i < array.count; ++i)
    PyList_SET_ITEM(elements.ptr(), static_cast<Py_ssize_t>(i),
                    to_python(array.values[i], keys).release().ptr());
  return elements;
}

}  // namespace

py::handle KeyMemo::key(const char *text, size_t place) {
  if (place < recent_.size() && recent_[place].text && std::strcmp(recent_[place].text, text) == 0)
    return recent_[place].key;
  auto found = keys_.find(text);
  if (found == keys_.end()) found = keys_.emplace(text, to_str(text)).first;
  if (place < kRecentPlaces) {
    if (recent_.size() <= place) recent_.resize(place + 1);
    recent_[place] = {text, found->second};
  }
  return found->second;
}

py::object to_python(const tintoraJValue *node) {
  KeyMemo keys;
  return to_python(node, keys);
}

py::object to_python(const tintoraJValue *node, KeyMemo &keys) {
  if (!node) return py::none();
  switch (node->type) {
    case tintoraJTypeString:
      return to_str(node->u.text ? node->u.text : "");
    case tintoraJTypeNumber:
      return number_to_python(*node);
    case tintoraJTypeObject:
      return object_to_python(*node, keys);
    case tintoraJTypeArray:
      return array_to_python(*node, keys);
    case tintoraJTypeTrue:
      return py::bool_(true);
    case tintoraJTypeFalse:
      return py::bool_(false);
    default:
      return py::none();
  }
}

}  // namespace tintora::python
