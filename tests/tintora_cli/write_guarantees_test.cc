// What every changing command guarantees: it holds the database's lock from before it reads
// to after it has replaced the file, reads the file anew under it, and so loses nothing that
// other writers (other runs, the library's key writer) wrote meanwhile.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

constexpr const char *kMonitors = "org/zephyrane/tintora/device/monitor";

class WriteGuarantees : public CliTest {
 protected:
  void put_monitors(int count) const {
    std::string devices;
    for (int i = 0; i < count; ++i)
      devices += (i ? ", " : "") + std::string(R"({"model": "M)") + std::to_string(i) +
                 R"(", "gamma": 2.2})";
    put_user_db(database_text(R"("monitor": [)" + devices + "]"));
  }
};

TEST_F(WriteGuarantees, ConcurrentSetsOnDifferentDevicesAndKeysLoseNothing) {
  constexpr int kRuns = 8;
  constexpr int kRounds = 3;
  put_monitors(kRuns);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::pair<int, std::string>> started;
    for (int i = 0; i < kRuns; ++i) {
      const std::string tag = "set" + std::to_string(i);
      started.emplace_back(
          start({"set", std::to_string(i), "round:=" + std::to_string(round), "by=" + tag}, tag),
          tag);
    }
    // The library's key writer takes the same lock.
    const std::string key = "org/zephyrane/tintora/settings/round" + std::to_string(round);
    started.emplace_back(start({"key", "set", key, "done"}, "key"), "key");
    for (const auto &[pid, tag] : started) {
      const RunResult result = wait_for(pid, tag);
      EXPECT_EQ(result.exit_code, 0) << tag << ": " << result.err;
    }
    const Json db = user_database();
    ASSERT_TRUE(db) << read_file(user_db());
    for (int i = 0; i < kRuns; ++i) {
      const std::string device = std::string(kMonitors) + "/[" + std::to_string(i) + "]";
      SCOPED_TRACE(device);
      EXPECT_EQ(json_integer_value(json_at(db.get(), device + "/round")), round);
      EXPECT_STREQ(json_string_value(json_at(db.get(), device + "/by")),
                   ("set" + std::to_string(i)).c_str());
      EXPECT_DOUBLE_EQ(json_real_value(json_at(db.get(), device + "/gamma")), 2.2);
    }
    for (int r = 0; r <= round; ++r)
      EXPECT_STREQ(json_string_value(json_at(
                       db.get(), "org/zephyrane/tintora/settings/round" + std::to_string(r))),
                   "done");
  }
}

TEST_F(WriteGuarantees, ARunWaitsForTheLockAndReadsTheFileUnderIt) {
  put_monitors(2);
  const int lock = ::open((user_db() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const int pid = start({"set", "0", "location=desk"}, "waiting");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // While another writer holds the lock the run neither wrote nor ended: it waits, and what
  // that writer writes now is what it must read.
  const std::string changed =
      database_text(R"("monitor": [{"model": "M0"}, {"model": "M1", "added": "meanwhile"}])");
  put_user_db(changed);
  ::flock(lock, LOCK_UN);
  ::close(lock);
  const RunResult result = wait_for(pid, "waiting");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Json db = user_database();
  EXPECT_STREQ(json_string_value(json_at(db.get(), std::string(kMonitors) + "/[0]/location")),
               "desk");
  EXPECT_STREQ(json_string_value(json_at(db.get(), std::string(kMonitors) + "/[1]/added")),
               "meanwhile");
  EXPECT_EQ(json_at(db.get(), std::string(kMonitors) + "/[0]/gamma"), nullptr);
}

TEST_F(WriteGuarantees, TheFileIsReplacedWholeAndNoTemporaryIsLeft) {
  put_monitors(1);
  const std::string before = read_file(user_db());
  ASSERT_EQ(run({"set", "0", "a=b"}).exit_code, 0);
  EXPECT_NE(read_file(user_db()), before);
  for (const auto &entry :
       std::filesystem::directory_iterator(std::filesystem::path(user_db()).parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "tintora.json" || name == "tintora.json.lock") << name;
  }
}

// Under sudo, a database that root makes with --db-file in the invoking user's folder is the
// user's, with its lock and its new folder, so that the user's own writes still work; a file
// that is replaced keeps its owner.
TEST_F(WriteGuarantees, UnderSudoFilesMadeInTheUsersFolderAreTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root";
  const std::pair<uid_t, gid_t> user{12345, 12346}, other{23456, 23457};
  ASSERT_EQ(::chown(home_.c_str(), user.first, user.second), 0);
  environment_changes_ = {"SUDO_UID=12345", "SUDO_GID=12346"};
  const auto owner = [](const std::string &path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return std::pair<uid_t, gid_t>{info.st_uid, info.st_gid};
  };
  const std::string db = home_ + "/dotfiles/tintora.json";
  RunResult result = run({"--db-file", db, "key", "set", "org/a", "1"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const std::string &made : {home_ + "/dotfiles", db, db + ".lock"})
    EXPECT_EQ(owner(made), user) << made;

  ASSERT_EQ(::chown(db.c_str(), other.first, other.second), 0);
  result = run({"--db-file", db, "key", "set", "org/a", "2"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(owner(db), other);
}

}  // namespace
}  // namespace tintora::test::cli
