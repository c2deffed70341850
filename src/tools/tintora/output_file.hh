// Files a command writes for people on request (a picture, a profile) and its output on a
// stream, written whole or not at all.
#pragma once

#include <cstdio>
#include <string>

namespace tintora::cli {

// Writes bytes to path through a temporary file beside it, so that a reader never sees half
// a file and a failed run leaves what was there; the file gets mode 0666 less the umask, as
// any file the user writes. False with the system's reason in reason.
bool write_file(const std::string &path, const std::string &bytes, std::string &reason);

// Writes bytes whole to stream and flushes it.
bool print(std::FILE *stream, const std::string &bytes);

}  // namespace tintora::cli
