// How the command-line tools treat their heap while they work on one big device database
// (header-only, for the tools; the library itself never changes its host's allocator).
//
// A tool loads one document, builds its tree (some million small blocks), writes its output
// and ends. With glibc's defaults every fresh 4 KiB page of that heap costs a page fault, the
// text of a large file lands in a mapping of its own, and freed memory goes back to the
// system only to be asked for again. So a tool grows the heap once, to a size estimated from
// the file, asks for huge pages on its first part (one fault per 2 MiB where the system grants
// them) and never trims it. Where the tools are built with mimalloc (cmake/ToolHeap.cmake), it
// serves all of that itself and takes only the advice for huge pages. Elsewhere, and in builds
// that check for leaks, nothing changes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>

#include "internal/huge_pages.hh"

#if defined(TINTORA_TOOL_MIMALLOC)
#include <mimalloc.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tintora::tool {

// Builds whose leak checks must see every block released (the sanitizer and valgrind
// builds define TINTORA_LEAK_CHECKS) release everything before they exit and keep the
// allocator as the C library sets it up. Other builds leave the last tree to the end of the
// process: the system takes the whole heap back at once, faster than a million free() calls.
#if defined(TINTORA_LEAK_CHECKS)
inline constexpr bool kReleaseBeforeExit = true;
#else
inline constexpr bool kReleaseBeforeExit = false;
#endif

// A loaded database takes its text, its tree (about three and a half times the text for
// device databases) and the output built from it; smaller files keep the default heap.
inline constexpr size_t kHeapPerFileByte = 6;
inline constexpr size_t kBigFile = size_t{1} << 20;
// Huge pages pay while they come from 2 MiB blocks the system has at hand. Beyond a few dozen
// of them per run they come ever more from blocks it has not touched for a while, which on
// virtual machines that hand free memory back to their host (free page reporting) cost a
// host fault per 4 KiB when zeroed, more than the small pages' faults they spare, and the
// run's time then swings with the state of the machine. So only the first part of the heap,
// which the text of a large file and the start of its tree fill, takes the advice; small
// pages serve the rest.
inline constexpr size_t kHugePagesUpTo = size_t{128} << 20;

// The size of the regular file at path when it is large enough for the set-up below; 0 for a
// missing, special or small file.
inline size_t big_file_size(const char *path) {
  struct stat status;
  if (!path || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const auto file_size = static_cast<size_t>(status.st_size);
  if (file_size < kBigFile || file_size > SIZE_MAX / (2 * kHeapPerFileByte)) return 0;
  return file_size;
}

// Sets the heap up for loading the file at path (a missing, special or small file changes
// nothing).
inline void prepare_heap_for(const char *path) {
#if defined(TINTORA_LEAK_CHECKS)
  (void)path;
#elif defined(TINTORA_TOOL_MIMALLOC)
  // mimalloc grows and reuses its memory well by itself; it needs only the advice.
  if (big_file_size(path) != 0) mi_option_enable(mi_option_large_os_pages);
#elif defined(__GLIBC__)
  const size_t file_size = big_file_size(path);
  if (file_size == 0) return;
  ::mallopt(M_TRIM_THRESHOLD, -1);  // never give memory back while the tool runs
  ::mallopt(M_MMAP_MAX, 0);         // every block from the one heap, the file's text too
  // One block as large as the estimate grows the heap in one step; freed, it becomes the
  // room the document's blocks are carved from.
  const size_t size = file_size * kHeapPerFileByte;
  void *room = std::malloc(size);
  if (!room) return;
  advise_huge_pages_in(room, size < kHugePagesUpTo ? size : kHugePagesUpTo);
  std::free(room);
#else
  (void)path;
#endif
}

}  // namespace tintora::tool
