// Writing files: the directory is made first, the bytes replace the old content in one step,
// and a failed write leaves the old content as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/scoped_env.hh"
#include "internal/file_lock.hh"
#include "internal/replace_in_folder.hh"
#include "internal/sudo_owner.hh"
#include "tintora.h"
#include "tintora_io/file_io.hh"
#include "test_support.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

size_t write_string(const std::string &path, const std::string &content) {
  return tintoraWriteFile(path.c_str(), content.data(), content.size());
}

class WriteFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // The directory holds exactly these names: no temporary file was left behind.
  void expect_only(const std::string &directory, std::vector<std::string> names) {
    std::vector<std::string> found = directory_entries(directory);
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
  }

  ScratchDir dir_;
};

TEST_F(WriteFileTest, CreatesTheDirectoriesAndWritesExactlyTheBytes) {
  const std::string path = dir_ / "x/y/out.json";
  MessageRecorder messages;
  EXPECT_EQ(tintoraWriteFile(path.c_str(), "abc", 3), 3u);
  EXPECT_EQ(read_file(path), "abc");
  expect_only(dir_ / "x/y", {"out.json"});
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(WriteFileTest, ReplacesLongerAndShorterContent) {
  const std::string path = dir_ / "out.json";
  const std::string contents[] = {"a long first content", "short", std::string("a\0b", 3)};
  for (const std::string &content : contents) {
    EXPECT_EQ(write_string(path, content), content.size());
    EXPECT_EQ(read_file(path), content);
  }
  expect_only(dir_.path(), {"out.json"});
}

TEST_F(WriteFileTest, NoDataLeavesTheFileAloneAndSaysSo) {
  const std::string existing = dir_ / "existing.json";
  write_file(existing, "old");
  const std::string missing = dir_ / "missing.json";
  const struct {
    const std::string &path;
    const void *data;
    size_t size;
  } cases[] = {{existing, nullptr, 3}, {existing, "new", 0}, {missing, nullptr, 0}};
  for (const auto &c : cases) {
    MessageRecorder messages;
    EXPECT_EQ(tintoraWriteFile(c.path.c_str(), c.data, c.size), 0u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    EXPECT_EQ(messages.messages()[0].text.rfind("tintora_io:", 0), 0u);
    EXPECT_NE(messages.messages()[0].text.find("tintoraWriteFile() no data to write into: \"" +
                                               c.path + "\""),
              std::string::npos)
        << messages.messages()[0].text;
  }
  EXPECT_EQ(read_file(existing), "old");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(WriteFileTest, NullPathIsSilent) {
  MessageRecorder messages;
  EXPECT_EQ(tintoraWriteFile(nullptr, "abc", 3), 0u);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(WriteFileTest, FailsWhenTheDirectoryCannotBeMade) {
  write_file(dir_ / "blocker", "a file");
  EXPECT_EQ(write_string(dir_ / "blocker/sub/out.json", "abc"), 0u);
  EXPECT_EQ(read_file(dir_ / "blocker"), "a file");
}

// A directory that cannot be made ends the write there, for every way of writing: what is
// reported is the directory's failure alone (no write of the file is tried and reported on
// top), the content maker is never asked, and errno names the reason.
TEST_F(WriteFileTest, ADirectoryThatCannotBeMadeIsTheOnlyFailureReported) {
  write_file(dir_ / "blocker", "a file");
  const std::string path = dir_ / "blocker/sub/out.json";
  bool asked = false;
  const auto make = [&asked](const io::PieceWriter &write_piece) {
    asked = true;
    return write_piece("abc");
  };
  const struct {
    const char *what;
    std::function<bool()> write;
  } writes[] = {
      {"tintoraWriteFile", [&] { return write_string(path, "abc") != 0; }},
      {"tintoraWriteFile without data", [&] { return tintoraWriteFile(path.c_str(), "", 0) != 0; }},
      {"write_file_as_made", [&] { return io::write_file_as_made(path.c_str(), make); }},
  };
  for (const auto &write : writes) {
    SCOPED_TRACE(write.what);
    const ScopedDebugLevel debug(2);
    MessageRecorder messages;
    errno = 0;
    EXPECT_FALSE(write.write());
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(asked);
    ASSERT_FALSE(messages.messages().empty());
    for (const auto &message : messages.messages()) {
      EXPECT_EQ(message.text.find("tintoraWriteFile"), std::string::npos) << message.text;
    }
    EXPECT_NE(messages.messages().back().text.find("tintoraMakeDir_() "), std::string::npos);
  }
  EXPECT_EQ(read_file(dir_ / "blocker"), "a file");
}

TEST_F(WriteFileTest, FailsOnADirectoryAndLeavesNothingBehind) {
  fs::create_directory(dir_ / "target");
  write_file(dir_ / "target/inside", "kept");
  ScopedDebugLevel debug(2);
  MessageRecorder messages;
  EXPECT_EQ(write_string(dir_ / "target", "abc"), 0u);
  EXPECT_EQ(read_file(dir_ / "target/inside"), "kept");
  expect_only(dir_.path(), {"target"});
  ASSERT_FALSE(messages.messages().empty());
  EXPECT_NE(messages.messages().back().text.find("tintoraWriteFile() "), std::string::npos);
  EXPECT_NE(messages.messages().back().text.find(dir_ / "target"), std::string::npos);
}

TEST_F(WriteFileTest, OtherBadPathsFailCleanly) {
  EXPECT_EQ(write_string("", "abc"), 0u);
  EXPECT_EQ(write_string(dir_.path() + "/" + std::string(PATH_MAX + 10, 'x'), "abc"), 0u);
  EXPECT_EQ(write_string(dir_ / std::string(300, 'n'), "abc"), 0u);  // longer than a name may be
  expect_only(dir_.path(), {});
}

// A writer without a descriptor left for its temporary file fails with that reason, for a new
// file and for one it would replace, and leaves the directory as it was.
TEST_F(WriteFileTest, NoDescriptorLeftFailsWithEmfileAndChangesNothing) {
  const std::string old_file = dir_ / "old.json";
  write_file(old_file, "old");
  const int status = run_in_child([&] {
    // A small limit, every descriptor below it taken.
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
    while (::dup(STDERR_FILENO) >= 0) {
    }
    if (errno != EMFILE) return 11;
    MessageRecorder messages;
    for (const std::string &path : {old_file, dir_ / "new.json"}) {
      errno = 0;
      if (write_string(path, "new") != 0) return 1;
      if (errno != EMFILE) return 2;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(old_file), "old");
  expect_only(dir_.path(), {"old.json"});
}

// A lock file that is a dangling link is made where the link leads, as an open that creates
// would; the lock is taken there.
TEST_F(WriteFileTest, ALockFileThatIsADanglingLinkIsMadeWhereItLeads) {
  const std::string database = dir_ / "settings.json";
  write_file(database, "{}");
  fs::create_directory(dir_ / "locks");
  fs::create_symlink(dir_ / "locks/settings.lock", database + ".lock");
  const FileLock lock(database);
  EXPECT_TRUE(lock.locked());
  EXPECT_EQ(lock.error(), 0);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "locks/settings.lock"));
  EXPECT_TRUE(fs::is_symlink(database + ".lock"));
}

// Replacing a file inside an open folder (the tools' profile installs): the new bytes with the
// old file's mode; a temporary that cannot be made or filled gives the step's errno and leaves
// the folder as it was. The failures run in children, each under its limit.
TEST_F(WriteFileTest, ReplacingInAFolderIsWholeOrNotAtAll) {
  const std::string folder = dir_ / "icc";
  write_file(folder + "/profile.icc", "old");
  ASSERT_EQ(::chmod((folder + "/profile.icc").c_str(), 0640), 0);
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  struct stat existing {};
  ASSERT_EQ(::stat((folder + "/profile.icc").c_str(), &existing), 0);
  const auto no_descriptor_left = [] {
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    while (::dup(STDERR_FILENO) >= 0) {
    }
    return true;
  };
  const auto file_size_limit = [] {
    const rlimit limit{2, 2};
    ::signal(SIGXFSZ, SIG_IGN);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  const struct {
    const char *what;
    std::function<bool()> limit;
    int error;
  } failures[] = {
      {"no descriptor left", no_descriptor_left, EMFILE},
      {"past the file size limit", file_size_limit, EFBIG},
  };
  for (const auto &failure : failures) {
    SCOPED_TRACE(failure.what);
    const int status = run_in_child([&] {
      if (!failure.limit()) return 10;
      const int error = replace_in_folder(folder_fd, "profile.icc", "new content", &existing);
      return error == failure.error ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(folder + "/profile.icc"), "old");
    expect_only(folder, {"profile.icc"});
  }
  EXPECT_EQ(replace_in_folder(folder_fd, "profile.icc", "new content", &existing), 0);
  EXPECT_EQ(read_file(folder + "/profile.icc"), "new content");
  EXPECT_EQ(permission_bits(folder + "/profile.icc"), 0640u);
  expect_only(folder, {"profile.icc"});
  ::close(folder_fd);
}

// Taking the lock removes the temporaries of the database whose writer is gone, and only
// those: a running writer's, another file's, and names that only look like a temporary's stay.
TEST_F(WriteFileTest, TakingTheLockRemovesOnlyTheTemporariesOfGoneWriters) {
  const std::string database = dir_ / "settings.json";
  write_file(database, "{}");
  const std::string gone = "2147483000";  // above every process number the kernel gives
  const std::string own = std::to_string(::getpid());
  const std::vector<std::string> kept = {
      ".settings.json.tmp." + own + ".0.1",
      ".settings.json.tmp.abc.0.1",
      ".settings.json.tmp.0.0.1",
      ".settings.json.tmp.-5.0.1",
      ".settings.json.tmp.99999999999999999999.0.1",
      ".settings.json.tmp." + gone,
      ".settings.json.tmp." + gone + "x.0.1",
      ".other.json.tmp." + gone + ".0.1",
      "settings.json.tmp." + gone + ".0.1",
  };
  const std::vector<std::string> removed = {".settings.json.tmp." + gone + ".0.1",
                                            ".settings.json.tmp." + gone + ".7.99"};
  for (const std::string &name : kept) write_file(dir_ / name, "kept");
  for (const std::string &name : removed) write_file(dir_ / name, "half a database");
  {
    const FileLock lock(database);
    ASSERT_TRUE(lock.locked());
  }
  std::vector<std::string> expected = kept;
  expected.push_back("settings.json");
  expected.push_back("settings.json.lock");
  expect_only(dir_.path(), expected);
}

TEST_F(WriteFileTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  write_file(dir_ / "real/settings.json", "old");
  fs::create_directory(dir_ / "links");
  fs::create_symlink("../real/settings.json", dir_ / "links/relative.json");
  fs::create_symlink(dir_ / "links/relative.json", dir_ / "chain.json");

  EXPECT_EQ(write_string(dir_ / "links/relative.json", "first"), 5u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "links/relative.json"));
  EXPECT_EQ(read_file(dir_ / "real/settings.json"), "first");

  EXPECT_EQ(write_string(dir_ / "chain.json", "second"), 6u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "chain.json"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "links/relative.json"));
  EXPECT_EQ(read_file(dir_ / "real/settings.json"), "second");
  expect_only(dir_ / "real", {"settings.json"});
  expect_only(dir_ / "links", {"relative.json"});
}

// A link whose target is longer than a first guess at its length: a target cut short would
// send the write to another file.
TEST_F(WriteFileTest, SymbolicLinkWithALongTargetIsFollowed) {
  std::string target = dir_.path();
  for (int i = 0; i < 12; ++i) target += "/directory-with-a-long-name-" + std::to_string(i);
  fs::create_directories(target);
  target += "/settings.json";
  ASSERT_GT(target.size(), 300u);
  write_file(target, "old");
  fs::create_symlink(target, dir_ / "link.json");
  EXPECT_EQ(write_string(dir_ / "link.json", "new"), 3u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(read_file(target), "new");
}

TEST_F(WriteFileTest, SymbolicLinkLoopFails) {
  fs::create_symlink(dir_ / "b.json", dir_ / "a.json");
  fs::create_symlink(dir_ / "a.json", dir_ / "b.json");
  EXPECT_EQ(write_string(dir_ / "a.json", "abc"), 0u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "a.json"));
}

TEST_F(WriteFileTest, ExistingFileKeepsItsPermissions) {
  ScopedUmask umask(022);
  const std::string path = dir_ / "private.json";
  write_file(path, "old");
  for (const mode_t mode : {0600u, 0640u, 0604u}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(write_string(path, "new"), 3u);
    EXPECT_EQ(permission_bits(path), mode);
  }
}

// Root rewriting a user's database must leave it the user's: the replacement is a new file,
// which would otherwise belong to root and lock its owner out of it.
// Whichever of owner and group differ from root's, the replaced file keeps both.
TEST_F(WriteFileTest, RootKeepsTheOwnerOfAFileItReplaces) {
  if (!tintora::test::running_as_root()) GTEST_SKIP() << "only root can give a file away";
  const std::string path = dir_ / "users.json";
  const std::pair<uid_t, gid_t> owners[] = {{65534, 65534}, {65534, 0}, {0, 65534}, {0, 0}};
  for (const auto &[owner, group] : owners) {
    SCOPED_TRACE(std::to_string(owner) + ":" + std::to_string(group));
    write_file(path, "old");
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(write_string(path, "new"), 3u);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(permission_bits(path), 0640u);
    EXPECT_EQ(read_file(path), "new");
  }
}

TEST_F(WriteFileTest, NewFileGetsWhatFopenWouldGive) {
  for (const mode_t mask : {000u, 022u, 027u}) {
    ScopedUmask umask(mask);
    const std::string path = dir_ / ("new" + std::to_string(mask) + ".json");
    EXPECT_EQ(write_string(path, "new"), 3u);
    EXPECT_EQ(permission_bits(path), 0666u & ~mask);
  }
}

// Writing beyond the file size limit fails without touching the old content, whether the
// process ignores SIGXFSZ or would be killed by it. The limit is set in a child only.
TEST_F(WriteFileTest, FileSizeLimitLeavesTheOldContent) {
  const std::string path = dir_ / "limited.json";
  const std::string big(100000, 'b');
  for (const bool ignore_signal : {true, false}) {
    SCOPED_TRACE(ignore_signal ? "SIGXFSZ ignored" : "SIGXFSZ default");
    write_file(path, "old content");
    const int status = run_in_child([&] {
      if (ignore_signal) ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1000, 1000};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
      if (write_string(path, big) != 0) return 1;
      size_t length = 0;
      char *seen = tintoraOpenFile(path.c_str(), &length);
      const bool untouched = seen && std::string(seen, length) == "old content";
      std::free(seen);
      if (!untouched) return 3;
      if (write_string(path, "small") != 5) return 2;  // still within the limit: works
      return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(path), "small");
    expect_only(dir_.path(), {"limited.json"});
  }
}

// A write past the file size limit leaves the signal mask as the caller had it: a caller that
// blocks SIGXFSZ itself keeps it blocked, and the signal the write raised stays pending for it;
// for any other caller none is left pending. In children, each under the limit.
TEST_F(WriteFileTest, FileSizeLimitLeavesTheCallersSignalMaskAndPendingSignals) {
  const std::string path = dir_ / "limited.json";
  for (const bool caller_blocks : {true, false}) {
    SCOPED_TRACE(caller_blocks ? "caller blocks SIGXFSZ" : "caller does not block SIGXFSZ");
    const int status = run_in_child([&] {
      sigset_t size_signal;
      sigemptyset(&size_signal);
      sigaddset(&size_signal, SIGXFSZ);
      if (caller_blocks && pthread_sigmask(SIG_BLOCK, &size_signal, nullptr) != 0) return 10;
      const rlimit limit{4, 4};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
      if (write_string(path, std::string(100, 'x')) != 0) return 1;
      if (errno != EFBIG) return 2;
      sigset_t mask, pending;
      if (pthread_sigmask(SIG_SETMASK, nullptr, &mask) != 0 || sigpending(&pending) != 0) return 12;
      if (sigismember(&mask, SIGXFSZ) != (caller_blocks ? 1 : 0)) return 3;
      if (sigismember(&pending, SIGXFSZ) != (caller_blocks ? 1 : 0)) return 4;
      return 0;
    });
    EXPECT_EQ(status, 0);
  }
  expect_only(dir_.path(), {});
}

// Content made while it is written: every piece goes in, in order; a maker that gives up part
// way, or a piece that cannot be written, leaves the old content and no temporary behind.
TEST_F(WriteFileTest, ContentMadeWhileWrittenReplacesTheFileWholeOrNotAtAll) {
  const std::string path = dir_ / "made.json";
  const auto pieces = [](bool give_up) {
    return [give_up](const io::PieceWriter &write_piece) {
      for (const char *piece : {"first ", "second ", "third"})
        if (!write_piece(piece)) return false;
      return !give_up;
    };
  };
  EXPECT_TRUE(io::write_file_as_made(path.c_str(), pieces(false)));
  EXPECT_EQ(read_file(path), "first second third");

  write_file(path, "old content");
  errno = EINVAL;
  EXPECT_FALSE(io::write_file_as_made(path.c_str(), pieces(true)));
  EXPECT_EQ(errno, 0);  // the maker's own reason, not the file's
  EXPECT_EQ(read_file(path), "old content");
  expect_only(dir_.path(), {"made.json"});

  const int status = run_in_child([&] {
    const rlimit limit{8, 8};  // the second piece goes past the limit
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    if (io::write_file_as_made(path.c_str(), pieces(false))) return 1;
    return errno == EFBIG ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(path), "old content");
  expect_only(dir_.path(), {"made.json"});
}

// Nothing is made beside the file before the first piece comes: a maker that gives up before
// it (an edit that changed nothing) leaves the folder as it was while it runs, too.
TEST_F(WriteFileTest, AMakerThatGivesUpBeforeItsFirstPieceMakesNothingBesideTheFile) {
  const std::string path = dir_ / "kept.json";
  write_file(path, "old content");
  std::vector<std::string> seen;
  errno = EINVAL;
  EXPECT_FALSE(io::write_file_as_made(path.c_str(), [&](const io::PieceWriter &) {
    seen = directory_entries(dir_.path());
    return false;
  }));
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"kept.json"});
  EXPECT_EQ(read_file(path), "old content");

  // A maker that writes no piece at all and succeeds makes the file empty.
  EXPECT_TRUE(io::write_file_as_made(path.c_str(), [](const io::PieceWriter &) { return true; }));
  EXPECT_EQ(read_file(path), "");
  expect_only(dir_.path(), {"kept.json"});
}

TEST_F(WriteFileTest, FailedWriteInAReadOnlyDirectoryLeavesTheOldContent) {
  const std::string path = dir_ / "ro/settings.json";
  write_file(path, "old");
  const tintora::test::WithoutRoot as_a_user(dir_.path());
  ASSERT_EQ(::chmod((dir_ / "ro").c_str(), 0555), 0);
  EXPECT_EQ(write_string(path, "new"), 0u);
  EXPECT_EQ(read_file(path), "old");
  ::chmod((dir_ / "ro").c_str(), 0755);
  expect_only(dir_ / "ro", {"settings.json"});
}

TEST_F(WriteFileTest, ReadOnlyFileIsNotReplaced) {
  const std::string path = dir_ / "protected.json";
  write_file(path, "old");
  const tintora::test::WithoutRoot as_a_user(dir_.path());
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(write_string(path, "new"), 0u);
  EXPECT_EQ(read_file(path), "old");
  expect_only(dir_.path(), {"protected.json"});
}

// While one thread replaces the file again and again, a reader only ever sees one whole
// version or the other.
TEST_F(WriteFileTest, ReaderNeverSeesAHalfWrittenFile) {
  const std::string path = dir_ / "busy.json";
  const std::string versions[] = {std::string(50000, 'a'), std::string(70000, 'b')};
  write_file(path, versions[0]);
  std::atomic<bool> writing{true};
  std::atomic<int> failed_writes{0};
  std::thread writer([&] {
    for (int i = 0; i < 100; ++i)
      if (write_string(path, versions[i % 2]) != versions[i % 2].size()) ++failed_writes;
    writing = false;
  });
  int reads = 0, torn = 0;
  while (writing || reads == 0) {
    size_t length = 0;
    char *block = tintoraOpenFile(path.c_str(), &length);
    const std::string seen = block ? std::string(block, length) : std::string("<missing>");
    std::free(block);
    if (seen != versions[0] && seen != versions[1]) ++torn;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// SUDO_UID and SUDO_GID are read as atoi reads them (callers rely on that), saturating
// instead of overflowing; the invoking user is known only when both are set.
TEST(SudoVariables, ReadAsAtoiReadsThemWithoutOverflow) {
  const struct {
    const char *text;
    long value;
  } cases[] = {
      {"42", 42},
      {"  \t\n42", 42},
      {"+7", 7},
      {"-3", -3},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"--5", 0},
      {"9223372036854775807", LONG_MAX},
      {"9223372036854775808", LONG_MAX},
      {"99999999999999999999", LONG_MAX},
      {"-9223372036854775807", -LONG_MAX},
      {"-99999999999999999999", LONG_MIN},
  };
  for (const auto &[text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(sudo::leading_integer(text), value);
  }
  ScopedEnvironment environment({"SUDO_UID", "SUDO_GID"});
  EXPECT_FALSE(sudo::invoking_user());
  environment.set("SUDO_UID", "1000");
  EXPECT_FALSE(sudo::invoking_user());
  environment.set("SUDO_GID", "1001x");
  const std::optional<sudo::InvokingUser> user = sudo::invoking_user();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->uid, 1000u);
  EXPECT_EQ(user->gid, 1001u);
  environment.set("SUDO_UID", std::nullopt);
  EXPECT_FALSE(sudo::invoking_user());
}

using Owner = std::pair<uid_t, gid_t>;

Owner owner_of(const std::string &path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  return {info.st_uid, info.st_gid};
}

// Under sudo, what root makes in the invoking user's folder is theirs, so that the user's own
// later writes can replace and lock it; a replaced file keeps its owner, and root's own folders
// and runs without sudo stay root's.
TEST_F(WriteFileTest, UnderSudoNewFilesInTheUsersFolderAreTheirs) {
  if (!running_as_root()) GTEST_SKIP() << "needs to run as root";
  const Owner user{12345, 12346}, root{0, 0}, other{23456, 23457};
  const std::string home = dir_ / "home";
  const std::string system = dir_ / "system";
  fs::create_directories(home);
  fs::create_directories(system);
  ASSERT_EQ(::chown(home.c_str(), user.first, user.second), 0);
  const auto write_and_lock = [&](const std::string &path) {
    ASSERT_EQ(write_string(path, "{}"), 2u);
    const FileLock lock(path);
    EXPECT_TRUE(lock.locked());
  };
  {
    const ScopedEnv uid("SUDO_UID", std::to_string(user.first));
    const ScopedEnv gid("SUDO_GID", std::to_string(user.second));
    write_and_lock(home + "/settings/tintora.json");
    EXPECT_EQ(owner_of(home + "/settings"), user);
    EXPECT_EQ(owner_of(home + "/settings/tintora.json"), user);
    EXPECT_EQ(owner_of(home + "/settings/tintora.json.lock"), user);

    ASSERT_EQ(::chown((home + "/settings/tintora.json").c_str(), other.first, other.second), 0);
    ASSERT_EQ(write_string(home + "/settings/tintora.json", "{ }"), 3u);
    EXPECT_EQ(owner_of(home + "/settings/tintora.json"), other);

    write_and_lock(system + "/settings/tintora.json");
    EXPECT_EQ(owner_of(system + "/settings"), root);
    EXPECT_EQ(owner_of(system + "/settings/tintora.json"), root);
    EXPECT_EQ(owner_of(system + "/settings/tintora.json.lock"), root);
  }
  const ScopedEnv no_uid("SUDO_UID", std::nullopt);
  write_and_lock(home + "/other/tintora.json");
  EXPECT_EQ(owner_of(home + "/other/tintora.json"), root);
  EXPECT_EQ(owner_of(home + "/other/tintora.json.lock"), root);
}

// The descriptors this process has open, by number.
std::vector<std::string> open_descriptors() {
  std::vector<std::string> numbers = directory_entries("/proc/self/fd");
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// A chain of links is followed as the kernel follows it: forty links and no more; every
// spelling of one database file (through a linked directory, with "." and "..", through a
// relative link) gives one lock file.
TEST_F(WriteFileTest, LinksAreFollowedFortyDeepAndEverySpellingSharesOneLock) {
  write_file(dir_ / "real/settings.json", "{}");
  const std::string database = fs::canonical(dir_ / "real/settings.json");
  std::string chain = database;
  for (int link = 1; link <= 41; ++link) {
    const std::string next = dir_ / ("hop" + std::to_string(link));
    fs::create_symlink(chain, next);
    chain = next;
    if (link == 40) {
      EXPECT_EQ(resolve_links(chain.c_str()).value_or(""), database);
      EXPECT_EQ(canonical_file_path(chain), database);
    }
  }
  errno = 0;
  EXPECT_FALSE(resolve_links(chain.c_str()));
  EXPECT_EQ(errno, ELOOP);

  fs::create_directory_symlink("real", dir_ / "linked");
  fs::create_directory(dir_ / "other");
  fs::create_symlink("../real/settings.json", dir_ / "other/relative.json");
  for (const std::string &spelling :
       {dir_ / "linked/settings.json", dir_ / "real/./settings.json",
        dir_ / "other/../real/settings.json", dir_ / "other/relative.json",
        dir_ / "linked/../other/relative.json"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(canonical_file_path(spelling), database);
    const FileLock lock(spelling);
    EXPECT_EQ(lock.path(), database + ".lock");
  }
  EXPECT_EQ(canonical_file_path(dir_ / "missing/settings.json"), dir_ / "missing/settings.json");
  EXPECT_EQ(directory_of("/settings.json"), "/");
  EXPECT_EQ(directory_of("settings.json"), ".");
  EXPECT_EQ(final_name("settings.json"), "settings.json");
}

// A lock file that cannot be opened for writing leaves the writer without the lock, with the
// open's errno: a directory in its place, a missing directory, a read-only lock file of
// another user's making.
TEST_F(WriteFileTest, ALockFileThatCannotBeOpenedGivesItsError) {
  const std::string database = dir_ / "settings.json";
  write_file(database, "{}");
  fs::create_directory(database + ".lock");
  write_file(dir_ / "readonly.json", "{}");
  write_file(dir_ / "readonly.json.lock", "");
  ASSERT_EQ(::chmod((dir_ / "readonly.json.lock").c_str(), 0444), 0);
  const WithoutRoot nobody(dir_.path());
  const struct {
    std::string database;
    int error;
  } cases[] = {
      {database, EISDIR},
      {dir_ / "missing/settings.json", ENOENT},
      {dir_ / "readonly.json", EACCES},
  };
  for (const auto &[path, error] : cases) {
    SCOPED_TRACE(path);
    const FileLock lock(path);
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(lock.error(), error);
  }
  EXPECT_TRUE(fs::is_directory(database + ".lock"));
}

// The temporaries a lock taken through a link removes are those beside the file the link
// names; and a temporary whose writer runs as another user (so that kill says EPERM) or whose
// number only wraps round to a gone writer's is kept.
TEST_F(WriteFileTest, TheLockRemovesGoneWritersTemporariesBesideTheLinkedFile) {
  const std::string database = dir_ / "real/settings.json";
  write_file(database, "{}");
  fs::create_symlink(database, dir_ / "link.json");
  const std::string gone = "2147483000";
  const std::string orphan = ".settings.json.tmp." + gone + ".0.1";
  // A writer of another user: as root, a child that took another user's ids for good (root's
  // real id would let kill reach init); otherwise init.
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  pid_t others = 1;
  if (running_as_root()) {
    others = ::fork();
    ASSERT_GE(others, 0);
    if (others == 0) {
      char byte;
      ::close(hold[1]);
      if (::setgid(23457) != 0 || ::setuid(23456) != 0) ::_exit(1);
      ::_exit(static_cast<int>(::read(hold[0], &byte, 1)));
    }
  }
  ::close(hold[0]);
  const std::string init_writers = ".settings.json.tmp." + std::to_string(others) + ".0.1";
  const std::string wrapped =
      ".settings.json.tmp." + std::to_string(4294967296L + 2147483000L) + ".0.1";
  for (const std::string &name : {orphan, init_writers, wrapped})
    write_file(dir_ / ("real/" + name), "half a database");
  write_file(dir_ / (".link.json.tmp." + gone + ".0.1"), "not the database's");
  {
    const WithoutRoot nobody(dir_.path());
    const FileLock lock(dir_ / "link.json");
    ASSERT_TRUE(lock.locked());
  }
  ::close(hold[1]);
  if (others != 1) ::waitpid(others, nullptr, 0);
  expect_only(dir_ / "real", {"settings.json", "settings.json.lock", init_writers, wrapped});
  EXPECT_TRUE(fs::exists(dir_ / (".link.json.tmp." + gone + ".0.1")));
}

// A rename that fails (a directory stands at the name) leaves the folder as it was; a link at
// the name is itself replaced, its target untouched; the gone writers' temporaries are found
// again on each replace through the same folder descriptor; a new file gets 0666 less the umask.
TEST_F(WriteFileTest, ReplacingInAFolderReplacesTheNameItself) {
  ScopedUmask umask(027);
  const std::string folder = dir_ / "icc";
  fs::create_directories(folder + "/taken.icc");
  write_file(dir_ / "outside.icc", "outside");
  fs::create_symlink(dir_ / "outside.icc", folder + "/linked.icc");
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  EXPECT_EQ(replace_in_folder(folder_fd, "taken.icc", "new", nullptr), EISDIR);
  expect_only(folder, {"taken.icc", "linked.icc"});

  EXPECT_EQ(replace_in_folder(folder_fd, "linked.icc", "new", nullptr), 0);
  EXPECT_FALSE(fs::is_symlink(folder + "/linked.icc"));
  EXPECT_EQ(read_file(folder + "/linked.icc"), "new");
  EXPECT_EQ(permission_bits(folder + "/linked.icc"), 0640u);
  EXPECT_EQ(read_file(dir_ / "outside.icc"), "outside");

  write_file(folder + "/.linked.icc.tmp.2147483000.0.1", "half a profile");
  EXPECT_EQ(replace_in_folder(folder_fd, "linked.icc", "newer", nullptr), 0);
  EXPECT_EQ(read_file(folder + "/linked.icc"), "newer");
  expect_only(folder, {"taken.icc", "linked.icc"});
  ::close(folder_fd);
}

// Locking, writing and replacing in a folder close every descriptor they open, on success and
// on failure.
TEST_F(WriteFileTest, NoDescriptorIsLeftOpen) {
  const std::string database = dir_ / "settings.json";
  write_file(database, "{}");
  write_file(dir_ / ".settings.json.tmp.2147483000.0.1", "half a database");
  fs::create_directory(dir_ / "taken.json");
  const int folder_fd = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  const std::vector<std::string> before = open_descriptors();
  {
    const FileLock lock(database);
    EXPECT_TRUE(lock.locked());
    const FileLock refused(dir_ / "missing/settings.json");
    EXPECT_FALSE(refused.locked());
  }
  EXPECT_EQ(write_string(database, "{ }"), 3u);
  EXPECT_EQ(write_string(dir_ / "taken.json", "{ }"), 0u);
  EXPECT_EQ(replace_in_folder(folder_fd, "profile.icc", "new", nullptr), 0);
  EXPECT_EQ(replace_in_folder(folder_fd, "taken.json", "new", nullptr), EISDIR);
  EXPECT_EQ(open_descriptors(), before);
  ::close(folder_fd);
}

// SUDO_UID naming root itself gives nothing away, whatever SUDO_GID says.
TEST_F(WriteFileTest, UnderSudoFromRootNothingIsGivenAway) {
  if (!running_as_root()) GTEST_SKIP() << "needs to run as root";
  const ScopedEnv uid("SUDO_UID", "0");
  const ScopedEnv gid("SUDO_GID", "23457");
  ASSERT_EQ(write_string(dir_ / "settings/tintora.json", "{}"), 2u);
  const FileLock lock(dir_ / "settings/tintora.json");
  EXPECT_TRUE(lock.locked());
  for (const char *made : {"settings", "settings/tintora.json", "settings/tintora.json.lock"})
    EXPECT_EQ(owner_of(dir_ / made), Owner(0, 0)) << made;
}

}  // namespace
}  // namespace tintora::test
