// Taking paths apart, the directory and file tests, and directory creation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tintora.h"
#include "tintora_io/io_report.hh"
#include "test_support.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

std::string taken(char *text) {
  EXPECT_NE(text, nullptr);
  if (!text) return {};
  std::string copy(text);
  std::free(text);
  return copy;
}

TEST(PathParts, DirectoryPartCutsAtTheLastSlash) {
  const std::pair<const char *, const char *> cases[] = {
      {"/a/b/c.json", "/a/b"}, {"c.json", "."}, {"/c.json", ""}, {"a/", "a"}, {"", "."},
      {"a//b", "a/"}};
  for (const auto &[path, expected] : cases)
    EXPECT_EQ(taken(tintoraExtractPathFromFileName_(path)), expected) << path;
  EXPECT_EQ(tintoraExtractPathFromFileName_(nullptr), nullptr);
}

TEST(PathParts, ParentKeepsItsTrailingSlash) {
  const std::pair<const char *, const char *> cases[] = {
      {"/a/b/c", "/a/b/"}, {"/a/b/", "/a/"}, {"a/", "a"}, {"a", "a"},
      {"/", ""},           {"/a", "/"},      {"", ""}};
  for (const auto &[path, expected] : cases)
    EXPECT_EQ(taken(tintoraPathGetParent_(path)), expected) << path;
  EXPECT_EQ(tintoraPathGetParent_(nullptr), nullptr);
}

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directory(dir_ / "dir");
    write_file(dir_ / "file.json", "{}");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  }
  ScratchDir dir_;
  const std::string too_long_ = "/" + std::string(PATH_MAX + 10, 'x');
};

TEST_F(PathTest, DirectoryTest) {
  MessageRecorder messages;
  EXPECT_EQ(tintoraIsDirFull_((dir_ / "dir").c_str()), 1);
  EXPECT_EQ(tintoraIsDirFull_((dir_ / "file.json").c_str()), 0);
  EXPECT_EQ(tintoraIsDirFull_((dir_ / "missing").c_str()), 0);
  EXPECT_EQ(tintoraIsDirFull_(""), 0);
  EXPECT_EQ(tintoraIsDirFull_(too_long_.c_str()), 0);
  EXPECT_EQ(tintoraIsDirFull_(nullptr), 0);
  EXPECT_TRUE(messages.messages().empty());  // failures are reported only in verbose debug mode
}

TEST_F(PathTest, DirectoryTestReportsFailuresAtDebugLevelTwo) {
  ScopedDebugLevel debug(2);
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {dir_ / "missing",
       "tintoraIsDirFull_() A component of the name/file_name does not exist, or the file_name "
       "is an empty string: \"" +
           (dir_ / "missing") + "\""},
      {dir_ / "file.json/below", "tintoraIsDirFull_() ENOTDIR : " + (dir_ / "file.json/below")},
      {too_long_, "tintoraIsDirFull_() ENAMETOOLONG : /xxxx"},
      {dir_ / "loop_a",
       "tintoraIsDirFull_() Too many symbolic links encountered while traversing the name: " +
           (dir_ / "loop_a")},
  };
  fs::create_symlink(dir_ / "loop_b", dir_ / "loop_a");
  fs::create_symlink(dir_ / "loop_a", dir_ / "loop_b");
  for (const auto &c : cases) {
    MessageRecorder messages;
    EXPECT_EQ(tintoraIsDirFull_(c.path.c_str()), 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    EXPECT_EQ(messages.messages()[0].text.rfind("tintora_io:", 0), 0u);
    EXPECT_NE(messages.messages()[0].text.find(c.text), std::string::npos)
        << messages.messages()[0].text;
  }
}

TEST_F(PathTest, FileTest) {
  MessageRecorder messages;
  EXPECT_EQ(tintoraIsFileFull_((dir_ / "file.json").c_str(), "r"), 1);
  EXPECT_EQ(tintoraIsFileFull_("/dev/null", "r"), 1);  // devices pass, as regular files do
  EXPECT_EQ(tintoraIsFileFull_((dir_ / "dir").c_str(), "r"), 0);
  EXPECT_EQ(tintoraIsFileFull_((dir_ / "fifo").c_str(), "r"), 0);  // and is not opened
  EXPECT_EQ(tintoraIsFileFull_((dir_ / "missing").c_str(), "r"), 0);
  EXPECT_EQ(tintoraIsFileFull_(too_long_.c_str(), "r"), 0);
  EXPECT_EQ(tintoraIsFileFull_(nullptr, "r"), 0);
  EXPECT_EQ(tintoraIsFileFull_((dir_ / "file.json").c_str(), nullptr), 0);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PathTest, UnreadableFileFailsWithADebugMessage) {
  const tintora::test::WithoutRoot as_a_user(dir_.path());
  ASSERT_EQ(::chmod((dir_ / "file.json").c_str(), 0200), 0);
  MessageRecorder messages;
  EXPECT_EQ(tintoraIsFileFull_((dir_ / "file.json").c_str(), "r"), 0);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].level, tintoraLevelDebug);
  EXPECT_EQ(messages.messages()[0].text, "not existent: " + (dir_ / "file.json"));
}

