// The exported functions of the database of scopes: argument checks, then the C++ side.
#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "tintora_db/db.hh"

using tintora::guarded;
using tintora::guarded_void;

extern "C" {

int tintoraArray_Count(tintoraArray_s *array) {
  return array ? tintora::db::array_count(*array) : 0;
}

int tintoraArray_Add(tintoraArray_s *array, int add) {
  if (!array) return 1;
  return guarded(1, [&] { return tintora::db::array_make_room(*array, add); });
}

int tintoraArray_Push(tintoraArray_s *array) {
  if (!array) return 1;
  return guarded(1, [&] { return tintora::db::array_make_room(*array, 0); });
}

const char *tintoraScopeGetString(int scope) {
  return guarded<const char *>("----", [&] { return tintora::db::scope_text(scope); });
}

char *tintoraDBGetJSONFile(int scope) {
  return guarded<char *>(nullptr, [&]() -> char * {
    const auto path = tintora::db::database_path(scope, "tintoraDBGetJSONFile");
    return path ? tintora::copy_text(*path, nullptr) : nullptr;
  });
}

char *tintoraDatabasePath(int scope, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&]() -> char * {
    const auto path = tintora::db::locate_database(scope, "tintoraDatabasePath");
    return path ? tintora::copy_text(*path, alloc) : nullptr;
  });
}

int tintoraDB_AddScope(tintoraDB_s *db, const char * /*unused*/, int scope) {
  if (!db) return 1;
  return guarded(1, [&] { return tintora::db::add_scope(*db, scope); });
}

tintoraDB_s *tintoraDB_NewFrom(const char *key_name, int scope) {
  return guarded<tintoraDB_s *>(nullptr, [&] { return tintora::db::new_db_from(key_name, scope); });
}

void tintoraDB_Release(tintoraDB_s **db) {
  if (!db) return;
  guarded_void([&] { tintora::db::release_db(*db); });
}

int tintoraDB_GetString(tintoraDB_s *db, const char *key_path, const char **value) {
  if (!db || !key_path) return 1;
  return guarded(1, [&] { return tintora::db::get_string(*db, key_path, value); });
}

int tintoraDB_GetKeyNames(tintoraDB_s *db, const char *key_path, int levels, tintoraAlloc_f alloc,
                          tintoraDeAlloc_f dealloc, char ***names, int *count) {
  if (!db || !key_path) return 1;
  return guarded(1, [&] {
    return tintora::db::get_key_names(*db, key_path, levels, alloc, dealloc, names, count);
  });
}

const char *tintoraGetShortKeyFromFullKeyPath(const char *key_path, char **temporary) {
  return guarded<const char *>(nullptr,
                               [&] { return tintora::db::short_key(key_path, temporary); });
}

int tintoraDBSetString(const char *key_path, int scope, const char *value, const char *action) {
  return guarded(1, [&] { return tintora::db::write_key(key_path, scope, value, action); });
}

int tintoraDBCheckKeyWrite(const tintoraJValue *root, const char *key_path, tintoraAlloc_f alloc,
                           char **reason) {
  if (reason) *reason = nullptr;
  if (!key_path) return 1;
  return guarded(1, [&] {
    const std::optional<std::string> refusal = tintora::db::key_write_refusal(root, key_path);
    if (!refusal) return 0;
    if (reason) *reason = tintora::copy_text(*refusal, alloc);
    return 1;
  });
}

char *tintoraDBSearchEmptyKeyname(const char *parent_key_path, int scope) {
  return guarded<char *>(nullptr,
                         [&] { return tintora::db::search_empty_keyname(parent_key_path, scope); });
}

}  // extern "C"
