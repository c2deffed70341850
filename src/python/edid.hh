// Monitors from their EDID: the device record the library derives from an EDID's bytes.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace tintora::python {

namespace py = pybind11;

// The bytes of a bytes-like object (bytes, bytearray, memoryview), without a copy; they stay
// valid while the view lives.
class ByteView {
 public:
  explicit ByteView(const py::buffer &data);
  const void *data() const { return info_.ptr; }
  size_t size() const { return static_cast<size_t>(info_.size * info_.itemsize); }

 private:
  py::buffer_info info_;
};

// The device record of an EDID as the library writes it, a JSON object text. EdidError with the
// library's reason for bytes that are no EDID.
std::string edid_record_json(const ByteView &edid);

// The members of the device record of an EDID, in the library's order and with their JSON
// types. EdidError with the library's reason for bytes that are no EDID.
py::dict edid_record(const ByteView &edid);

void register_edid(py::module_ &module);

}  // namespace tintora::python
