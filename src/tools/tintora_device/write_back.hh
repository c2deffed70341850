// Writing the JSON command's document back to the database file (-w). The caller holds the
// database's advisory lock from before the file was read until this returns.
#pragma once

#include "commands.hh"

namespace tintora::device {

// Writes the document to the database file, keeping what the file holds besides the classes
// of the run, or removes the file when nothing is left in it (a symbolic link stays, its target
// written; a read-only file is refused). Refuses, with a warning and
// without touching the file, whenever writing would lose data the run did not show.
// failed_additions: the source of -a when its devices could not be read or it added none.
// database: the database's configuration object, edited in place through the library's device
// functions once the document is made; NULL when the file gave none. Returns the exit code.
int write_back(const RunData &run, const DeviceDocument &document,
               const LoadedFile *failed_additions, tintoraConfig_s *database);

}  // namespace tintora::device
