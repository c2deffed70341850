// Writing keys into a scope's database file: set, delete, new files, damaged files and
// concurrent writers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/child_exit.hh"
#include "internal/file_lock.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_db/db_fixture.hh"

namespace tintora::test {
namespace {

const std::string kMonitor = tintora::test::kMonitorKey;

class SetString : public tintora::test::ScratchDatabase {
 protected:
  static std::string key(const std::string &name) { return kMonitor + "/" + name; }
};

TEST_F(SetString, SetThenGetKeepsTheOtherKeys) {
  write_file(user_file(), monitor_document("\"a\": \"1\", \"n\": 42"));
  ASSERT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_USER, "two", nullptr), 0);
  EXPECT_EQ(lookup(key("b").c_str()), "two");
  EXPECT_EQ(lookup(key("a").c_str()), "1");
  EXPECT_EQ(lookup(key("n").c_str()), "42");

  // Overwriting an existing value, whatever it held.
  ASSERT_EQ(tintoraDBSetString(key("n").c_str(), tintoraSCOPE_USER, "x\"y\\z", "delete"), 0);
  EXPECT_EQ(lookup(key("n").c_str()), "x\"y\\z");
}

TEST_F(SetString, DeleteRemovesTheKeyOnly) {
  write_file(user_file(), monitor_document("\"a\": \"1\", \"b\": \"2\""));
  ASSERT_EQ(tintoraDBSetString(key("a").c_str(), tintoraSCOPE_USER, nullptr, "delete"), 0);
  EXPECT_EQ(lookup(key("a").c_str()), "<none>");
  EXPECT_EQ(lookup(key("b").c_str()), "2");
}

TEST_F(SetString, NullValueWithoutDeleteLeavesAStringNode) {
  write_file(user_file(), monitor_document("\"a\": \"1\""));
  for (const char *action : {static_cast<const char *>(nullptr), "Delete", "keep"}) {
    ASSERT_EQ(tintoraDBSetString(key("a").c_str(), tintoraSCOPE_USER, nullptr, action), 0);
    tintora::test::DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
    ASSERT_EQ(handle.configs(), 1);
    tintoraJValue *node = tintoraJTreeGetValue(handle.config(0)->quor, 0, key("a").c_str());
    ASSERT_NE(node, nullptr) << (action ? action : "NULL");
    EXPECT_EQ(node->type, tintoraJTypeString);
  }
}

TEST_F(SetString, ScopeWithoutAFileGetsANewFileAndItsDirectories) {
  ASSERT_FALSE(std::filesystem::exists(config_home()));
  ASSERT_EQ(tintoraDBSetString("org/zephyrane/tintora/key", tintoraSCOPE_USER, "v", nullptr), 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(user_file()));
  EXPECT_EQ(read_file(user_file()),
            "{\n  \"org\": {\n    \"zephyrane\": {\n      \"tintora\": {\n        \"key\": "
            "\"v\"\n      }\n    }\n  }\n}");

  ASSERT_EQ(tintoraDBSetString("org/k", tintoraSCOPE_SYSTEM, "s", nullptr), 0);
  EXPECT_EQ(lookup("org/k", tintoraSCOPE_SYSTEM), "s");
  EXPECT_EQ(lookup("org/k", tintoraSCOPE_USER), "<none>");
}

TEST_F(SetString, AllScopeWritesTheUsersFileWhenThereIsOneElseTheSystems) {
  write_file(system_file(), monitor_document("\"a\": \"system\""));
  ASSERT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_ALL, "into system", nullptr), 0);
  EXPECT_EQ(lookup(key("b").c_str(), tintoraSCOPE_SYSTEM), "into system");
  EXPECT_FALSE(std::filesystem::exists(user_file()));

  write_file(user_file(), monitor_document("\"a\": \"user\""));
  ASSERT_EQ(tintoraDBSetString(key("c").c_str(), tintoraSCOPE_ALL, "into user", nullptr), 0);
  EXPECT_EQ(lookup(key("c").c_str(), tintoraSCOPE_USER), "into user");
  EXPECT_EQ(lookup(key("c").c_str(), tintoraSCOPE_SYSTEM), "<none>");
}

