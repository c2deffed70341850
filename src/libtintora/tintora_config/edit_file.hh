// Changing a database file safely: under the lock every writer of the file takes, read anew
// under that lock, edited as a configuration object in memory, and written back by atomic
// replace only when the edit succeeded and changed the document.
#pragma once

#include <memory>
#include <string>

#include "tintora.h"

namespace tintora::config {

// The caller's edit of the document; 0 when the document is to be written.
using EditFunction = int (*)(tintoraConfig_s *config, void *data);

// Result of edit_file() when the file could not be locked, read, parsed or written.
inline constexpr int kFileNotEdited = 1;

// One edit of a database file held open between its steps, for callers whose edit cannot run
// inside a function call (a binding's with-block): begin() takes the lock and reads the file,
// the caller changes config(), and commit() writes the document back when it changed, or
// abort() drops it; either gives the lock up.
class FileEdit {
 public:
  FileEdit();
  ~FileEdit();  // an edit neither committed nor aborted is aborted
  FileEdit(const FileEdit &) = delete;
  FileEdit &operator=(const FileEdit &) = delete;

  // Locks the file at path (making its missing folders, where the lock file goes) and reads it
  // (a missing or blank file is an empty object). False, with the reason, when the file could
  // not be had; the edit is then not open.
  // flags: tintoraEDIT_* (tintoraEDIT_DROP_COMMENTS lets a file with comments be edited).
  bool begin(const char *path, std::string &reason, int flags = 0);
  // The document being edited; NULL when the edit is not open.
  tintoraConfig_s *config() const;
  // Writes the document back if it changed and ends the edit. 0 done; kFileNotEdited with the
  // reason when it could not be written (or the edit was not open), nothing written.
  int commit(std::string &reason);
  // Ends the edit without writing.
  void abort();

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// Locks the file at path (making its missing folders, where the lock file goes), reads it (a
// missing or blank file is an empty object), calls edit with the document and data, and when
// edit returns 0 writes the document back if it changed, all before the lock is given up.
// 0 done; kFileNotEdited with the reason in reason (and nothing written, edit not called when
// the file could not be had); otherwise the non-zero value edit returned, nothing written.
// flags: tintoraEDIT_* (tintoraEDIT_DROP_COMMENTS lets a file with comments be edited).
int edit_file(const char *path, EditFunction edit, void *data, std::string &reason, int flags = 0);

}  // namespace tintora::config
