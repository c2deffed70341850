// The database files as the package reads them: located by the library, read
// by the library's rule of what a database file is, with the failures raised as tintora.Error.
#pragma once

#include <string>

#include "internal/handles.hh"
#include "messages.hh"

namespace tintora::python {

// The path of the database file of a single scope (user or system), which need not exist;
// nothing is created. tintora.Error, with the library's reason, when none can be located.
std::string located_database(int scope, MessageCapture &capture);

// The database file at path as tintoraConfig_FromFile() reads it with flags: ReadError with
// the library's reason when it cannot be read, ParseError when its content is no device
// database.
unique_config read_database(const std::string &path, int flags);

}  // namespace tintora::python
