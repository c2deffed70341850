// The command line of tintora_device: usage text, wrong options, value echo, choosing the
// database file and the exit codes around the commands.
#include <gmock/gmock.h>

#include "tool_fixture.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string expected_usage() {
  const std::string p = TINTORA_DEVICE_PATH;
  return "\n" + p + " is a color management data base tool\n" +
         "  v0.3.0\n"
         "\n"
         "Usage\n"
         "  List devices:\n"
         "      " +
         p + " -l [-v] [--db-file FILE_NAME] [--long]\n" +
         "                        [-d NUMBER|--device NUMBER] [-j]\n"
         "        --db-file FILE_NAME  specify DB file\n"
         "        --long          listing all key/values pairs\n"
         "        -d NUMBER | --device NUMBER\n"
         "                        select device by position\n"
         "        -j | --json     dump raw JSON\n"
         "\n"
         "  Print a help text:\n"
         "      " +
         p + " -h\n" +
         "\n"
         "  Add device:\n"
         "      " +
         p + " -a [-f FILE_NAME] [-v] [--db-file FILE_NAME] \n" +
         "        -w              write to selected DB file\n"
         "\n"
         "  Erase device:\n"
         "      " +
         p + " -e [-d NUMBER|--device NUMBER] [-v] [--db-file FILE_NAME] \n" +
         "                        implies --json option\n"
         "        -w              write to selected DB file\n"
         "\n"
         "  Show DB path:\n"
         "        --show-path [-s]   locate DB\n"
         "        -s              list system DB (default is user DB)\n"
         "\n"
         "  General options:\n"
         "        -v              verbose\n"
         "\n"
         "\n";
}

using CommandLineTest = ToolTest;

TEST_F(CommandLineTest, NoArgumentPrintsTheUsageTextAndEndsWithZero) {
  const RunResult result = run({});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, expected_usage());
  EXPECT_EQ(result.out, "");
}

TEST_F(CommandLineTest, SynopsisNamesTheDatabaseOptionAsItWorks) {
  const std::string usage = run({"-h"}).err;
  EXPECT_THAT(usage, HasSubstr("[--db-file FILE_NAME]"));
  EXPECT_THAT(usage, Not(HasSubstr(" [-db-file")));
}

// Arguments that end the run with the usage text and exit code 0, before anything is read.
class UsageArgumentsTest : public ToolTest,
                           public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UsageArgumentsTest, PrintUsageAndEndWithZero) {
  const RunResult result = run(GetParam());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, expected_usage());
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(file_exists(config_home_)) << "nothing is located or created";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageArgumentsTest,
    ::testing::Values(std::vector<std::string>{"-h"}, std::vector<std::string>{"-lh"},
                      std::vector<std::string>{"-l", "list"}, std::vector<std::string>{""},
                      std::vector<std::string>{"--nope"}, std::vector<std::string>{"--long=1"},
                      std::vector<std::string>{"-z"},
                      // the letter z, which is no option, is met before the wrong -f is
                      // reported
                      std::vector<std::string>{"-fz"}, std::vector<std::string>{"-e"},
                      std::vector<std::string>{"-e", "--device", "-1"},
                      // one dash: a letter group, d then b, which is no option
                      std::vector<std::string>{"-db-file", "x.json"}));

struct WrongOption {
  std::vector<std::string> args;
  std::string report_name;
};

// GoogleTest would otherwise print the case as raw object bytes, unset padding included.
void PrintTo(const WrongOption &option, std::ostream *out) {
  for (const std::string &arg : option.args) *out << arg << ' ';
  *out << "-> " << option.report_name;
}

class WrongOptionTest : public ToolTest, public ::testing::WithParamInterface<WrongOption> {};

TEST_P(WrongOptionTest, ReportsTheOptionPrintsUsageAndEndsWithOne) {
  const RunResult result = run(GetParam().args);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("wrong argument to option: " + GetParam().report_name));
  EXPECT_THAT(result.err, HasSubstr(expected_usage()));
  EXPECT_THAT(result.err, Not(HasSubstr("using DB")));
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(file_exists(scratch(".lock")));  // an empty --db-file would lock "" there
}

