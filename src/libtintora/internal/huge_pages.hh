// The one rule for transparent huge pages, in the library and in the tools' heap: advice for
// large blocks filled once from start to end (a read or written JSON text, a list of paths)
// and for a tool's heap built once for a large database. A huge page takes one page fault per
// 2 MiB instead of 512, but the system must find a free 2 MiB block for it, and clear it.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tintora {

// From this size on a block filled from start to end takes advice. glibc maps blocks of this
// size apart from the small ones unless a program raised its thresholds; advice on heap pages
// does no harm either.
inline constexpr size_t kHugePagesFrom = size_t{2} << 20;

// The most of one block or heap that takes advice, from its start. The first huge pages of a
// run come from free 2 MiB blocks the system has at hand and pay; beyond a few dozen of them
// they come ever more from memory it must first compact or, on virtual machines that hand free
// memory back to their host, fault in again 4 KiB at a time, which costs more than the small
// pages' faults they spare. Measured with scripts/bench's tools at 200,000 devices (a heap of
// 0.5-0.9 GB), with mimalloc and with glibc's malloc: advice on the first 64 MiB made every
// tool 2-15 % faster than with huge pages off; on the first 128 MiB find was 9-10 % slower
// than with them off with either allocator, and advice on the whole heap made find, list and
// tintora_device -j 34-45 % slower.
inline constexpr size_t kHugePagesUpTo = size_t{64} << 20;

// Whether the process can have transparent huge pages at all: not when the system has them
// off ("never"), nor when they are refused to the process (prctl PR_SET_THP_DISABLE, which
// children inherit). Asked afresh at each call: it comes before the advice for a block of
// megabytes, and a process may refuse them at any time.
inline bool transparent_huge_pages_granted() {
#ifdef PR_GET_THP_DISABLE
  if (::prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1) return false;
#endif
  const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // a kernel without them
  char mode[128] = {};
  const ssize_t got = ::read(fd, mode, sizeof mode - 1);
  ::close(fd);
  return got > 0 && !std::strstr(mode, "[never]");
}

// The part of a block or heap of size bytes, from its start, that takes advice: none with
// huge pages off or for a block below kHugePagesFrom, at most kHugePagesUpTo.
inline size_t huge_page_part(size_t size) {
  if (size < kHugePagesFrom || !transparent_huge_pages_granted()) return 0;
  return size < kHugePagesUpTo ? size : kHugePagesUpTo;
}

// Asks for huge pages in the whole 2 MiB units inside the huge_page_part of a block (or heap)
// of size bytes. Only advice: where the system does not take it, nothing changes.
inline void advise_huge_pages(void *block, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + huge_page_part(size)) & ~(kHugePage - 1);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the address is the block's own, rounded to a page.
  if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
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
