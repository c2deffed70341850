// Where tintora finds the database: the XDG rules for empty and relative variables, a
// reason when there is no path, and no directory made by a command that only reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

class DatabaseLocation : public CliTest {};

TEST_F(DatabaseLocation, ReadingCommandsCreateNoDirectories) {
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"--system", "list"},
      {"list", "--json"},
      {"show", "0"},
      {"find", "model=x"},
      {"profile", "0"},
      {"key", "get", "org/a"},
      {"key", "list"},
      {"key", "get", "org/a", "--scope", "system"},
  };
  for (const std::vector<std::string> &command : commands) {
    SCOPED_TRACE(command.front() + " " + command.back());
    run(command);
    EXPECT_FALSE(file_exists(config_home_));
    EXPECT_FALSE(file_exists(config_dirs_));
  }
  // A writer makes them.
  const RunResult result = run({"key", "set", "org/a", "1"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(file_exists(user_db()));
}

// Set but empty, XDG_CONFIG_HOME counts as unset; a relative one is ignored, with a warning.
TEST_F(DatabaseLocation, EmptyOrRelativeConfigHomeFallsBackToHome) {
  const std::string home_db = home_ + "/.config/color/settings/tintora.json";
  for (const char *value : {"XDG_CONFIG_HOME=", "XDG_CONFIG_HOME=rel"}) {
    SCOPED_TRACE(value);
    std::filesystem::remove_all(home_ + "/.config");
    environment_changes_ = {value};
    const RunResult set = run({"key", "set", "org/a", "1"});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    EXPECT_TRUE(file_exists(home_db));
    const RunResult get = run({"key", "get", "org/a"});
    EXPECT_EQ(get.out, "1\n") << get.err;
    const RunResult listed = run({"-v", "list"});
    EXPECT_THAT(listed.err, testing::HasSubstr(home_db));
  }
  const RunResult relative = run({"list"});
  EXPECT_THAT(relative.err,
              testing::HasSubstr("XDG_CONFIG_HOME (rel) is not an absolute path and is ignored"));
  EXPECT_FALSE(file_exists(scratch("rel")));
}

// Without a usable HOME nothing is written below the current directory, and the reason is told.
TEST_F(DatabaseLocation, NoUsableHomeIsRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> changes;
    const char *reason;
  };
  const Case cases[] = {
      {{"XDG_CONFIG_HOME", "HOME="}, "HOME is empty"},
      {{"XDG_CONFIG_HOME", "HOME"}, "HOME is not set"},
      {{"XDG_CONFIG_HOME=rel", "HOME"},
       "XDG_CONFIG_HOME (rel) is not an absolute path and is ignored, and HOME is not set"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    environment_changes_ = c.changes;
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"key", "set", "org/a", "1"},
          std::vector<std::string>{"set", "0", "model=S"}}) {
      const RunResult result = run(command);
      EXPECT_EQ(result.exit_code, 1) << command.front();
      EXPECT_THAT(result.err, testing::HasSubstr(c.reason)) << command.front();
      EXPECT_FALSE(file_exists(scratch(".config"))) << command.front();
    }
  }
}

}  // namespace
}  // namespace tintora::test::cli
