// Plausible mistakes that must not lose data: -w with a selecting position, erasing a device
// that is not there, additions that add nothing, and a rewrite that must keep the JSON types
// of everything it does not edit.
#include <gmock/gmock.h>

#include "tool_fixture.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char *kDevices = "d['org']['zephyrane']['tintora']['device']";

// Two monitors (the second no object) and a printer, with values of every JSON type.
constexpr const char *kTypedDatabase = R"({"org":{"zephyrane":{"tintora":{"device":{
  "monitor":[{"model":"M1","gamma":2.2,"width":120,"white":[0.3127,0.3290],"hdr":true,
              "icc":null,"panel":{"bits":10,"kind":"IPS"},"serial":"0042"},
             "not an object"],
  "printer":[{"model":"P1","dpi":[600,1200]}]}}}}})";

// A monitor and a scanner to add, also with numbers and nested values.
constexpr const char *kTypedAdditions = R"({"org":{"zephyrane":{"tintora":{"device":{
  "monitor":[{"model":"M9","gamma":1.8,"modes":[{"hz":60},{"hz":144}]}],
  "scanner":[{"model":"S1","dpi":4800,"duplex":false}]}}}}})";

class WriteKeepsDataTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    put_user_db(kTypedDatabase);
    write_file(scratch("typed.json"), kTypedDatabase);
    write_file(scratch("add.json"), kTypedAdditions);
  }

  // Runs a command that must fail with the warning and leave the database byte for byte.
  RunResult expect_refused(const std::vector<std::string> &args, const std::string &warning) {
    const std::string before = read_file(user_db());
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(warning));
    EXPECT_EQ(read_file(user_db()), before);
    return result;
  }

  // Evaluates a Python expression over the device nodes of the written database (d), of the
  // original one (o) and of the additions (a), each as read by a strict JSON parser.
  std::string compare(const std::string &expression) const {
    const std::string node = std::string(kDevices).substr(1);
    return json_eval(user_db(), "(lambda d, o, a: " + expression + ")(d" + node +
                                    ", json.load(open('" + scratch("typed.json") + "'))" + node +
                                    ", json.load(open('" + scratch("add.json") + "'))" + node +
                                    ")");
  }
};

// -w writes the file back: with -d and without -e it would keep the one device shown and
// drop every other one. The document is still printed.
TEST_F(WriteKeepsDataTest, WriteWithASelectingPositionIsRefused) {
  const std::vector<std::vector<std::string>> commands = {
      {"-j", "-d", "0", "-w"},
      {"-j", "-d", "2", "-w"},
      {"-j", "-d", "9", "-w"},
      {"-a", "-f", "add.json", "-d", "1", "-w"}};
  for (const std::vector<std::string> &args : commands) {
    SCOPED_TRACE(args[2]);
    const std::string position = args[args.size() - 2];
    const RunResult result =
        expect_refused(args, "-w with -d " + position + " would keep only that device (-e -d " +
                                 position + " erases one)");
    if (args[0] == "-j" && position == "0") {
      EXPECT_THAT(result.out, HasSubstr("\"M1\""));
    }
  }
}

// -e with a position that names no device fails, with or without -w, and erases nothing.
TEST_F(WriteKeepsDataTest, ErasingAMissingPositionFails) {
  const std::vector<std::vector<std::string>> commands = {
      {"-e", "-d", "3"},
      {"-e", "-d", "3", "-w"},
      {"-e", "-d", "-5", "-w"},
      {"-a", "-f", "add.json", "-e", "-d", "9", "-w"}};
  for (const std::vector<std::string> &args : commands) {
    SCOPED_TRACE(args.size());
    expect_refused(args,
                   "no device at position " + args[args.size() - (args.back() == "-w" ? 2 : 1)]);
  }
  // An empty database has no device at any position; the file is not made.
  const std::string missing = scratch("none.json");
  const RunResult result = run({"-e", "-d", "0", "-w", "--db-file", missing});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("no device at position 0"));
  EXPECT_FALSE(file_exists(missing));
}

