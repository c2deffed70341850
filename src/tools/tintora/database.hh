// The device database file as the commands see it: the configuration object the library read
// it into, its devices in the library's numbering, and changing it safely.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::cli {

class Run;

// One device of the database, at its position N of the command line.
struct DeviceSlot {
  const char *device_class;  // its class, a name of the built-in class list
  tintoraJValue *node;       // the device (an object, or whatever the file holds there)
  bool system = false;       // one of the system's devices, shown after the user's ones
};

class Database {
 public:
  // Reads and parses the file at path by the library's rule (flags: tintoraFILE_*, as
  // tintoraConfig_FromFile() takes them). NULL, after a message naming the file and the
  // reason, when the library refuses it.
  // The devices a read for a look-up keeps in full: those holding every member of the JSON
  // object match_json (tintoraConfig_FromFileMatching), or, without it, those of the identity
  // of the EDID bytes edid (tintoraConfig_FromFileDisplay).
  struct Kept {
    const char *match_json;
    const std::string *edid;
  };
  // With kept given, only those devices are kept in full, for a look-up of them.
  static std::unique_ptr<Database> load(const std::string &path, int flags,
                                        const Kept *kept = nullptr);
  // As load(), but without a message: NULL with the reason in reason.
  static std::unique_ptr<Database> load_quietly(const std::string &path, int flags,
                                                std::string &reason, const Kept *kept = nullptr);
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

  // The number of devices of the built-in classes of this file, as the library numbers them.
  int own_count() const;
  // The number of devices the commands number: this file's, then the system's shown ones.
  int device_count() const { return own_count() + static_cast<int>(shown().size()); }
  // The device at position: this file's in the library's numbering, then the system's shown
  // ones; none when there is no such device.
  std::optional<DeviceSlot> device(int position) const;

  // Shows the devices of the system's database after this file's own: those of which this file
  // has no device of the same identity (tintoraConfig_DeviceFindDevice), as the user has not
  // registered their displays. The system's database stays the caller's and must outlive this.
  void show_system(const Database &system);
  // The system's database shown after this file's devices, or NULL.
  const Database *system() const { return system_; }
  // The position among the devices numbered here of the system's device at system_position
  // of its file; -1 when it is not shown.
  int shown_position(int system_position) const;
  // The position in its own file of the device at position (a system's device has another
  // one there).
  int file_position(int position) const;

  // Whether this is the document an edit of the file is handed: the system's devices it shows
  // are there to be named, not changed.
  bool edited() const { return edited_; }
  void set_edited() { edited_ = true; }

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
  const Database *system_ = nullptr;
  // The positions, in the system's file, of its devices shown here, in ascending order.
  // Found on first use, as most commands and edits name only the file's own devices, and
  // each system's device is compared with every device of the file.
  const std::vector<int> &shown() const;
  mutable std::optional<std::vector<int>> shown_;
  bool edited_ = false;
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
