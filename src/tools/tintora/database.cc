#include "database.hh"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "internal/device_database.hh"
#include "internal/file_lock.hh"
#include "internal/format_text.hh"
#include "internal/tree_json.hh"
#include "internal/i18n.hh"
#include "run.hh"

namespace tintora::cli {
namespace {

constexpr size_t kReasonSize = 1024;

int cannot_use(const std::string &path, const std::string &reason) {
  return fail(format_text(_("cannot use the database %s: %s"), path.c_str(), reason.c_str()));
}

// The file read by the library's rule of what a database file is; NULL with the reason.
unique_config read_config(const std::string &path, int flags, std::string &reason) {
  char text[kReasonSize] = {};
  unique_config config(tintoraConfig_FromFile(path.c_str(), flags, text, sizeof text));
  reason = text;
  return config;
}

// Why a file refused for writing is refused, with the way out when the refusal is its
// comments: the same file read without that refusal is fine.
std::string refusal_for_writing(const std::string &path, int flags, const std::string &reason) {
  if (!(flags & tintoraFILE_REFUSE_COMMENTS)) return reason;
  std::string ignored;
  if (!read_config(path, flags & ~tintoraFILE_REFUSE_COMMENTS, ignored)) return reason;
  return format_text(_("%s (--drop-comments writes it without them)"), reason.c_str());
}

// The tree of a configuration object, which keeps an empty object in its place.
unique_jtree take_tree(tintoraConfig_s &config) {
  unique_jtree empty = zero_filled_node();
  if (!empty) throw std::bad_alloc();
  empty->type = tintoraJTypeObject;
  unique_jtree tree(config.quor);
  config.quor = empty.release();
  return tree;
}

}  // namespace

std::unique_ptr<Database> Database::load(const std::string &path, int flags) {
  std::string reason;
  unique_config config = read_config(path, flags, reason);
  if (!config) {
    cannot_use(
        path, (flags & tintoraFILE_TO_REWRITE) ? refusal_for_writing(path, flags, reason) : reason);
    return nullptr;
  }
  std::unique_ptr<Database> database(new Database);
  database->path_ = path;
  database->root_ = take_tree(*config);
  database->collect_devices();
  return database;
}

const DeviceSlot *Database::device(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= devices_.size()) return nullptr;
  return &devices_[static_cast<size_t>(position)];
}

void Database::collect_devices() {
  devices_.clear();
  if (!root_) return;
  tintoraJValue *device_node = tintoraJTreeGet(root_.get(), kDeviceChain, tintoraJTypeObject);
  if (!device_node) return;
  int class_count = 0;
  const char **classes = tintoraConfigGetDeviceClasses(nullptr, &class_count);
  for (int c = 0; c < class_count; ++c) {
    const char *keys[] = {classes[c], nullptr};
    tintoraJValue *array = tintoraJTreeGet(device_node, keys, tintoraJTypeArray);
    if (!array) continue;
    for (size_t i = 0; i < array->u.array.count; ++i)
      devices_.push_back({classes[c], array, i, array->u.array.values[i]});
  }
}

tintoraConfig_s *Database::config() {
  if (config_current_) return config_.get();
  const std::string text = json_text();
  config_.reset(text.empty() ? nullptr : tintoraConfig_FromMem(text.c_str()));
  if (config_) tintoraConfig_SetInfo(config_.get(), path_.c_str());
  config_current_ = true;
  return config_.get();
}

unique_config Database::take_config() {
  config();
  config_current_ = false;
  return std::move(config_);
}

tintoraJValue *Database::editable_root() {
  if (!root_) root_ = zero_filled_node();
  return root_.get();
}

void Database::tree_changed() {
  collect_devices();
  config_current_ = false;
}

std::string Database::json_text() const {
  if (!root_) return {};
  const unique_text text = tree_json(*root_);
  return text ? std::string(text.get()) : std::string();
}

int edit_database(Run &run, const std::function<Edit(Database &)> &edit) {
  const std::string *path = run.database_path();
  if (!path) return kExitFailure;
  tintoraMakeDir_(path->c_str());
  const FileLock lock(*path);
  if (!lock.locked())
    return fail(format_text(_("cannot lock the database %s: %s"), path->c_str(),
                            std::strerror(lock.error())));
  // Read under the lock: what another writer wrote before it was ours is kept.
  const int flags = tintoraFILE_MISSING_IS_EMPTY | tintoraFILE_TO_REWRITE |
                    (run.options().drop_comments ? 0 : tintoraFILE_REFUSE_COMMENTS);
  const std::unique_ptr<Database> database = Database::load(*path, flags);
  if (!database) return kExitFailure;
  switch (edit(*database)) {
    case Edit::kKeep:
      return kExitOk;
    case Edit::kFail:
      return kExitFailure;
    case Edit::kWrite:
      break;
  }
  const std::string text = database->json_text();
  if (text.empty())
    return fail(
        format_text(_("cannot write the database %s: no JSON text was made of it"), path->c_str()));
  errno = 0;
  if (tintoraWriteFile(path->c_str(), text.data(), text.size()) != text.size()) {
    // The library leaves the failed step's errno behind.
    return fail(format_text(_("cannot write the database %s: %s; it is left as it was"),
                            path->c_str(), error_text(errno)));
  }
  return kExitOk;
}

}  // namespace tintora::cli
