// Taking paths apart, testing them and creating directories.
#pragma once

#include <string>
#include <string_view>

namespace tintora::io {

// The path cut at its last slash; "." when it has none (the empty path included).
std::string directory_part(std::string_view path);

// The path up to and including the slash before its last component (a trailing slash does
// not count as a component); a path without a slash is its own parent.
std::string parent_path(std::string_view path);

// 1 when path is an existing directory; failures of stat are reported in the verbose debug
// mode on behalf of tintoraIsDirFull_.
int is_directory(const char *path);

// 1 when path is an existing file (not a directory or FIFO) that opens in the fopen mode.
int is_openable_file(const char *path, const char *mode);

// Makes sure the directory that would hold path exists, creating missing ancestors from the
// top down (mode 0755 before the umask). 0 when it exists afterwards, -1 when not.
int make_directory_for(const char *path);

}  // namespace tintora::io
