// The user's devices and, after them, the system's for displays the user has not registered:
// how list, show, find and the device names read them, and that only --system changes the
// system's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

namespace fs = std::filesystem;

// The user's monitor U-1 and a monitor registered by hand (no identity).
const std::string kUserDatabase = database_text(
    R"("monitor": [
         {"EDID_mnft": "TNT", "EDID_model_id": 1, "EDID_serial": "U-1", "model": "Mine"},
         {"model": "Hand"}])");

// The system's copy of U-1 (hidden: the user registered it), the lab's monitor and a printer,
// shown as the user's devices 2 and 3.
const std::string kSystemDatabase = database_text(
    R"("monitor": [
         {"EDID_mnft": "TNT", "EDID_model_id": "1", "EDID_serial": "U-1", "model": "Copy"},
         {"EDID_mnft": "TNT", "EDID_model_id": 2, "EDID_serial": "S-2", "model": "Lab",
          "profile_name": "lab.icc"}],
       "printer": [{"model": "PJ870", "serial": "P-9"}])");

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Scopes : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(kUserDatabase);
    write_file(system_db(), kSystemDatabase);
  }
};

TEST_F(Scopes, ListShowsTheSystemsDevicesAfterTheUsersMarked) {
  const RunResult result = run({"list"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_TRUE(lines[1].starts_with("0  monitor  -             Mine")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("1  monitor  -             Hand")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("2  monitor  -             Lab")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("3  printer  -             PJ870")) << lines[4];
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].ends_with("(system)"), i >= 3) << lines[i];

  // The members of --json stay as they were; "scope" follows them.
  const struct {
    std::vector<std::string> args;
    const char *expected;
  } cases[] = {
      {{"list", "--json"},
       "[(r['position'], r['model'], r.get('scope')) for r in d] == "
       "[(0, 'Mine', 'user'), (1, 'Hand', 'user'), (2, 'Lab', 'system'), "
       "(3, 'PJ870', 'system')] and list(d[2]) == ['position', 'class', 'manufacturer', "
       "'model', 'serial', 'profile_name', 'scope']"},
      {{"--system", "list", "--json"},
       "[(r['position'], r['model'], r['scope']) for r in d] == "
       "[(0, 'Copy', 'system'), (1, 'Lab', 'system'), (2, 'PJ870', 'system')]"},
      // --db-file names exactly one file, of no scope.
      {{"--db-file", system_db(), "list", "--json"},
       "[(r['model'], 'scope' in r) for r in d] == "
       "[('Copy', False), ('Lab', False), ('PJ870', False)]"},
      {{"find", "serial=P-9", "--json"},
       "[(r['position'], r['scope']) for r in d] == [(3, 'system')]"},
      // The system's copy of a device of the user's is not shown.
      {{"find", "EDID_serial=U-1", "--json"},
       "[(r['position'], r['model'], r['scope']) for r in d] == [(0, 'Mine', 'user')]"},
  };
  for (const auto &c : cases) {
    const RunResult listed = run(c.args);
    ASSERT_EQ(listed.exit_code, 0) << c.args[0] << ": " << listed.err;
    EXPECT_EQ(json_eval_text(listed.out, c.expected), "True") << listed.out;
  }
}

TEST_F(Scopes, ShowAndProfileReadTheSystemsDevice) {
  const RunResult by_position = run({"show", "3"});
  ASSERT_EQ(by_position.exit_code, 0) << by_position.err;
  EXPECT_TRUE(by_position.out.starts_with("device 3 (printer, the system's: device 2 of " +
                                          system_db() + ")\n"))
      << by_position.out;
  // A selector names the system's device as well; its profile is found in the system's folder.
  make_profile(system_icc_dir() + "/lab.icc", "Lab display");
  const RunResult by_selector = run({"show", "model=Lab"});
  ASSERT_EQ(by_selector.exit_code, 0) << by_selector.err;
  EXPECT_NE(by_selector.out.find("the system's: device 1 of"), std::string::npos);
  EXPECT_NE(by_selector.out.find(system_icc_dir() + "/lab.icc (Lab display)"), std::string::npos)
      << by_selector.out;
  const RunResult profile = run({"profile", "2", "--path"});
  ASSERT_EQ(profile.exit_code, 0) << profile.err;
  EXPECT_EQ(profile.out, system_icc_dir() + "/lab.icc\n");
  const RunResult past = run({"show", "4"});
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_NE(past.err.find("there is no device 4 among the user's and the system's (they are 4)"),
            std::string::npos)
      << past.err;
}

