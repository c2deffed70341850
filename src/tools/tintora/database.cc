#include "database.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal/device_database.hh"
#include "internal/file_lock.hh"
#include "internal/format_text.hh"
#include "internal/tree_json.hh"
#include "internal/i18n.hh"
#include "run.hh"

namespace tintora::cli {
namespace {

bool is_blank(const char *text, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (text[i] != '\0' && !std::strchr(" \t\r\n", text[i])) return false;
  return true;
}

// Files written by older writers end in a NUL byte, which is not part of the document. A NUL
// byte before other bytes would hide what follows it from the parser, and writing the
// document back would lose that.
bool has_inner_nul(const char *text, size_t size) {
  const size_t length = std::strlen(text);
  for (size_t i = length; i < size; ++i)
    if (text[i] != '\0') return true;
  return false;
}

// Why the file at path, which exists, cannot be read as a whole; empty when it can.
std::string unreadable_reason(const std::string &path, const struct stat &info) {
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return _("it is not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

int cannot_use(const std::string &path, const std::string &reason) {
  return fail(format_text(_("cannot use the database %s: %s"), path.c_str(), reason.c_str()));
}

}  // namespace

std::unique_ptr<Database> Database::load(const std::string &path, bool missing_is_empty) {
  std::unique_ptr<Database> database(new Database);
  database->path_ = path;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if ((errno == ENOENT || errno == ENOTDIR) && missing_is_empty) return database;
    cannot_use(path, std::strerror(errno));
    return nullptr;
  }
  database->exists_ = true;
  if (const std::string reason = unreadable_reason(path, info); !reason.empty()) {
    cannot_use(path, reason);
    return nullptr;
  }
  size_t size = 0;
  const unique_text text(tintoraOpenFile(path.c_str(), &size));
  if (!text) {
    cannot_use(path, _("the file could not be read"));
    return nullptr;
  }
  if (is_blank(text.get(), size)) return database;
  if (has_inner_nul(text.get(), size)) {
    cannot_use(path, _("the file holds a NUL byte inside its text"));
    return nullptr;
  }
  std::string problem;
  database->root_.reset(parse_document(text.get(), problem));
  if (!database->root_) {
    cannot_use(path, format_text(_("the file is not a JSON document (%s)"), problem.c_str()));
    return nullptr;
  }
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
  const std::unique_ptr<Database> database = Database::load(*path, true);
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
