// Output that is lost is never passed over: a closed standard output, a full disk or the file
// size limit under what a command prints, and a database or picture that cannot be written,
// each fail the run with a message that says why.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

using ::testing::HasSubstr;

// One monitor with chromaticities (so gamut has a triangle to draw) and a setting.
const std::string kDatabase = database_text(
    R"("monitor": [{"prefix": "EDID_", "EDID_manufacturer": "Aldena", "EDID_model": "AD27",
                    "EDID_red_x": 0.64, "EDID_red_y": 0.33, "EDID_green_x": 0.3,
                    "EDID_green_y": 0.6, "EDID_blue_x": 0.15, "EDID_blue_y": 0.06}])",
    R"("settings": {"kept": "yes"})");

// Larger than any message of a run, smaller than the listing of a large database.
constexpr rlim_t kFileSizeLimit = 4096;

class Output : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(kDatabase);
  }
};

// Every command that prints something on this database, with what it prints from.
const std::vector<std::vector<std::string>> kPrintingCommands = {
    {"list"},          {"list", "--json"},
    {"show", "0"},     {"find", "EDID_model=AD27"},
    {"key", "list"},   {"key", "get", "settings/kept"},
    {"gamut", "0"},    {"gamut", "0", "--json"},
    {"--version"},     {"--help"},
    {"list", "--help"}};

TEST_F(Output, AClosedStandardOutputFailsEveryCommandThatPrints) {
  RunSetup closed;
  closed.close_output = true;
  for (const std::vector<std::string> &args : kPrintingCommands) {
    SCOPED_TRACE("tintora " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const RunResult result = run_with(args, closed);
    EXPECT_EQ(result.exit_code, 1);
    // Named once, as what it is: the reason of the failed write would be EBADF.
    EXPECT_EQ(result.err, "tintora: standard output is closed\n");
  }
  EXPECT_EQ(read_file(user_db()), kDatabase);
}

// A command that prints nothing loses nothing, and the closed descriptor's number is not
// handed to the database or its lock, which would then take what is printed.
TEST_F(Output, ACommandThatPrintsNothingRunsWithAClosedStandardOutput) {
  RunSetup closed;
  closed.close_output = true;
  const RunResult set = run_with({"set", "0", "EDID_model=AD28"}, closed);
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const Json database = user_database();
  ASSERT_TRUE(database) << read_file(user_db());
  EXPECT_STREQ(json_string_value(
                   json_at(database.get(), "org/zephyrane/tintora/device/monitor/[0]/EDID_model")),
               "AD28");
}

// What a command prints is cut off on a full disk or at the file size limit, whether the
// first write already fails or one after a part went out (a listing larger than stdio's
// buffer); the run names the system's reason.
TEST_F(Output, PrintingPastAFullDiskOrTheFileSizeLimitFailsWithTheReason) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string many;
  for (int i = 0; i < 400; ++i)
    many += std::string(i ? "," : "") + R"({"manufacturer": "Aldena", "model": "M)" +
            std::to_string(i) + R"(", "serial": "S-0000000000"})";
  RunSetup full;
  full.output = "/dev/full";
  RunSetup limited;
  limited.file_size = kFileSizeLimit;
  const struct {
    const char *what;
    std::string database;
    const RunSetup &setup;
    const char *reason;
  } cases[] = {
      {"small, disk full", kDatabase, full, "No space left on device"},
      {"large, disk full", database_text("\"monitor\": [" + many + "]"), full,
       "No space left on device"},
      {"large, size limit", database_text("\"monitor\": [" + many + "]"), limited,
       "File too large"},
  };
  for (const auto &c : cases) {
    put_user_db(c.database);
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"list"}, {"key", "list"}}) {
      SCOPED_TRACE(std::string(c.what) + ": tintora " + args[0]);
      const RunResult result = run_with(args, c.setup);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.err,
                "tintora: cannot write the standard output: " + std::string(c.reason) + "\n");
    }
  }
}

// Every command that writes a file names the system's reason when the write fails, and
// leaves the database as it was.
TEST_F(Output, AFailedWriteNamesTheReasonInEveryWritingCommand) {
  // Rewritten, the database is larger than the limit; what the runs print is not.
  const std::string database = database_text(
      R"("monitor": [{"prefix": "EDID_", "EDID_model": "AD27", "EDID_red_x": 0.64,
                      "EDID_red_y": 0.33, "EDID_green_x": 0.3, "EDID_green_y": 0.6,
                      "EDID_blue_x": 0.15, "EDID_blue_y": 0.06}])",
      R"("notes": ")" + std::string(8000, 'n') + R"(", "settings": {"kept": "yes"})");
  write_file(scratch("td24.edid"), demo_edid());
  RunSetup limited;
  limited.file_size = kFileSizeLimit;
  const std::vector<std::vector<std::string>> writing = {
      {"set", "0", "EDID_model=AD28"},
      {"unset", "0", "EDID_model"},
      {"remove", "0"},
      {"add-monitor", scratch("td24.edid")},
      {"assign", "0", "other.icc"},
      {"key", "set", "org/zephyrane/tintora/settings/last_profile", "other.icc"},
      {"key", "delete", "settings/kept"},
      {"gamut", "0", "-o", scratch("gamut.svg")}};
  for (const std::vector<std::string> &args : writing) {
    SCOPED_TRACE("tintora " + args[0] + " " + args[1]);
    put_user_db(database);
    const RunResult result = run_with(args, limited);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(": File too large")) << result.err;
    EXPECT_EQ(read_file(user_db()), database);
  }
}

// The files gamut and make-profile write with -o: a whole new file with the usual permissions
// in place of an old one, and when the place cannot take it, the reason and nothing left
// behind (neither the target nor a temporary beside it).
TEST_F(Output, AnOutputFileIsWrittenWholeOrNotAtAll) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  write_file(scratch("td24.edid"), demo_edid());
  const std::vector<std::vector<std::string>> commands = {
      {"gamut", "0", "-o"}, {"make-profile", "--edid", scratch("td24.edid"), "-o"}};
  for (const std::vector<std::string> &command : commands) {
    SCOPED_TRACE(command[0]);
    const std::string folder = scratch(command[0]);
    std::filesystem::create_directories(folder + "/taken");
    write_file(folder + "/old", std::string(100000, 'x'));
    ::chmod((folder + "/old").c_str(), 0600);
    std::vector<std::string> args = command;
    args.push_back("-");
    const RunResult printed = run(args);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    args.back() = folder + "/old";
    const RunResult replaced = run(args);
    ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
    EXPECT_EQ(read_file(folder + "/old"), printed.out);
    EXPECT_EQ(std::filesystem::status(folder + "/old").permissions(),
              static_cast<std::filesystem::perms>(0666 & ~mask));

    const struct {
      std::string target;
      const char *reason;
    } refused[] = {{folder + "/taken", "Is a directory"},
                   {folder + "/missing/out", "No such file or directory"}};
    for (const auto &r : refused) {
      args.back() = r.target;
      const RunResult failed = run(args);
      EXPECT_EQ(failed.exit_code, 1);
      EXPECT_EQ(failed.err, "tintora: cannot write " + r.target + ": " + r.reason + "\n");
    }
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old", "taken"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/taken"));
  }
}

}  // namespace
}  // namespace tintora::test::cli