TEST_F(SetString, OtherScopesEditTheUsersFileInsteadOfReplacingIt) {
  write_file(user_file(), monitor_document("\"a\": \"1\""));
  ASSERT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_MACHINE, "2", nullptr), 0);
  EXPECT_EQ(lookup(key("a").c_str(), tintoraSCOPE_USER), "1");
  EXPECT_EQ(lookup(key("b").c_str(), tintoraSCOPE_USER), "2");
}

TEST_F(SetString, NullKeyPathWritesNothing) {
  EXPECT_EQ(tintoraDBSetString(nullptr, tintoraSCOPE_USER, "v", nullptr), -1);
  EXPECT_FALSE(std::filesystem::exists(user_file()));
}

TEST_F(SetString, NoDatabasePathIsAWriteFailure) {
  tintora::test::ScopedEnv no_config_home("XDG_CONFIG_HOME", std::nullopt);
  tintora::test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(tintoraDBSetString("org/k", tintoraSCOPE_USER, "v", nullptr), 1);
  EXPECT_TRUE(reported(tintoraLevelError, "Writing failed for [")) << messages().size();
}

// A key write with XDG_CONFIG_HOME set but empty goes where the unset variable leads.
TEST_F(SetString, AnEmptyConfigHomeCountsAsUnset) {
  tintora::test::ScopedEnv empty_config_home("XDG_CONFIG_HOME", "");
  EXPECT_EQ(tintoraDBSetString("org/k", tintoraSCOPE_USER, "v", nullptr), 0);
  EXPECT_EQ(lookup("org/k", tintoraSCOPE_USER), "v");
  EXPECT_TRUE(std::filesystem::exists(user_file()));
}

TEST_F(SetString, AFileThatIsNotJsonIsNeverReplaced) {
  const std::string damaged = "{\"org\": {\"zephyrane\": {\"a\": \"1\",, }";
  write_file(user_file(), damaged);
  write_file(system_file(), monitor_document("\"a\": \"system\""));

  // Reading takes the file as absent and leaves it alone.
  EXPECT_EQ(lookup(key("a").c_str()), "system");
  EXPECT_EQ(read_file(user_file()), damaged);

  for (int scope : {tintoraSCOPE_USER, tintoraSCOPE_ALL}) {
    clear_messages();
    EXPECT_EQ(tintoraDBSetString(key("b").c_str(), scope, "v", nullptr), 1) << scope;
    EXPECT_TRUE(reported(tintoraLevelError, user_file().string())) << scope;
    EXPECT_EQ(read_file(user_file()), damaged) << scope;
  }
  EXPECT_EQ(lookup(key("b").c_str(), tintoraSCOPE_SYSTEM), "<none>");
}

// A text the tree would cut (a NUL escape, a lone surrogate, in a text or a member name) is
// never written back: the file stays as it was and the report names the member.
TEST_F(SetString, AFileWithATextTheTreeWouldCutIsNeverReplaced) {
  const std::string cases[] = {
      monitor_document("\"a\": \"ab\\u0000cd\""),
      monitor_document("\"a\": \"\\ud800x\""),
      monitor_document("\"a\": \"1\", \"k\\u0000x\": \"hidden\""),
  };
  for (const std::string &text : cases) {
    SCOPED_TRACE(text);
    write_file(user_file(), text);
    clear_messages();
    EXPECT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_USER, "v", nullptr), 1);
    EXPECT_TRUE(reported(tintoraLevelError, kMonitor)) << "the member is named";
    EXPECT_EQ(read_file(user_file()), text);
  }
}

// Comments are dropped by the rewrite, after a warning naming the first one's line.
TEST_F(SetString, CommentsAreWarnedAboutBeforeTheyAreDropped) {
  write_file(user_file(), "{\n  // why\n  \"org\": {\"a\": \"1\"}\n}");
  clear_messages();
  ASSERT_EQ(tintoraDBSetString("org/b", tintoraSCOPE_USER, "v", nullptr), 0);
  EXPECT_TRUE(reported(tintoraLevelWarning, "line 2 holds a comment"));
  EXPECT_EQ(lookup("org/a", tintoraSCOPE_USER), "1");
  EXPECT_EQ(read_file(user_file()).find("why"), std::string::npos);
}

