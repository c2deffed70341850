// Reports of failed file-system calls, worded by errno.
#pragma once

namespace tintora::io {

// Which wording a report takes: that of the path tests, or that of directory creation and
// file writing.
enum class ErrnoWording { checks, writing };

// Reports a failed call at the warning level on behalf of function_name, naming path.
void report_errno(ErrnoWording wording, const char *function_name, const char *path, int error);

// Whether failures of stat, mkdir and writes are reported: only in the verbose debug mode.
bool reports_file_errors();

}  // namespace tintora::io
