// The device database file as the commands see it: its parsed tree, its devices in the
// numbering every tool uses, and changing it safely.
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

// One device of the database: the N of the command line is its index in Database::devices().
struct DeviceSlot {
  const char *device_class;  // its class, a name of the built-in class list
  tintoraJValue *array;      // the class array that holds it
  size_t index;              // its index in that array
  tintoraJValue *node;       // the device (an object, or whatever the file holds there)
};

class Database {
 public:
  // Reads and parses the file at path by the library's rule (flags: tintoraFILE_*, as
  // tintoraConfig_FromFile() takes them). NULL, after a message naming the file and the
  // reason, when the library refuses it.
  static std::unique_ptr<Database> load(const std::string &path, int flags);

  const std::string &path() const { return path_; }
  // The document's root: an object, without members for an empty database.
  tintoraJValue *root() const { return root_.get(); }

  // The devices of the built-in classes, class by class in the order of the class list, each
  // class array in order.
  const std::vector<DeviceSlot> &devices() const { return devices_; }
  const DeviceSlot *device(int position) const;

  // A configuration object of the document as it stands, for the library's device queries.
  // NULL for an empty database.
  tintoraConfig_s *config();
  // The configuration object of the document, handed over to the caller; NULL for an empty
  // database.
  unique_config take_config();

  // The root to edit, made (empty) when the database has none yet.
  tintoraJValue *editable_root();
  // Call after the tree changed: the device list and the configuration object follow it.
  void tree_changed();
  // The tree as the JSON text that is written to the file.
  std::string json_text() const;

 private:
  Database() = default;
  void collect_devices();

  std::string path_;
  unique_jtree root_;
  unique_config config_;
  bool config_current_ = false;
  std::vector<DeviceSlot> devices_;
};

// What an edit of the database decided.
enum class Edit {
  kWrite,  // write the changed tree
  kKeep,   // nothing to change: leave the file alone, the run succeeds
  kFail,   // leave the file alone, the run fails (the edit said why)
};

// Changes the database file of the run: takes the lock the library's writers take, reads the
// file anew under it, lets edit change the tree, writes it back by atomic replace and only
// then gives up the lock. A file that cannot be read or parsed, or that holds what writing its
// tree back would cut or (without --drop-comments) drop, is never written over. Returns the
// exit code.
int edit_database(Run &run, const std::function<Edit(Database &)> &edit);

}  // namespace tintora::cli
