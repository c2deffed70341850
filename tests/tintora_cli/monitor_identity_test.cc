// Monitors told apart on a fake display tree of real EDIDs (../shared/edid): identical panels
// by their connector, panels with a placeholder serial by their whole EDID, and a monitor
// moved to another connector keeps its device.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

constexpr const char *kMonitors = "org/zephyrane/tintora/device/monitor";

class MonitorIdentity : public CliTest {
 protected:
  // The EDID, skipping the test when the shared EDIDs are not there.
  std::string edid(const char *name) {
    std::string bytes = shared_edid(name);
    if (bytes.empty()) skipped_ = true;
    return bytes;
  }
  // The same EDID with another gamma: another panel of the same model and serial.
  static std::string other_panel(std::string edid) {
    edid[23] = static_cast<char>(edid[23] + 1);
    edid[127] = static_cast<char>(edid[127] - 1);  // the base block still adds up to 0
    return edid;
  }
  void disconnect(const std::string &folder) const {
    std::filesystem::remove_all(sysfs_root() + "/class/drm/" + folder);
  }
  std::string member(const Json &db, int device, const char *key) const {
    const char *text = json_string_value(
        json_at(db.get(), std::string(kMonitors) + "/[" + std::to_string(device) + "]/" + key));
    return text ? text : "(none)";
  }
  size_t monitor_count() const {
    return json_array_size(json_at(user_database().get(), kMonitors));
  }

  bool skipped_ = false;
};

#define SKIP_WITHOUT_SHARED_EDIDS() \
  if (skipped_) GTEST_SKIP() << "the shared EDIDs are not at " << TINTORA_EDID_DIR

