// JSON tree nodes of the library as Python values, with their JSON types.
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "tintora.h"

namespace tintora::python {

namespace py = pybind11;

// The member keys made while converting one tree, so that every device's "profile_name" is the
// same str object, as Python's json module shares them through its memo: a list of thousands of
// devices then holds each key once instead of once per device. The texts it is keyed by belong
// to the tree, so a memo lives no longer than the conversion of its tree.
class KeyMemo {
 public:
  // The str of the key text at place (its index among its object's members).
  py::handle key(const char *text, size_t place);

 private:
  // The key met last at each of the first places: devices of one kind list their members in
  // the same order, so the key at the same place in the device before is the likeliest, and a
  // comparison finds it without hashing.
  struct Recent {
    const char *text = nullptr;
    py::handle key;
  };
  static constexpr size_t kRecentPlaces = 64;

  std::unordered_map<std::string_view, py::object> keys_;
  std::vector<Recent> recent_;
};

// The value of node: str, int (any size, exactly as written), float, bool, None, dict (of a
// repeated key the first member, as every lookup of the library finds it) or list. The
// parser bounds the nesting, so the walk's depth is bounded too.
py::object to_python(const tintoraJValue *node, KeyMemo &keys);
py::object to_python(const tintoraJValue *node);

}  // namespace tintora::python
