#include "json_values.hh"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <string_view>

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

py::object object_to_python(const tintoraJValue &node, TextMemo &texts) {
  const auto &object = node.u.object;
  py::dict members;
  for (size_t i = 0; i < object.count; ++i) {
    const py::handle key = texts.key(object.keys[i] ? object.keys[i] : "", i);
    // Of a repeated key the first member stays.
    const py::object value = to_python(object.values[i], texts);
    if (!PyDict_SetDefault(members.ptr(), key.ptr(), value.ptr())) throw py::error_already_set();
  }
  return members;
}

py::object array_to_python(const tintoraJValue &node, TextMemo &texts) {
  const auto &array = node.u.array;
  py::list elements(array.count);
  for (size_t i = 0; i < array.count; ++i)
    PyList_SET_ITEM(elements.ptr(), static_cast<Py_ssize_t>(i),
                    to_python(array.values[i], texts).release().ptr());
  return elements;
}

}  // namespace

py::handle TextMemo::key(const char *text, size_t place) {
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

namespace {

// The set of a value text in a table of sets: a hash of its length and of its first and
// last eight bytes, where short texts that differ at all differ mostly (a serial number, a
// date, a host's number). Texts that share both ends only share a set, which the comparison
// tells apart; a hash of every byte cost more than the look-up saves.
size_t value_set(std::string_view text, size_t sets) {
  uint64_t first = 0;
  uint64_t last = 0;
  const size_t end = std::min(text.size(), sizeof first);
  std::memcpy(&first, text.data(), end);
  std::memcpy(&last, text.data() + text.size() - end, end);
  uint64_t mixed = (first * 0x9E3779B97F4A7C15ULL) ^ (last + text.size());
  mixed ^= mixed >> 29;
  mixed *= 0xBF58476D1CE4E5B9ULL;
  mixed ^= mixed >> 32;
  return static_cast<size_t>(mixed % sets);
}

}  // namespace

py::object TextMemo::value(const char *text) {
  const std::string_view view(text);
  if (view.size() > kLongestSharedValue) return to_str(view);
  if (values_.empty() ||
      (++looks_ > kLooksBeforeGrowing * values_.size() && values_.size() < kLastValueSets)) {
    values_ =
        std::vector<std::array<Value, 2>>(values_.empty() ? kFirstValueSets : values_.size() * 4);
    looks_ = 0;
  }
  std::array<Value, 2> &set = values_[value_set(view, values_.size())];
  if (set[0].str && set[0].text == view) return set[0].str;
  if (!set[1].str || set[1].text != view) set[1] = {view, to_str(view)};
  std::swap(set[0], set[1]);
  return set[0].str;
}

py::object to_python(const tintoraJValue *node) {
  TextMemo texts;
  return to_python(node, texts);
}

py::object to_python(const tintoraJValue *node, TextMemo &texts) {
  if (!node) return py::none();
  switch (node->type) {
    case tintoraJTypeString:
      return texts.value(node->u.text ? node->u.text : "");
    case tintoraJTypeNumber:
      return number_to_python(*node);
    case tintoraJTypeObject:
      return object_to_python(*node, texts);
    case tintoraJTypeArray:
      return array_to_python(*node, texts);
    case tintoraJTypeTrue:
      return py::bool_(true);
    case tintoraJTypeFalse:
      return py::bool_(false);
    default:
      return py::none();
  }
}

}  // namespace tintora::python
