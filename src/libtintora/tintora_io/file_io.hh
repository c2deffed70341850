// Reading files and streams into memory, and replacing files safely.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string_view>

namespace tintora::io {

// The most bytes a stream (a pipe, a device, a file of /proc: anything of no known size) is
// read to: a database is far smaller, and a source without end (/dev/zero, say) must not
// take all memory.
inline constexpr size_t kStreamLimit = size_t{1} << 30;

// The whole file as a malloc'd NUL-terminated block; nullptr (length 0) when it cannot be
// opened or read. Files that report no size (pipes, devices, /proc) are read to their end, up
// to kStreamLimit bytes: a longer one is refused.
char *read_file(const char *path, size_t *length);

// How reading a file that must be a regular file ended.
enum class RegularRead { read, missing, not_regular, failed };

// The whole regular file at path (links followed) as a malloc'd NUL-terminated block in text,
// its size in length, without a report: the caller says why. missing: nothing at path (ENOENT,
// ENOTDIR); not_regular: a directory (errno EISDIR), a pipe, a device or a socket (errno 0), none
// of which is opened in a way that waits; failed: errno holds the reason.
RegularRead read_regular_file(const char *path, char *&text, size_t &length);

// The stream from its position to its end as a malloc'd NUL-terminated block; nullptr
// (length 0) on a read error, when memory runs out, or when it holds more than limit bytes.
// The stream stays open.
char *read_stream(FILE *stream, size_t *length, size_t limit = kStreamLimit);

// Replaces the file at path (or, for a symbolic link, the file it points to) with the bytes,
// so that readers see either the old or the new content, never a mix. Returns size on
// success and 0 when anything failed, the old content then being untouched.
size_t write_file(const char *path, const void *data, size_t size);

// write_file() after making the directories the file goes into; 0 as well, with a warning, when
// there are no bytes to write.
size_t write_file_making_directories(const char *path, const void *data, size_t size);

// Appends the next piece of a file's new content; false when it could not be written.
using PieceWriter = std::function<bool(std::string_view piece)>;
// Makes a file's new content, handing it in order to the piece writer it gets; false when the
// content could not be made whole or a piece could not be written.
using ContentMaker = std::function<bool(const PieceWriter &write_piece)>;

// write_file_making_directories() for content made while it is written, so that it is never held
// in memory whole. False when anything failed, the old content then being untouched: after a
// failed write errno names the reason (reported as write_file() reports it); after a maker that
// gave up on its own, errno is 0 and nothing is reported here. Nothing is made beside the file
// before the first piece comes: a maker that gives up before it leaves the folder as it was.
bool write_file_as_made(const char *path, const ContentMaker &make);

}  // namespace tintora::io
