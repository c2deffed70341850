// Writing one key into the database file of a scope. The whole read-edit-write runs under
// the database's advisory lock, and the file is read anew under that lock, so two processes
// that set different keys of one file at once both keep their key. A file that exists but
// cannot be read or parsed is never replaced, nor one whose lock cannot be taken; and a key
// write never replaces a container (see key_write_refusal()).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/file_lock.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/jtree_limits.hh"
#include "internal/device_database.hh"
#include "internal/report.hh"
#include "tintora_config/config_object.hh"
#include "tintora_config/database_file.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_db/db.hh"
#include "tintora_io/file_io.hh"

namespace tintora::db {

namespace {

constexpr const char kReporter[] = "tintoraDBSetString";
// Rounds of choosing the target file again when it changed before the lock was held.
constexpr int kTargetAttempts = 3;

// What one call is asked to do, and how its messages name it.
struct SetRequest {
  const char *key_path;
  int scope;
  const char *value;
  const char *action;

  bool deletes() const { return !value && action && std::strcmp(action, "delete") == 0; }

  // Setting a key nests one container per segment of its path. Deeper than the parser reads,
  // the written file could never be read again, and every other key in it would be lost.
  bool nests_too_deep() const {
    const std::string_view path(key_path);
    return !deletes() &&
           static_cast<size_t>(std::count(path.begin(), path.end(), '/')) >= kJTreeMaxDepth;
  }
};

void report(const void *context, const char *text, const SetRequest &request) {
  TN_REPORT_AS(tintoraLevelError, context, kReporter, "%s [%s]/%s", text, scope_text(request.scope),
               request.key_path ? request.key_path : "");
}

bool file_exists(const std::string &path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) return true;
  // Anything but a plain absence (no permission to look, say) counts as a file that is there.
  return errno != ENOENT && errno != ENOTDIR;
}

// The scopes whose files a set may edit, in priority order.
std::vector<int> candidate_scopes(int scope) {
  switch (scope) {
    case tintoraSCOPE_ALL:
      return {tintoraSCOPE_USER, tintoraSCOPE_SYSTEM};
    case tintoraSCOPE_USER:
      return {tintoraSCOPE_USER};
    case tintoraSCOPE_SYSTEM:
      return {tintoraSCOPE_SYSTEM};
    default:
      return {};
  }
}

// The file to edit: the first existing database file of the scope (the user's before the
// system's), else the scope's own database path, where a new file is made.
std::optional<std::string> choose_target(int scope) {
  for (int candidate : candidate_scopes(scope)) {
    const std::vector<std::string> paths = locate_database_paths(candidate);
    // Without the user's path the system's is not looked at, as loading does.
    if (paths.empty()) break;
    for (const std::string &path : paths)
      if (file_exists(path)) return path;
  }
  return database_path(scope, "tintoraDBGetJSONFile");
}

// The parser's description of what is wrong with text.
std::string parse_error(const char *text) {
  std::string error(kParseErrorSize, '\0');
  unique_jtree tree(jtree::parse(text, error.data(), error.size()));
  error.resize(std::strlen(error.c_str()));
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  return error;
}

void report_unreadable(const SetRequest &request, const std::string &file,
                       const std::string &error) {
  TN_REPORT_AS(tintoraLevelError, nullptr, kReporter, "%s [%s]/%s: \"%s\" %s",
               _("Database file left unchanged, could not read it for"), scope_text(request.scope),
               request.key_path, file.c_str(), error.c_str());
}

// What writing the file's tree back would lose: a text the tree holds cut refuses the write
// (true, after a report naming the member); comments, which the tree has no place for, are
// warned about before the file is written without them.
bool refuses_unkept_text(const char *text, const std::string &file, const SetRequest &request) {
  const config::Unkept unkept = config::unkept_in(text);
  if (unkept.cut_member) {
    report_unreadable(request, file, config::cut_text_reason(*unkept.cut_member));
    return true;
  }
  if (unkept.comment_line)
    TN_REPORT_AS(tintoraLevelWarning, nullptr, kReporter, "\"%s\" %s", file.c_str(),
                 config::comment_reason(*unkept.comment_line).c_str());
  return false;
}

// The tree to edit and what owns it: the loaded file inside the intermediate database, or a
// new root for a file that does not exist yet (or holds nothing).
struct EditedTree {
  unique_db db;
  unique_jtree fresh_root;
  bool readable = true;

