// The tools' heap set-up with the C library's allocator: a big file grows the heap once, by
// its estimate, and the block that grew it is given back to the heap at once (the tools' test
// suites link no mimalloc). Builds that check for leaks leave the heap alone, so there these
// tests check nothing and skip.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "internal/tool_heap.hh"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

// A file of size bytes that takes no room on the disk.
void make_sparse_file(const std::string &path, size_t size) {
  write_file(path, "");
  std::filesystem::resize_file(path, size);
}

TEST(ToolHeap, ABigFileGrowsTheHeapOnceAndKeepsNothingInUse) {
#if defined(TINTORA_LEAK_CHECKS) || !defined(__GLIBC__)
  GTEST_SKIP() << "the heap is left alone in this build";
#endif
  ScratchDir dir;
  const std::string big = dir / "big.json";
  const size_t size = tool::kBigFile;  // the smallest file that counts as big
  make_sparse_file(big, size);
  // In a child: the set-up changes the allocator's settings for the rest of the process.
  const int status = run_in_child([&] {
    const struct mallinfo2 before = ::mallinfo2();
    tool::prepare_heap_for(big.c_str());
    const struct mallinfo2 after = ::mallinfo2();
    const size_t estimate = size * tool::kHeapPerFileByte;
    if (after.arena < estimate) return 1;                           // the heap did not grow by it
    if (after.uordblks > before.uordblks + estimate / 2) return 2;  // the block is still in use
    void *block = std::malloc(estimate / 2);  // served from the grown heap, not a mapping
    const struct mallinfo2 served = ::mallinfo2();
    std::free(block);
    if (served.hblkhd != before.hblkhd || served.arena != after.arena) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(ToolHeap, SmallMissingAndSpecialFilesChangeNothing) {
#if defined(TINTORA_LEAK_CHECKS) || !defined(__GLIBC__)
  GTEST_SKIP() << "the heap is left alone in this build";
#endif
  ScratchDir dir;
  const std::string small = dir / "small.json";
  make_sparse_file(small, tool::kBigFile - 1);
  for (const std::string &path :
       {small, dir / "missing.json", dir.path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const int status = run_in_child([&] {
      const struct mallinfo2 before = ::mallinfo2();
      tool::prepare_heap_for(path.c_str());
      const struct mallinfo2 after = ::mallinfo2();
      return after.arena < before.arena + tool::kBigFile ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(run_in_child([] {
              tool::prepare_heap_for(nullptr);
              return 0;
            }),
            0);
}

}  // namespace
}  // namespace tintora::test
