// The listing command: summary lines, the long listing, device selection and verbose headers.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "tool_fixture.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Adds a shortcut for listing a data file. Tests that need a database of their own, or both
// streams in one file, call run() or run_merged() directly.
class ListingTest : public ToolTest {
 protected:
  // Puts -l and --db-file in front of the test's own options, so the user's database is not the
  // one listed. The vector is taken by value because it is changed here.
  RunResult list(std::vector<std::string> args, const std::string &file = "two_monitors.json") {
    args.insert(args.begin(), {"-l", "--db-file", data_file(file)});
    return run(args);
  }
};

// Device 0 stores its members as EDID_manufacturer and EDID_model under the prefix "EDID_", while
// device 1 uses the bare names. The summary must find both kinds.
TEST_F(ListingTest, SummaryLineShowsManufacturerAndModelThroughThePrefix) {
  const RunResult result = list({});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "0 : \"Aldena Displays\" - \"AD24\"\n"
            "1 : \"Veltro\" - \"V32 Studio\"\n");
  // The line naming the database goes to standard error, which is why standard output can be
  // compared as a whole.
  EXPECT_THAT(result.err, HasSubstr("using DB: " + data_file("two_monitors.json") + "\n"));
}

// The long listing prints the keys as stored, with the prefix itself as a pair. Standard output
// has no separator between the devices, since the blank line goes to standard error.
TEST_F(ListingTest, LongListingShowsEveryPairWithABlankLineBetweenDevices) {
  const RunResult result = list({"--long"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "prefix:\"EDID_\"\n"
            "EDID_manufacturer:\"Aldena Displays\"\n"
            "EDID_model:\"AD24\"\n"
            "EDID_serial:\"A-1001\"\n"
            "manufacturer:\"Veltro\"\n"
            "model:\"V32 Studio\"\n");
  // The first newline ends the "using DB" line and the second is the blank line itself, so the
  // pair appears even though the devices' lines are in the other stream.
  EXPECT_THAT(result.err, HasSubstr("\n\n")) << "blank line before device 1";
}

// With both streams into one file (2>&1) the blank lines on standard error stand between the
// devices' lines on standard output, as on a terminal.
TEST_F(ListingTest, MergedStreamsKeepTheBlankLinesBetweenDevices) {
  // list() would not do here: run() captures the two streams in separate files, which loses their
  // order relative to each other.
  const RunResult result =
      run_merged({"-l", "--long", "--db-file", data_file("two_monitors.json")});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "using DB: " + data_file("two_monitors.json") +
                            "\n"
                            "prefix:\"EDID_\"\n"
                            "EDID_manufacturer:\"Aldena Displays\"\n"
                            "EDID_model:\"AD24\"\n"
                            "EDID_serial:\"A-1001\"\n"
                            "\n"
                            "manufacturer:\"Veltro\"\n"
                            "model:\"V32 Studio\"\n");
}

// More output than the listing keeps before writing, so it goes out in several blocks.
TEST_F(ListingTest, LongListingOfALargeDatabaseKeepsEveryLineInOrder) {
  // Each device gives at least 107 bytes, 18 for a line such as manufacturer:"M0" and 89 for the
  // model line, so 24000 of them make over 2.5 million bytes, above the 2 MiB asserted below.
  constexpr int kDevices = 24000;
  const std::string model(80, 'm');
  std::string db = R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)";
  std::string expected;
  for (int i = 0; i < kDevices; ++i) {
    const std::string name = "M" + std::to_string(i);
    // The comma goes before every device but the first, as strict JSON allows none at the end. The
    // std::string makes the + a concatenation, since two literals cannot be added.
    db += (i ? "," : "") + std::string(R"({"manufacturer":")") + name + R"(","model":")" + model +
          "\"}";
    expected += "manufacturer:\"" + name + "\"\nmodel:\"" + model + "\"\n";
  }
  db += "]}}}}}";
  put_user_db(db);
  const RunResult result = run({"-l", "--long"});
  EXPECT_EQ(result.exit_code, 0);
  // Stops the test if the output is too small, because the comparison would then prove nothing
  // about writing in several blocks.
  ASSERT_GT(result.out.size(), size_t{2} << 20);
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two texts of
  // megabytes.
  EXPECT_TRUE(result.out == expected) << "the listing differs";
  // One line for the database and 23999 blank lines add up to 24000, which is kDevices. Any
  // further line on standard error, such as a warning, breaks the count.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), kDevices)
      << "a line naming the database and a blank line before every device but the first";
}

// The options to add to list()'s own, and the exact standard output expected, empty when nothing
// is selected.
struct Selection {
  std::vector<std::string> args;
  std::string out;
};

// WithParamInterface supplies only the parameter, because ListingTest already brings in the
// ::testing::Test base.
class SelectionTest : public ListingTest, public ::testing::WithParamInterface<Selection> {};

TEST_P(SelectionTest, ListsOnlyTheSelectedDevice) {
  const RunResult result = list(GetParam().args);
  // A selection that matches nothing still succeeds, so the same exit code holds for the rows with
  // empty output.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, GetParam().out);
}

// A selected device keeps its position in the whole list: -d 1 prints "1 :", not "0 :". In the row
// with -d twice, 5 is past the two devices of the file, and device 1 must still be listed. The
// file has no printer, so -c printer lists nothing.
INSTANTIATE_TEST_SUITE_P(
    Positions, SelectionTest,
    ::testing::Values(Selection{{"-d", "0"}, "0 : \"Aldena Displays\" - \"AD24\"\n"},
                      Selection{{"-d", "1"}, "1 : \"Veltro\" - \"V32 Studio\"\n"},
                      Selection{{"-d", "5", "-d", "1"}, "1 : \"Veltro\" - \"V32 Studio\"\n"},
                      Selection{{"-d", "9"}, ""}, Selection{{"-c", "printer"}, ""},
                      Selection{{"-d", "1", "--long"},
                                "manufacturer:\"Veltro\"\nmodel:\"V32 Studio\"\n"}));

