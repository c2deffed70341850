// tintora apply --print: the Wayland compositors' own settings for the registered displays'
// profiles, as text (no compositor runs here). The displays come from the fake display tree,
// by the kernel's connector names, which the compositors name their outputs by.
#include <gtest/gtest.h>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

class CompositorSettings : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    connect_display("card0-DP-1", demo_edid());
    ASSERT_EQ(run({"add-monitor"}).exit_code, 0);
    const std::string file = make_profile(scratch("in/My Display.icc"), "Test display");
    ASSERT_EQ(run({"assign", "0", "--install", file}).exit_code, 0);
    path_ = user_icc_dir() + "/My Display.icc";
  }
  std::string path_;
};

TEST_F(CompositorSettings, EachCompositorGetsItsOwnForm) {
  struct Case {
    const char *compositor;
    std::string expected;
  };
  const Case cases[] = {
      {"sway", "output DP-1 color_profile icc \"" + path_ + "\"\n"},
      {"weston", "[output]\nname=DP-1\nicc_profile=" + path_ + "\n"},
      {"kwin", "kscreen-doctor 'output.DP-1.iccprofile." + path_ + "'\n"},
      {"hyprland", "monitor = DP-1, preferred, auto, auto, icc, " + path_ + "\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.compositor);
    const RunResult printed = run({"apply", "--print", c.compositor});
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_EQ(printed.out, c.expected);
    EXPECT_EQ(run({"apply", "0", "--print", c.compositor}).out, c.expected);
    EXPECT_EQ(run({"apply", "--connector", "DP-1", "--print", c.compositor}).out, c.expected);
  }
}

TEST_F(CompositorSettings, UnregisteredAndMissingProfilesAreTold) {
  connect_display("card0-HDMI-A-1", shared_edid("004073cb9d3e.bin").empty()
                                        ? std::string(demo_edid()).replace(12, 1, "\x07")
                                        : shared_edid("004073cb9d3e.bin"));
  const RunResult skipped = run({"-v", "apply", "--print", "sway"});
  EXPECT_EQ(skipped.exit_code, 0);
  EXPECT_EQ(skipped.out, "output DP-1 color_profile icc \"" + path_ + "\"\n");
  EXPECT_NE(skipped.err.find("HDMI-A-1: the display has no registered profile; skipped"),
            std::string::npos)
      << skipped.err;

  ASSERT_EQ(run({"assign", "0", "gone.icc"}).exit_code, 0);
  const RunResult missing = run({"apply", "--print", "weston"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("DP-1: the profile gone.icc of device 0 is in no ICC directory"),
            std::string::npos)
      << missing.err;
}

TEST_F(CompositorSettings, WrongWordsAndMissingDisplaysAreRefused) {
  EXPECT_EQ(run({"apply", "--print", "mutter"}).exit_code, 2);
  EXPECT_EQ(run({"apply", "--print", "sway", "--watch"}).exit_code, 2);
  EXPECT_EQ(run({"apply", "--clear", "--watch"}).exit_code, 2);
  EXPECT_EQ(run({"apply", "x"}).exit_code, 2);
  EXPECT_EQ(run({"apply", "--connector", "DP-9", "--print", "sway"}).exit_code, 1);
  EXPECT_EQ(run({"apply", "5", "--print", "sway"}).exit_code, 1);
  // Without DISPLAY (or with an empty one), apply and verify point to --print, and try no X
  // server.
  const std::vector<std::vector<std::string>> x_commands = {
      {"apply"}, {"apply", "--clear"}, {"apply", "--watch"}, {"apply", "0"}, {"verify"}};
  for (const char *display : {"DISPLAY", "DISPLAY="}) {
    environment_changes_ = {display};
    for (const std::vector<std::string> &args : x_commands) {
      SCOPED_TRACE(std::string(display) + " " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
      const RunResult without = run(args);
      EXPECT_EQ(without.exit_code, 1);
      EXPECT_EQ(without.err,
                "tintora: DISPLAY is not set: give --display, or print a Wayland compositor's "
                "settings with --print sway|weston|kwin|hyprland\n");
    }
  }
}

}  // namespace
}  // namespace tintora::test::cli
