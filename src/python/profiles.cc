#include "profiles.hh"

#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "internal/handles.hh"
#include "messages.hh"
#include "python_text.hh"
#include "scopes.hh"
#include "tintora.h"

namespace tintora::python {
namespace {

std::optional<py::str> profile_path(const py::str &name, const std::string &scope) {
  const int chosen = scope_of(scope);
  const char *profile_name = utf8_of(name, "the profile name");
  MessageCapture capture;
  const unique_text path(tintoraProfilePath(profile_name, chosen, nullptr));
  capture.log();
  if (!path) return std::nullopt;
  return to_str(path.get());
}

}  // namespace

void register_profiles(py::module_ &module) {
  module.def("profile_path", &profile_path, py::arg("name"), py::arg("scope") = "all",
             "The path of the existing profile file that a device's profile_name names, or\n"
             "None when there is none. An absolute path names itself; a bare file name is\n"
             "looked up in the ICC folders of the scope: \"user\" (XDG_DATA_HOME/color/icc,\n"
             "then the stores other programs use), \"system\" (color/icc below each of\n"
             "XDG_DATA_DIRS, then colord's store) or \"all\" (the user's, then the system's),\n"
             "each with two levels of subfolders. Another scope raises ValueError; a name that\n"
             "would reach outside the folders (\"a/b.icc\", \"..\") gives None and a warning\n"
             "on the logger \"tintora\".");
}

}  // namespace tintora::python
