#include "database_files.hh"

#include "errors.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "python_text.hh"

namespace tintora::python {

std::string located_database(int scope, MessageCapture &capture) {
  unique_text path(tintoraDatabasePath(scope, nullptr));
  // The library's warning says why; it is the exception's text.
  if (!path) capture.raise(errors().error, _("no database file could be located"));
  return path.get();
}

unique_text read_file(const std::string &path, MessageCapture &capture) {
  unique_text text(tintoraOpenFile(path.c_str(), nullptr));
  if (!text)
    capture.raise(errors().read_error, format_text(_("could not read \"%s\""), path.c_str()));
  return text;
}

bool blank(const char *text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return false;
  return true;
}

}  // namespace tintora::python
