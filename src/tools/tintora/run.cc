#include "run.hh"

#include <cstring>

#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/tool_heap.hh"

namespace tintora::cli {
namespace {

bool g_output_closed = false;
bool g_output_failure_reported = false;

}  // namespace

void remember_closed_output() {
  g_output_closed = true;
}

int output_failed(int error) {
  if (g_output_failure_reported) return kExitFailure;
  g_output_failure_reported = true;
  if (g_output_closed) return fail(_("standard output is closed"));
  return fail(format_text(_("cannot write the standard output: %s"), error_text(error)));
}

const char *error_text(int error) {
  return error != 0 ? std::strerror(error) : _("the reason is not known");
}

const std::string *Run::database_path() {
  if (path_) return &*path_;
  if (options_.db_file) {
    path_ = *options_.db_file;
  } else {
    // The library says why when there is no path (HOME unset, say).
    const unique_text located(
        tintoraDatabasePath(options_.system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, nullptr));
    if (!located) {
      fail(_("cannot locate the database; --db-file FILE names one"));
      return nullptr;
    }
    path_ = std::string(located.get());
  }
  if (options_.verbose) note(format_text(_("using the database %s"), path_->c_str()));
  return &*path_;
}

Run::~Run() {
  if (tool::kReleaseBeforeExit) return;
  static_cast<void>(database_.release());
  static_cast<void>(system_database_.release());
}

const Database *Run::system_database() {
  if (system_read_) return system_database_.get();
  system_read_ = true;
  const unique_text path(tintoraDatabasePath(tintoraSCOPE_SYSTEM, nullptr));
  if (!path) return nullptr;
  std::string reason;
  system_database_ = Database::load_quietly(path.get(), tintoraFILE_MISSING_IS_EMPTY, reason);
  if (!system_database_)
    system_problem_ =
        format_text(_("cannot use the system's database %s: %s"), path.get(), reason.c_str());
  return system_database_.get();
}

const Database *Run::system_database_for_edits() {
  if (!shows_system()) return nullptr;
  const bool first = !system_read_;
  const Database *system = system_database();
  if (!system && first && !system_problem_.empty())
    note(format_text(_("warning: %s; its devices are left out"), system_problem_.c_str()));
  return system;
}

Database *Run::database() {
  if (database_) return database_.get();
  const std::string *path = database_path();
  if (!path) return nullptr;
  tool::prepare_heap_for(path->c_str());
  database_ = Database::load(*path, missing_is_empty() ? tintoraFILE_MISSING_IS_EMPTY : 0);
  if (!database_ || !shows_system()) return database_.get();
  // A system's file that cannot be used is reported: passing over it would hide its devices.
  const Database *system = system_database();
  if (!system_problem_.empty()) {
    fail(system_problem_);
    database_.reset();
    return nullptr;
  }
  if (system) database_->show_system(*system);
  return database_.get();
}

Database *Run::database_matching(const std::string &match_json) {
  return database_keeping({match_json.c_str(), nullptr});
}

Database *Run::database_of_display(const std::string &edid) {
  return database_keeping({nullptr, &edid});
}

Database *Run::database_keeping(const Database::Kept &kept) {
  if (database_) return database_.get();
  const Database *system = shows_system() ? system_database() : nullptr;
  if (!system_problem_.empty() || (system && system->own_count() > 0)) return database();
  const std::string *path = database_path();
  if (!path) return nullptr;
  database_ = Database::load(*path, missing_is_empty() ? tintoraFILE_MISSING_IS_EMPTY : 0, &kept);
  // A system's database without devices shows none; it is still the one the run shows.
  if (database_ && system) database_->show_system(*system);
  return database_.get();
}

}  // namespace tintora::cli