TEST_F(ListingTest, VerboseHeaderCountsPairsAndShowsNonObjectDevices) {
  // The first scanner is a string, not an object. It has no pairs but still takes position 0,
  // which puts Korvik at position 1, and its missing names are shown as empty quotes.
  put_user_db(R"({"org":{"zephyrane":{"tintora":{"device":{
      "scanner":["only a name", {"manufacturer":"Korvik"}]}}}}})");
  const RunResult result = run({"-l", "-v"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.err, HasSubstr("[0] device class:\"scanner\" with 0 keys/values pairs\n"));
  EXPECT_THAT(result.err, HasSubstr("[1] device class:\"scanner\" with 1 keys/values pairs\n"));
  EXPECT_THAT(result.err, HasSubstr("Found 2 devices."));
  EXPECT_EQ(result.out, "0 : \"\" - \"\"\n1 : \"Korvik\" - \"\"\n");
}

// Plain devices (every member a named string or number) and devices whose records show other
// values, stop at an empty key or hold no members, side by side: each is listed as its record
// holds it, and a repeated class member after the first is not read.
TEST_F(ListingTest, ListsEveryKindOfMemberAsTheDeviceRecordShowsIt) {
  // The Veltro device covers most cases: its array keeps the string and the number but drops true,
  // hdr and extra get a placeholder text, and the empty key ends the record, so the model after it
  // stays hidden. The second "monitor" array must not appear at all.
  put_user_db(R"({"org":{"zephyrane":{"tintora":{"device":{
      "monitor":[{"prefix":"EDID_","EDID_manufacturer":"Aldena","EDID_model":"AD24",
                  "EDID_year":2019},
                 {"manufacturer":"Veltro","sizes":["27",32,true],"hdr":true,"extra":null,
                  "":"hidden","model":"V32"},
                 {"manufacturer":"Korvik","geometry":{"w":1},"model":"K1"}],
      "scanner":[null, {"manufacturer":"Brennholt","model":7}],
      "monitor":[{"manufacturer":"second array","model":"never listed"}]}}}}})");
  RunResult result = run({"-l", "--long"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "prefix:\"EDID_\"\nEDID_manufacturer:\"Aldena\"\nEDID_model:\"AD24\"\n"
            "EDID_year:\"2019\"\n"
            "manufacturer:\"Veltro\"\nsizes:\"[\"27\",\"32\"]\"\nhdr:\"no string or number\"\n"
            "extra:\"no string or number\"\n"
            "manufacturer:\"Korvik\"\ngeometry:\"no string or number\"\nmodel:\"K1\"\n"
            "manufacturer:\"Brennholt\"\nmodel:\"7\"\n");
  // The null scanner printed nothing in the long listing, but here it takes position 3 and moves
  // Brennholt to 4.
  result = run({"-l", "-v"});
  EXPECT_EQ(result.out,
            "0 : \"Aldena\" - \"AD24\"\n1 : \"Veltro\" - \"\"\n2 : \"Korvik\" - \"K1\"\n"
            "3 : \"\" - \"\"\n4 : \"Brennholt\" - \"7\"\n");
  // The four pairs are manufacturer, sizes, hdr and extra; the empty key and the model behind it
  // are not counted.
  EXPECT_THAT(result.err, HasSubstr("[1] device class:\"monitor\" with 4 keys/values pairs\n"));
  EXPECT_THAT(result.err, HasSubstr("[3] device class:\"scanner\" with 0 keys/values pairs\n"));
}

// The file names camera before monitor, yet the monitor must be listed first. The plotter is left
// out until -c asks for it.
TEST_F(ListingTest, ListsTheClassesInTableOrderAndReadsFilesEndingInNul) {
  // An older writer ended the file with a zero byte; reading still accepts it.
  std::string text = R"({"org":{"zephyrane":{"tintora":{"device":{
      "camera":[{"manufacturer":"Larkspur","model":"LX-5"}],
      "monitor":[{"manufacturer":"Aldena","model":"AD27"}],
      "plotter":[{"manufacturer":"Hovland","model":"P44"}]}}}}})";
  // Appended separately because a string built from a literal ends at its first zero byte.
  text.push_back('\0');
  put_user_db(text);
  RunResult result = run({"-l"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "0 : \"Aldena\" - \"AD27\"\n1 : \"Larkspur\" - \"LX-5\"\n");

  // With -c only that class is listed, also one outside the built-in table.
  result = run({"-l", "-c", "plotter"});
  // Positions are counted within the chosen class, so the plotter is 0 although the file holds two
  // other devices.
  EXPECT_EQ(result.out, "0 : \"Hovland\" - \"P44\"\n");
}

// Positions run on across the classes: with one device in each of four classes they go from 0 to
// 3.
TEST_F(ListingTest, ListsTheExampleDatabase) {
  const RunResult result =
      run({"-l", "--db-file", std::string(TINTORA_SOURCE_DIR) + "/examples/devices.json"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "0 : \"Aldena Displays\" - \"AD27 Pro\"\n"
            "1 : \"Korvik Imaging\" - \"FlatScan 9600\"\n"
            "2 : \"Brennholt\" - \"PhotoJet 870\"\n"
            "3 : \"Larkspur Optics\" - \"LX-5\"\n");
  // The example must be read without any complaint, not just listed correctly.
  EXPECT_THAT(result.err, Not(HasSubstr("WARNING")));
}

}  // namespace
}  // namespace tintora::test
