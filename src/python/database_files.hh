// The database files as the package reads them: located by the library, read
// whole, with the failures raised as tintora.Error.
#pragma once

#include <string>

#include "internal/handles.hh"
#include "messages.hh"

namespace tintora::python {

// The path of the database file of a single scope (user or system), which need not exist;
// nothing is created. tintora.Error, with the library's reason, when none can be located.
std::string located_database(int scope, MessageCapture &capture);

// The whole content of the file at path; ReadError when it cannot be read.
unique_text read_file(const std::string &path, MessageCapture &capture);

// Whether text holds nothing but white space: a file that holds no document yet.
bool blank(const char *text);

}  // namespace tintora::python
