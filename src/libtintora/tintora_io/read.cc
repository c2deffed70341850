// Reading whole files and streams into one NUL-terminated block.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "file_io.hh"
#include "internal/handles.hh"
#include "internal/report.hh"
#include "tintora.h"

namespace tintora::io {
namespace {

struct FileCloser {
  void operator()(FILE *file) const noexcept { std::fclose(file); }
};
using unique_file = std::unique_ptr<FILE, FileCloser>;

enum class ReadError { none, no_memory, stream_error };

struct Block {
  unique_text data;
  size_t length = 0;
  ReadError error = ReadError::none;
};

// Reads the stream to its end through its own buffer, doubling the block from 256 bytes.
Block read_to_end(FILE *stream) {
  size_t capacity = 256;
  unique_text data(static_cast<char *>(std::malloc(capacity)));
  if (!data) return {nullptr, 0, ReadError::no_memory};
  size_t length = 0;
  for (;;) {
    const int c = getc(stream);
    // The terminating NUL needs a byte of its own, so grow also before storing it.
    if (length == capacity) {
      char *grown = static_cast<char *>(std::realloc(data.get(), capacity * 2));
      if (!grown) return {nullptr, 0, ReadError::no_memory};
      data.release();
      data.reset(grown);
      capacity *= 2;
    }
    if (c == EOF) break;
    data.get()[length++] = static_cast<char>(c);
  }
  if (std::ferror(stream)) return {nullptr, 0, ReadError::stream_error};
  data.get()[length] = '\0';
  return {std::move(data), length, ReadError::none};
}

// Reads a regular file of known size with one read into a block of exactly that size. A
// file that shrank meanwhile is reported; the missing tail reads as NUL bytes.
Block read_known_size(FILE *file, size_t length) {
  unique_text data(static_cast<char *>(std::malloc(length + 1)));
  if (!data) return {nullptr, 0, ReadError::no_memory};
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
void report_read_failure(const Block &block, const char *function_name, const std::string &source) {
  if (block.error == ReadError::no_memory)
    TN_REPORT_AS(tintoraLevelWarning, nullptr, function_name, "Error: not enough memory to read %s",
                 source.c_str());
  else
    TN_REPORT_AS(tintoraLevelWarning, nullptr, function_name, "Error: Could not read %s",
                 source.c_str());
}

void report_unopenable(const char *path) {
  TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraOpenFile",
               "Error: Could not open file - \"%s\"", path);
}

}  // namespace

char *read_file(const char *path, size_t *length) {
  *length = 0;
  const unique_file file(std::fopen(path, "rb"));
  struct stat info;
  // A directory opens for reading on some systems but holds no text.
  if (!file || ::fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    report_unopenable(path);
    return nullptr;
  }
  // Pipes, devices and the files of /proc report no usable size: read those to their end.
  Block block = S_ISREG(info.st_mode) && info.st_size > 0
                    ? read_known_size(file.get(), static_cast<size_t>(info.st_size))
                    : read_to_end(file.get());
  if (!block.data) {
    report_read_failure(block, "tintoraOpenFile", "\"" + std::string(path) + "\"");
    return nullptr;
  }
  *length = block.length;
  return block.data.release();
}

char *read_stream(FILE *stream, size_t *length) {
  *length = 0;
  Block block = read_to_end(stream);
  if (!block.data) {
    report_read_failure(block, "tintoraReadFileSToMem", "the stream");
    return nullptr;
  }
  *length = block.length;
  return block.data.release();
}

}  // namespace tintora::io
