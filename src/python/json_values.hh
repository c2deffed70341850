// JSON tree nodes of the library as Python values, with their JSON types.
#pragma once

#include <pybind11/pybind11.h>

#include "tintora.h"

namespace tintora::python {

namespace py = pybind11;

// The value of node: str, int (any size, exactly as written), float, bool, None, dict (of a
// repeated key the first member, as every lookup of the library finds it) or list. The
// parser bounds the nesting, so the walk's depth is bounded too.
py::object to_python(const tintoraJValue *node);

}  // namespace tintora::python
