#include "initialised.hh"

namespace tintora::python {

namespace py = pybind11;

void require_initialised(py::handle source, const std::type_info &type) {
  const py::detail::type_info *info = py::detail::get_type_info(type);
  if (!info || !source || !PyObject_TypeCheck(source.ptr(), info->type)) return;
  if (constructed_value(source.ptr(), type)) return;
  throw py::type_error(std::string(info->type->tp_name) +
                       " object is not initialised: it was made with __new__ without __init__");
}

const py::detail::type_info *bound_class(const std::type_info &type) noexcept {
  // The look-up does not raise when told not to; should pybind11 ever raise all the same, the
  // class is taken as not registered rather than ending the process.
  try {
    return py::detail::get_type_info(type);
  } catch (...) {
    return nullptr;
  }
}

void *constructed_value(PyObject *self, const std::type_info &type) noexcept {
  return constructed_value(self, bound_class(type));
}

void *constructed_value(PyObject *self, const py::detail::type_info *info) noexcept {
  if (!info) return nullptr;
  // get_value_and_holder raises only for a type the object is not of; taken as holding
  // nothing rather than ending the process.
  try {
    auto *instance = reinterpret_cast<py::detail::instance *>(self);
    const py::detail::value_and_holder held = instance->get_value_and_holder(info, false);
    if (!held.inst || !held.holder_constructed()) return nullptr;
    return held.value_ptr();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace tintora::python
