// Scopes, the growable pointer array and the loading of a scope's database files.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basedir_search/search.hh"
#include "basedir_search/xdg_directories.hh"
#include "internal/alloc.hh"
#include "internal/device_database.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora_config/config_object.hh"
#include "tintora_config/database_file.hh"
#include "tintora_db/db.hh"

namespace tintora::db {

namespace {

constexpr int kInitialSlots = 10;
constexpr int kGrowthFactor = 5;
constexpr size_t kScopeTextSize = 128;

}  // namespace

int array_count(const tintoraArray_s &array) {
  if (!array.items) return 0;
  int count = 0;
  while (count < array.reserved && array.items[count]) ++count;
  return count;
}

int array_make_room(tintoraArray_s &array, int add) {
  const int count = array_count(array);
  if (count + 1 < array.reserved) return 0;

  // At least one entry more and its terminator, also for an array that has no slots yet.
  const long long wanted = add < 2
                               ? static_cast<long long>(std::max(array.reserved, 0)) * kGrowthFactor
                               : static_cast<long long>(count) + add;
  const long long new_size = std::max(wanted, static_cast<long long>(count) + 2);
  void **items =
      new_size <= INT_MAX
          ? static_cast<void **>(std::calloc(static_cast<size_t>(new_size), sizeof(void *)))
          : nullptr;
  if (!items) {
    TN_REPORT_AS(tintoraLevelError, nullptr, "tintoraArray_Add", "%s new_count: %d",
                 _("Could not alloc memory"),
                 static_cast<int>(std::min<long long>(new_size, INT_MAX)));
    return 1;
  }
  if (count > 0) std::memcpy(items, array.items, static_cast<size_t>(count) * sizeof(void *));
  std::free(array.items);
  array.items = items;
  array.reserved = static_cast<int>(new_size);
  return 0;
}

const char *scope_text(int scope) {
  // Shared by every caller and kept for the life of the process: callers hold the pointer.
  static char *buffer = nullptr;
  if (!buffer) {
    buffer = static_cast<char *>(std::malloc(kScopeTextSize));
    if (!buffer) {
      TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraScopeGetString", "Out of memory");
      return "----";
    }
  }
  // A word for each bit set; but for "machine", a word is followed by a space unless its bit is
  // the whole scope (3 is "user system "): callers have always been shown it so. The longest
  // text fits the buffer many times over.
  const auto word = [scope](int bit, const char *alone, const char *among) {
    return !(scope & bit) ? "" : scope == bit ? alone : among;
  };
  std::snprintf(buffer, kScopeTextSize, "%s%s%s%s%s", scope == tintoraSCOPE_ALL ? "all" : "",
                word(tintoraSCOPE_USER, "user", "user "),
                word(tintoraSCOPE_SYSTEM, "system", "system "),
                word(tintoraSCOPE_TINTORA, "tintora", "tintora "),
                scope & tintoraSCOPE_MACHINE ? "machine" : "");
  return buffer;
}

std::optional<std::string> locate_database(int scope, const char *reporter) {
  if (scope == tintoraSCOPE_USER)
    return basedir::user_base_path(xdg_kind_config, kDatabaseName,
                                   _("cannot locate the user's database"), reporter);
  if (scope == tintoraSCOPE_SYSTEM)
    return basedir::system_base_path(xdg_kind_config, kDatabaseName);
  TN_REPORT_AS(tintoraLevelWarning, nullptr, reporter, "%s %d",
               _("a database is the user's or the system's, not of the scope"), scope);
  return std::nullopt;
}

std::vector<std::string> locate_database_paths(int scope, const char *reporter) {
  const bool system = scope == tintoraSCOPE_SYSTEM;
  std::optional<std::string> path =
      locate_database(system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, reporter);
  if (!path) return {};
  basedir::prepare_write_path(*path, system ? xdg_scope_system : xdg_scope_user);
  return {std::move(*path)};
}

std::optional<std::string> database_path(int scope, const char *reporter) {
  std::vector<std::string> paths = locate_database_paths(scope, reporter);
  if (paths.empty()) {
    TN_REPORT_AS(tintoraLevelError, nullptr, reporter, "%s %d", _("Could not find config"), scope);
    return std::nullopt;
  }
  return std::move(paths.front());
}

tintoraDB_s *new_empty_db(const char *key_name, int scope) {
  unique_db db(static_cast<tintoraDB_s *>(std::calloc(1, sizeof(tintoraDB_s))));
  if (!db) return nullptr;
  db->type = tintoraObjectDB;
  db->scope = static_cast<tintoraSCOPE_e>(scope);
  if (key_name) {
    db->key_name = copy_text(key_name, nullptr);
    if (!db->key_name) return nullptr;
  }
  db->configs.items = static_cast<void **>(std::calloc(kInitialSlots, sizeof(void *)));
  if (!db->configs.items) return nullptr;
  db->configs.reserved = kInitialSlots;
  return db.release();
}

unique_config load_database_file(const std::string &path) {
  config::DatabaseFile file = config::read_database_file(path.c_str(), tintoraFILE_MISSING_IS_EMPTY,
                                                         config::Reading::database_object);
  if (!file.config) {
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraDB_AddScope", "\"%s\" %s", path.c_str(),
                 file.reason.c_str());
    return nullptr;
  }
  // Kept as it is because the callers of tintoraDB_NewFrom and tintoraDB_AddScope rely on it: a
  // blank file is not loaded, so that the database counts no file for it (and, read as the
  // database object reads, a top level that is not an object is loaded, a NUL byte ends the
  // text).
  if (file.blank) return nullptr;
  return std::move(file.config);
}

