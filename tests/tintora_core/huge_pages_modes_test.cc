// Whether a process has transparent huge pages, by each mode the system may be in: the mode
// file is replaced inside a mount namespace of a child's own (root only; skipped where the
// namespace cannot be made). Asking leaves no descriptor open.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "internal/huge_pages.hh"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

constexpr const char *kModeFolder = "/sys/kernel/mm/transparent_hugepage";

// In a child: the mode folder replaced by an empty one holding mode (no file for none); then
// whether huge pages are granted (0 no, 1 yes), or 2 when the folder could not be replaced.
int granted_with(const std::optional<std::string> &mode) {
  return run_in_child([&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        // Changing propagation takes no source or type; "none" names them for valgrind, which
        // reads every argument.
        ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", kModeFolder, "tmpfs", 0, nullptr) != 0)
      return 2;
    if (mode) std::ofstream(std::string(kModeFolder) + "/enabled") << *mode;
    return transparent_huge_pages_granted() ? 1 : 0;
  });
}

TEST(HugePages, GrantedExactlyWhenTheSystemModeIsNotNever) {
  if (!running_as_root()) GTEST_SKIP() << "needs to run as root";
  const struct {
    const char *what;
    std::optional<std::string> mode;
    int granted;
  } cases[] = {
      {"always", "[always] madvise never\n", 1},  {"madvise", "always [madvise] never\n", 1},
      {"never", "always madvise [never]\n", 0},   {"an empty mode file", "", 0},
      {"a kernel without them", std::nullopt, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const int granted = granted_with(c.mode);
    if (granted == 2) GTEST_SKIP() << "no mount namespace of a child's own here";
    EXPECT_EQ(granted, c.granted);
  }
}

}  // namespace
}  // namespace tintora::test

namespace tintora::test {
namespace {

// Asking whether huge pages are granted closes the mode file it reads.
TEST(HugePages, AskingLeavesNoDescriptorOpen) {
  const auto open_descriptors = [] {
    size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
      ++count;
    return count;
  };
  const size_t before = open_descriptors();
  for (int i = 0; i < 50; ++i) transparent_huge_pages_granted();
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace tintora::test