  tintoraConfig_s *loaded() const {
    const ConfigList configs = configs_of(*db);
    return configs.empty() ? nullptr : configs.front();
  }
  tintoraJValue *root() const {
    const tintoraConfig_s *config = loaded();
    return config ? config->quor : fresh_root.get();
  }
  // Messages name the intermediate database while it holds the file.
  const void *context() const { return loaded() ? db.get() : nullptr; }
};

// Reads the target file (under the caller's lock). A missing or empty file gives a new,
// zero-filled root; a file that cannot be read or parsed is reported and not readable.
EditedTree load_target(unique_db db, const std::string &file, const SetRequest &request) {
  EditedTree document{std::move(db), nullptr};
  unique_text text;
  if (file_exists(file)) {
    size_t length = 0;
    text.reset(io::read_file(file.c_str(), &length));
    if (!text) {
      report_unreadable(request, file, _("the file could not be opened"));
      document.readable = false;
      return document;
    }
  }
  if (text && !config::is_blank_text(text.get())) {
    if (refuses_unkept_text(text.get(), file, request)) {
      document.readable = false;
      return document;
    }
    // The object keeps the text read; only a text that gives none stays here.
    unique_config config(config::make_config_keeping(text));
    if (!config) {
      report_unreadable(request, file, parse_error(text.get()));
      document.readable = false;
      return document;
    }
    config::set_info(*config, file.c_str());
    if (array_make_room(document.db->configs, 0) != 0) {
      report(nullptr, _("Could not create a intermediate db object for"), request);
      document.readable = false;
      return document;
    }
    document.db->configs.items[0] = config.release();
    return document;
  }
  document.fresh_root = zero_filled_node();
  return document;
}

// Writes the edited tree to file, the text going to the file while it is written, so that a
// large database is never held twice; 0 on success, 1 after a report.
int write_tree(const std::string &file, const tintoraJValue &root, const void *context,
               const SetRequest &request) {
  std::optional<jtree::StreamedJson> written;  // none while the file is not open for writing
  size_t length = 0;
  errno = 0;
  const bool replaced = io::write_file_as_made(file.c_str(), [&](const io::PieceWriter &write) {
    written = jtree::write_json(root, 0, write, &length, jtree::NumberSpelling::as_spelled);
    return *written == jtree::StreamedJson::written && length > 0;
  });
  if (written == jtree::StreamedJson::no_json_form) {
    report(context, _("No JSON obtained for"), request);
    return 1;
  }
  if (written == jtree::StreamedJson::written && length == 0) {
    report(context, _("No JSON content obtained for"), request);
    return 1;
  }
  if (!replaced) {
    const int error = errno;
    TN_REPORT_AS(tintoraLevelError, context, kReporter, "%s [%s]/%s: %s", _("Writing failed for"),
                 file.c_str(), scope_text(request.scope),
                 error != 0 ? std::strerror(error) : _("the reason is not known"));
    return 1;
  }
  return 0;
}

// Edits the key in the tree and writes the whole tree to file; the caller holds the lock.
int edit_and_write(const std::string &file, const SetRequest &request) {
  unique_db db(new_empty_db(request.key_path, request.scope));
  if (!db) {
    report(nullptr, _("Could not create a intermediate db object for"), request);
    return 1;
  }
  const EditedTree document = load_target(std::move(db), file, request);
  if (!document.readable) return 1;
  tintoraJValue *root = document.root();
  const void *context = document.context();
  if (!root) {
    report(context, _("Could not create root JSON node for"), request);
    return 1;
  }

  if (request.nests_too_deep()) {
    report(context, _("Could not obtain JSON node for"), request);
    return 1;
  }
  if (const std::optional<std::string> refusal = key_write_refusal(root, request.key_path)) {
    TN_REPORT_AS(
        tintoraLevelError, context, kReporter, "%s",
        format_text(_("Database file %s left unchanged: %s"), file.c_str(), refusal->c_str())
            .c_str());
    return 1;
  }
  tintoraJValue *node = jpath::resolve(root, request.key_path, true);
  if (!node) {
    report(context, _("Could not obtain JSON node for"), request);
    return 1;
  }
  if (request.deletes()) {
    jpath::remove_node(root, request.key_path);
  } else if (!jpath::assign_string(*node, request.value)) {
    report(context, _("Could not set JSON string for"), request);
    return 1;
  }

  return write_tree(file, *root, context, request);
}

}  // namespace

int write_key(const char *key_path, int scope, const char *value, const char *action) {
  if (!key_path) return -1;
  const SetRequest request{key_path, scope, value, action};
  for (int attempt = 1;; ++attempt) {
    const std::optional<std::string> target = choose_target(scope);
    if (!target) {
      TN_REPORT_AS(tintoraLevelError, nullptr, kReporter, "%s [%s]/%s", _("Writing failed for"), "",
                   scope_text(scope));
      return 1;
    }
    const FileLock lock(*target);
    if (!lock.locked()) {
      // Unlocked, a concurrent writer's change would be lost.
      TN_REPORT_AS(
          tintoraLevelError, nullptr, kReporter, "%s [%s]/%s: %s", _("Writing failed for"),
          target->c_str(), scope_text(scope),
          format_text(_("cannot lock %s: %s"), lock.path().c_str(), std::strerror(lock.error()))
              .c_str());
      return 1;
    }
    // Another process may have made or removed a file of the scope before the lock was
    // ours; the file to edit is then another one.
    if (attempt < kTargetAttempts && choose_target(scope) != target) continue;
    return edit_and_write(*target, request);
  }
}

}  // namespace tintora::db
