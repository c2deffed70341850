#include "database_files.hh"

#include <sys/stat.h>
#include <unistd.h>

#include "errors.hh"
#include "internal/device_database.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "python_text.hh"

namespace tintora::python {
namespace {

// Whether the library could have read the file: what it refused then was its content.
bool readable_regular_file(const std::string &path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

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
