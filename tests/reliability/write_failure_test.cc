// Writes that fail part-way — a full disk, the file size limit, a read-only directory or a
// read-only file — through both writers of a database: the tool's -a -f FILE -w and a key
// write of the library. Each must end unsuccessfully with a message that names the file, and
// leave the old database byte for byte and no temporary file beside it. A tool run whose
// standard output lands on a full disk must fail too.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reliability_support.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsSubsetOf;

constexpr const char *kAddedDevices =
    R"({"org":{"zephyrane":{"tintora":{"device":{"scanner":[)"
    R"({"manufacturer":"Korvik Imaging","model":"Added 1"}]}}}}})";
constexpr const char *kKey = "org/zephyrane/tintora/settings/last_profile";
// The system's reasons the writers name (in the C locale the tests run in).
const std::string kDiskFull = "No space left on device";
const std::string kNoPermission = "Permission denied";
// Larger than any message or printed document of a run, smaller than any rewrite of the
// database below.
constexpr rlim_t kFileSizeLimit = 4096;

// The example devices with a long member beside them: every rewrite keeps that member, so
// it is larger than the file size limit, while the document the tool prints is not.
std::string database_text() {
  std::string text = example_database();
  text.insert(text.find('{') + 1, "\n  \"notes\": \"" + std::string(8000, 'n') + "\",");
  return text;
}

// One way of writing the database, and what it says when that fails.
struct Writer {
  const char *name;
  std::string program;
  std::vector<std::string> args;
  std::string failure_text;
  std::string failure_output;  // its standard output on failure, when fixed
};

class WriteFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(added(), kAddedDevices);
    write_file(db(), database_text());
  }
  void TearDown() override {
    std::error_code ignored;  // a read-only directory must become removable again
    fs::permissions(db().parent_path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  fs::path db() const { return home_.user_db(); }
  fs::path added() const { return home_.dir() / "added.json"; }
  fs::path scratch() const { return home_.dir(); }

  std::vector<Writer> writers() const {
    return {{"tool",
             TINTORA_DEVICE_PATH,
             {"-a", "-f", added().string(), "-w"},
             "Could not write file " + db().string(),
             ""},
            {"key",
             TINTORA_SET_KEY_PATH,
             {kKey, "written"},
             "Writing failed for [" + db().string() + "]",
             "1\n"}};
  }

  // Runs every writer so: each must fail, name the system's reason for it, and leave
  // everything as it was.
  void expect_each_writer_fails(const std::string &reason, const ToolLimits &limits,
                                const ChildSetup &setup = {}) const {
    for (const Writer &writer : writers()) {
      SCOPED_TRACE(writer.name);
      const bool existed = fs::exists(db());
      const std::string before = read_file(db());
      ChildSetup child = setup;
      child.environment.push_back("LC_ALL=C");  // the reasons in English
      const std::string program =
          setup.user ? reachable_copy(writer.program, child) : writer.program;
      const ToolRun run = run_program(program, writer.args, scratch(), limits, child);
      EXPECT_EQ(run.exit_code, 1) << run.err;
      EXPECT_THAT(run.err, HasSubstr(writer.failure_text));
      EXPECT_THAT(run.err, HasSubstr(": " + reason + "\n"));
      if (!writer.failure_output.empty()) {
        EXPECT_EQ(run.out, writer.failure_output);
      }
      EXPECT_EQ(fs::exists(db()), existed);
      EXPECT_TRUE(read_file(db()) == before) << "the database changed";
      EXPECT_THAT(names_in(db().parent_path()),
                  IsSubsetOf(std::vector<std::string>{"tintora.json", "tintora.json.lock"}));
    }
  }

  // Another user cannot reach a build tree inside a private folder (a checkout in a plain
  // mktemp -d directory, say), so such a writer runs from a copy in the scratch folder, with
  // a copy of the library beside it that the loader finds first.
  std::string reachable_copy(const std::string &program, ChildSetup &setup) const {
    const fs::path folder = scratch() / "bin";
    fs::create_directories(folder);
    fs::permissions(folder, static_cast<fs::perms>(0755));
    const auto copy = fs::copy_options::overwrite_existing;
    fs::copy_file(TINTORA_LIBRARY_PATH, folder / TINTORA_LIBRARY_SONAME, copy);
    const fs::path program_copy = folder / fs::path(program).filename();
    fs::copy_file(program, program_copy, copy);
    setup.environment.push_back("LD_LIBRARY_PATH=" + folder.string());
    return program_copy.string();
  }

  // Runs every writer so: each must succeed and change the database.
  void expect_each_writer_succeeds(const ChildSetup &setup) const {
    for (const Writer &writer : writers()) {
      SCOPED_TRACE(writer.name);
      const std::string before = read_file(db());
      const ToolRun run = run_program(writer.program, writer.args, scratch(), {}, setup);
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_FALSE(read_file(db()) == before) << "the database was not written";
    }
  }

  ScratchHome home_;
};

// The preload library makes the disk look full below the database's directory.
ChildSetup disk_full(const fs::path &directory, const std::string &calls,
                     const std::string &bytes_first) {
  ChildSetup setup;
  std::string asan = "verify_asan_link_order=0";  // the preload library comes before ASan
  if (const char *options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  setup.environment = {"LD_PRELOAD=" + std::string(TINTORA_ENOSPC_SHIM_PATH),
                       "TINTORA_TEST_ENOSPC_DIR=" + fs::canonical(directory).string(),
                       "TINTORA_TEST_ENOSPC_CALLS=" + calls,
                       "TINTORA_TEST_ENOSPC_AFTER=" + bytes_first, "ASAN_OPTIONS=" + asan};
  return setup;
}

TEST_F(WriteFailure, WritersSucceedWhenTheFullDiskIsElsewhere) {
  const fs::path elsewhere = home_.dir() / "elsewhere";
  fs::create_directories(elsewhere);
  expect_each_writer_succeeds(disk_full(elsewhere, "write,fsync", "0"));
}

struct DiskFullCase {
  const char *name;
  const char *calls;
  const char *bytes_first;

  friend void PrintTo(const DiskFullCase &c, std::ostream *out) { *out << c.name; }
};

class DiskFull : public WriteFailure, public ::testing::WithParamInterface<DiskFullCase> {};

TEST_P(DiskFull, LeavesTheOldDatabase) {
  expect_each_writer_fails(kDiskFull, {},
                           disk_full(db().parent_path(), GetParam().calls, GetParam().bytes_first));
}

INSTANTIATE_TEST_SUITE_P(Failures, DiskFull,
                         ::testing::Values(DiskFullCase{"FirstWrite", "write", "0"},
                                           DiskFullCase{"AfterAShortWrite", "write", "1000"},
                                           DiskFullCase{"OnlyTheSync", "fsync", "0"},
                                           DiskFullCase{"OnlyTheClose", "close", "0"}),
                         [](const auto &row) { return std::string(row.param.name); });

// A writer that would make the database anew must not leave an empty or partial one.
TEST_F(WriteFailure, DiskFullLeavesNoNewDatabaseBehind) {
  fs::remove(db());
  expect_each_writer_fails(kDiskFull, {}, disk_full(db().parent_path(), "write", "50"));
}

// A document or listing cut off on a full disk must not pass for a whole one. (Standard
// output is written by the C library's own stdio, which no preload library sees; /dev/full
// is the full disk here.)
TEST_F(WriteFailure, ToolOutputOnAFullDiskFailsTheRun) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ChildSetup setup;
  setup.output = "/dev/full";
  for (const char *command : {"-j", "-l"}) {
    SCOPED_TRACE(command);
    const ToolRun run = run_program(TINTORA_DEVICE_PATH, {command}, scratch(), {}, setup);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, HasSubstr("Could not write the standard output: "));
  }
}