// A directory the caller may not search: the report says so. Root searches every directory,
// so as root the check runs as nobody.
TEST_F(PathTest, DirectoryTestNamesADeniedSearch) {
  const std::string locked = dir_ / "locked";
  ASSERT_TRUE(fs::create_directory(locked));
  ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
  if (!tintora::test::running_as_root()) {
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  }
  const std::string inner = locked + "/inner";
  const int status = run_in_child([&] {
    if (tintora::test::running_as_root() && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      return 10;
    ScopedDebugLevel debug(2);
    MessageRecorder messages;
    if (tintoraIsDirFull_(inner.c_str()) != 0) return 1;
    if (messages.messages().size() != 1) return 2;
    const std::string wanted = "tintoraIsDirFull_() Permission denied: " + inner;
    return messages.messages()[0].text.find(wanted) != std::string::npos ? 0 : 3;
  });
  ::chmod(locked.c_str(), 0700);
  EXPECT_EQ(status, 0);
}

// Doubled slashes name the same directories; a relative path is made below the current
// directory, its missing leading directories too.
TEST_F(PathTest, MakeDirTakesDoubledSlashesAndRelativePaths) {
  EXPECT_EQ(tintoraMakeDir_((dir_.path() + "//dir//p///q/file.json").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "dir/p/q"));
  EXPECT_FALSE(fs::exists(dir_ / "dir/p/q/file.json"));
  const int status = run_in_child([&] {
    if (::chdir(dir_.path().c_str()) != 0) return 10;
    if (tintoraMakeDir_("rel/a//b/file.json") != 0) return 1;
    return fs::is_directory(dir_ / "rel/a/b") ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(PathTest, MakeDirCreatesEveryMissingLevel) {
  ScopedUmask umask(0);
  const std::string path = dir_ / "dir/x/y/z.json";
  EXPECT_EQ(tintoraMakeDir_(path.c_str()), 0);
  EXPECT_EQ(permission_bits(dir_ / "dir/x"), 0755u);
  EXPECT_EQ(permission_bits(dir_ / "dir/x/y"), 0755u);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(tintoraMakeDir_(path.c_str()), 0);  // nothing left to create

  EXPECT_EQ(tintoraMakeDir_((dir_ / "dir/a/b/").c_str()), 0);  // a trailing slash: b too
  EXPECT_TRUE(fs::is_directory(dir_ / "dir/a/b"));
}

TEST_F(PathTest, MakeDirWithoutWorkToDo) {
  EXPECT_EQ(tintoraMakeDir_(nullptr), 1);
  EXPECT_EQ(tintoraMakeDir_("no-slash.json"), 0);      // the current directory
  EXPECT_EQ(tintoraMakeDir_("/in-the-root.json"), 0);  // the root directory
  EXPECT_EQ(tintoraMakeDir_("/"), 0);
}

TEST_F(PathTest, MakeDirFailsBelowAFile) {
  const std::string path = dir_ / "file.json/x/y.json";
  EXPECT_EQ(tintoraMakeDir_(path.c_str()), -1);
  EXPECT_EQ(tintora::test::read_file(dir_ / "file.json"), "{}");

  ScopedDebugLevel debug(2);
  MessageRecorder messages;
  EXPECT_EQ(tintoraMakeDir_(path.c_str()), -1);
  bool named_the_path = false;
  for (const auto &message : messages.messages())
    named_the_path |= message.text.find("tintoraMakeDir_() ENOTDIR : " + path) != std::string::npos;
  EXPECT_TRUE(named_the_path);
}

// Several processes may create the same directories at once; one finding that another made
// a directory just before it is no failure.
TEST_F(PathTest, ConcurrentCreatorsAllSucceed) {
  constexpr int kThreads = 8, kTrees = 40;
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int tree = 0; tree < kTrees; ++tree) {
        const std::string path = dir_ / ("dir/t" + std::to_string(tree) + "/a/b/c/f.json");
        if (tintoraMakeDir_(path.c_str()) != 0) ++failures;
      }
    });
  go = true;
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(PathTest, MakeDirSurvivesPathsBeyondTheSystemLimit) {
  std::string deep = dir_ / "dir";
  for (int i = 0; i < 50000; ++i) deep += "/d";
  EXPECT_EQ(tintoraMakeDir_((deep + "/file.json").c_str()), -1);
  EXPECT_EQ(tintoraMakeDir_((too_long_ + "/file.json").c_str()), -1);
}

}  // namespace
}  // namespace tintora::test

namespace tintora::test {
namespace {

// Each reason a file-system call failed for has its own wording, naming the function and the
// path; an unlisted one takes the system's text.
TEST(FileErrorReports, EachReasonHasItsWording) {
  const struct {
    io::ErrnoWording wording;
    int error;
    const char *text;
  } cases[] = {
      {io::ErrnoWording::checks, ENOENT, "A component of the name/file_name does not exist"},
      {io::ErrnoWording::writing, ENOENT, "A component of the path/file_name does not exist"},
      {io::ErrnoWording::checks, EIO, "EIO : "},
      {io::ErrnoWording::writing, EACCES, "Permission denied: "},
      {io::ErrnoWording::checks, ENOTDIR, "ENOTDIR : "},
      {io::ErrnoWording::checks, ELOOP, "while traversing the name: "},
      {io::ErrnoWording::writing, ELOOP, "while traversing the path: "},
      {io::ErrnoWording::writing, ENAMETOOLONG, "ENAMETOOLONG : "},
      {io::ErrnoWording::checks, EOVERFLOW, "EOVERFLOW : "},
      {io::ErrnoWording::writing, ENOSPC, "No space left on device : "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    MessageRecorder messages;
    io::report_errno(c.wording, "tintoraSomeCall", "/some/path", c.error);
    ASSERT_EQ(messages.messages().size(), 1u);
    const MessageRecorder::Message &message = messages.messages()[0];
    EXPECT_EQ(message.level, tintoraLevelWarning);
    EXPECT_NE(message.text.find("tintoraSomeCall() "), std::string::npos) << message.text;
    EXPECT_NE(message.text.find(c.text), std::string::npos) << message.text;
    EXPECT_NE(message.text.find("/some/path"), std::string::npos) << message.text;
  }
}

}  // namespace
}  // namespace tintora::test