TEST_F(MonitorIdentity, IdenticalPanelsOnTwoConnectorsAreTwoDevices) {
  const std::string dell = edid("1e91b15f4322.bin");  // a real serial, 2RK1Y43P2TJL
  SKIP_WITHOUT_SHARED_EDIDS();
  connect_display("card0-DP-1", dell);
  connect_display("card0-DP-2", dell);
  const RunResult added = run({"add-monitor"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out, "registered DP-1 as device 0\nregistered DP-2 as device 1\n");
  const Json db = user_database();
  EXPECT_EQ(member(db, 0, "connector"), "DP-1");
  EXPECT_EQ(member(db, 1, "connector"), "DP-2");

  ASSERT_EQ(run({"set", "--connector", "DP-2", "location=right"}).exit_code, 0);
  EXPECT_EQ(member(user_database(), 1, "location"), "right");
  EXPECT_EQ(member(user_database(), 0, "location"), "(none)");
  const RunResult listed = run({"monitors", "--json"});
  const Json list = parse_json(listed.out);
  EXPECT_EQ(json_integer_value(json_object_get(json_array_get(list.get(), 0), "device")), 0);
  EXPECT_EQ(json_integer_value(json_object_get(json_array_get(list.get(), 1), "device")), 1);

  // Again: both are there.
  const std::string before = read_file(user_db());
  const RunResult again = run({"add-monitor"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out,
            "DP-1 is registered already, as device 0\nDP-2 is registered already, as device 1\n");
  EXPECT_EQ(read_file(user_db()), before);

  // The DP-2 panel moves to HDMI-A-1 while DP-1 stays: it takes the device DP-1 leaves
  // free, the second of its identity, instead of becoming a third.
  disconnect("card0-DP-2");
  connect_display("card0-HDMI-A-1", dell);
  const RunResult moved = run({"add-monitor"});
  EXPECT_EQ(moved.exit_code, 0) << moved.err;
  EXPECT_EQ(moved.out,
            "DP-1 is registered already, as device 0\n"
            "HDMI-A-1 is registered already, as device 1 (moved from DP-2)\n");
  EXPECT_EQ(monitor_count(), 2u);
  EXPECT_EQ(member(user_database(), 1, "location"), "right");
}

// A device registered before connectors were recorded is taken by the first panel, and the
// second identical panel becomes a device of its own.
TEST_F(MonitorIdentity, ADeviceWithoutConnectorGetsOne) {
  const std::string dell = edid("1e91b15f4322.bin");
  SKIP_WITHOUT_SHARED_EDIDS();
  write_file(scratch("dell.edid"), dell);
  ASSERT_EQ(run({"add-monitor", scratch("dell.edid")}).exit_code, 0);
  EXPECT_EQ(member(user_database(), 0, "connector"), "(none)");
  connect_display("card0-DP-1", dell);
  connect_display("card0-HDMI-A-1", dell);
  const RunResult added = run({"add-monitor"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out,
            "DP-1 is registered already, as device 0\nregistered HDMI-A-1 as device 1\n");
  const Json db = user_database();
  EXPECT_EQ(member(db, 0, "connector"), "DP-1");
  EXPECT_EQ(member(db, 1, "connector"), "HDMI-A-1");
}

// Placeholder serials: "0000000000000" and the serial number 0x01010101.
TEST_F(MonitorIdentity, DifferentDisplaysWithAPlaceholderSerialStayApart) {
  for (const char *name : {"004073cb9d3e.bin", "0b549ce33cf8.bin"}) {
    SCOPED_TRACE(name);
    const std::string panel = edid(name);
    SKIP_WITHOUT_SHARED_EDIDS();
    std::filesystem::remove(user_db());
    write_file(scratch("a.edid"), panel);
    write_file(scratch("b.edid"), other_panel(panel));
    const RunResult files = run({"add-monitor", scratch("a.edid"), scratch("b.edid")});
    ASSERT_EQ(files.exit_code, 0) << files.err;
    EXPECT_EQ(files.out, "registered " + scratch("a.edid") + " as device 0\nregistered " +
                             scratch("b.edid") + " as device 1\n");
    // The record keeps the placeholder as the EDID gives it.
    const Json db = user_database();
    EXPECT_EQ(member(db, 0, "EDID_serial"), member(db, 1, "EDID_serial"));
    EXPECT_NE(member(db, 0, "EDID_serial"), "(none)");
    const RunResult b = run({"show", "--edid", scratch("b.edid")});
    EXPECT_TRUE(b.out.starts_with("device 1 (monitor)\n")) << b.out << b.err;

    // Connected: each display finds its own device, whatever its connector.
    connect_display("card0-DP-1", other_panel(panel));
    connect_display("card0-DP-2", panel);
    const RunResult listed = run({"monitors", "--json"});
    const Json list = parse_json(listed.out);
    EXPECT_EQ(json_integer_value(json_object_get(json_array_get(list.get(), 0), "device")), 1)
        << listed.out;
    EXPECT_EQ(json_integer_value(json_object_get(json_array_get(list.get(), 1), "device")), 0)
        << listed.out;
    disconnect("card0-DP-1");
    disconnect("card0-DP-2");
  }
}

TEST_F(MonitorIdentity, AMovedMonitorKeepsItsDeviceAndProfile) {
  const std::string acer = edid("036192c87d78.bin");
  const std::string aoc = edid("03f786de0e0d.bin");
  const std::string toshiba = edid("0b549ce33cf8.bin");  // serial number 0x01010101
  SKIP_WITHOUT_SHARED_EDIDS();
  connect_display("card0-DP-1", acer);
  connect_display("card0-DP-2", aoc);
  connect_display("card0-DP-3", toshiba);
  connect_display("card0-DP-4", toshiba);  // an identical panel
  ASSERT_EQ(run({"add-monitor"}).exit_code, 0);
  ASSERT_EQ(run({"set", "--connector", "DP-1", "profile_name=acer.icc"}).exit_code, 0);
  ASSERT_EQ(run({"set", "--connector", "DP-3", "profile_name=left.icc"}).exit_code, 0);
  ASSERT_EQ(run({"set", "--connector", "DP-4", "profile_name=right.icc"}).exit_code, 0);

  // The Acer goes to HDMI-A-1, the DP-3 panel to DP-1; the DP-4 panel stays.
  disconnect("card0-DP-1");
  disconnect("card0-DP-3");
  connect_display("card0-HDMI-A-1", acer);
  connect_display("card0-DP-1", toshiba);
  const RunResult added = run({"add-monitor"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  EXPECT_EQ(added.out,
            "DP-1 is registered already, as device 2 (moved from DP-3)\n"
            "DP-2 is registered already, as device 1\n"
            "DP-4 is registered already, as device 3\n"
            "HDMI-A-1 is registered already, as device 0 (moved from DP-1)\n");
  EXPECT_EQ(monitor_count(), 4u);
  const Json db = user_database();
  EXPECT_EQ(member(db, 0, "connector"), "HDMI-A-1");
  EXPECT_EQ(member(db, 0, "profile_name"), "acer.icc");
  EXPECT_EQ(member(db, 2, "connector"), "DP-1");
  EXPECT_EQ(member(db, 2, "profile_name"), "left.icc");
  EXPECT_EQ(member(db, 3, "connector"), "DP-4");

  const RunResult shown = run({"show", "--connector", "HDMI-A-1", "--json"});
  EXPECT_STREQ(json_string_value(json_object_get(parse_json(shown.out).get(), "profile_name")),
               "acer.icc")
      << shown.out << shown.err;
  const RunResult right = run({"show", "--connector", "DP-4", "--json"});
  EXPECT_STREQ(json_string_value(json_object_get(parse_json(right.out).get(), "profile_name")),
               "right.icc")
      << right.out << right.err;
}

}  // namespace
}  // namespace tintora::test::cli