// Past the limit a write raises SIGXFSZ, whose default action would kill the writer.
TEST_F(WriteFailure, FileSizeLimitLeavesTheOldDatabaseAndKillsNoWriter) {
  ToolLimits limits;
  limits.file_size = kFileSizeLimit;
  expect_each_writer_fails("File too large", limits);
}

enum class ReadOnly { kDirectory, kFile, kLock };

// Makes the database's directory, the database file itself, or its lock file (made here, as
// a run of another user would leave it), read-only for the writer.
// As root the writer runs as an unprivileged user, who owns what it could otherwise write.
ChildSetup make_read_only(const fs::path &root, const fs::path &db, ReadOnly what) {
  const fs::path directory = db.parent_path();
  ChildSetup setup;
  if (running_as_root()) {
    setup.user = kUnprivilegedUser;
    for (fs::path level = directory; level != root.parent_path(); level = level.parent_path())
      fs::permissions(level, static_cast<fs::perms>(0755));
    const gid_t group = static_cast<gid_t>(kUnprivilegedUser);
    EXPECT_EQ(::chown(db.c_str(), kUnprivilegedUser, group), 0);
    if (what != ReadOnly::kDirectory) {
      EXPECT_EQ(::chown(directory.c_str(), kUnprivilegedUser, group), 0);
    }
  }
  if (what == ReadOnly::kDirectory) {
    fs::permissions(directory, static_cast<fs::perms>(0555));
  } else if (what == ReadOnly::kFile) {
    fs::permissions(db, static_cast<fs::perms>(0444));
  } else {
    const fs::path lock = db.string() + ".lock";
    write_file(lock, "");
    fs::permissions(lock, static_cast<fs::perms>(0444));
  }
  return setup;
}

TEST_F(WriteFailure, ReadOnlyDirectoryLeavesTheOldDatabase) {
  expect_each_writer_fails(kNoPermission, {},
                           make_read_only(scratch(), db(), ReadOnly::kDirectory));
}

// Without the lock a concurrent writer's change would be lost: no writer goes on unlocked.
TEST_F(WriteFailure, ALockFileTheWriterCannotOpenLeavesTheOldDatabase) {
  expect_each_writer_fails(kNoPermission, {}, make_read_only(scratch(), db(), ReadOnly::kLock));
}

TEST_F(WriteFailure, ReadOnlyFileIsLeftAsItWas) {
  expect_each_writer_fails(kNoPermission, {}, make_read_only(scratch(), db(), ReadOnly::kFile));
  EXPECT_EQ(fs::status(db()).permissions(), static_cast<fs::perms>(0444));
}

}  // namespace
}  // namespace tintora::test