// A byte-order mark is read past and not written back.
TEST_F(SetString, AByteOrderMarkIsSkippedAndNotWritten) {
  write_file(user_file(), "\xEF\xBB\xBF" + monitor_document("\"a\": \"1\""));
  ASSERT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_USER, "2", nullptr), 0);
  EXPECT_EQ(read_file(user_file()).rfind("{", 0), 0u);
  EXPECT_EQ(lookup(key("a").c_str()), "1");
  EXPECT_EQ(lookup(key("b").c_str()), "2");
}

// The file's other numbers keep their spelling: a key write changes that one value only.
TEST_F(SetString, TheOtherNumbersKeepTheirSpelling) {
  write_file(user_file(), monitor_document(R"("gamma": 2.0, "lux": 1E3, "x": 2.50)"));
  ASSERT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_USER, "2", nullptr), 0);
  const std::string written = read_file(user_file());
  for (const char *spelling : {"2.0", "1E3", "2.50"})
    EXPECT_NE(written.find(std::string(": ") + spelling), std::string::npos) << written;
  EXPECT_EQ(lookup(key("b").c_str()), "2");
}

TEST_F(SetString, AnEmptyFileIsFilledLikeAMissingOne) {
  write_file(user_file(), "");
  ASSERT_EQ(tintoraDBSetString("org/k", tintoraSCOPE_USER, "v", nullptr), 0);
  EXPECT_EQ(lookup("org/k", tintoraSCOPE_USER), "v");
}

TEST_F(SetString, AWriterThatDiedHoldingTheLockNeitherBlocksNorLeavesItsTemporary) {
  write_file(user_file(), monitor_document("\"a\": \"1\""));
  const std::filesystem::path directory = user_file().parent_path();
  const auto temporary_of = [&](pid_t pid) {
    return directory / (".tintora.json.tmp." + std::to_string(pid) + ".0.0");
  };
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    tintora::FileLock lock(user_file().string());
    write_file(temporary_of(::getpid()), "{\"half\": ");
    ::raise(SIGKILL);  // dies holding the lock, in the middle of its write
    tintora::test::child_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));
  // A temporary of a process that still runs, and one of another file, are not its to remove.
  write_file(temporary_of(::getpid()), "");
  const std::filesystem::path other =
      directory / (".other.json.tmp." + std::to_string(holder) + ".0.0");
  write_file(other, "");

  ASSERT_EQ(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_USER, "2", nullptr), 0);
  EXPECT_EQ(lookup(key("b").c_str()), "2");
  EXPECT_FALSE(std::filesystem::exists(temporary_of(holder)));
  EXPECT_TRUE(std::filesystem::exists(temporary_of(::getpid())));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(SetString, ReadingTakesNoLock) {
  write_file(user_file(), monitor_document("\"a\": \"1\""));
  // A second flock on its own descriptor would wait for this one, even in one process.
  const tintora::FileLock writer(user_file().string());
  ASSERT_TRUE(writer.locked());
  EXPECT_EQ(lookup(key("a").c_str()), "1");
}

