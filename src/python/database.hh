// tintora.Database: the key queries and writes over the database files of a scope.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "initialised.hh"
#include "internal/handles.hh"

namespace tintora::python {

namespace py = pybind11;

// The library's scope of a scope name: "all", "user" or "system"; ValueError for any other.
int scope_of(const std::string &name);

class Database {
 public:
  explicit Database(const std::string &scope);

  std::optional<py::str> get(const py::str &key) const;
  void set(const py::str &key, const py::str &value);
  void remove(const py::str &key);
  py::list keys(const py::str &path, int depth) const;
  py::str scope() const;
  bool closed() const { return !db_; }
  void close();

 private:
  // Loads the scope's files anew.
  void load();
  // The loaded database; ValueError once closed.
  tintoraDB_s *db() const;
  void write(const char *key, const char *value, const char *action);

  int scope_;
  unique_db db_;
};

void register_database(py::module_ &module);

}  // namespace tintora::python

TINTORA_PYTHON_REQUIRE_INITIALISED(tintora::python::Database)
