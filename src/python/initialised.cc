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

void *constructed_value(PyObject *self, const std::type_info &type) noexcept {
  // Neither look-up raises when told not to; should pybind11 ever raise all the same, the
  // object is taken as holding nothing rather than ending the process.
  try {
    const py::detail::type_info *info = py::detail::get_type_info(type);
    if (!info) return nullptr;
    auto *instance = reinterpret_cast<py::detail::instance *>(self);
    const py::detail::value_and_holder held = instance->get_value_and_holder(info, false);
    if (!held.inst || !held.holder_constructed()) return nullptr;
    return held.value_ptr();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace tintora::python