TEST_F(SetString, ConcurrentWritersOfDistinctKeysLoseNoKey) {
  constexpr int kWriters = 8;
  constexpr int kKeysEach = 50;
  write_file(user_file(), monitor_document("\"seed\": \"0\""));

  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kKeysEach; ++i) {
        const std::string name = key("w" + std::to_string(writer) + "_" + std::to_string(i));
        failures += tintoraDBSetString(name.c_str(), tintoraSCOPE_USER, "set", nullptr) != 0;
      }
      tintora::test::child_exit(failures == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  tintora::test::DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  ASSERT_EQ(handle.configs(), 1);
  int missing = 0;
  for (int writer = 0; writer < kWriters; ++writer)
    for (int i = 0; i < kKeysEach; ++i) {
      const std::string name = key("w" + std::to_string(writer) + "_" + std::to_string(i));
      const char *value = nullptr;
      if (tintoraDB_GetString(handle.db, name.c_str(), &value) != 0 || !value) ++missing;
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(lookup(key("seed").c_str()), "0");
}

// The writes the issue of a forgotten "/profile_name" or a missing "[N]" makes: each would
// replace a device, a class array or the whole device node with one string.
TEST_F(SetString, AKeyWriteNeverReplacesAContainer) {
  const std::string devices = "org/zephyrane/tintora/device";
  struct Case {
    std::string document;
    std::string key_path;
    bool deletes;
    std::string named;  // what the message says stands in the way
  };
  const Case cases[] = {
      {monitor_document("\"a\": \"1\""), kMonitor, false,
       "the key " + kMonitor + " holds an object"},
      {monitor_document("\"a\": \"1\""), devices, false, "holds an object"},
      {monitor_document("\"a\": \"1\""), devices + "/monitor", true, "holds an array"},
      {monitor_document("\"a\": \"1\""), devices + "/monitor/profile_name", false,
       "needs an object at " + devices + "/monitor, but an array stands there"},
      {monitor_document("\"a\": \"1\""), devices + "/[0]/x", false,
       "needs an array at " + devices + ", but an object stands there"},
      {monitor_document("\"a\": \"1\""), key("a/b"), false, "but a string stands there"},
      {monitor_document("\"a\": \"1\""), key("a/b"), true, "but a string stands there"},
      {monitor_document("\"n\": 2"), key("n/[]"), false, "but a number stands there"},
      {monitor_document("\"t\": true"), key("t/x"), false, "but true stands there"},
      {"[{\"org\": {}}]", "org/x", false, "the top level of the database is an array"},
      {"\"text\"", "org/x", false, "the top level of the database is a string"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key_path + (c.deletes ? " (delete)" : ""));
    write_file(user_file(), c.document);
    clear_messages();
    const int result =
        c.deletes ? tintoraDBSetString(c.key_path.c_str(), tintoraSCOPE_USER, nullptr, "delete")
                  : tintoraDBSetString(c.key_path.c_str(), tintoraSCOPE_USER, "dell.icc", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(read_file(user_file()), c.document);
    EXPECT_TRUE(reported(tintoraLevelError, c.named)) << messages().size();
    EXPECT_TRUE(reported(tintoraLevelError, user_file().string()));
  }
}

TEST_F(SetString, AKeyWriteFillsNullsAndNewFilesButKeepsTheirTopLevelAnObject) {
  write_file(user_file(), "{\"org\": {\"n\": null, \"s\": \"1\"}}");
  ASSERT_EQ(tintoraDBSetString("org/n/[]/x", tintoraSCOPE_USER, "v", nullptr), 0);
  EXPECT_EQ(lookup("org/n/[0]/x"), "v");
  ASSERT_EQ(tintoraDBSetString("org/s", tintoraSCOPE_USER, "2", nullptr), 0);
  EXPECT_EQ(lookup("org/s"), "2");

  std::filesystem::remove(user_file());
  EXPECT_EQ(tintoraDBSetString("[0]/x", tintoraSCOPE_USER, "v", nullptr), 1);
  EXPECT_TRUE(reported(tintoraLevelError, "the top level of the database is an object"));
  EXPECT_FALSE(std::filesystem::exists(user_file()));
}

// Unlocked, a concurrent writer's change would be lost.
TEST_F(SetString, NoKeyIsWrittenWithoutTheLock) {
  const std::string document = monitor_document("\"a\": \"1\"");
  write_file(user_file(), document);
  std::filesystem::create_directory(user_file().string() + ".lock");
  EXPECT_EQ(tintoraDBSetString(key("a").c_str(), tintoraSCOPE_USER, "2", nullptr), 1);
  EXPECT_EQ(tintoraDBSetString(key("a").c_str(), tintoraSCOPE_USER, nullptr, "delete"), 1);
  EXPECT_EQ(read_file(user_file()), document);
  EXPECT_TRUE(reported(tintoraLevelError, "cannot lock " + user_file().string() + ".lock"));
  EXPECT_TRUE(reported(tintoraLevelError, "Is a directory"));
}

// Whether child waits for a flock on the file at path (as /proc/locks shows a waiter: "->");
// false once the child has ended instead.
bool waits_for_lock(pid_t child, const std::filesystem::path &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  const std::string pid = " " + std::to_string(child) + " ";
  for (;;) {
    std::istringstream locks(read_file("/proc/locks"));
    for (std::string line; std::getline(locks, line);)
      if (line.find("-> FLOCK") != std::string::npos && line.find(pid) != std::string::npos &&
          line.find(inode) != std::string::npos)
        return true;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != 0) return false;
    ::usleep(1000);
  }
}

// A file of the scope that appears or goes while the writer waits for the lock sends it to
// the file that is now the scope's; when that keeps changing, the third file it has locked is
// the one it writes, and the file that appeared last is left as it was.
TEST_F(SetString, AWriterFollowsTheScopesFileWhileItWaitsButOnlyThreeTimes) {
  const std::string system_text = monitor_document("\"a\": \"system\"");
  const std::string user_text = monitor_document("\"a\": \"user\"");
  write_file(system_file(), system_text);
  std::filesystem::create_directories(user_file().parent_path());
  // The writer starts once the system's file is locked; a lock taken before the fork would be
  // the writer's too, through the descriptor it inherits.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(go[1]);
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) tintora::test::child_exit(2);
    tintora::test::child_exit(tintoraDBSetString(key("b").c_str(), tintoraSCOPE_ALL, "2", nullptr));
  }
  ::close(go[0]);
  auto system_lock = std::make_unique<tintora::FileLock>(system_file().string());
  ASSERT_TRUE(system_lock->locked());
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::close(go[1]);
  const std::string system_lock_file = system_file().string() + ".lock";
  const std::string user_lock_file = user_file().string() + ".lock";

  ASSERT_TRUE(waits_for_lock(writer, system_lock_file));
  auto user_lock = std::make_unique<tintora::FileLock>(user_file().string());
  write_file(user_file(), user_text);
  system_lock.reset();
  ASSERT_TRUE(waits_for_lock(writer, user_lock_file)) << "the user's new file was not followed";
  system_lock = std::make_unique<tintora::FileLock>(system_file().string());
  std::filesystem::remove(user_file());
  user_lock.reset();
  ASSERT_TRUE(waits_for_lock(writer, system_lock_file)) << "the removed file was not left";
  write_file(user_file(), user_text);
  system_lock.reset();

  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(user_file()), user_text);
  const std::string written = read_file(system_file());
  EXPECT_NE(written.find("\"b\": \"2\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"a\": \"system\""), std::string::npos) << written;
}

TEST(CheckKeyWrite, TellsWhyAndTakesNullArguments) {
  const tintora::unique_jtree tree(tintoraJTreeParse("{\"a\": {\"b\": [\"x\"]}}", nullptr, 0));
  char *reason = reinterpret_cast<char *>(1);
  EXPECT_EQ(tintoraDBCheckKeyWrite(tree.get(), "a/b/[0]", nullptr, &reason), 0);
  EXPECT_EQ(reason, nullptr);
  EXPECT_EQ(tintoraDBCheckKeyWrite(tree.get(), "a/c/d", nullptr, nullptr), 0);
  EXPECT_EQ(tintoraDBCheckKeyWrite(nullptr, "a/b", nullptr, nullptr), 0);  // an empty database
  EXPECT_EQ(tintoraDBCheckKeyWrite(tree.get(), "a/b", nullptr, &reason), 1);
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason,
               "the key a/b holds an array; a key write never replaces an object or an array");
  std::free(reason);
  reason = reinterpret_cast<char *>(1);
  EXPECT_EQ(tintoraDBCheckKeyWrite(tree.get(), nullptr, nullptr, &reason), 1);
  EXPECT_EQ(reason, nullptr);
}

}  // namespace
}  // namespace tintora::test
