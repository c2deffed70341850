// The one rule for huge pages: a large block takes advice on its first part only, and none
// when the process has transparent huge pages refused.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "internal/huge_pages.hh"

namespace tintora::test {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A mapping of size bytes starting on a huge-page boundary, unmapped at the end.
class AlignedMapping {
 public:
  explicit AlignedMapping(size_t size) : mapped_size_(size + kHugePage) {
    mapped_ = ::mmap(nullptr, mapped_size_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped_ == MAP_FAILED) return;
    start_ = (reinterpret_cast<uintptr_t>(mapped_) + kHugePage - 1) & ~(kHugePage - 1);
  }
  ~AlignedMapping() {
    if (mapped_ != MAP_FAILED) ::munmap(mapped_, mapped_size_);
  }
  AlignedMapping(const AlignedMapping &) = delete;
  AlignedMapping &operator=(const AlignedMapping &) = delete;
  bool ok() const { return mapped_ != MAP_FAILED; }
  void *block() const { return reinterpret_cast<void *>(start_); }
  uintptr_t start() const { return start_; }

 private:
  size_t mapped_size_;
  void *mapped_ = MAP_FAILED;
  uintptr_t start_ = 0;
};

// The bytes of [begin, end) that lie in mappings advised for huge pages (VmFlags "hg" in
// /proc/self/smaps).
size_t advised_bytes_in(uintptr_t begin, uintptr_t end) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  uintptr_t from = 0, to = 0;
  size_t advised = 0;
  while (std::getline(smaps, line)) {
    unsigned long long a = 0, b = 0;
    char dash = 0;
    std::istringstream words(line);
    if (line.find("VmFlags:") == 0) {
      const bool hg = line.find(" hg") != std::string::npos;
      const uintptr_t lo = from > begin ? from : begin, hi = to < end ? to : end;
      if (hg && hi > lo) advised += hi - lo;
    } else if (words >> std::hex >> a >> dash >> b && dash == '-') {
      from = static_cast<uintptr_t>(a);
      to = static_cast<uintptr_t>(b);
    }
  }
  return advised;
}

TEST(HugePages, ALargeBlockTakesAdviceOnItsFirstPartOnly) {
  if (!transparent_huge_pages_granted()) GTEST_SKIP() << "transparent huge pages are off";
  const size_t cap = kHugePagesUpTo;
  // Blocks smaller than the cap are advised whole (their whole 2 MiB units), larger ones up
  // to the cap.
  const std::pair<size_t, size_t> cases[] = {
      {kHugePagesFrom, kHugePagesFrom}, {cap, cap}, {cap + 16 * kHugePage, cap}, {3 * cap, cap}};
  for (const auto &[size, advised] : cases) {
    AlignedMapping mapping(size);
    ASSERT_TRUE(mapping.ok());
    advise_huge_pages(mapping.block(), size);
    EXPECT_EQ(advised_bytes_in(mapping.start(), mapping.start() + size), advised) << size;
  }
}

TEST(HugePages, NothingIsAdvisedWhenTheProcessHasThemRefused) {
  // In a child, so that the refusal stays there.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const size_t size = 8 * kHugePage;
    AlignedMapping mapping(size);
    if (!mapping.ok() || ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) ::_exit(2);
    advise_huge_pages(mapping.block(), size);
    ::_exit(advised_bytes_in(mapping.start(), mapping.start() + size) == 0 &&
                    huge_page_part(size) == 0
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: advised all the same, 2: no mapping or no prctl";
}

}  // namespace
}  // namespace tintora::test