INSTANTIATE_TEST_SUITE_P(
    Options, WrongOptionTest,
    ::testing::Values(
        WrongOption{{"-l", "-d", "x"}, "-list_pos"}, WrongOption{{"-l", "-d", "00"}, "-list_pos"},
        WrongOption{{"-l", "-d", "99999999999"}, "-list_pos"},
        WrongOption{{"-l", "-d"}, "-list_pos"}, WrongOption{{"-l", "-dl"}, "-list_pos"},
        WrongOption{{"-fj"}, "-file_name"}, WrongOption{{"-a", "-f"}, "-file_name"},
        WrongOption{{"-l", "-c"}, "-device_class"}, WrongOption{{"-l", "--device"}, "-device"},
        WrongOption{{"-l", "--device", "99999999999"}, "-device"},
        // Just outside the range of an int, either way.
        WrongOption{{"-l", "-d", "2147483648"}, "-list_pos"},
        WrongOption{{"-l", "-d", "-2147483649"}, "-list_pos"},
        WrongOption{{"-l", "--device=2147483648"}, "-device"},
        WrongOption{{"-l", "--device=-2147483649"}, "-device"},
        WrongOption{{"-l", "--db-file"}, "-db-file"}, WrongOption{{"-l", "--db-filex"}, "-db-file"},
        WrongOption{{"-l", "--db-file="}, "-db-file"},
        WrongOption{{"-a", "-w", "--db-file", ""}, "-db-file"}));

// Options that name no command (no -l, -j, -a or -e) show nothing and change nothing, even
// -w: the run ends once the database is read.
TEST_F(CommandLineTest, OptionsWithoutACommandShowAndWriteNothing) {
  const std::string document = read_file(data_file("two_monitors.json"));
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"-v"},
                                             {"-w"},
                                             {"--long"},
                                             {"-c", "monitor", "-w"},
                                             {"-d", "1", "-w"},
                                             {"--db-file", "db.json", "-w"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    put_user_db(document);
    write_file(scratch("db.json"), document);
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, Not(HasSubstr("AD24")));
    EXPECT_EQ(read_file(user_db()), document);
    EXPECT_EQ(read_file(scratch("db.json")), document);
  }
}

// The ends of the int range are positions (which name no device here).
TEST_F(CommandLineTest, PositionsReachBothEndsOfTheIntRange) {
  const std::string db = scratch("db.json");
  write_file(db, read_file(data_file("two_monitors.json")));
  for (const char *position : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(position);
    for (const std::string &option : {std::string("-d"), std::string("--device")}) {
      const RunResult result = run({"-v", "-l", option, position, "--db-file", db});
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_THAT(result.err, HasSubstr((option == "-d" ? "list_pos=" : "device=") +
                                        std::string(position) + "\n"));
      EXPECT_THAT(result.err, Not(HasSubstr("wrong argument")));
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST_F(CommandLineTest, EchoesValuesOnlyAfterVerboseIsOn) {
  const std::string db = scratch("db.json");
  write_file(db, read_file(data_file("two_monitors.json")));
  RunResult result = run({"-v", "-l", "-d", "2", "--db-file", db, "--device=1"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.err, HasSubstr("list_pos=2\n"));
  EXPECT_THAT(result.err, HasSubstr("db-file=" + db + "\n"));
  EXPECT_THAT(result.err, HasSubstr("device=1\n"));

  result = run({"-l", "-d", "2", "-v", "--db-file", db});
  EXPECT_THAT(result.err, Not(HasSubstr("list_pos=")));
  EXPECT_THAT(result.err, HasSubstr("db-file=" + db + "\n"));

  // A wrong -d is echoed with the position it set.
  result = run({"-v", "-l", "-d", "x"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("list_pos=0\n"));
}

TEST_F(CommandLineTest, ValuesComeFromTheNextArgumentOrAfterEquals) {
  const std::string devices = data_file("two_monitors.json");
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-l", "--db-file", devices, "-d", "1"},
        std::vector<std::string>{"-l", "--db-file=" + devices, "-d=1"},
        std::vector<std::string>{"-ld", "1", "--db-file", devices},
        std::vector<std::string>{"-l", "--db-file", devices, "-d", "0", "--device", "1"}}) {
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 0) << args[1];
    EXPECT_EQ(result.out, "1 : \"Veltro\" - \"V32 Studio\"\n") << args[1];
  }
  // --device reads a text that is no number as position 0, without complaint.
  const RunResult result = run({"-l", "--db-file", devices, "--device", "x"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "0 : \"Aldena Displays\" - \"AD24\"\n");

  // A position below -1 names no device, whichever spelling gives it.
  const RunResult letter = run({"-l", "--db-file", devices, "-d", "-2"});
  const RunResult word = run({"-l", "--db-file", devices, "--device", "-2"});
  EXPECT_EQ(letter.exit_code, 0);
  EXPECT_EQ(letter.exit_code, word.exit_code);
  EXPECT_EQ(letter.out, word.out);
}

// A run that only reads makes nothing; one that writes makes the database's directories.
TEST_F(CommandLineTest, LocatesTheUsersDatabaseAndOnlyAWriterCreatesItsDirectories) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-l"}, std::vector<std::string>{"-j"},
        std::vector<std::string>{"--show-path"}, std::vector<std::string>{"-s", "-l"}}) {
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 0) << args[0];
    EXPECT_FALSE(file_exists(config_home_)) << args[0];
    EXPECT_FALSE(file_exists(config_dirs_)) << args[0];
  }
  RunResult result = run({"-l"});
  EXPECT_THAT(result.err, HasSubstr("using DB: " + user_db() + "\n"));
  EXPECT_EQ(result.out, "");

  result = run({"-a", "-j", "-w"}, read_file(data_file("new_devices.json")));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(file_exists(user_db()));
}

