// What a database file is, as every command of tintora sees it: blank text, a top level that is
// not an object, a byte-order mark, repeated member names, texts the library's tree holds cut,
// and comments.
#include <gtest/gtest.h>

#include "cli_fixture.hh"
#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::test::cli {
namespace {

class FileVerdict : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    connect_display("card0-DP-1", demo_edid());
  }
  // Commands that read the database and commands that change it.
  static std::vector<std::vector<std::string>> reading_commands() {
    return {{"list"}, {"show", "0"}, {"find", "model=M"}, {"profile", "0"}};
  }
  static std::vector<std::vector<std::string>> writing_commands() {
    return {
        {"set", "0", "a=b"}, {"unset", "0", "model"}, {"remove", "0"}, {"assign", "0", "x.icc"}};
  }
  static std::vector<std::vector<std::string>> every_command() {
    std::vector<std::vector<std::string>> all = reading_commands();
    for (auto &command : writing_commands()) all.push_back(command);
    return all;
  }
  // The model text of the first monitor, as the library reads the file.
  std::string first_model() const {
    char reason[256];
    unique_config config(tintoraConfig_FromFile(user_db().c_str(), 0, reason, sizeof reason));
    const char *value = nullptr;
    if (!config || tintoraConfig_GetString(
                       config.get(), "org/zephyrane/tintora/device/monitor/[0]/model", &value) != 0)
      return "(none)";
    return value;
  }
};

// White space alone is an empty database, as a missing file is.
TEST_F(FileVerdict, BlankTextIsAnEmptyDatabase) {
  const std::vector<std::vector<std::string>> writers = {
      {"add-monitor"}, {"add", "printer", "model=P"}, {"key", "set", "settings/a", "b"}};
  for (const char *text : {"", " ", "\n\n", "\t\r\n", "\f\n", " \n\t\n", "\xEF\xBB\xBF\n"}) {
    for (const std::vector<std::string> &writer : writers) {
      SCOPED_TRACE(::testing::PrintToString(text) + ": " + writer[0]);
      put_user_db(text);
      write_file(system_db(), text);
      const RunResult listed = run({"list"});
      EXPECT_EQ(listed.exit_code, 0) << listed.err;
      EXPECT_EQ(listed.out, "");
      const RunResult written = run(writer);
      EXPECT_EQ(written.exit_code, 0) << written.err;
      EXPECT_NE(parse_json(read_file(user_db())), nullptr) << read_file(user_db());
      EXPECT_EQ(read_file(system_db()), text);
      const RunResult by_file = run({"--db-file", system_db(), "list"});
      EXPECT_EQ(by_file.exit_code, 0) << by_file.err;
      EXPECT_EQ(by_file.out, "");
    }
  }
}

TEST_F(FileVerdict, ATopLevelThatIsNotAnObjectIsNoDeviceDatabase) {
  for (const char *text : {"null", "[]", "[{\"model\": \"M\"}]", "5", "\"text\""}) {
    put_user_db(text);
    for (const std::vector<std::string> &args : every_command()) {
      SCOPED_TRACE(std::string(text) + ": tintora " + args[0]);
      const RunResult result = run(args);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_NE(result.err.find("not a device database"), std::string::npos) << result.err;
      EXPECT_EQ(read_file(user_db()), text);
    }
  }
}

// A byte-order mark is read past and never written.
TEST_F(FileVerdict, AByteOrderMarkIsSkippedAndNotWritten) {
  put_user_db("\xEF\xBB\xBF" + database_text(R"("monitor": [{"model": "M"}])"));
  const RunResult listed = run({"show", "0"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("M"), std::string::npos);
  ASSERT_EQ(run({"set", "0", "model=N"}).exit_code, 0);
  const std::string written = read_file(user_db());
  EXPECT_EQ(written.rfind("{", 0), 0u) << written;
  EXPECT_EQ(first_model(), "N");
}

// The first of repeated names counts for the commands, as it does for the library.
TEST_F(FileVerdict, RepeatedNamesChangeTheFirstMember) {
  put_user_db(database_text(R"("monitor": [{"model": "first", "model": "last"}])"));
  const RunResult shown = run({"show", "0"});
  EXPECT_NE(shown.out.find("first"), std::string::npos) << shown.out;
  ASSERT_EQ(run({"set", "0", "model=changed"}).exit_code, 0);
  EXPECT_EQ(first_model(), "changed");
}

// A text the tree would cut refuses every writer, naming it; readers say it is shown cut.
TEST_F(FileVerdict, TextsThatWouldBeCutAreNeverWritten) {
  const std::string cases[] = {
      database_text(R"("monitor": [{"model": "M", "note": "ab\u0000cd"}])"),
      database_text(R"("monitor": [{"model": "M", "note": "\ud800x"}])"),
      database_text(R"("monitor": [{"model": "M"}], "monitor\u0000x": [{"model": "hidden"}])"),
  };
  for (const std::string &text : cases) {
    put_user_db(text);
    for (const std::vector<std::string> &args : writing_commands()) {
      SCOPED_TRACE(text + ": tintora " + args[0]);
      const RunResult result = run(args);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_NE(result.err.find("org/zephyrane/tintora/device/monitor"), std::string::npos)
          << result.err;
      EXPECT_EQ(read_file(user_db()), text);
    }
    const RunResult shown = run({"show", "0"});
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_NE(shown.err.find("shown cut"), std::string::npos) << shown.err;
  }
}

// Writers drop comments only when told to; the refusal names the first comment's line.
TEST_F(FileVerdict, CommentsAreDroppedOnlyWithDropComments) {
  const std::string text =
      "{\"org\": {\"zephyrane\": {\"tintora\": {\"device\": {\n"
      "  \"monitor\": [{\"model\": \"M\"}]\n"
      "  // the office monitor\n"
      "}}}}}\n";
  put_user_db(text);
  EXPECT_EQ(run({"list"}).exit_code, 0);
  for (const std::vector<std::string> &args : writing_commands()) {
    SCOPED_TRACE("tintora " + args[0]);
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("line 3 holds a comment"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--drop-comments"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(user_db()), text);
  }
  const RunResult dropped = run({"--drop-comments", "set", "0", "model=N"});
  EXPECT_EQ(dropped.exit_code, 0) << dropped.err;
  EXPECT_EQ(first_model(), "N");
  EXPECT_EQ(read_file(user_db()).find("office"), std::string::npos);
}

// A parse error names the line and the column of the fault.
TEST_F(FileVerdict, ParseErrorsNameLineAndColumn) {
  put_user_db("{\"org\": {\n  \"zephyrane\": {\n    \"tintora\": x\n}}}\n");
  const RunResult result = run({"list"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("line 3, column 16: "), std::string::npos) << result.err;
}

// Without a home the key commands say so in the user's words, not in the library's.
class WithoutHome : public CliTest {
 protected:
  std::vector<std::string> environment() const override {
    std::vector<std::string> env;
    for (const std::string &entry : CliTest::environment())
      if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME="))
        env.push_back(entry);
    return env;
  }
};

TEST_F(WithoutHome, KeyCommandsNameTheReason) {
  for (const std::vector<std::string> &args : {std::vector<std::string>{"key", "get", "org/a"},
                                               {"key", "list"},
                                               {"key", "set", "org/a", "b"},
                                               {"key", "delete", "org/a"},
                                               {"list"}}) {
    SCOPED_TRACE("tintora " + args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "tintora: warning: cannot locate the user's database: HOME is not set\n"
              "tintora: cannot locate the database; --db-file FILE names one\n");
  }
}

}  // namespace
}  // namespace tintora::test::cli
