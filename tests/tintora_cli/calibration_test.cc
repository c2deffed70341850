// The calibration ramps of a profile at the ramp sizes cards have (256, 1024, 4096 entries,
// and odd ones), against the curves ArgyllCMS wrote (synthcal, then iccvcgt into the
// profile): the X tests see only the 256 entries of Xvfb's CRTC.
#include "calibration.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

using tintora::cli::GammaRamps;
using tintora::cli::linear_ramps;
using tintora::cli::profile_calibration;

class Calibration : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (std::system("command -v synthcal >/dev/null && command -v iccvcgt >/dev/null") != 0) {
      if (TINTORA_X_REQUIRED) {
        FAIL() << "the calibration tests need ArgyllCMS (synthcal, iccvcgt)";
      }
      GTEST_SKIP() << "the calibration tests need ArgyllCMS (synthcal, iccvcgt)";
    }
    const std::string base = scratch("base.icc");
    const std::string run = std::string(TINTORA_V2_PROFILE_PATH) + " " + base + " && cd " +
                            scratch_ + " && synthcal -p 0.6,1.0,1.7 -o 0.02,0,0 curves" +
                            " >/dev/null && iccvcgt -i base.icc curves.cal calibrated.icc";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
    profile_ = read_file(scratch("calibrated.icc"));
    read_curves(read_file(scratch("curves.cal")));
  }

  // The 256 rows of ArgyllCMS's .cal file: red, green and blue at level i/255.
  void read_curves(const std::string &text) {
    std::istringstream in(text.substr(text.find("\nBEGIN_DATA\n") + 12));
    double level, r, g, b;
    while (in >> level >> r >> g >> b) curves_.push_back({r, g, b});
  }

  // A curve's value at level x in 0..1, between the two rows of the file around it.
  double curve(size_t channel, double x) const {
    const double at = x * static_cast<double>(curves_.size() - 1);
    const size_t below = std::min(static_cast<size_t>(at), curves_.size() - 2);
    const double t = at - static_cast<double>(below);
    return curves_[below][channel] * (1 - t) + curves_[below + 1][channel] * t;
  }

  std::string profile_;
  std::vector<std::array<double, 3>> curves_;
};

TEST_F(Calibration, RampsFollowTheCurvesAtEverySize) {
  ASSERT_EQ(curves_.size(), 256u);
  for (const size_t size : {size_t{2}, size_t{17}, size_t{256}, size_t{1024}, size_t{4096}}) {
    SCOPED_TRACE(size);
    const auto calibration = profile_calibration(profile_, size);
    ASSERT_TRUE(calibration);
    EXPECT_TRUE(calibration->from_profile);
    const GammaRamps &ramps = calibration->ramps;
    ASSERT_EQ(ramps.red.size(), size);
    ASSERT_EQ(ramps.green.size(), size);
    ASSERT_EQ(ramps.blue.size(), size);
    double worst = 0;
    for (size_t i = 0; i < size; ++i) {
      const double x = static_cast<double>(i) / static_cast<double>(size - 1);
      const uint16_t *entries[] = {&ramps.red[i], &ramps.green[i], &ramps.blue[i]};
      for (size_t channel = 0; channel < 3; ++channel)
        worst = std::max(worst, std::fabs(*entries[channel] / 65535.0 - curve(channel, x)));
    }
    // Within one step of the 256-entry curves the profile holds.
    EXPECT_LE(worst, 1.0 / 255.0);
  }
}

TEST_F(Calibration, WithoutCurvesTheRampsAreLinearAndBrokenBytesGiveNone) {
  const std::string plain = make_profile(scratch("plain.icc"), "No calibration");
  const auto calibration = profile_calibration(read_file(plain), 1024);
  ASSERT_TRUE(calibration);
  EXPECT_FALSE(calibration->from_profile);
  EXPECT_EQ(calibration->ramps, linear_ramps(1024));
  EXPECT_EQ(linear_ramps(1024).red.back(), 65535);
  EXPECT_EQ(linear_ramps(1024).red[512], 32800);  // 512/1023 of 65535, rounded
  for (const std::string &bytes : {std::string(), std::string(200, 'x'), profile_ + "tail",
                                   profile_.substr(0, profile_.size() / 2)})
    EXPECT_FALSE(profile_calibration(bytes, 256)) << bytes.size();
}

}  // namespace
}  // namespace tintora::test::cli
