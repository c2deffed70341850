// Reading whole files and streams into one NUL-terminated block.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "file_io.hh"
#include "internal/descriptors.hh"
#include "internal/handles.hh"
#include "internal/huge_pages.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora.h"

namespace tintora::io {
namespace {

struct FileCloser {
  void operator()(FILE *file) const noexcept { std::fclose(file); }
};
using unique_file = std::unique_ptr<FILE, FileCloser>;

enum class ReadError { none, no_memory, stream_error, too_long };

struct Block {
  unique_text data;
  size_t length = 0;
  ReadError error = ReadError::none;
};

// Reads the stream to its end through its own buffer, doubling the block from 256 bytes up
// to room for limit bytes and the NUL. A stream with more than limit bytes is refused.
Block read_to_end(FILE *stream, size_t limit) {
  size_t capacity = 256;
  unique_text data(static_cast<char *>(std::malloc(capacity)));
  if (!data) return {nullptr, 0, ReadError::no_memory};
  size_t length = 0;
  for (;;) {
    const int c = getc(stream);
    if (c != EOF && length == limit) return {nullptr, 0, ReadError::too_long};
    // The terminating NUL needs a byte of its own, so grow also before storing it.
    if (length == capacity) {
      const size_t wanted = capacity <= limit / 2 ? capacity * 2 : limit + 1;
      char *grown = static_cast<char *>(std::realloc(data.get(), wanted));
      if (!grown) return {nullptr, 0, ReadError::no_memory};
      static_cast<void>(data.release());  // realloc has moved or kept the block
      data.reset(grown);
      capacity = wanted;
    }
    if (c == EOF) break;
    data.get()[length++] = static_cast<char>(c);
  }
  if (std::ferror(stream)) return {nullptr, 0, ReadError::stream_error};
  data.get()[length] = '\0';
  return {std::move(data), length, ReadError::none};
}

// Reads a regular file of known size with one read into a block of exactly that size (a
// large one with huge-page advice before the read first touches it). A file that shrank
// meanwhile is reported; the missing tail reads as NUL bytes.
Block read_known_size(FILE *file, size_t length) {
  unique_text data(static_cast<char *>(std::malloc(length + 1)));
  if (!data) return {nullptr, 0, ReadError::no_memory};
  advise_huge_pages(data.get(), length + 1);
  const size_t read = std::fread(data.get(), 1, length, file);
  if (read < length) {
    std::memset(data.get() + read, 0, length - read);
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraOpenFile",
                 "Error: fread %lu but should read %lu", static_cast<unsigned long>(read),
                 static_cast<unsigned long>(length));
  }
  data.get()[length] = '\0';
  return {std::move(data), length, ReadError::none};
}

// Reports a read that failed; source says what was read ("\"path\"" or "the stream").
void report_read_failure(const Block &block, const char *function_name, const std::string &source,
                         size_t limit) {
  if (block.error == ReadError::too_long)
    TN_REPORT_AS(tintoraLevelWarning, nullptr, function_name, "%s %s (%zu %s)",
                 _("Error: not read, longer than a stream may be:"), source.c_str(), limit,
                 _("bytes"));
  else if (block.error == ReadError::no_memory)
    TN_REPORT_AS(tintoraLevelWarning, nullptr, function_name, "Error: not enough memory to read %s",
                 source.c_str());
  else
    TN_REPORT_AS(tintoraLevelWarning, nullptr, function_name, "Error: Could not read %s",
                 source.c_str());
}

// How long a named pipe without a writer is given for one to come before it is refused.
constexpr int kPipeWriterWaitMs = 1000;

enum class PipeProbe { data, idle_writer, no_writer, error };

// One read without waiting from a pipe opened non-blocking; a byte read is stored in first.
PipeProbe probe_pipe(int fd, int &first) {
  unsigned char byte;
  ssize_t count;
  do count = ::read(fd, &byte, 1);
  while (count < 0 && errno == EINTR);
  if (count == 1) {
    first = byte;
    return PipeProbe::data;
  }
  if (count == 0) return PipeProbe::no_writer;
  return errno == EAGAIN ? PipeProbe::idle_writer : PipeProbe::error;
}

// Whether a named pipe has a writer to read from, waiting a bounded time for one to come.
// A byte read on the way is stored in first (EOF when none was).
bool await_writer(int fd, int &first) {
  PipeProbe probe = probe_pipe(fd, first);
  if (probe != PipeProbe::no_writer) return probe != PipeProbe::error;
  pollfd watch{fd, POLLIN, 0};
  int ready;
  do ready = ::poll(&watch, 1, kPipeWriterWaitMs);
  while (ready < 0 && errno == EINTR);
  probe = probe_pipe(fd, first);
  // A writer that came and went without writing leaves a pipe that is just empty.
  if (probe == PipeProbe::no_writer) return ready > 0;
  return probe != PipeProbe::error;
}

bool set_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

struct OpenedFile {
  unique_file file;
  struct stat info {};
};

// Opens path for reading. The open never waits: opened the blocking way, a named pipe would
// wait for a writer for ever if none came, so a pipe is read only when a writer holds it open
// or comes within a short wait. Directories give no file; they hold no text.
OpenedFile open_for_reading(const char *path) {
  OpenedFile opened;
  const int fd = above_standard_descriptors(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) return opened;
  int first = EOF;
  const bool readable = ::fstat(fd, &opened.info) == 0 && !S_ISDIR(opened.info.st_mode) &&
                        (!S_ISFIFO(opened.info.st_mode) || await_writer(fd, first)) &&
                        set_blocking(fd);
  FILE *file = readable ? ::fdopen(fd, "rb") : nullptr;
  if (!file) {
    ::close(fd);
    return opened;
  }
  opened.file.reset(file);
  if (first != EOF) std::ungetc(first, file);
  return opened;
}

void report_unopenable(const char *path) {
  TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraOpenFile",
               "Error: Could not open file - \"%s\"", path);
}

}  // namespace