TEST_F(Scopes, AChangeToTheSystemsDeviceIsRefusedWithAHint) {
  const std::string user_before = read_file(user_db());
  const std::vector<std::vector<std::string>> changes = {
      {"set", "2", "gamma:=2.2"}, {"unset", "3", "serial"},     {"remove", "3"},
      {"assign", "2", "x.icc"},   {"set", "serial=P-9", "a=1"},
  };
  for (const auto &args : changes) {
    const RunResult refused = run(args);
    EXPECT_EQ(refused.exit_code, 1) << args[0];
    EXPECT_NE(refused.err.find("is the system's: tintora --system changes it, as device"),
              std::string::npos)
        << args[0] << ": " << refused.err;
    EXPECT_EQ(read_file(user_db()), user_before) << args[0];
    EXPECT_EQ(read_file(system_db()), kSystemDatabase) << args[0];
  }
  // The user's own devices are changed as before, and only in the user's file.
  ASSERT_EQ(run({"set", "1", "gamma:=2.2"}).exit_code, 0);
  EXPECT_EQ(json_eval(user_db(),
                      "d['org']['zephyrane']['tintora']['device']['monitor'][1]"
                      "['gamma']"),
            "2.2");
  EXPECT_EQ(read_file(system_db()), kSystemDatabase);
  // With --system the system's file is the one changed, in its own numbering.
  ASSERT_EQ(run({"--system", "set", "2", "a=1"}).exit_code, 0);
  EXPECT_EQ(json_eval(system_db(),
                      "d['org']['zephyrane']['tintora']['device']['printer'][0]"
                      "['a']"),
            "1");
}

// A file named with --db-file, and the system's with --system, stands alone in an edit as
// in a listing: the system's devices are not numbered after its own.
TEST_F(Scopes, AnEditOfOneFileNumbersOnlyItsOwnDevices) {
  const std::string named = scratch("named.json");
  write_file(named, kUserDatabase);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--db-file", named, "set", "2", "a=1"},
       "tintora: there is no device 2 in " + named + " (it holds 2)\n"},
      {{"--db-file", named, "remove", "3"},
       "tintora: there is no device 3 in " + named + " (it holds 2)\n"},
      {{"--system", "unset", "3", "model"},
       "tintora: there is no device 3 in " + system_db() + " (it holds 3)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const RunResult refused = run(c.args);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, c.err);
  }
  EXPECT_EQ(read_file(named), kUserDatabase);
  EXPECT_EQ(read_file(system_db()), kSystemDatabase);
}

TEST_F(Scopes, ADisplayOfTheSystemsIsNamedByItsEdidUntilTheUserRegistersIt) {
  const std::string edid = scratch("td24.edid");
  write_file(edid, demo_edid());
  ASSERT_EQ(run({"--system", "add-monitor", edid}).exit_code, 0);
  const RunResult shown = run({"show", "--edid", edid});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_TRUE(shown.out.starts_with("device 3 (monitor, the system's: device 2 of")) << shown.out;
  EXPECT_EQ(run({"assign", "--edid", edid, "x.icc"}).exit_code, 1);
  // Connected, the display's device is the system's, by its connector too.
  connect_display("card0-DP-1", demo_edid());
  const RunResult monitors = run({"monitors", "--json"});
  ASSERT_EQ(monitors.exit_code, 0) << monitors.err;
  EXPECT_EQ(json_eval_text(monitors.out, "[r['device'] for r in d]"), "[3]") << monitors.out;
  const RunResult by_connector = run({"show", "--connector", "DP-1"});
  EXPECT_TRUE(by_connector.out.starts_with("device 3 (monitor, the system's")) << by_connector.out;
  // Registered for the user, the display is the user's device, and the system's is not shown.
  const RunResult added = run({"add-monitor", edid});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  const RunResult listed = run({"list", "--json"});
  EXPECT_EQ(json_eval_text(listed.out,
                           "[(r['position'], r['scope']) for r in d if r['model'] "
                           "!= None and 'TD' in r['model']]"),
            "[(2, 'user')]")
      << listed.out;
  EXPECT_EQ(run({"assign", "--edid", edid, "x.icc"}).exit_code, 0);
}

TEST_F(Scopes, ABrokenSystemsFileIsReportedAndAMissingOneMakesNothing) {
  write_file(system_db(), "{broken");
  const RunResult listed = run({"list"});
  EXPECT_EQ(listed.exit_code, 1);
  EXPECT_NE(listed.err.find("cannot use the system's database " + system_db()), std::string::npos)
      << listed.err;
  // The user's file is still the user's to change, after a warning.
  const RunResult changed = run({"set", "0", "a=1"});
  EXPECT_EQ(changed.exit_code, 0) << changed.err;
  EXPECT_NE(changed.err.find("warning: cannot use the system's database"), std::string::npos)
      << changed.err;
  EXPECT_EQ(read_file(system_db()), "{broken");
  EXPECT_EQ(run({"--db-file", user_db(), "list"}).exit_code, 0);

  const fs::path system_folder = fs::path(system_db()).parent_path();
  fs::remove_all(system_folder.parent_path());
  const RunResult without = run({"list"});
  EXPECT_EQ(without.exit_code, 0) << without.err;
  EXPECT_EQ(lines_of(without.out).size(), 3u) << without.out;
  EXPECT_FALSE(fs::exists(system_folder.parent_path()));
}

}  // namespace
}  // namespace tintora::test::cli
