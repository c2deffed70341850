#include "edid.hh"

#include <pybind11/stl.h>

#include <new>
#include <optional>
#include <string>

#include "errors.hh"
#include "internal/i18n.hh"
#include "internal/handles.hh"
#include "json_values.hh"
#include "messages.hh"
#include "python_text.hh"
#include "scopes.hh"

namespace tintora::python {

ByteView::ByteView(const py::buffer &data) : info_(data.request()) {
  if (!PyBuffer_IsContiguous(info_.view(), 'C'))
    throw py::type_error("the EDID must be contiguous bytes");
}

std::string edid_record_json(const ByteView &edid) {
  MessageCapture capture;
  char reason[256] = {};
  char *json = nullptr;
  if (tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &json, reason, sizeof reason) != 0) {
    capture.log();
    raise_error(errors().edid_error, reason[0] ? reason : _("no EDID"));
  }
  const unique_text text(json);
  capture.log();
  return text.get();
}

py::dict edid_record(const ByteView &edid) {
  const std::string text = edid_record_json(edid);
  const unique_jtree record(tintoraJTreeParse(text.c_str(), nullptr, 0));
  if (!record) throw std::bad_alloc();  // the library's record always parses
  return py::dict(to_python(record.get()));
}

namespace {

// tintora.display_profile: the library's profile lookup for a connected display.
std::optional<py::str> display_profile(const py::buffer &data,
                                       const std::optional<py::str> &connector,
                                       const std::string &scope) {
  const int library_scope = scope_of(scope);
  const ByteView edid(data);
  const char *connector_name = connector ? utf8_of(*connector, "the connector") : nullptr;
  MessageCapture capture;
  const unique_text path(
      tintoraDisplayProfilePath(edid.data(), edid.size(), connector_name, library_scope, nullptr));
  capture.log();
  if (!path) return std::nullopt;
  return to_str(path.get());
}

}  // namespace

void register_edid(py::module_ &module) {
  module.def(
      "device_from_edid", [](const py::buffer &data) { return edid_record(ByteView(data)); },
      py::arg("data"),
      "The device record of a monitor from its EDID (the bytes of\n"
      "/sys/class/drm/card*-*/edid, base block and extensions): a dict of\n"
      "\"prefix\", \"EDID_mnft\", \"EDID_manufacturer\", \"EDID_model_id\", \"EDID_model\",\n"
      "\"EDID_serial\", the date, gamma and chromaticity members, \"EDID_version\" and\n"
      "\"EDID_md5\", in that order. Raises EdidError with the reason for bytes that\n"
      "are no EDID (too short, a wrong header or checksum, a size that is no\n"
      "multiple of 128).");
  module.def("display_profile", &display_profile, py::arg("edid"),
             py::arg("connector") = py::none(), py::arg("scope") = "all",
             "The path of the profile file of the monitor registered for a connected\n"
             "display, or None. edid is the display's EDID (bytes), connector the name of\n"
             "the connector it is connected to (\"DP-1\"), which tells identical panels\n"
             "apart; None when unknown. scope \"all\" asks the user's database and then the\n"
             "system's: a device of the user's that names a profile decides, one without a\n"
             "profile leaves the answer to the system's device for the same display.\n"
             "\"user\" or \"system\" asks that database alone. The profile name is looked\n"
             "up in the ICC folders of the same scope. None when no device names a profile\n"
             "or the file is not there; a database file that is missing or cannot be read\n"
             "counts as holding no device. Raises ValueError for another scope; bytes that\n"
             "are not an EDID give None and a warning on the logger \"tintora\".");
}

}  // namespace tintora::python
