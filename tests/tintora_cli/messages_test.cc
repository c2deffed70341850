// What the library reports reaches tintora's users as tintora's own messages ("tintora:
// warning: TEXT"), without the library's time stamps and source locations.
#include <gmock/gmock.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

using ::testing::HasSubstr;

// Every line of a run's standard error is one of tintora's messages, none of which shows the
// library's "module:line function() " or the labels of its default writer.
void expect_only_tintora_messages(const std::string &err) {
  std::istringstream lines(err);
  const std::regex source_location(R"([a-z_]+:[0-9]+ [A-Za-z_]+\(\) )");
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(line.starts_with("tintora: "));
    EXPECT_FALSE(std::regex_search(line, source_location));
    EXPECT_THAT(line, ::testing::Not(HasSubstr("WARNING")));
    EXPECT_THAT(line, ::testing::Not(HasSubstr("!!! ERROR")));
  }
}

class LibraryMessages : public CliTest {};

// The library's writer of single keys reports a failed write itself, with the reason.
TEST_F(LibraryMessages, AFailedKeyWriteIsReportedAsAnErrorOfTintora) {
  const std::string database = R"({"notes": ")" + std::string(8000, 'n') + R"("})";
  put_user_db(database);
  RunSetup limited;
  limited.file_size = 4096;
  const RunResult result =
      run_with({"key", "set", "org/zephyrane/tintora/settings/last_profile", "x.icc"}, limited);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("tintora: error: Writing failed for [" + user_db() +
                                    "]/user: File too large\n"));
  expect_only_tintora_messages(result.err);
  EXPECT_EQ(read_file(user_db()), database);
}

// Reports of every level the commands meet: a profile the library cannot open (a warning),
// and the notes that -v turns on.
TEST_F(LibraryMessages, WarningsAndDebugReportsAreTintorasOwnLines) {
  std::filesystem::create_directories(user_icc_dir() + "/folder.icc");
  put_user_db(database_text(R"("monitor": [{"model": "M", "profile_name": "folder.icc"}])"));
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"gamut", "0"}, {"-v", "list"}, {"-v", "-v", "key", "get", "org/x"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const RunResult result = run(args);
    EXPECT_FALSE(result.err.empty());
    expect_only_tintora_messages(result.err);
  }
}

}  // namespace
}  // namespace tintora::test::cli