char *read_file(const char *path, size_t *length) {
  *length = 0;
  const OpenedFile opened = open_for_reading(path);
  const unique_file &file = opened.file;
  const struct stat &info = opened.info;
  if (!file) {
    report_unopenable(path);
    return nullptr;
  }
  // Pipes, devices and the files of /proc report no usable size: read those to their end.
  Block block = S_ISREG(info.st_mode) && info.st_size > 0
                    ? read_known_size(file.get(), static_cast<size_t>(info.st_size))
                    : read_to_end(file.get(), kStreamLimit);
  if (!block.data) {
    report_read_failure(block, "tintoraOpenFile", "\"" + std::string(path) + "\"", kStreamLimit);
    return nullptr;
  }
  *length = block.length;
  return block.data.release();
}

RegularRead read_regular_file(const char *path, char *&text, size_t &length) {
  text = nullptr;
  length = 0;
  const int fd = above_standard_descriptors(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? RegularRead::missing : RegularRead::failed;
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  const bool regular = known && S_ISREG(info.st_mode);
  FILE *file = regular ? ::fdopen(fd, "rb") : nullptr;
  if (!file) {
    const int error = known && S_ISDIR(info.st_mode) ? EISDIR : known && !regular ? 0 : errno;
    ::close(fd);
    errno = error;
    return known && !regular ? RegularRead::not_regular : RegularRead::failed;
  }
  const unique_file owned(file);
  errno = 0;
  // A file of /proc or /sys says 0 bytes and has more: read those to their end.
  Block block = info.st_size > 0 ? read_known_size(file, static_cast<size_t>(info.st_size))
                                 : read_to_end(file, kStreamLimit);
  if (!block.data) {
    if (block.error == ReadError::no_memory) errno = ENOMEM;
    if (block.error == ReadError::too_long) errno = EFBIG;
    if (errno == 0) errno = EIO;
    return RegularRead::failed;
  }
  length = block.length;
  text = block.data.release();
  return RegularRead::read;
}

char *read_stream(FILE *stream, size_t *length, size_t limit) {
  *length = 0;
  Block block = read_to_end(stream, limit);
  if (!block.data) {
    report_read_failure(block, "tintoraReadFileSToMem", "the stream", limit);
    return nullptr;
  }
  *length = block.length;
  return block.data.release();
}

}  // namespace tintora::io