// Everything the run does not edit is written back with its own JSON value and type; only
// the erased device goes and the added ones follow the database's, class by class.
TEST_F(WriteKeepsDataTest, RewriteKeepsTheTypesOfEveryValue) {
  RunResult result = run({"-a", "-f", "add.json", "-w"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(compare("d['monitor'] == o['monitor'] + a['monitor']"), "True");
  EXPECT_EQ(compare("d['printer'] == o['printer'] and d['scanner'] == a['scanner']"), "True");
  EXPECT_EQ(compare("[type(v).__name__ for v in d['monitor'][0].values()]"),
            "['str', 'float', 'int', 'list', 'bool', 'NoneType', 'dict', 'str']");
  EXPECT_EQ(compare("d['monitor'][1]"), "not an object");

  // Erasing the second monitor (position 1) keeps the rest as it is.
  result = run({"-e", "-d", "1", "-w"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(compare("d['monitor'] == o['monitor'][:1] + a['monitor']"), "True");
  EXPECT_EQ(compare("d['printer'] == o['printer'] and d['scanner'] == a['scanner']"), "True");

  // The printed document is the text of the device records, as it always was.
  result = run({"-j"});
  EXPECT_THAT(result.out, HasSubstr("\"gamma\": \"2.2\""));
}

// Numbers are written back as their files spelled them: 2.0 is a real number to typed
// readers and 2 an integer, so a rewrite that respelled them would change their values.
TEST_F(WriteKeepsDataTest, RewriteKeepsTheSpellingOfEveryNumber) {
  put_user_db(R"({"org":{"zephyrane":{"tintora":{"device":{
    "monitor":[{"gamma":2.0,"peak":1E3,"white":[0.3127,2.50]},{"n":-0.0}]}}}}, "v": 1.0})");
  write_file(scratch("add.json"), R"({"org":{"zephyrane":{"tintora":{"device":{
    "scanner":[{"dpi":4800.0,"step":1e-2}]}}}}})");
  RunResult result = run({"-a", "-f", "add.json", "-w"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  result = run({"-e", "-d", "1", "-w"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string written = read_file(user_db());
  std::erase_if(written, [](char c) { return c == ' ' || c == '\n'; });
  EXPECT_EQ(written,
            R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"gamma":2.0,)"
            R"("peak":1E3,"white":[0.3127,2.50]}],"scanner":[{"dpi":4800.0,"step":1e-2}]}}}},)"
            R"("v":1.0})");
}

// The library's trees keep a text only up to a NUL character: a rewrite would cut such a
// text short, so it is refused.
TEST_F(WriteKeepsDataTest, TextWithANulCharacterIsNotCutShort) {
  put_user_db(
      R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"model":"a\u0000b"},{}]}}}}})");
  expect_refused({"-e", "-d", "1", "-w"},
                 "the text of \"org/zephyrane/tintora/device/monitor/[0]/model\" holds \\u0000");
  // So is a lone surrogate escape, which the tree holds as another character.
  put_user_db(
      R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"model":"\ud800x"},{}]}}}}})");
  expect_refused({"-e", "-d", "1", "-w"}, "monitor/[0]/model\" holds \\u0000 or a lone surrogate");
  put_user_db(kTypedDatabase);
  write_file(scratch("nul.json"),
             R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"model":"x\u0000"}]}}}}})");
  expect_refused({"-a", "-f", "nul.json", "-w"}, "nul.json holds a text with a NUL character");
  write_file(scratch("surrogate.json"),
             R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"model":"\udc00x"}]}}}}})");
  expect_refused({"-a", "-f", "surrogate.json", "-w"}, "surrogate.json holds a text with");
  // An escaped backslash before "u0000" is no NUL character.
  write_file(scratch("slash.json"),
             R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[{"model":"x\\u0000"}]}}}}})");
  EXPECT_EQ(run({"-a", "-f", "slash.json", "-w"}).exit_code, 0);
  EXPECT_EQ(json_eval(user_db(), std::string(kDevices) + "['monitor'][2]['model']"), "x\\u0000");
}

struct EmptySource {
  const char *name;
  const char *text;
  const char *found;  // what the warning says was found instead
};

class AddsNothingTest : public WriteKeepsDataTest,
                        public ::testing::WithParamInterface<EmptySource> {};

// A source that is not blank but adds no device is named with what it holds, fails the run
// and leaves the file alone; read from standard input it is called so.
TEST_P(AddsNothingTest, WarnsWithWhatWasFoundAndFails) {
  write_file(scratch("source.json"), GetParam().text);
  for (const bool from_file : {true, false}) {
    SCOPED_TRACE(from_file ? "file" : "standard input");
    const std::string before = read_file(user_db());
    const std::vector<std::string> args =
        from_file ? std::vector<std::string>{"-a", "-f", "source.json", "-w"}
                  : std::vector<std::string>{"-a", "-w"};
    const RunResult result = run(args, GetParam().text);
    EXPECT_EQ(result.exit_code, 1);
    const std::string source = from_file ? "source.json" : "standard input";
    EXPECT_THAT(result.err, HasSubstr(source + " adds no device: " + GetParam().found));
    EXPECT_THAT(result.err, HasSubstr("a device document looks like {\"org\":{\"zephyrane\""));
    EXPECT_THAT(result.err, Not(HasSubstr("tintoraConfig_FromMem()")));
    EXPECT_EQ(read_file(user_db()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, AddsNothingTest,
    ::testing::Values(
        EmptySource{"NoDeviceChain", R"({"monitor":[{"model":"M"}]})",
                    "it holds no org/zephyrane/tintora/device object"},
        EmptySource{"PartOfTheChain", R"({"org":{"zephyrane":{"devices":{}}}})",
                    "it holds no org/zephyrane/tintora/device object (only org/zephyrane)"},
        EmptySource{"TopLevelArray", R"([{"model":"M"}])", "its top level is not a JSON object"},
        EmptySource{"ClassNoArray",
                    R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":{"model":"M"}}}}}})",
                    "monitor is not a JSON array"},
        EmptySource{"ClassOutsideTheList",
                    R"({"org":{"zephyrane":{"tintora":{"device":{"plotter":[{}]}}}}})",
                    "plotter is outside the device classes monitor, scanner, printer, camera"},
        EmptySource{"EmptyClasses",
                    R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[]}}}}})",
                    "its device classes hold no device"}),
    [](const auto &row) { return std::string(row.param.name); });

// Classes of an addition that cannot be added are named while the others are added; a blank
// source adds nothing without a word.
TEST_F(WriteKeepsDataTest, LeftOutClassesAreNamed) {
  write_file(scratch("mixed.json"), R"({"org":{"zephyrane":{"tintora":{"device":{
      "monitor":[{"model":"M7"}],"printer":{"model":"P"},"plotter":[{"model":"X"}]}}}}})");
  RunResult result = run({"-a", "-f", "mixed.json", "-w"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.err, HasSubstr("mixed.json: printer is not a JSON array and is left out"));
  EXPECT_THAT(result.err, HasSubstr("mixed.json: plotter is outside the device classes"));
  EXPECT_EQ(compare("[m.get('model') for m in d['monitor'][::2]] + list(d)"),
            "['M1', 'M7', 'monitor', 'printer']");

  result = run({"-a", "-w"}, " \n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "using DB: " + user_db() + "\n");
}

}  // namespace
}  // namespace tintora::test
