#include "run.hh"

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/tool_heap.hh"

namespace tintora::cli {

const std::string *Run::database_path() {
  if (path_) return &*path_;
  if (options_.db_file) {
    path_ = *options_.db_file;
  } else {
    char **paths = nullptr;
    const int count =
        basedir_search(nullptr, &paths, xdg_kind_config, xdg_mode_write,
                       options_.system ? xdg_scope_system : xdg_scope_user, kDatabaseName);
    if (count < 1 || !paths) {
      fail(_("cannot locate the database: neither XDG_CONFIG_HOME nor HOME is set"));
      return nullptr;
    }
    path_ = std::string(paths[0]);
    xdg_free(paths, count);
  }
  if (options_.verbose) note(format_text(_("using the database %s"), path_->c_str()));
  return &*path_;
}

Run::~Run() {
  if (!tool::kReleaseBeforeExit) static_cast<void>(database_.release());
}

Database *Run::database() {
  if (database_) return database_.get();
  const std::string *path = database_path();
  if (!path) return nullptr;
  tool::prepare_heap_for(path->c_str());
  database_ = Database::load(*path, missing_is_empty() ? tintoraFILE_MISSING_IS_EMPTY : 0);
  return database_.get();
}

}  // namespace tintora::cli