TEST_F(CommandLineTest, ShowPathPrintsTheLocatedPath) {
  RunResult result = run({"--show-path"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, user_db() + "\n");

  result = run({"--show-path", "-s", "-v"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, system_db() + "\n");
  EXPECT_THAT(result.err, HasSubstr("Paths:\n"));
  EXPECT_LT(result.err.find("Paths:"), result.err.find("using DB: " + system_db()));

  // A named database file is used as it is: nothing is located.
  result = run({"--show-path", "--db-file", scratch("named.json")});
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("using DB: " + scratch("named.json")));
}

TEST_F(CommandLineTest, NoLocatablePathEndsWithSevenAndSaysWhy) {
  struct Case {
    std::vector<std::string> changes;
    const char *reason;
  };
  const Case cases[] = {
      {{"XDG_CONFIG_HOME", "HOME"}, "HOME is not set"},
      {{"XDG_CONFIG_HOME=", "HOME="}, "HOME is empty"},
      {{"XDG_CONFIG_HOME=rel", "HOME"},
       "XDG_CONFIG_HOME (rel) is not an absolute path and is ignored, and HOME is not set"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    environment_changes_ = c.changes;
    const RunResult result = run({"-l"});
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(c.reason));
    EXPECT_THAT(result.err, Not(HasSubstr("using DB")));
    EXPECT_FALSE(file_exists(scratch(".config"))) << "nothing below the current directory";
  }
}

// Set but empty, XDG_CONFIG_HOME counts as unset: the database is HOME's.
TEST_F(CommandLineTest, AnEmptyConfigHomeCountsAsUnset) {
  environment_changes_ = {"XDG_CONFIG_HOME="};
  const RunResult result = run({"--show-path"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, home_ + "/.config/color/settings/tintora.json\n");
}

// A named database that is not there is warned about and fails a run that only reads it; a
// located one that does not exist yet is the first run, and nothing is said about it.
TEST_F(CommandLineTest, MissingDatabaseFailsOnlyWhenNamed) {
  const std::string missing = scratch("missing.json");
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-l"}, std::vector<std::string>{"-j"}}) {
    std::vector<std::string> named = args;
    named.insert(named.end(), {"--db-file", missing});
    RunResult result = run(named);
    EXPECT_EQ(result.exit_code, 1) << args[0];
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(missing + " is not usable: No such file or directory"));
    EXPECT_FALSE(file_exists(missing));

    result = run(args);
    EXPECT_EQ(result.exit_code, 0) << args[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "using DB: " + user_db() + "\n");
    EXPECT_FALSE(file_exists(user_db()));
  }
}

// Database files that are no device database: a clear warning naming the file, no devices,
// and a run that only reads fails, so that a script can tell it from an empty database. A
// document without devices is an empty database.
TEST_F(CommandLineTest, UnusableDatabaseIsNamedInAWarning) {
  for (const std::string content : {"{\"org\": [1, ", "not json at all"}) {
    put_user_db(content);
    const RunResult result = run({"-l", "-j"});
    EXPECT_EQ(result.exit_code, 1) << content;
    EXPECT_EQ(result.out, "") << content;
    EXPECT_THAT(result.err, HasSubstr(user_db() + " is not usable: line 1, column ")) << content;
  }
  // A top level that is not an object is no device database either.
  for (const std::string content : {"[1, 2]", "null", "5"}) {
    put_user_db(content);
    const RunResult result = run({"-l"});
    EXPECT_EQ(result.exit_code, 1) << content;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(user_db() + " is not usable: not a device database"));
  }
}

}  // namespace
}  // namespace tintora::test
