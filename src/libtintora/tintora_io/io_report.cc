// Reports of failed file-system calls, worded by errno.
#include "io_report.hh"

#include <cerrno>
#include <cstring>

#include "internal/report.hh"
#include "tintora.h"

namespace tintora::io {

bool reports_file_errors() {
  return tintora_debug >= 2;
}

void report_errno(ErrnoWording wording, const char *function_name, const char *path, int error) {
  const bool checks = wording == ErrnoWording::checks;
  constexpr int level = tintoraLevelWarning;
  switch (error) {
    case ENOENT:
      if (checks)
        TN_REPORT_AS(level, nullptr, function_name,
                     "A component of the name/file_name does not exist, or the file_name is an "
                     "empty string: \"%s\"",
                     path);
      else
        TN_REPORT_AS(level, nullptr, function_name,
                     "A component of the path/file_name does not exist, or the file_name is an "
                     "empty string: \"%s\"",
                     path);
      break;
    case EIO:
      TN_REPORT_AS(level, nullptr, function_name, "EIO : %s", path);
      break;
    case EACCES:
      TN_REPORT_AS(level, nullptr, function_name, "Permission denied: %s", path);
      break;
    case ENOTDIR:
      TN_REPORT_AS(level, nullptr, function_name, "ENOTDIR : %s", path);
      break;
    case ELOOP:
      if (checks)
        TN_REPORT_AS(level, nullptr, function_name,
                     "Too many symbolic links encountered while traversing the name: %s", path);
      else
        TN_REPORT_AS(level, nullptr, function_name,
                     "Too many symbolic links encountered while traversing the path: %s", path);
      break;
    case ENAMETOOLONG:
      TN_REPORT_AS(level, nullptr, function_name, "ENAMETOOLONG : %s", path);
      break;
    case EOVERFLOW:
      TN_REPORT_AS(level, nullptr, function_name, "EOVERFLOW : %s", path);
      break;
    default:
      TN_REPORT_AS(level, nullptr, function_name, "%s : %s", std::strerror(error), path);
      break;
  }
}

}  // namespace tintora::io
