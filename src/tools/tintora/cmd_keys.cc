// The key commands: one setting by its key path, over the database of scopes (the user's
// file before the system's), or over the one file --db-file names.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "commands.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "table.hh"

namespace tintora::cli {
namespace {

// The scope of --scope; without it, all for reading and the user's for writing (the
// system's with --system).
int chosen_scope(const Run &run, const Arguments &arguments, bool writing) {
  const std::optional<std::string_view> word = arguments.value("--scope");
  if (!word) {
    if (run.options().system) return tintoraSCOPE_SYSTEM;
    return writing ? tintoraSCOPE_USER : tintoraSCOPE_ALL;
  }
  if (*word == "user") return tintoraSCOPE_USER;
  if (*word == "system") return tintoraSCOPE_SYSTEM;
  if (*word == "all" && !writing) return tintoraSCOPE_ALL;
  const std::string text(*word);
  throw UsageError{
      writing ? format_text(_("--scope takes user or system here, not '%s'"), text.c_str())
              : format_text(_("--scope takes user, system or all, not '%s'"), text.c_str())};
}

// The scope's database files (the user's before the system's) that the scope takes in.
std::vector<int> files_of(int scope) {
  if (scope == tintoraSCOPE_ALL) return {tintoraSCOPE_USER, tintoraSCOPE_SYSTEM};
  return {scope};
}

// Every database file of the scope that exists must be readable JSON, or its keys would be
// passed over in silence. False after a message naming the file. The user's file must be
// located first: without it the library finds none of the scope's files and would report that
// in its own terms. A file about to be written must also hold nothing that writing it back
// would cut or (without --drop-comments) drop, as for the other writing commands.
bool scope_files_usable(Run &run, int scope, bool writing = false) {
  if (scope != tintoraSCOPE_SYSTEM && !run.database_path()) return false;
  int flags = tintoraFILE_MISSING_IS_EMPTY;
  if (writing)
    flags |=
        tintoraFILE_TO_REWRITE | (run.options().drop_comments ? 0 : tintoraFILE_REFUSE_COMMENTS);
  for (const int one : files_of(scope)) {
    const unique_text path(tintoraDatabasePath(one, nullptr));
    if (path && !Database::load(path.get(), flags)) return false;
  }
  return true;
}

// The database of the scope for reading, its files checked first; NULL after a message. The
// object is filled here with the located files rather than by tintoraDB_NewFrom(), whose
// locating creates the database's directories: a command that only reads makes nothing.
unique_db scope_database(Run &run, int scope) {
  if (scope != tintoraSCOPE_SYSTEM && !run.database_path()) return nullptr;
  // A scope that is neither the user's nor the system's has tintoraDB_NewFrom() load no file.
  unique_db database(tintoraDB_NewFrom(nullptr, tintoraSCOPE_TINTORA));
  if (!database) throw std::bad_alloc();
  database->scope = static_cast<tintoraSCOPE_e>(scope);
  for (const int one : files_of(scope)) {
    const unique_text path(tintoraDatabasePath(one, nullptr));
    if (!path) continue;
    const std::unique_ptr<Database> file = Database::load(path.get(), tintoraFILE_MISSING_IS_EMPTY);
    if (!file) return nullptr;
    if (file->empty()) continue;
    unique_config config = file->take_config();
    if (tintoraArray_Push(&database->configs) != 0) throw std::bad_alloc();
    database->configs.items[tintoraArray_Count(&database->configs)] = config.release();
  }
  return database;
}

const std::string key_operand(const Arguments &arguments) {
  return std::string(arguments.operands().front());
}

// The device list is no place for the key commands (see is_device_key_path()); false after a
// message that points to the device commands.
bool outside_device_list(const std::string &key) {
  if (!is_device_key_path(key)) return true;
  fail(format_text(_("%s is in the device list, which the key commands do not change or read; "
                     "'tintora show', 'tintora set' and 'tintora unset' work on devices"),
                   key.c_str()));
  return false;
}

// Whether writing key changes that one value only (tintoraDBCheckKeyWrite()); false after a
// message naming the path, what stands there and the file.
bool writes_one_value(const Database &database, const std::string &key) {
  char *reason = nullptr;
  if (tintoraDBCheckKeyWrite(database.root(), key.c_str(), nullptr, &reason) == 0) return true;
  const unique_text text(reason);
  if (!text) throw std::bad_alloc();
  fail(format_text(_("%s is left unchanged: %s"), database.path().c_str(), text.get()));
  return false;
}

int print_value(int status, const char *value, const std::string &key, const std::string &where) {
  if (status != 0) return fail(format_text(_("no key %s in %s"), key.c_str(), where.c_str()));
  if (!value)
    return fail(format_text(_("%s holds no string or number (tintora key list %s shows what is "
                              "below it)"),
                            key.c_str(), key.c_str()));
  std::printf("%s\n", value);
  return kExitOk;
}

std::string scope_words(int scope) {
  switch (scope) {
    case tintoraSCOPE_USER:
      return _("the user's database");
    case tintoraSCOPE_SYSTEM:
      return _("the system's database");
    default:
      return _("the user's and the system's database");
  }
}

void print_names(char **names, int count) {
  for (int i = 0; i < count; ++i)
    if (names[i]) std::printf("%s\n", printable(names[i]).c_str());
  tintoraStringListRelease(&names, count, nullptr);
}

}  // namespace

int key_get_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(1, 1);
  const std::string key = key_operand(arguments);
  const int scope = chosen_scope(run, arguments, false);
  if (!outside_device_list(key)) return kExitFailure;
  const char *value = nullptr;
  if (run.options().db_file) {
    Database *database = run.database();
    if (!database) return kExitFailure;
    const int status =
        database->empty() ? -1 : tintoraConfig_GetString(database->config(), key.c_str(), &value);
    return print_value(status, value, key, database->path());
  }
  const unique_db database = scope_database(run, scope);
  if (!database) return kExitFailure;
  const int status = tintoraDB_GetString(database.get(), key.c_str(), &value);
  return print_value(tintoraArray_Count(&database->configs) ? status : -1, value, key,
                     scope_words(scope));
}