int add_scope(tintoraDB_s &db, int scope) {
  const std::vector<std::string> paths = locate_database_paths(scope, "tintoraDB_AddScope");
  if (paths.empty()) {
    TN_REPORT_AS(tintoraLevelError, nullptr, "tintoraDB_AddScope", "%s %d",
                 _("Could not find config"), scope);
    return 1;
  }
  if (tintora_debug) {
    TN_REPORT_AS(tintoraLevelDebug, nullptr, "tintoraDB_AddScope", "%s", _("Paths:"));
    for (const std::string &path : paths)
      TN_REPORT_AS(tintoraLevelDebug, nullptr, "tintoraDB_AddScope", "%s", path.c_str());
  }
  for (const std::string &path : paths) {
    unique_config config = load_database_file(path);
    if (!config) continue;
    if (array_make_room(db.configs, 0) != 0) {
      TN_REPORT_AS(tintoraLevelError, nullptr, "tintoraDB_AddScope", "%s",
                   _("Could not alloc memory"));
      return 1;
    }
    db.configs.items[array_count(db.configs)] = config.release();
  }
  return 0;
}

tintoraDB_s *new_db_from(const char *key_name, int scope) {
  // Owned here until it is handed out: loading may run out of memory on the way.
  unique_db db(new_empty_db(key_name, scope));
  if (!db) return nullptr;
  // Kept as it is because callers rely on it: the scope is compared unsigned, so only
  // tintoraSCOPE_ALL and tintoraSCOPE_USER load the user's file, and a negative scope none.
  const unsigned choice = static_cast<unsigned>(scope);
  bool failed = false;
  if (choice <= tintoraSCOPE_USER) failed = add_scope(*db, tintoraSCOPE_USER) != 0;
  if (!failed && (scope == tintoraSCOPE_ALL || scope == tintoraSCOPE_SYSTEM))
    failed = add_scope(*db, tintoraSCOPE_SYSTEM) != 0;
  // The message text, misspelling included, is kept as it is: its translations and the
  // callers that look for it rely on it.
  if (failed)
    TN_REPORT_AS(tintoraLevelError, nullptr, "tintoraDB_NewFrom", "%s: %s %d",
                 _("Could not setup db objetc"), key_name ? key_name : "", scope);
  return db.release();
}

void release_db(tintoraDB_s *&db) {
  if (!db) return;
  std::free(db->key_name);
  if (db->configs.items) {
    for (int i = 0; i < db->configs.reserved && db->configs.items[i]; ++i) {
      config::release_config(static_cast<tintoraConfig_s *>(db->configs.items[i]));
    }
  }
  std::free(db->configs.items);
  std::free(db);
  db = nullptr;
}

ConfigList configs_of(const tintoraDB_s &db) {
  return ConfigList(db.configs.items, array_count(db.configs));
}

}  // namespace tintora::db
