// The device database file as the commands see it: the configuration object the library read
// it into, its devices in the library's numbering, and changing it safely.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::cli {

class Run;

// One device of the database, at its position N of the command line.
struct DeviceSlot {
  const char *device_class;  // its class, a name of the built-in class list
  tintoraJValue *node;       // the device (an object, or whatever the file holds there)
};

class Database {
 public:
  // Reads and parses the file at path by the library's rule (flags: tintoraFILE_*, as
  // tintoraConfig_FromFile() takes them). NULL, after a message naming the file and the
  // reason, when the library refuses it.
  static std::unique_ptr<Database> load(const std::string &path, int flags);
  // The database of a configuration object that the caller keeps (the one an edit of the
  // file is handed).
  Database(tintoraConfig_s &config, std::string path) : config_(&config), path_(std::move(path)) {}

  const std::string &path() const { return path_; }
  // The configuration object of the document, for the library's device queries and edits.
  tintoraConfig_s *config() const { return config_; }
  // The document's root: an object, without members for an empty database.
  tintoraJValue *root() const { return config_->quor; }

  // Whether the document holds nothing (a missing or blank file, or "{}").
  bool empty() const { return !root() || root()->u.object.count == 0; }

  // The number of devices of the built-in classes, as the library numbers them.
  int device_count() const;
  // The device at position in the library's numbering; none when there is no such device.
  std::optional<DeviceSlot> device(int position) const;

  // The configuration object, handed over to the caller (a loaded database only).
  unique_config take_config() { return std::move(owned_); }

 private:
  Database(unique_config config, std::string path)
      : owned_(std::move(config)), config_(owned_.get()), path_(std::move(path)) {}
  // Whether the document has the device node: the library warns when asked about devices of
  // one without it, while to the commands that is a database without devices.
  bool has_devices() const;

  unique_config owned_;
  tintoraConfig_s *config_;
  std::string path_;
};

// What an edit of the database decided.
enum class Edit {
  kWrite,  // write the changed document
  kKeep,   // nothing to change: leave the file alone, the run succeeds
  kFail,   // leave the file alone, the run fails (the edit said why)
};

// Changes the database file of the run through the library's one safe way of changing a file
// (tintoraConfig_EditFileFlags): under the lock the library's writers take, the file read
// anew, edit changing the configuration object, the document written back by atomic replace
// when it changed. A file that cannot be read or parsed, or that holds what writing it back
// would cut or (without --drop-comments) drop, is never written over. Returns the exit code;
// a UsageError or bad_alloc thrown by edit is thrown again after the file was left alone.
int edit_database(Run &run, const std::function<Edit(Database &)> &edit);

}  // namespace tintora::cli