int key_list_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(0, 1);
  const std::string key = arguments.operands().empty() ? "org" : key_operand(arguments);
  const std::optional<std::string_view> depth_word = arguments.value("--depth");
  const std::optional<int> depth = depth_word ? read_count(*depth_word) : 0;
  if (!depth) throw UsageError{_("--depth takes a number (0: every level)")};
  const int scope = chosen_scope(run, arguments, false);
  if (!outside_device_list(key)) return kExitFailure;
  char **names = nullptr;
  int count = 0;
  std::string where;
  int status = -1;
  if (run.options().db_file) {
    Database *database = run.database();
    if (!database) return kExitFailure;
    where = database->path();
    if (!database->empty())
      status = tintoraConfig_GetKeyNames(database->config(), key.c_str(), *depth, nullptr, &names,
                                         &count);
  } else {
    const unique_db database = scope_database(run, scope);
    if (!database) return kExitFailure;
    where = scope_words(scope);
    status = tintoraDB_GetKeyNames(database.get(), key.c_str(), *depth, nullptr, nullptr, &names,
                                   &count);
  }
  if (count == 0) {
    tintoraStringListRelease(&names, count, nullptr);
    if (status != 0) return fail(format_text(_("no key %s in %s"), key.c_str(), where.c_str()));
    return kExitOk;
  }
  print_names(names, count);
  return kExitOk;
}

int key_set_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(2, 2);
  const std::string key = key_operand(arguments);
  const std::string value(arguments.operands()[1]);
  const int scope = chosen_scope(run, arguments, true);
  if (!outside_device_list(key)) return kExitFailure;
  if (run.options().db_file)
    return edit_database(run, [&](Database &database) {
      if (!writes_one_value(database, key)) return Edit::kFail;
      tintoraJValue *node = tintoraJTreeGetValue(database.root(), tintoraJFlagCreate, key.c_str());
      if (!node) {
        fail(format_text(_("cannot make the key %s in %s"), key.c_str(), database.path().c_str()));
        return Edit::kFail;
      }
      if (tintoraJValueSetString(node, value.c_str()) != 0) throw std::bad_alloc();
      return Edit::kWrite;
    });
  if (!scope_files_usable(run, scope, true)) return kExitFailure;
  if (tintoraDBSetString(key.c_str(), scope, value.c_str(), nullptr) != 0)
    return fail(format_text(_("cannot set %s in %s"), key.c_str(), scope_words(scope).c_str()));
  return kExitOk;
}

int key_delete_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(1, 1);
  const std::string key = key_operand(arguments);
  const int scope = chosen_scope(run, arguments, true);
  if (!outside_device_list(key)) return kExitFailure;
  if (run.options().db_file)
    return edit_database(run, [&](Database &database) {
      if (!writes_one_value(database, key)) return Edit::kFail;
      tintoraJValue *root = database.root();
      if (!root || !tintoraJTreeGetValue(root, 0, key.c_str())) {
        fail(format_text(_("no key %s in %s"), key.c_str(), database.path().c_str()));
        return Edit::kFail;
      }
      tintoraJTreeFreeNode(root, key.c_str());
      return Edit::kWrite;
    });
  if (!scope_files_usable(run, scope, true)) return kExitFailure;
  const unique_db database = scope_database(run, scope);
  if (!database) return kExitFailure;
  const char *value = nullptr;
  if (!tintoraArray_Count(&database->configs) ||
      tintoraDB_GetString(database.get(), key.c_str(), &value) != 0)
    return fail(format_text(_("no key %s in %s"), key.c_str(), scope_words(scope).c_str()));
  if (tintoraDBSetString(key.c_str(), scope, nullptr, "delete") != 0)
    return fail(format_text(_("cannot delete %s in %s"), key.c_str(), scope_words(scope).c_str()));
  return kExitOk;
}

}  // namespace tintora::cli
