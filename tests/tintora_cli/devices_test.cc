// Reading and changing devices: list, show, find, set, unset, remove on a database whose
// devices hold every kind of JSON value, beside members outside the device classes.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

// Two monitors (the first named through its prefix), a printer; a class array that is no
// array and a class outside the built-in list take no positions; members outside the device
// node and a setting beside it.
const std::string kDatabase = database_text(
    R"("monitor": [
         {"prefix": "EDID_", "EDID_manufacturer": "Aldena", "EDID_model": "AD27",
          "EDID_serial": "A-1", "EDID_gamma": 2.2, "EDID_year": 2024, "hdr": true,
          "modes": [1, "two", null], "profile_name": "a.icc"},
         {"manufacturer": "Vexa", "model": "V32 \u00e9dition", "note": null}],
       "projector": [{"model": "P1"}],
       "scanner": "not an array",
       "printer": [{"manufacturer": "Brennholt", "model": "PJ870", "dpi": 1200,
                    "media": {"glossy": true}}])",
    R"("vendor": {"note": "kept", "n": 7})");

constexpr const char *kMonitors = "org/zephyrane/tintora/device/monitor";

class Devices : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(kDatabase);
  }
  json_t *member(json_t *root, int monitor, const char *key) const {
    return json_at(root, std::string(kMonitors) + "/[" + std::to_string(monitor) + "]/" + key);
  }
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(Devices, ListShowsAlignedColumnsReadThroughThePrefix) {
  const RunResult result = run({"list"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_TRUE(lines[0].starts_with("N  CLASS    MANUFACTURER  MODEL")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("0  monitor  Aldena        AD27")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("1  monitor  Vexa          V32 édition")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("2  printer  Brennholt     PJ870")) << lines[3];
  // Every column starts at the same character in every line (é is one character).
  const size_t serial_at = lines[0].find("SERIAL");
  EXPECT_EQ(lines[1].find("A-1"), serial_at);
  EXPECT_EQ(lines[3].substr(serial_at, 1), "-");
  EXPECT_TRUE(lines[1].ends_with("a.icc"));

  const RunResult printers = run({"list", "--class", "printer"});
  EXPECT_EQ(lines_of(printers.out).size(), 2u) << printers.out;
}

// An empty listing says on standard error why it is empty; the JSON array says so itself.
TEST_F(Devices, AnEmptyListingSaysThatTheDatabaseHoldsNoDevices) {
  const struct {
    std::string database;
    std::vector<std::string> args;
    std::string note;
  } cases[] = {
      {"", {"list"}, user_db() + " holds no devices"},
      {R"({"org": {"zephyrane": {"tintora": {"settings": {}}}}})",
       {"list"},
       user_db() + " holds no devices"},
      {database_text(R"("monitor": [], "printer": "not an array")"),
       {"list"},
       user_db() + " holds no devices"},
      {kDatabase, {"list", "--class", "camera"}, user_db() + " holds no devices of class camera"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.database + " " + c.args.back());
    put_user_db(c.database);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tintora: " + c.note + "\n");
  }
  put_user_db("");
  EXPECT_EQ(run({"list", "--json"}).err, "");
}

// Columns are measured as a terminal shows them, in any locale: a wide character takes two,
// a combining mark none.
TEST_F(Devices, ListAlignsColumnsHoldingWideCharactersAndCombiningMarks) {
  put_user_db(database_text(
      R"("monitor": [{"manufacturer": "\u663e\u793a\u5668", "model": "e\u0301x", "serial": "S1"},
                     {"manufacturer": "Acme", "model": "Q", "serial": "S2"}])"));
  for (const char *language : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(language);
    language_ = language;
    const RunResult result = run({"list"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "N  CLASS    MANUFACTURER  MODEL  SERIAL  PROFILE\n"
              "0  monitor  \u663e\u793a\u5668        e\u0301x     S1      -\n"
              "1  monitor  Acme          Q      S2      -\n");
  }
}

TEST_F(Devices, ListJsonGivesAnObjectPerDeviceWithNullForWhatIsMissing) {
  const RunResult result = run({"list", "--json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Json list = parse_json(result.out);
  ASSERT_TRUE(list && json_is_array(list.get())) << result.out;
  ASSERT_EQ(json_array_size(list.get()), 3u);
  json_t *first = json_array_get(list.get(), 0);
  EXPECT_EQ(json_integer_value(json_object_get(first, "position")), 0);
  EXPECT_STREQ(json_string_value(json_object_get(first, "class")), "monitor");
  EXPECT_STREQ(json_string_value(json_object_get(first, "manufacturer")), "Aldena");
  EXPECT_STREQ(json_string_value(json_object_get(first, "serial")), "A-1");
  EXPECT_STREQ(json_string_value(json_object_get(first, "profile_name")), "a.icc");
  json_t *printer = json_array_get(list.get(), 2);
  EXPECT_EQ(json_integer_value(json_object_get(printer, "position")), 2);
  EXPECT_TRUE(json_is_null(json_object_get(printer, "serial")));

  put_user_db("");
  const RunResult empty = run({"list", "--json"});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_TRUE(json_is_array(parse_json(empty.out).get())) << empty.out;
}

TEST_F(Devices, ShowJsonKeepsTheValueTypesOfTheFile) {
  const RunResult result = run({"show", "0", "--json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Json device = parse_json(result.out);
  ASSERT_TRUE(device) << result.out;
  EXPECT_DOUBLE_EQ(json_real_value(json_object_get(device.get(), "EDID_gamma")), 2.2);
  EXPECT_EQ(json_integer_value(json_object_get(device.get(), "EDID_year")), 2024);
  EXPECT_TRUE(json_is_true(json_object_get(device.get(), "hdr")));
  json_t *modes = json_object_get(device.get(), "modes");
  ASSERT_EQ(json_array_size(modes), 3u);
  EXPECT_TRUE(json_is_null(json_array_get(modes, 2)));

  const RunResult text = run({"show", "1"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_EQ(text.out,
            "device 1 (monitor)\nmanufacturer  Vexa\nmodel         V32 édition\n"
            "note          null\n");
  const RunResult missing = run({"show", "3"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("there is no device 3"), std::string::npos) << missing.err;
}

// show writes each member's value as compact JSON when it is not a text, as it was spelled
// when it is a number, and a device entry that is not an object as its value alone.
TEST_F(Devices, ShowWritesEveryKindOfValueOnItsLine) {
  put_user_db(database_text(
      R"("monitor": [{"on": true, "off": false, "none": null, "gamma": 2.20, "big": 1E3,
                      "text": "a \"b\"", "list": [1, [], {}, "x", false],
                      "nested": {"k": {"": [null, true]}, "e": "\t"}, "": "nameless"}],
         "printer": [[1, 2]])"));
  const RunResult shown = run({"show", "0"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "device 0 (monitor)\n"
            "on      true\n"
            "off     false\n"
            "none    null\n"
            "gamma   2.20\n"
            "big     1E3\n"
            "text    a \"b\"\n"
            "list    [1, [], {}, \"x\", false]\n"
            "nested  {\"k\": {\"\": [null, true]}, \"e\": \"\\t\"}\n"
            "        nameless\n");
  const RunResult entry = run({"show", "1"});
  ASSERT_EQ(entry.exit_code, 0) << entry.err;
  EXPECT_EQ(entry.out, "device 1 (printer)\n[1, 2]\n");
}

TEST_F(Devices, FindMatchesEveryPairAndFailsWhenNoneMatches) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> positions;  // empty: no match, exit 1
  };
  const Case cases[] = {
      {{"find", "model=PJ870"}, {2}},
      {{"find", "EDID_gamma=2.2", "hdr:=true"}, {0}},
      {{"find", "hdr=true"}, {}},  // the text "true" is not JSON true
      {{"find", "dpi=1200", "--class", "monitor"}, {}},
      {{"find", "model=P1"}, {}},    // a projector is outside the classes
      {{"find", "model=AD27"}, {}},  // keys are matched as the file spells them
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, c.positions.empty() ? 1 : 0) << result.err;
    const Json found = parse_json(result.out);
    ASSERT_TRUE(found && json_is_array(found.get())) << result.out;
    ASSERT_EQ(json_array_size(found.get()), c.positions.size());
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(json_integer_value(json_object_get(json_array_get(found.get(), i), "position")),
                c.positions[i]);
  }
  // Every monitor with a model: several matches, in order.
  put_user_db(database_text(R"("monitor": [{"m": "x"}, {"m": "y"}, {"m": "x"}])"));
  const RunResult several = run({"find", "m=x"});
  EXPECT_EQ(several.exit_code, 0);
  EXPECT_EQ(lines_of(several.out).size(), 3u) << several.out;
  EXPECT_TRUE(lines_of(several.out)[2].starts_with("2  ")) << several.out;
}

TEST_F(Devices, SetStoresTextsAndJsonValuesAndKeepsEverythingElse) {
  const RunResult result =
      run({"set", "0", "location=office 3", "EDID_gamma:=2.4", "calibrated:=true",
           "targets:=[6500, \"D65\"]", "count:=-3", "empty="});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Json db = user_database();
  ASSERT_TRUE(db);
  EXPECT_STREQ(json_string_value(member(db.get(), 0, "location")), "office 3");
  EXPECT_DOUBLE_EQ(json_real_value(member(db.get(), 0, "EDID_gamma")), 2.4);
  EXPECT_TRUE(json_is_true(member(db.get(), 0, "calibrated")));
  EXPECT_EQ(json_integer_value(json_array_get(member(db.get(), 0, "targets"), 0)), 6500);
  EXPECT_EQ(json_integer_value(member(db.get(), 0, "count")), -3);
  EXPECT_STREQ(json_string_value(member(db.get(), 0, "empty")), "");
  // A member that was there keeps its place; new ones follow the others.
  json_t *device = json_at(db.get(), std::string(kMonitors) + "/[0]");
  const char *third = nullptr;
  int at = 0;
  for (void *it = json_object_iter(device); it; it = json_object_iter_next(device, it), ++at)
    if (at == 4) third = json_object_iter_key(it);
  EXPECT_STREQ(third, "EDID_gamma");
  // Untouched members and everything outside the device keep their values and types.
  EXPECT_EQ(json_integer_value(member(db.get(), 0, "EDID_year")), 2024);
  EXPECT_TRUE(json_is_null(json_array_get(member(db.get(), 0, "modes"), 2)));
  EXPECT_TRUE(json_is_null(member(db.get(), 1, "note")));
  EXPECT_TRUE(
      json_is_true(json_at(db.get(), "org/zephyrane/tintora/device/printer/[0]/media/glossy")));
  EXPECT_STREQ(json_string_value(json_at(db.get(),
                                         "org/zephyrane/tintora/device/projector/[0]/"
                                         "model")),
               "P1");
  EXPECT_STREQ(json_string_value(json_at(db.get(), "org/zephyrane/tintora/device/scanner")),
               "not an array");
  EXPECT_EQ(json_integer_value(json_at(db.get(), "vendor/n")), 7);
}

TEST_F(Devices, UnsetAndRemoveTakeOutOnlyWhatTheyName) {
  ASSERT_EQ(run({"unset", "0", "hdr", "modes"}).exit_code, 0);
  Json db = user_database();
  EXPECT_EQ(member(db.get(), 0, "hdr"), nullptr);
  EXPECT_EQ(member(db.get(), 0, "modes"), nullptr);
  EXPECT_EQ(json_integer_value(member(db.get(), 0, "EDID_year")), 2024);

  // One key that is not there: nothing is removed.
  const std::string before = read_file(user_db());
  const RunResult missing = run({"unset", "0", "EDID_year", "nothere"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("no member nothere"), std::string::npos) << missing.err;
  EXPECT_EQ(read_file(user_db()), before);

  const RunResult removed = run({"remove", "0"});
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_NE(removed.err.find("removed device 0 (monitor)"), std::string::npos);
  db = user_database();
  EXPECT_EQ(json_array_size(json_at(db.get(), kMonitors)), 1u);
  EXPECT_STREQ(json_string_value(member(db.get(), 0, "manufacturer")), "Vexa");
  EXPECT_EQ(json_integer_value(json_at(db.get(), "vendor/n")), 7);
  // The printer moved up to position 1.
  EXPECT_NE(run({"show", "1"}).out.find("PJ870"), std::string::npos);
}

// add registers a device by hand as the last of its class, its values keeping their JSON
// types, and prints its position; what it cannot add leaves the file as it was.
TEST_F(Devices, AddRegistersADeviceByHandAndPrintsItsPosition) {
  const RunResult printer = run({"add", "printer", "model=LP-4", "dpi:=600", "duplex:=true"});
  ASSERT_EQ(printer.exit_code, 0) << printer.err;
  EXPECT_EQ(printer.out, "3\n");
  const RunResult monitor = run({"add", "monitor", "model=M3", "model=M4"});
  ASSERT_EQ(monitor.exit_code, 0) << monitor.err;
  EXPECT_EQ(monitor.out, "2\n");
  const Json db = user_database();
  ASSERT_TRUE(db);
  EXPECT_STREQ(json_string_value(member(db.get(), 2, "model")), "M4");  // the last pair counts
  json_t *added = json_at(db.get(), "org/zephyrane/tintora/device/printer/[1]");
  EXPECT_EQ(json_integer_value(json_object_get(added, "dpi")), 600);
  EXPECT_TRUE(json_is_true(json_object_get(added, "duplex")));
  EXPECT_EQ(json_integer_value(json_at(db.get(), "vendor/n")), 7);
  EXPECT_NE(run({"show", "4"}).out.find("LP-4"), std::string::npos);

  struct Refused {
    std::vector<std::string> args;
    int exit_code;
    const char *message;
  };
  const Refused refused[] = {
      {{"add"}, 2, "usage: tintora add CLASS"},
      {{"add", "printer"}, 2, "nothing to add"},
      {{"add", "plotter", "a=b"}, 2, "unknown device class 'plotter'"},
      {{"add", "printer", "dpi:=six"}, 2, "is not a JSON value"},
      {{"add", "printer", "dpi"}, 2, "neither KEY=TEXT nor KEY:=JSON"},
      {{"add", "scanner", "a=b"}, 1, "scanner is not an array"},
  };
  const std::string before = read_file(user_db());
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : r.args[0]);
    const RunResult result = run(r.args);
    EXPECT_EQ(result.exit_code, r.exit_code) << result.err;
    EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    EXPECT_EQ(read_file(user_db()), before);
  }
}

// Wherever N goes, a KEY=VALUE selector may stand that matches exactly one device, as find
// matches; none or several is an error naming the count, and nothing is changed.
TEST_F(Devices, ASelectorNamesTheOneDeviceItMatches) {
  EXPECT_NE(run({"show", "model=PJ870"}).out.find("device 2 (printer)"), std::string::npos);
  EXPECT_NE(run({"show", "dpi:=1200", "--json"}).out.find("\"glossy\": true"), std::string::npos);
  ASSERT_EQ(run({"set", "model=PJ870", "dpi:=600", "kind=office"}).exit_code, 0);
  ASSERT_EQ(run({"set", "manufacturer=Vexa", "kind=office"}).exit_code, 0);
  Json db = user_database();
  EXPECT_EQ(json_integer_value(json_at(db.get(), "org/zephyrane/tintora/device/printer/[0]/dpi")),
            600);
  EXPECT_STREQ(json_string_value(member(db.get(), 1, "kind")), "office");

  const std::string before = read_file(user_db());
  struct Unmatched {
    std::vector<std::string> args;
    const char *message;
  };
  const Unmatched unmatched[] = {
      {{"show", "model=nothing"}, "model=nothing matches no device"},
      {{"remove", "kind=office"}, "kind=office matches 2 devices"},
      {{"set", "kind=office", "a=b"}, "kind=office matches 2 devices"},
      {{"unset", "dpi:=1200", "dpi"}, "dpi:=1200 matches no device"},
      {{"profile", "kind=office"}, "matches 2 devices"},
  };
  for (const Unmatched &u : unmatched) {
    SCOPED_TRACE(u.args[0] + " " + u.args[1]);
    const RunResult result = run(u.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(u.message), std::string::npos) << result.err;
    EXPECT_EQ(read_file(user_db()), before);
  }
  const RunResult removed = run({"remove", "model=PJ870"});
  ASSERT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_NE(removed.err.find("removed device 2 (printer)"), std::string::npos) << removed.err;
}

TEST_F(Devices, AnEntryThatIsNoObjectCannotTakeMembers) {
  put_user_db(database_text(R"("monitor": ["just a text"])"));
  const std::string before = read_file(user_db());
  const RunResult result = run({"set", "0", "a=b"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("not a JSON object"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(user_db()), before);
  EXPECT_EQ(run({"show", "0"}).out, "device 0 (monitor)\njust a text\n");
  EXPECT_EQ(run({"remove", "0"}).exit_code, 0);
}

// Members of the wrong type where the commands read them: a profile name that is a number is
// read as its text, a device that is an array lists with nothing known and refuses every
// change, and a class that is an object holds no devices. No write touches the file.
TEST_F(Devices, MembersOfTheWrongTypeAreReadWithoutHarm) {
  const struct {
    const char *devices;
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;
  } cases[] = {
      {R"("monitor": [{"model": "M", "profile_name": 5}])",
       {"list"},
       0,
       "N  CLASS    MANUFACTURER  MODEL  SERIAL  PROFILE\n0  monitor  -             M      -       "
       "5\n",
       ""},
      {R"("monitor": [{"model": "M", "profile_name": 5}])",
       {"profile", "0"},
       1,
       "",
       "the profile 5 of device 0 is in no ICC directory (tintora(1) names them)"},
      {R"("monitor": [[1, 2]])",
       {"list"},
       0,
       "N  CLASS    MANUFACTURER  MODEL  SERIAL  PROFILE\n0  monitor  -             -      -       "
       "-\n",
       ""},
      {R"("monitor": [[1, 2]])",
       {"profile", "0"},
       1,
       "",
       "device 0 names no profile (tintora assign gives it one)"},
      {R"("monitor": [[1, 2]])",
       {"set", "0", "model=X"},
       1,
       "",
       "device 0 is not a JSON object and holds no members"},
      {R"("monitor": [[1, 2]])",
       {"unset", "0", "model"},
       1,
       "",
       "device 0 is not a JSON object and holds no members"},
      {R"("monitor": {"model": "M"})", {"list", "--json"}, 0, "[]\n", ""},
      {R"("monitor": {"model": "M"})",
       {"set", "0", "model=X"},
       1,
       "",
       "there is no device 0 among the user's and the system's (they are 0)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.devices) + " " + c.args[0]);
    const std::string text = database_text(c.devices);
    put_user_db(text);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err.empty() ? "" : "tintora: " + c.err + "\n");
    EXPECT_EQ(read_file(user_db()), text);
  }
  put_user_db(database_text(R"("monitor": [{"model": "M", "profile_name": 5}, [1, 2]])"));
  const RunResult json = run({"list", "--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json_eval_text(json.out, "[(r['model'], r['profile_name']) for r in d]"),
            "[('M', '5'), (None, None)]");
}

}  // namespace
}  // namespace tintora::test::cli
