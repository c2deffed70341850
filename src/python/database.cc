// tintora.Database: the key queries and writes over the database files of a scope.
#include <pybind11/stl.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "database.hh"
#include "database_files.hh"
#include "errors.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "messages.hh"
#include "python_text.hh"
#include "scopes.hh"

namespace tintora::python {
namespace {

// The single scopes whose files a database of scope loads, in its order.
std::vector<int> files_of(int scope) {
  if (scope == tintoraSCOPE_ALL) return {tintoraSCOPE_USER, tintoraSCOPE_SYSTEM};
  return {scope};
}

enum Loaded { kNotLoaded, kLoadedDatabase, kLoadedOther };

// Whether the library loaded the file at path, and whether what it loaded is a device
// database: it loads any JSON document, the library's rule of a database file refuses more.
Loaded holds_file(const tintoraDB_s &db, const std::string &path) {
  for (void **item = db.configs.items; item && *item; ++item) {
    const auto *config = static_cast<const tintoraConfig_s *>(*item);
    if (config->info && path == config->info)
      return config->quor && config->quor->type == tintoraJTypeObject ? kLoadedDatabase
                                                                      : kLoadedOther;
  }
  return kNotLoaded;
}

// The library passes over a database file it cannot read or parse, as if it were absent; a
// program would then silently read the other scope's values, or none. Such a file is an error
// here: ReadError or ParseError with the library's reason.
void refuse_unloaded_file(const tintoraDB_s &db, const std::string &path) {
  if (holds_file(db, path) == kLoadedDatabase) return;
  MessageCapture capture;
  try {
    read_database(path, tintoraFILE_MISSING_IS_EMPTY);
  } catch (...) {
    capture.finish();
    throw;
  }
  capture.log();
}

// The key path given for key, which must not reach into the device list (see
// is_device_key_path()); ValueError otherwise.
const char *key_path_of(const py::str &key, const char *what) {
  const char *path = utf8_of(key, what);
  if (is_device_key_path(path))
    throw py::value_error(format_text(_("%s is in the device list, which Database does not read "
                                        "or change; tintora.DeviceFile works on devices"),
                                      path));
  return path;
}

// tintora.database_path: where the database file of a single scope is.
py::str database_path(const std::string &scope) {
  const int single = scope_of(scope);
  if (single == tintoraSCOPE_ALL)
    throw py::value_error("scope must be \"user\" or \"system\", not \"all\"");
  MessageCapture capture;
  const std::string path = located_database(single, capture);
  capture.log();
  return to_str(path.c_str());
}

}  // namespace

Database::Database(const std::string &scope) : scope_(scope_of(scope)) {
  load();
}

void Database::load() {
  // Located first: without the paths the library's reports would speak of its internals.
  std::vector<std::string> paths;
  for (int single : files_of(scope_)) {
    MessageCapture capture;
    paths.push_back(located_database(single, capture));
    capture.log();
  }
  MessageCapture capture;
  unique_db db(tintoraDB_NewFrom(nullptr, scope_));
  if (!db) capture.raise(errors().error, "out of memory");
  capture.log();
  for (const std::string &path : paths) refuse_unloaded_file(*db, path);
  db_ = std::move(db);
}

tintoraDB_s *Database::db() const {
  if (!db_) throw py::value_error("the database is closed");
  return db_.get();
}

std::optional<py::str> Database::get(const py::str &key) const {
  tintoraDB_s *database = db();
  const char *path = key_path_of(key, "the key");
  MessageCapture capture;
  const char *value = nullptr;
  const int found = tintoraDB_GetString(database, path, &value);
  capture.log();
  if (found != 0 || !value) return std::nullopt;
  return to_str(value);
}

void Database::write(const char *key, const char *value, const char *action) {
  db();
  for (int single : files_of(scope_)) {
    MessageCapture capture;
    const std::string path = located_database(single, capture);
    capture.log();
    HeldEdits::refuse_held(path);
  }
  MessageCapture capture;
  if (tintoraDBSetString(key, scope_, value, action) != 0)
    capture.raise(errors().write_error, format_text(_("could not write the key %s"), key));
  capture.log();
  // The loaded files no longer hold what is on disk.
  load();
}

void Database::set(const py::str &key, const py::str &value) {
  write(key_path_of(key, "the key"), utf8_of(value, "the value"), nullptr);
}

void Database::remove(const py::str &key) {
  write(key_path_of(key, "the key"), nullptr, "delete");
}

namespace {

void append_key_names(tintoraDB_s *db, const char *key_path, int depth, py::list &result) {
  char **names = nullptr;
  int count = 0;
  tintoraDB_GetKeyNames(db, key_path, depth, nullptr, nullptr, &names, &count);
  try {
    for (int i = 0; i < count; ++i)
      if (names[i]) result.append(to_str(names[i]));
  } catch (...) {
    tintoraStringListRelease(&names, count, nullptr);
    throw;
  }
  tintoraStringListRelease(&names, count, nullptr);
}

// The top-level member keys of the loaded files, without repeats, the user's first.
std::vector<const char *> top_level_keys(const tintoraDB_s &db) {
  std::vector<const char *> keys;
  for (void **item = db.configs.items; item && *item; ++item) {
    const tintoraJValue *root = static_cast<const tintoraConfig_s *>(*item)->quor;
    if (!root || root->type != tintoraJTypeObject) continue;
    for (size_t i = 0; i < root->u.object.count; ++i) {
      const char *key = root->u.object.keys[i];
      bool seen = !key || !*key;
      for (const char *known : keys) seen = seen || std::strcmp(known, key) == 0;
      if (!seen) keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace

py::list Database::keys(const py::str &path, int depth) const {
  tintoraDB_s *database = db();
  const char *key_path = key_path_of(path, "the path");
  if (depth < 0) throw py::value_error("depth must be 0 (all levels) or more");
  MessageCapture capture;
  py::list result;
  if (*key_path) {
    append_key_names(database, key_path, depth, result);
  } else {
    // The library lists below a named node only; the whole database is each top-level
    // member and what lies below it.
    for (const char *key : top_level_keys(*database)) {
      result.append(to_str(key));
      if (depth != 1) append_key_names(database, key, depth == 0 ? 0 : depth - 1, result);
    }
  }
  capture.log();
  return result;
}

py::str Database::scope() const {
  return py::str(scope_name(scope_));
}

void Database::close() {
  db_.reset();
}

void register_database(py::module_ &module) {
  module.def("database_path", &database_path, py::arg("scope") = "user",
             "The path of the user's (\"user\") or the system's (\"system\") database file\n"
             "along the XDG base directories, whether or not it exists; nothing is created.\n"
             "Raises Error, saying why, when it cannot be located (HOME unset, say).");
  py::class_<Database>(
      module, "Database",
      "The device database of a scope: the user's file (\"user\"), the system's\n"
      "(\"system\"), or both with the user's first (\"all\").\n"
      "\n"
      "The files are read when the database is made and again after each write. A\n"
      "file that exists but cannot be read or is not a JSON document raises ReadError\n"
      "or ParseError. Usable as a context manager, which closes the database on\n"
      "exit.")
      .def(py::init<const std::string &>(), py::arg("scope") = "all")
      .def_property_readonly("scope", &Database::scope, "\"all\", \"user\" or \"system\".")
      .def_property_readonly("closed", &Database::closed, "True once close() was called.")
      .def("get", &Database::get, py::arg("key"),
           "The text of the string or number at the key path (segments separated by '/',\n"
           "\"[N]\" for an array element), from the first file that has it; None when none\n"
           "has it. Key paths into org/zephyrane/tintora/device raise ValueError (for the\n"
           "merged files would take devices for one another by position): DeviceFile\n"
           "works on devices. The same holds for set, delete and keys.")
      .def("set", &Database::set, py::arg("key"), py::arg("value"),
           "Sets the key path to the string value in the scope's file and rewrites the\n"
           "file. For \"all\" that is the user's file, or the system's when only the\n"
           "system has one (as the library chooses). Raises WriteError when it cannot,\n"
           "and leaves the file as it was when the path names an object or an array,\n"
           "goes through a node of another kind than it needs, or the file's lock cannot\n"
           "be taken.")
      .def("delete", &Database::remove, py::arg("key"),
           "Removes the key path from the scope's file and rewrites the file. Raises\n"
           "WriteError when it cannot, as set does.")
      .def("keys", &Database::keys, py::arg("path") = "", py::arg("depth") = 0,
           "The key paths below path, at most depth levels deep (0: all), over all files\n"
           "without repeats, the user's first.")
      .def("close", &Database::close, "Releases the loaded files; later uses raise ValueError.")
      .def(
          "__enter__", [](Database &db) -> Database & { return db; },
          py::return_value_policy::reference)
      .def("__exit__", [](Database &db, const py::args &) { db.close(); });
}

}  // namespace tintora::python
