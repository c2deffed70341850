// JSON tree nodes of the library as Python values, with their JSON types.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tintora.h"

namespace tintora::python {

namespace py = pybind11;

// The texts made while converting one tree, shared where they repeat. Every device's
// "profile_name" key is the same str object, as Python's json module shares keys through its
// memo, and a short value met again (a manufacturer, a "prefix") is the str made for it
// before: a list of thousands of devices then holds each such text about once instead of once
// per device. The texts it is keyed by belong to the tree, so a memo lives no longer than the
// conversion of its tree.
class TextMemo {
 public:
  // The str of the key text at place (its index among its object's members).
  py::handle key(const char *text, size_t place);
  // A str of the value text.
  py::object value(const char *text);

 private:
  // The key met last at each of the first places: devices of one kind list their members in
  // the same order, so the key at the same place in the device before is the likeliest, and a
  // comparison finds it without hashing.
  struct Recent {
    const char *text = nullptr;
    py::handle key;
  };
  static constexpr size_t kRecentPlaces = 64;
  // A value text and its str. The values are held in a table of fixed size, two at the set
  // of their hash, the one met last first: a text met again moves to the front, and a new one
  // takes the front place and pushes out the other. So a text that repeats stays while other
  // texts pass, at a cost that does not grow with the document; longer texts, which seldom
  // repeat, are not looked for.
  struct Value {
    std::string_view text;
    py::object str;
  };
  // The table starts small, for a document of a few devices, and grows (empty again, as the
  // cache it is) each time it has been looked in many times its size, up to its last size.
  static constexpr size_t kFirstValueSets = 32;
  static constexpr size_t kLastValueSets = 2048;
  static constexpr size_t kLooksBeforeGrowing = 8;
  static constexpr size_t kLongestSharedValue = 64;

  std::unordered_map<std::string_view, py::object> keys_;
  std::vector<Recent> recent_;
  std::vector<std::array<Value, 2>> values_;
  size_t looks_ = 0;  // since the table was last made
};

// Holds off Python's cycle collector while it lives. A conversion makes a great many dicts and
// lists, none of them in a cycle, and each few hundred of them would start a collection that
// walks all the young ones again, for nothing: a tenth of the time of a large document.
class CollectorPause {
 public:
  CollectorPause() : was_enabled_(PyGC_Disable() != 0) {}
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }
  CollectorPause(const CollectorPause &) = delete;
  CollectorPause &operator=(const CollectorPause &) = delete;

 private:
  bool was_enabled_;
};

// The value of node: str, int (any size, exactly as written), float, bool, None, dict (of a
// repeated key the first member, as every lookup of the library finds it) or list. The
// parser bounds the nesting, so the walk's depth is bounded too.
py::object to_python(const tintoraJValue *node, TextMemo &texts);
py::object to_python(const tintoraJValue *node);

}  // namespace tintora::python
