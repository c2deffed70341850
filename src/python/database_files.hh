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

// The files this process holds an edit of (tintora.edit), by the name their lock goes by. A
// writer here that took such a file's lock would wait for this process itself, for ever.
class HeldEdits {
 public:
  // Notes the edit of the file at path; WriteError when this process holds one already.
  static std::string hold(const std::string &path);
  static void release(const std::string &held);
  // WriteError when this process holds an edit of the file at path.
  static void refuse_held(const std::string &path);
};

}  // namespace tintora::python
