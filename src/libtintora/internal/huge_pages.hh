// Advice for large blocks that are filled once from start to end, such as a written JSON text
// or a list of paths: huge pages take one page fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tintora {

// From this size on a block filled from start to end takes advice. glibc maps blocks of this
// size apart from the small ones unless a program raised its thresholds; advice on heap pages
// does no harm either.
inline constexpr size_t kHugePagesFrom = size_t{2} << 20;

// Asks for huge pages in the whole 2 MiB units inside a block, whatever its size. Only
// advice: where the system does not take it (transparent huge pages off), nothing changes.
inline void advise_huge_pages_in(void *block, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

// As advise_huge_pages_in, for a block of at least kHugePagesFrom bytes.
inline void advise_huge_pages(void *block, size_t size) {
  if (size >= kHugePagesFrom) advise_huge_pages_in(block, size);
}

// The size a block filled from start to end grows to from size bytes: twice that, and four
// times from kHugePagesFrom on, where each growth moves the block (grow_filled_block): the
// fewer moves, the fewer bytes copied and the fewer fresh pages the kernel clears. The room
// beyond the end is never touched, so it costs address space, not memory.
inline size_t grown_size(size_t size) {
  return size >= kHugePagesFrom ? 4 * size : 2 * size;
}

// Grows a malloc'd block being filled from start to end, of which the first used bytes are
// filled, to capacity bytes; the grown block, or NULL (the old one kept) when memory runs out.
// A small block grows by realloc. A large one moves into a new block that takes its advice
// before the copy first touches it: growing a large block by realloc would hand back pages
// touched without advice, and after advice has split its mapping, realloc can only copy too.
inline void *grow_filled_block(void *block, size_t used, size_t capacity) {
  if (capacity < kHugePagesFrom) return std::realloc(block, capacity);
  void *grown = std::malloc(capacity);
  if (!grown) return nullptr;
  advise_huge_pages(grown, capacity);
  if (used > 0) std::memcpy(grown, block, used);
  std::free(block);
  return grown;
}

}  // namespace tintora
