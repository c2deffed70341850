// How the command-line tools treat their heap while they work on one big device database
// (header-only, for the tools; the library itself never changes its host's allocator).
//
// A tool loads one document, builds its tree (some million small blocks), writes its output
// and ends. With glibc's defaults every fresh 4 KiB page of that heap costs a page fault, the
// text of a large file lands in a mapping of its own, and freed memory goes back to the
// system only to be asked for again. So a tool grows the heap once, to a size estimated from
// the file, and never trims it. Where the tools are built with mimalloc (cmake/ToolHeap.cmake),
// it serves all of that itself. Either way the heap's first part takes huge pages by the one
// rule of internal/huge_pages.hh. Elsewhere, and in builds that check for leaks, nothing
// changes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>

#include "internal/huge_pages.hh"

#if defined(TINTORA_TOOL_MIMALLOC)
#include <mimalloc.h>
#include <sys/mman.h>

#include <cstdint>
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
// The size of the regular file at path when it is large enough for the set-up below; 0 for a
// missing, special or small file.
inline size_t big_file_size(const char *path) {
  struct stat status;
  if (!path || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const auto file_size = static_cast<size_t>(status.st_size);
  if (file_size < kBigFile || file_size > SIZE_MAX / (2 * kHeapPerFileByte)) return 0;
  return file_size;
}

#if defined(TINTORA_TOOL_MIMALLOC)
// mimalloc carves its segments from the arenas it is given before it asks the system for
// memory. An arena as large as the heap's huge-page part, advised before it is touched, gives
// the first segments huge pages; the rest come from the system with small pages. An arena
// holds whole segments (32 or 64 MiB, by mimalloc's version) at addresses aligned to their
// size: it starts on a multiple of kArenaAlign and is refused (and unmapped) when smaller
// than one segment.
inline constexpr size_t kArenaAlign = size_t{64} << 20;
inline constexpr size_t kArenaUnit = size_t{32} << 20;

inline void give_mimalloc_huge_pages(size_t heap_size) {
  const size_t size = huge_page_part(heap_size) & ~(kArenaUnit - 1);
  if (size == 0) return;
  const size_t mapped_size = size + kArenaAlign;
  void *mapped = ::mmap(nullptr, mapped_size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return;
  const uintptr_t start =
      (reinterpret_cast<uintptr_t>(mapped) + kArenaAlign - 1) & ~(uintptr_t{kArenaAlign} - 1);
  // The arena as an offset into the mapping, which keeps the pointer the mapping's own.
  const size_t head = start - reinterpret_cast<uintptr_t>(mapped);
  char *arena = static_cast<char *>(mapped) + head;
  // The slack around the aligned arena goes back at once.
  if (head != 0) ::munmap(mapped, head);
  if (mapped_size - head - size != 0) ::munmap(arena + size, mapped_size - head - size);
  advise_huge_pages(arena, size);
  if (!mi_manage_os_memory(arena, size, true, false, true, -1)) ::munmap(arena, size);
}
#endif

// Sets the heap up for loading the file at path (a missing, special or small file changes
// nothing).
inline void prepare_heap_for(const char *path) {
#if defined(TINTORA_LEAK_CHECKS)
  (void)path;
#elif defined(TINTORA_TOOL_MIMALLOC)
  // mimalloc grows and reuses its memory well by itself; it needs only the huge pages.
  const size_t file_size = big_file_size(path);
  if (file_size != 0) give_mimalloc_huge_pages(file_size * kHeapPerFileByte);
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
  advise_huge_pages(room, size);
  std::free(room);
#else
  (void)path;
#endif
}

}  // namespace tintora::tool
