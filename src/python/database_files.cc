#include "database_files.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "errors.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/symlinks.hh"
#include "python_text.hh"

namespace tintora::python {
namespace {

// Whether the library could have read the file: what it refused then was its content.
bool readable_regular_file(const std::string &path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), R_OK) == 0;
}

std::set<std::string> &held_edits() {
  static std::set<std::string> held;
  return held;
}

}  // namespace

std::string HeldEdits::hold(const std::string &path) {
  refuse_held(path);
  std::string held = canonical_file_path(path);
  held_edits().insert(held);
  return held;
}

void HeldEdits::release(const std::string &held) {
  held_edits().erase(held);
}

void HeldEdits::refuse_held(const std::string &path) {
  if (!held_edits().contains(canonical_file_path(path))) return;
  raise_error(
      errors().write_error,
      format_text(_("%s is being edited in this process: end that edit first"), path.c_str())
          .c_str());
}

std::string located_database(int scope, MessageCapture &capture) {
  unique_text path(tintoraDatabasePath(scope, nullptr));
  // The library's warning says why; it is the exception's text.
  if (!path) capture.raise(errors().error, _("no database file could be located"));
  return path.get();
}

unique_config read_database(const std::string &path, int flags) {
  char reason[kParseErrorSize] = {};
  unique_config config(tintoraConfig_FromFile(path.c_str(), flags, reason, sizeof reason));
  if (config) return config;
  if (readable_regular_file(path))
    raise_error(errors().parse_error,
                format_text(_("cannot use \"%s\": %s"), path.c_str(), reason).c_str());
  raise_error(errors().read_error,
              format_text(_("could not read \"%s\": %s"), path.c_str(), reason).c_str());
}

}  // namespace tintora::python
