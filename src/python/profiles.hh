// tintora.profile_path: the profile file a device's profile_name names, as the library finds it.
#pragma once

#include <pybind11/pybind11.h>

namespace tintora::python {

void register_profiles(pybind11::module_ &module);

}  // namespace tintora::python
