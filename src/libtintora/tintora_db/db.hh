// Internal interface of the database of scopes: locating the database files of a scope,
// loading them into a database object, answering queries across them and writing one key
// back into a database file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::db {

// ---- pointer array --------------------------------------------------------------------

// Number of entries: the index of the first NULL slot (never beyond the allocated slots).
int array_count(const tintoraArray_s &array);

// Makes room for one more entry and its terminator. When the array is full it grows to
// `reserved` * 5 slots when add < 2, else to count + add slots (always enough for one more
// entry). 0 when there is room, 1 when growing failed (reported, array unchanged).
int array_make_room(tintoraArray_s &array, int add);

// ---- scopes and locating --------------------------------------------------------------

// Text form of a scope ("all", "user", "system", ...) in the one process-wide buffer.
const char *scope_text(int scope);

// The path of the user's (tintoraSCOPE_USER) or the system's (tintoraSCOPE_SYSTEM) database
// file along the XDG rules (xdg_directories.hh), whether or not it exists; nothing is created.
// None, after a warning saying why on behalf of reporter, when it cannot be located or the
// scope is neither of the two.
std::optional<std::string> locate_database(int scope, const char *reporter);

// The database path of the scope (the system's for tintoraSCOPE_SYSTEM, the user's otherwise)
// as the functions that locate it by the base-directory search's write mode hand it out: its
// directories are created, and under sudo the effective ids follow the scope, as callers of
// those functions rely on. Empty when it cannot be located.
std::vector<std::string> locate_database_paths(int scope,
                                               const char *reporter = "tintoraDBGetJSONFile");

// The first path of locate_database_paths(); reports "Could not find config" on behalf of
// `reporter` when there is none.
std::optional<std::string> database_path(int scope, const char *reporter);

// ---- database object ------------------------------------------------------------------

// An empty database object for a scope: type id, key name copy, 10 zeroed slots.
// NULL when memory runs out.
tintoraDB_s *new_empty_db(const char *key_name, int scope);

// A configuration object of the database file at path, read by the rule of what a database
// file is (tintora_config/database_file.hh) as the database object reads it (any top level; a NUL
// byte ends the text), labelled with the path. NULL when the file is missing or blank, and after a
// warning saying why when the rule refuses it. Throws std::bad_alloc when memory runs out on the
// way: a caller would otherwise take the file for one that holds nothing.
unique_config load_database_file(const std::string &path);

// Loads every readable, parsable file of the scope's database path into db. 0 done (also
// when there was no file), 1 no path found or no memory for the array.
int add_scope(tintoraDB_s &db, int scope);

// A database object with the files of the scope loaded, the user's before the system's.
tintoraDB_s *new_db_from(const char *key_name, int scope);

void release_db(tintoraDB_s *&db);

// The configuration objects of a database in priority order: a view of its array, read in
// place, so that a query made once per key costs no allocation.
class ConfigList {
 public:
  class iterator {
   public:
    explicit iterator(void *const *slot) : slot_(slot) {}
    tintoraConfig_s *operator*() const { return static_cast<tintoraConfig_s *>(*slot_); }
    iterator &operator++() {
      ++slot_;
      return *this;
    }
    bool operator!=(const iterator &other) const { return slot_ != other.slot_; }

   private:
    void *const *slot_;
  };

  ConfigList(void *const *items, int count) : items_(items), count_(count) {}
  iterator begin() const { return iterator(items_); }
  iterator end() const { return iterator(items_ + count_); }
  bool empty() const { return count_ == 0; }
  tintoraConfig_s *front() const { return static_cast<tintoraConfig_s *>(items_[0]); }

 private:
  void *const *items_;
  int count_;
};

ConfigList configs_of(const tintoraDB_s &db);

// ---- queries --------------------------------------------------------------------------

// The text at key_path in the first configuration object that has it (status 0); the last
// object's status otherwise (0 without objects).
int get_string(const tintoraDB_s &db, const char *key_path, const char **value);

// The key names below key_path, merged over the objects without duplicates, handed out in a
// list made with alloc; the last object's status, 1 when the list cannot be made.
int get_key_names(const tintoraDB_s &db, const char *key_path, int levels, tintoraAlloc_f alloc,
                  tintoraDeAlloc_f dealloc, char ***names, int *count);

const char *short_key(const char *key_path, char **temporary);

char *search_empty_keyname(const char *parent_key_path, int scope);

// ---- writing --------------------------------------------------------------------------

// Why writing one key (setting the value at key_path in the tree root, or removing it) would
// change more than that value; nothing when it may go ahead. It would when the node the path
// names is an object or an array, when a node on the way is of another kind than the next
// segment needs (a member name through an array, "[N]" or "[]" through an object, any
// segment through a string, number, true or false), or when root is not an object. A NULL
// root, a root of no kind yet and null nodes on the way hold nothing to lose. The text names
// the path and what stands there.
std::optional<std::string> key_write_refusal(const tintoraJValue *root, std::string_view key_path);

// Sets (or, with a NULL value and the action "delete", removes) one key in the database file
// of a scope and rewrites that file, holding the database's advisory lock from before the
// file is read until after it is replaced.
int write_key(const char *key_path, int scope, const char *value, const char *action);

}  // namespace tintora::db
