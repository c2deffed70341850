// Texts between Python and the library: the library takes and gives NUL-terminated UTF-8 and
// file names as the file system spells them.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace tintora::python {

namespace py = pybind11;

// A Python str for a text of the library. Bytes that are no UTF-8 become lone surrogates
// (surrogateescape), so no text is refused or changed on the way.
py::str to_str(const char *text);
py::str to_str(std::string_view text);

// The UTF-8 form of a str, held by the str itself (no copy). A text with a NUL character
// would be cut short by the library: ValueError, naming what the text is.
const char *utf8_of(const py::str &text, const char *what);

// A file name (str, bytes or os.PathLike) in the file system's encoding.
std::string path_of(const py::handle &path);

}  // namespace tintora::python
