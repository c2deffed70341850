// Exported file functions: reading, path tests, directory creation and file writing.
#include <cerrno>

#include "file_io.hh"
#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "paths.hh"
#include "tintora.h"

using tintora::guarded;
namespace io = tintora::io;

char *tintoraOpenFile(const char *path, size_t *size) {
  size_t length = 0;
  char *block =
      path ? guarded<char *>(nullptr, [&] { return io::read_file(path, &length); }) : nullptr;
  if (size) *size = block ? length : 0;
  return block;
}

char *tintoraReadFileSToMem(FILE *stream, size_t *size) {
  if (size) *size = 0;
  if (!stream || !size) return nullptr;
  return guarded<char *>(nullptr, [&] { return io::read_stream(stream, size); });
}

char *tintoraExtractPathFromFileName_(const char *path) {
  if (!path) return nullptr;
  return guarded<char *>(nullptr,
                         [&] { return tintora::copy_text(io::directory_part(path), nullptr); });
}

char *tintoraPathGetParent_(const char *path) {
  if (!path) return nullptr;
  return guarded<char *>(nullptr,
                         [&] { return tintora::copy_text(io::parent_path(path), nullptr); });
}

int tintoraIsDirFull_(const char *path) {
  if (!path) return 0;
  return guarded(0, [&] { return io::is_directory(path); });
}

int tintoraIsFileFull_(const char *path, const char *mode) {
  if (!path || !mode) return 0;
  return guarded(0, [&] { return io::is_openable_file(path, mode); });
}

int tintoraMakeDir_(const char *path) {
  if (!path) return 1;
  return guarded(-1, [&] { return io::make_directory_for(path); });
}

size_t tintoraWriteFile(const char *path, const void *data, size_t size) {
  if (!path) return 0;
  return guarded<size_t>(0, [&] { return io::write_file_making_directories(path, data, size); });
}
