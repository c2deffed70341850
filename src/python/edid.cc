#include "edid.hh"

#include <new>

#include "errors.hh"
#include "internal/i18n.hh"
#include "internal/handles.hh"
#include "json_values.hh"
#include "messages.hh"

namespace tintora::python {

ByteView::ByteView(const py::buffer &data) : info_(data.request()) {
  if (!PyBuffer_IsContiguous(info_.view(), 'C'))
    throw py::type_error("the EDID must be contiguous bytes");
}

py::dict edid_record(const ByteView &edid) {
  MessageCapture capture;
  char reason[256] = {};
  char *json = nullptr;
  if (tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &json, reason, sizeof reason) != 0) {
    capture.log();
    raise_error(errors().edid_error, reason[0] ? reason : _("no EDID"));
  }
  const unique_text text(json);
  const unique_jtree record(tintoraJTreeParse(text.get(), nullptr, 0));
  if (!record) throw std::bad_alloc();  // the library's record always parses
  capture.log();
  return py::dict(to_python(record.get()));
}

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
}

}  // namespace tintora::python
