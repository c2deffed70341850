// Refuses Python objects of the package's classes whose C++ object was never constructed.
//
// Class.__new__(Class) gives an object without running __init__; pybind11 would then hand
// uninitialised storage to every method and property (its own check covers only subclasses
// that forget to call __init__). Each class's caster, specialised below its declaration with
// TINTORA_PYTHON_REQUIRE_INITIALISED, raises TypeError instead, before any binding runs.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <typeinfo>

namespace tintora::python {

// Raises TypeError when source is an instance of the bound class of type whose C++ object
// was never constructed; anything else is left for the caster to judge.
void require_initialised(pybind11::handle source, const std::type_info &type);

// The C++ object of self, an instance of the bound class of type, or NULL while its __init__
// has not constructed it. Calls no Python code and raises nothing, as the cycle collector's
// calls into a class require.
void *constructed_value(PyObject *self, const std::type_info &type) noexcept;
// The same for the bound class's record info (NULL: nothing is constructed).
void *constructed_value(PyObject *self, const pybind11::detail::type_info *info) noexcept;

// The record of the bound class of type, or NULL before the class is registered; raises
// nothing.
const pybind11::detail::type_info *bound_class(const std::type_info &type) noexcept;

template <class T>
T *constructed(PyObject *self) noexcept {
  // The cycle collector calls in for every object of the class at each collection: the
  // class's record is looked up once it is registered, not at every call.
  static const pybind11::detail::type_info *info = nullptr;
  if (!info) info = bound_class(typeid(T));
  return static_cast<T *>(constructed_value(self, info));
}

// The caster of a bound class, refusing objects that __init__ never constructed.
template <class T>
class initialised_caster : public pybind11::detail::type_caster_base<T> {
 public:
  bool load(pybind11::handle source, bool convert) {
    require_initialised(source, typeid(T));
    return pybind11::detail::type_caster_base<T>::load(source, convert);
  }
};

}  // namespace tintora::python

// Makes every binding that takes a T (self included) check that it was constructed. Use at
// namespace scope, right after T's declaration, so that no binding sees the plain caster.
#define TINTORA_PYTHON_REQUIRE_INITIALISED(T)                                \
  namespace pybind11::detail {                                               \
  template <>                                                                \
  class type_caster<T> : public ::tintora::python::initialised_caster<T> {}; \
  }
