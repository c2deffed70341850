// Displays: the connected ones below a fake /sys/class/drm tree, registering them from their
// EDID, and naming a device by its display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

constexpr const char *kMonitors = "org/zephyrane/tintora/device/monitor";

class Monitors : public CliTest {};

// Two displays of ../shared/edid connected, one of them registered.
class TwoDisplays : public Monitors {
 protected:
  void SetUp() override {
    Monitors::SetUp();
    acer_ = shared_edid("036192c87d78.bin");  // Acer V223W, serial LBQ0C0114011
    aoc_ = shared_edid("03f786de0e0d.bin");   // AOC 2790, serial AMTJ19A000395
    if (acer_.empty() || aoc_.empty())
      GTEST_SKIP() << "the shared EDIDs are not at " << TINTORA_EDID_DIR;
    connect_display("card0-HDMI-A-1", acer_);
    connect_display("card1-DP-2", aoc_);
    connect_display("card0-eDP-1", "");  // nothing connected there
    write_file(scratch("acer.edid"), acer_);
    ASSERT_EQ(run({"add-monitor", scratch("acer.edid")}).exit_code, 0);
  }
  std::string acer_, aoc_;
};

TEST_F(TwoDisplays, MonitorsListsEachDisplayWithItsDevice) {
  const RunResult result = run({"monitors"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "CONNECTOR  MANUFACTURER       MODEL  SERIAL         DEVICE\n"
            "DP-2       AOC                2790   AMTJ19A000395  not registered\n"
            "HDMI-A-1   Acer Technologies  V223W  LBQ0C0114011   0\n");

  const RunResult json = run({"monitors", "--json"});
  ASSERT_EQ(json.exit_code, 0);
  const Json list = parse_json(json.out);
  ASSERT_EQ(json_array_size(list.get()), 2u) << json.out;
  json_t *dp = json_array_get(list.get(), 0);
  EXPECT_STREQ(json_string_value(json_object_get(dp, "connector")), "DP-2");
  EXPECT_STREQ(json_string_value(json_object_get(dp, "model")), "2790");
  EXPECT_TRUE(json_is_null(json_object_get(dp, "device")));
  EXPECT_EQ(json_integer_value(json_object_get(json_array_get(list.get(), 1), "device")), 0);
}

TEST_F(TwoDisplays, AddMonitorRegistersOnlyTheDisplaysNotYetThere) {
  const RunResult added = run({"add-monitor"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out,
            "registered DP-2 as device 1\nHDMI-A-1 is registered already, as device 0\n");
  const Json db = user_database();
  ASSERT_EQ(json_array_size(json_at(db.get(), kMonitors)), 2u);
  json_t *aoc = json_at(db.get(), std::string(kMonitors) + "/[1]");
  EXPECT_STREQ(json_string_value(json_object_get(aoc, "prefix")), "EDID_");
  EXPECT_STREQ(json_string_value(json_object_get(aoc, "EDID_mnft")), "AOC");
  EXPECT_STREQ(json_string_value(json_object_get(aoc, "EDID_serial")), "AMTJ19A000395");
  EXPECT_TRUE(json_is_number(json_object_get(aoc, "EDID_red_x")));

  // Again: nothing changes, and it says so.
  const std::string before = read_file(user_db());
  const RunResult again = run({"add-monitor"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out,
            "DP-2 is registered already, as device 1\n"
            "HDMI-A-1 is registered already, as device 0\n");
  EXPECT_EQ(read_file(user_db()), before);
}

TEST_F(TwoDisplays, ADisplayNamesItsDevice) {
  ASSERT_EQ(run({"add-monitor"}).exit_code, 0);
  ASSERT_EQ(run({"set", "--connector", "DP-2", "location=desk", "gamma:=2.4"}).exit_code, 0);
  const Json db = user_database();
  EXPECT_STREQ(json_string_value(json_at(db.get(), std::string(kMonitors) + "/[1]/location")),
               "desk");
  EXPECT_EQ(json_at(db.get(), std::string(kMonitors) + "/[0]/location"), nullptr);
  const RunResult by_file = run({"show", "--edid", scratch("acer.edid")});
  EXPECT_TRUE(by_file.out.starts_with("device 0 (monitor)\n")) << by_file.out << by_file.err;
  const RunResult by_connector = run({"show", "--connector=DP-2", "--json"});
  EXPECT_STREQ(json_string_value(json_object_get(parse_json(by_connector.out).get(), "location")),
               "desk");

  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  write_file(scratch("demo.edid"), demo_edid());
  write_file(scratch("short.edid"), demo_edid().substr(0, 100));
  const Case failures[] = {
      {{"show", "--connector", "VGA-9"}, "no display is connected at VGA-9"},
      {{"show", "--connector", "eDP-1"}, "no display is connected at eDP-1"},
      {{"show", "--edid", scratch("demo.edid")}, "is not registered"},
      {{"show", "--edid", scratch("short.edid")}, "holds no usable EDID"},
      {{"show", "--edid", scratch("missing.edid")}, "cannot read the EDID file"},
  };
  for (const Case &c : failures) {
    SCOPED_TRACE(c.args[2]);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(Monitors, RegisteringFromFilesKeepsTheRestOfTheDatabase) {
  put_user_db(database_text(R"("printer": [{"model": "P", "dpi": 600}])", R"("x": [true])"));
  write_file(scratch("demo.edid"), demo_edid());
  const RunResult added = run({"add-monitor", scratch("demo.edid"), scratch("demo.edid")});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out, "registered " + scratch("demo.edid") + " as device 0\n" +
                           scratch("demo.edid") + " is registered already, as device 0\n");
  const Json db = user_database();
  EXPECT_EQ(json_array_size(json_at(db.get(), kMonitors)), 1u);
  EXPECT_STREQ(json_string_value(json_at(db.get(), std::string(kMonitors) + "/[0]/EDID_model")),
               "Tintora TD24");
  EXPECT_EQ(json_integer_value(json_at(db.get(), "org/zephyrane/tintora/device/printer/[0]/dpi")),
            600);
  EXPECT_TRUE(json_is_true(json_at(db.get(), "x/[0]")));
  // The printer now comes after the monitor.
  EXPECT_NE(run({"show", "1"}).out.find("dpi"), std::string::npos);
}

TEST_F(Monitors, AddMonitorChangesNothingWhenOneSourceFails) {
  write_file(scratch("demo.edid"), demo_edid());
  write_file(scratch("broken.edid"), std::string(128, '\xff'));
  put_user_db(database_text(R"("monitor": "no array")"));
  const std::string before = read_file(user_db());
  RunResult result = run({"add-monitor", scratch("demo.edid"), scratch("broken.edid")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find(scratch("broken.edid") + " holds no usable EDID"), std::string::npos)
      << result.err;
  result = run({"add-monitor", scratch("demo.edid")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("monitor is not an array"), std::string::npos) << result.err;
  EXPECT_EQ(read_file(user_db()), before);
}

TEST_F(Monitors, WithoutADisplayTreeEdidFilesAreNeeded) {
  sysfs_ = scratch("no-sys");
  const RunResult monitors = run({"monitors"});
  EXPECT_EQ(monitors.exit_code, 1);
  EXPECT_NE(monitors.err.find(scratch("no-sys") + "/class/drm does not exist"), std::string::npos)
      << monitors.err;
  const RunResult added = run({"add-monitor"});
  EXPECT_EQ(added.exit_code, 1);
  EXPECT_NE(added.err.find("name the EDID files"), std::string::npos) << added.err;
  EXPECT_FALSE(file_exists(user_db()));
  write_file(scratch("demo.edid"), demo_edid());
  EXPECT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);

  // A tree without a connected display: nothing found.
  sysfs_ = scratch("sys");
  const RunResult none = run({"monitors"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("no display is connected"), std::string::npos) << none.err;
}

// Entries of the display tree that are not EDID files: they neither hang a scan nor hide a
// display.
TEST_F(Monitors, TheDisplayTreeCannotHangOrHide) {
  connect_display("card0-DP-1", demo_edid());
  std::filesystem::create_directories(sysfs_root() + "/class/drm/card0-DP-2");
  ASSERT_EQ(::mkfifo((sysfs_root() + "/class/drm/card0-DP-2/edid").c_str(), 0600), 0);
  std::filesystem::create_directories(sysfs_root() + "/class/drm/card0-DP-3/edid");
  connect_display("card0-HDMI-A-1", std::string(32 * 1024 + 128, '\0'));

  const RunResult listed = run({"monitors"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "CONNECTOR  MANUFACTURER  MODEL         SERIAL       DEVICE\n"
            "DP-1       TNR           Tintora TD24  TD24-000042  not registered\n"
            "HDMI-A-1   -             -             -            no usable EDID: too long\n")
      << listed.out;

  for (const char *connector : {"DP-2", "DP-3"}) {
    SCOPED_TRACE(connector);
    const RunResult shown = run({"show", "--connector", connector});
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_NE(shown.err.find(std::string("no display is connected at ") + connector),
              std::string::npos)
        << shown.err;
  }
  const RunResult too_long = run({"show", "--connector", "HDMI-A-1"});
  EXPECT_EQ(too_long.exit_code, 1);
  EXPECT_NE(too_long.err.find("HDMI-A-1 holds no usable EDID: too long"), std::string::npos)
      << too_long.err;
}

// A display is named by its connector, the folder without its "cardN-" prefix; a folder
// without such a prefix keeps its whole name.
TEST_F(Monitors, ADisplayIsNamedByItsFolderWithoutTheCardPrefix) {
  const struct {
    const char *folder;
    const char *connector;
  } cases[] = {{"card12-HDMI-A-1", "HDMI-A-1"}, {"card0", "card0"},     {"card-DP-1", "card-DP-1"},
               {"card3x-DP-2", "card3x-DP-2"},  {"cardA-1", "cardA-1"}, {"Virtual-1", "Virtual-1"}};
  std::set<std::string> expected;
  for (const auto &c : cases) {
    connect_display(c.folder, demo_edid());
    expected.insert(c.connector);
  }
  const RunResult listed = run({"monitors", "--json"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const Json list = parse_json(listed.out);
  std::set<std::string> connectors;
  for (size_t i = 0; i < json_array_size(list.get()); ++i)
    connectors.insert(
        json_string_value(json_object_get(json_array_get(list.get(), i), "connector")));
  EXPECT_EQ(connectors, expected) << listed.out;
}

// A database without devices (missing, empty, or holding only settings) has none of the
// connected displays, and says so without a warning about its missing device list.
TEST_F(Monitors, ADatabaseWithoutDevicesHasNoneOfTheDisplays) {
  connect_display("card0-DP-1", demo_edid());
  const char *const texts[] = {nullptr, "{}", R"({"settings": {"kept": "yes"}})"};
  for (const char *text : texts) {
    SCOPED_TRACE(text ? text : "missing");
    std::filesystem::remove(user_db());
    if (text) put_user_db(text);
    const RunResult listed = run({"monitors"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "CONNECTOR  MANUFACTURER  MODEL         SERIAL       DEVICE\n"
              "DP-1       TNR           Tintora TD24  TD24-000042  not registered\n");
    const RunResult shown = run({"show", "--connector", "DP-1"});
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_EQ(
        shown.err,
        "tintora: the display of DP-1 is not registered (tintora add-monitor registers it)\n");
  }
}

// A scan closes each EDID file and the display folder it reads: with fewer descriptors than
// displays, every display is still listed.
TEST_F(Monitors, AScanOfManyDisplaysRunsWithFewDescriptors) {
  constexpr int kDisplays = 40;
  for (int i = 1; i <= kDisplays; ++i)
    connect_display("card0-DP-" + std::to_string(i), demo_edid());
  RunSetup few;
  few.open_files = 24;
  const RunResult listed = run_with({"monitors", "--json"}, few);
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(json_array_size(parse_json(listed.out).get()), size_t{kDisplays}) << listed.out;
}

// A display refused by add-monitor does not keep the others from being registered.
TEST_F(Monitors, AddMonitorRegistersTheGoodDisplaysAndNamesTheRefusedOnes) {
  const std::string acer = shared_edid("036192c87d78.bin");
  if (acer.empty()) GTEST_SKIP() << "the shared EDIDs are not at " << TINTORA_EDID_DIR;
  write_file(scratch("demo.edid"), demo_edid());
  write_file(scratch("acer.edid"), acer);
  write_file(scratch("broken.edid"), std::string(128, '\xff'));
  const RunResult files = run({"add-monitor", scratch("demo.edid"), scratch("broken.edid"),
                               scratch("missing.edid"), scratch("acer.edid")});
  EXPECT_EQ(files.exit_code, 1);
  EXPECT_EQ(files.out, "registered " + scratch("demo.edid") + " as device 0\nregistered " +
                           scratch("acer.edid") + " as device 1\n");
  EXPECT_NE(files.err.find(scratch("broken.edid") + " holds no usable EDID: the EDID does not "
                                                    "begin with its header"),
            std::string::npos)
      << files.err;
  EXPECT_NE(files.err.find("cannot read the EDID file " + scratch("missing.edid")),
            std::string::npos)
      << files.err;
  EXPECT_EQ(json_array_size(json_at(user_database().get(), kMonitors)), 2u);

  // The same for the displays of the tree.
  std::filesystem::remove(user_db());
  connect_display("card0-DP-1", demo_edid());
  connect_display("card0-DP-2", std::string(256, '\0'));
  connect_display("card0-HDMI-A-1", acer);
  const RunResult connected = run({"add-monitor"});
  EXPECT_EQ(connected.exit_code, 1);
  EXPECT_EQ(connected.out, "registered DP-1 as device 0\nregistered HDMI-A-1 as device 1\n");
  EXPECT_NE(connected.err.find("DP-2 holds no usable EDID"), std::string::npos) << connected.err;
  EXPECT_EQ(json_array_size(json_at(user_database().get(), kMonitors)), 2u);
}

// Two graphics cards, each with a DP-1: the card tells them apart.
TEST_F(Monitors, ConnectorsOfSeveralCardsAreNamedWithTheirCard) {
  const std::string acer = shared_edid("036192c87d78.bin");
  const std::string aoc = shared_edid("03f786de0e0d.bin");
  if (acer.empty() || aoc.empty())
    GTEST_SKIP() << "the shared EDIDs are not at " << TINTORA_EDID_DIR;
  connect_display("card0-DP-1", acer);
  connect_display("card1-DP-1", aoc);
  connect_display("card1-DP-2", "");  // nothing connected: no second DP-2
  connect_display("card0-DP-2", demo_edid());
  ASSERT_EQ(run({"add-monitor"}).exit_code, 0);

  const RunResult listed = run({"monitors"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "CONNECTOR   MANUFACTURER       MODEL         SERIAL         DEVICE\n"
            "DP-2        TNR                Tintora TD24  TD24-000042    0\n"
            "card0-DP-1  Acer Technologies  V223W         LBQ0C0114011   1\n"
            "card1-DP-1  AOC                2790          AMTJ19A000395  2\n");

  const struct {
    const char *connector;
    int device;
  } names[] = {{"card1-DP-1", 2}, {"card0-DP-1", 1}, {"card0-DP-2", 0}, {"DP-2", 0}};
  for (const auto &name : names) {
    SCOPED_TRACE(name.connector);
    const RunResult shown = run({"show", "--connector", name.connector});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_TRUE(shown.out.starts_with("device " + std::to_string(name.device) + " (monitor)\n"))
        << shown.out;
  }

  const std::string before = read_file(user_db());
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"show", "--connector", "DP-1"},
        std::vector<std::string>{"set", "--connector", "DP-1", "location=desk"},
        std::vector<std::string>{"gamut", "--connector", "DP-1", "--output",
                                 scratch("gamut.svg")}}) {
    SCOPED_TRACE(args[0]);
    const RunResult ambiguous = run(args);
    EXPECT_EQ(ambiguous.exit_code, 2);
    EXPECT_NE(ambiguous.err.find("DP-1 names a connector on several graphics cards (card0-DP-1, "
                                 "card1-DP-1)"),
              std::string::npos)
        << ambiguous.err;
  }
  EXPECT_EQ(read_file(user_db()), before);
}

}  // namespace
}  // namespace tintora::test::cli
