// A database that exists but cannot be used is an error for every command, reading ones
// included, and is never written over; a located database that does not exist yet is empty.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

class Refusals : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    write_file(scratch("td24.edid"), demo_edid());
    connect_display("card0-DP-1", demo_edid());
  }
  // Every command, each with arguments it could otherwise run with.
  std::vector<std::vector<std::string>> every_command() const {
    return {{"list"},
            {"show", "0"},
            {"find", "model=M"},
            {"set", "0", "a=b"},
            {"unset", "0", "model"},
            {"remove", "0"},
            {"monitors"},
            {"add-monitor", scratch("td24.edid")},
            {"add-monitor"},
            {"profile", "0"},
            {"assign", "0", "x.icc"},
            {"key", "get", "org/a"},
            {"key", "list"},
            {"key", "set", "org/a", "b"},
            {"key", "delete", "org/a"}};
  }
  // Runs the command as a user would: root passes every permission check, so as root the tool
  // runs without the capabilities that let it (setpriv takes them from what it may have).
  RunResult run_as_a_user(const std::vector<std::string> &args) {
    if (!running_as_root()) return run(args);
    std::vector<std::string> words = {"--bounding-set=-dac_override,-dac_read_search",
                                      "--inh-caps=-dac_override,-dac_read_search",
                                      CliTest::program()};
    words.insert(words.end(), args.begin(), args.end());
    through_setpriv_ = true;
    RunResult result = run(words);
    through_setpriv_ = false;
    return result;
  }
  std::string program() const override {
    return through_setpriv_ ? std::string(kSetpriv) : CliTest::program();
  }

  static constexpr const char *kSetpriv = "/usr/bin/setpriv";
  bool through_setpriv_ = false;
};

TEST_F(Refusals, AnUnusableDatabaseFailsEveryCommandAndStaysAsItWas) {
  struct Broken {
    const char *what;
    std::string content;  // placed as the user's database
    const char *reason;
  };
  const Broken kinds[] = {
      {"no JSON", "{\"org\": ", "line 1, column 9: parse error: premature EOF"},
      {"a NUL byte inside", std::string("{\"org\": {}}\0{\"more\": 1}", 23), "NUL byte"},
      {"a device text cut short", database_text(R"("monitor": [{"model": "M")"), "line 1, column "},
  };
  for (const Broken &kind : kinds) {
    put_user_db(kind.content);
    for (const std::vector<std::string> &args : every_command()) {
      SCOPED_TRACE(std::string(kind.what) + ": tintora " + args[0] + " " +
                   (args.size() > 1 ? args[1] : ""));
      const RunResult result = run(args);
      EXPECT_EQ(result.exit_code, 1);
      // Readers name the file they could not use; writers pass on the library's refusal, which
      // names it too.
      EXPECT_TRUE(result.err.find("cannot use the database " + user_db()) != std::string::npos ||
                  result.err.find("the database is left as it was: " + user_db()) !=
                      std::string::npos)
          << result.err;
      EXPECT_NE(result.err.find(kind.reason), std::string::npos) << result.err;
      EXPECT_EQ(read_file(user_db()), kind.content);
    }
  }
}

TEST_F(Refusals, ADirectoryOrAnUnreadableFileIsNoDatabase) {
  std::filesystem::create_directories(user_db());
  for (const std::vector<std::string> &args : every_command()) {
    SCOPED_TRACE("tintora " + args[0]);
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos) << result.err;
  }
  std::filesystem::remove(user_db());
  if (running_as_root() && !std::filesystem::exists(kSetpriv))
    GTEST_SKIP() << "root reads files without read permission, and setpriv is missing";
  put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
  ::chmod(user_db().c_str(), 0);
  for (const std::vector<std::string> &args : every_command()) {
    SCOPED_TRACE("tintora " + args[0]);
    const RunResult result = run_as_a_user(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
  }
}

TEST_F(Refusals, ALocatedDatabaseThatDoesNotExistYetIsEmpty) {
  const RunResult list = run({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.out, "");
  EXPECT_EQ(list.err, "tintora: " + user_db() + " holds no devices\n");
  const RunResult show = run({"show", "0"});
  EXPECT_EQ(show.exit_code, 1);
  EXPECT_NE(show.err.find("there is no device 0"), std::string::npos) << show.err;
  EXPECT_FALSE(file_exists(user_db()));
  // A command that finds nothing to change makes no file.
  EXPECT_EQ(run({"set", "0", "a=b"}).exit_code, 1);
  EXPECT_FALSE(file_exists(user_db()));
  const RunResult added = run({"add-monitor", scratch("td24.edid")});
  EXPECT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out, "registered " + scratch("td24.edid") + " as device 0\n");
  EXPECT_TRUE(user_database());
}

TEST_F(Refusals, ANamedDatabaseMustExistForReading) {
  const std::string named = scratch("named.json");
  const RunResult list = run({"--db-file", named, "list"});
  EXPECT_EQ(list.exit_code, 1);
  EXPECT_NE(list.err.find("cannot use the database " + named + ": No such file"), std::string::npos)
      << list.err;
  EXPECT_EQ(run({"--db-file", named, "key", "get", "org/a"}).exit_code, 1);
  // Writing makes it.
  EXPECT_EQ(run({"--db-file", named, "key", "set", "org/a/b", "c"}).exit_code, 0);
  const RunResult got = run({"--db-file=" + named, "key", "get", "org/a/b"});
  EXPECT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.out, "c\n");
  EXPECT_FALSE(file_exists(user_db()));
}

}  // namespace
}  // namespace tintora::test::cli
