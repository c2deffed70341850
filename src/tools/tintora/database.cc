#include "database.hh"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <vector>

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "run.hh"

namespace tintora::cli {
namespace {

constexpr size_t kReasonSize = 1024;

// What the edit callback returns to the library besides 0: neither may be the library's own
// "not edited" result 1.
constexpr int kEditRefused = 2;
constexpr int kEditThrew = 3;

// The file read by the library's rule of what a database file is; NULL with the reason.
tintoraConfig_s *read_kept(const std::string &path, int flags, const Database::Kept &kept,
                           char *reason, size_t size) {
  if (kept.match_json)
    return tintoraConfig_FromFileMatching(path.c_str(), flags, kept.match_json, reason, size);
  return tintoraConfig_FromFileDisplay(path.c_str(), flags, kept.edid->data(), kept.edid->size(),
                                       reason, size);
}

unique_config read_config(const std::string &path, int flags, std::string &reason,
                          const Database::Kept *kept = nullptr) {
  char text[kReasonSize] = {};
  unique_config config(kept ? read_kept(path, flags, *kept, text, sizeof text)
                            : tintoraConfig_FromFile(path.c_str(), flags, text, sizeof text));
  reason = text;
  return config;
}

// The way out when a file refused for writing is refused for its comments: read without that
// refusal, the same file is fine. Empty when that is not so. Only asked after a refusal.
std::string comment_hint(const std::string &path) {
  std::string ignored;
  const int flags = tintoraFILE_MISSING_IS_EMPTY | tintoraFILE_TO_REWRITE;
  if (read_config(path, flags | tintoraFILE_REFUSE_COMMENTS, ignored) ||
      !read_config(path, flags, ignored))
    return {};
  return _(" (--drop-comments writes it without them)");
}

// The position of the first device of device_class in the library's numbering of the
// built-in classes: the number of devices of the classes listed before it.
int first_position_of(tintoraConfig_s *config, const char *device_class) {
  int count = 0;
  const char **classes = tintoraConfigGetDeviceClasses(nullptr, &count);
  std::vector<const char *> before;
  for (int c = 0; c < count && classes[c] != device_class; ++c) before.push_back(classes[c]);
  before.push_back(nullptr);
  return tintoraConfig_DevicesCount(config, before.data());
}

// The edit of the command and what became of it, across the library's callback.
struct EditCall {
  const std::function<Edit(Database &)> &edit;
  const std::string &path;
  const Database *system;  // the system's devices shown after the file's own, or NULL
  std::exception_ptr error;
};

int edit_callback(tintoraConfig_s *config, void *data) {
  EditCall &call = *static_cast<EditCall *>(data);
  // Nothing may be thrown through the library: it is carried past it.
  try {
    Database database(*config, call.path);
    database.set_edited();
    if (call.system) database.show_system(*call.system);
    return call.edit(database) == Edit::kFail ? kEditRefused : 0;
  } catch (...) {
    call.error = std::current_exception();
    return kEditThrew;
  }
}

}  // namespace

std::unique_ptr<Database> Database::load_quietly(const std::string &path, int flags,
                                                 std::string &reason, const Kept *kept) {
  unique_config config = read_config(path, flags, reason, kept);
  if (!config) return nullptr;
  return std::unique_ptr<Database>(new Database(std::move(config), path));
}

std::unique_ptr<Database> Database::load(const std::string &path, int flags, const Kept *kept) {
  std::string reason;
  std::unique_ptr<Database> database = load_quietly(path, flags, reason, kept);
  if (!database) {
    // A file refused for its comments names the way out, as edit_database() does.
    const std::string hint =
        (flags & tintoraFILE_REFUSE_COMMENTS) ? comment_hint(path) : std::string();
    fail(format_text(_("cannot use the database %s: %s"), path.c_str(), (reason + hint).c_str()));
  }
  return database;
}

void Database::show_system(const Database &system) {
  system_ = &system;
  shown_.reset();
}

const std::vector<int> &Database::shown() const {
  if (shown_) return *shown_;
  shown_.emplace();
  if (!system_) return *shown_;
  const int count = system_->own_count();
  std::vector<int> mine(static_cast<size_t>(std::max(count, 0)), -1);
  if (own_count() > 0 && tintoraConfig_DeviceFindDevices(config_, nullptr, system_->config(),
                                                         mine.data(), mine.size()) != 0)
    throw std::bad_alloc();
  for (int i = 0; i < count; ++i)
    if (mine[static_cast<size_t>(i)] < 0) shown_->push_back(i);
  return *shown_;
}

int Database::shown_position(int system_position) const {
  const std::vector<int> &shown = this->shown();
  const auto at = std::lower_bound(shown.begin(), shown.end(), system_position);
  if (at == shown.end() || *at != system_position) return -1;
  return own_count() + static_cast<int>(at - shown.begin());
}

bool Database::has_devices() const {
  return root() && tintoraJTreeGet(root(), kDeviceChain, tintoraJTypeObject);
}

int Database::file_position(int position) const {
  const int own = own_count();
  if (position < own || !system_) return position;
  const size_t index = static_cast<size_t>(position - own);
  return index < shown().size() ? shown()[index] : position;
}

int Database::own_count() const {
  return has_devices() ? tintoraConfig_DevicesCount(config_, nullptr) : 0;
}

std::optional<DeviceSlot> Database::device(int position) const {
  const int own = own_count();
  if (position >= own && system_) {
    const size_t index = static_cast<size_t>(position - own);
    if (index >= shown().size()) return std::nullopt;
    std::optional<DeviceSlot> slot = system_->device(shown()[index]);
    if (slot) slot->system = true;
    return slot;
  }
  if (position < 0 || !has_devices()) return std::nullopt;
  const char *device_class =
      tintoraConfig_DeviceGet(config_, nullptr, position, nullptr, nullptr, std::malloc);
  if (!device_class) return std::nullopt;
  tintoraJValue *device_node = tintoraJTreeGet(root(), kDeviceChain, tintoraJTypeObject);
  const char *keys[] = {device_class, nullptr};
  tintoraJValue *array = tintoraJTreeGet(device_node, keys, tintoraJTypeArray);
  tintoraJValue *node =
      tintoraJValuePosGet(array, position - first_position_of(config_, device_class));
  if (!node) return std::nullopt;
  return DeviceSlot{device_class, node};
}

int edit_database(Run &run, const std::function<Edit(Database &)> &edit) {
  const std::string *path = run.database_path();
  if (!path) return kExitFailure;
  EditCall call{edit, *path, run.system_database_for_edits(), nullptr};
  const bool drop_comments = run.options().drop_comments;
  char reason[kReasonSize] = {};
  const int status =
      tintoraConfig_EditFileFlags(path->c_str(), drop_comments ? tintoraEDIT_DROP_COMMENTS : 0,
                                  edit_callback, &call, reason, sizeof reason);
  if (call.error) std::rethrow_exception(call.error);
  if (status == 0) return kExitOk;
  if (status == kEditRefused) return kExitFailure;
  const std::string hint = drop_comments ? std::string() : comment_hint(*path);
  return fail(format_text(_("the database is left as it was: %s%s"), reason, hint.c_str()));
}

}  // namespace tintora::cli
