#include "initialised.hh"

namespace tintora::python {

namespace py = pybind11;

void require_initialised(py::handle source, const std::type_info &type) {
  const py::detail::type_info *info = py::detail::get_type_info(type);
  if (!info || !source || !PyObject_TypeCheck(source.ptr(), info->type)) return;
  auto *instance = reinterpret_cast<py::detail::instance *>(source.ptr());
  if (instance->get_value_and_holder(info).holder_constructed()) return;
  throw py::type_error(std::string(info->type->tp_name) +
                       " object is not initialised: it was made with __new__ without __init__");
}

}  // namespace tintora::python
