// The spectral locus and the fill colours: the CIE's tabulated chromaticities where the table
// has them, a smooth curve between them, and colours that read as the chromaticity.
#include <gtest/gtest.h>

#include <cmath>

#include "locus.hh"

namespace {

using tintora::gamut::Point;

TEST(GamutLocus, PassesThroughTheTabulatedChromaticities) {
  const auto locus = tintora::gamut::spectral_locus();
  ASSERT_EQ(locus.size(), 401u);
  EXPECT_EQ(locus.front().nanometres, 380);
  EXPECT_EQ(locus.back().nanometres, 780);
  // CIE 15:2004 table T.4's chromaticity coordinates, to their four decimals.
  const struct {
    int nm;
    Point xy;
  } tabulated[] = {
      {380, {0.1741, 0.0050}}, {460, {0.1440, 0.0297}}, {500, {0.0082, 0.5384}},
      {520, {0.0743, 0.8338}}, {560, {0.3731, 0.6245}}, {600, {0.6270, 0.3725}},
      {700, {0.7347, 0.2653}},
  };
  for (const auto &row : tabulated) {
    const Point p = tintora::gamut::locus_at(row.nm);
    EXPECT_NEAR(p.x, row.xy.x, 6e-5) << row.nm << " nm";
    EXPECT_NEAR(p.y, row.xy.y, 6e-5) << row.nm << " nm";
    EXPECT_EQ(locus[static_cast<size_t>(row.nm - 380)].xy.x, p.x);
  }
  // Between the rows the locus is a curve, not straight chords with corners at the rows: at
  // each row it turns about as sharply as 2 nm either side of it.
  auto at = [&](int nm) { return locus[static_cast<size_t>(nm - 380)].xy; };
  auto turn = [&](int nm) {
    const Point a = at(nm - 1), b = at(nm), c = at(nm + 1);
    const double t = std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x);
    return std::fabs(std::remainder(t, 2 * M_PI));
  };
  for (int nm = 400; nm <= 640; nm += 5)
    EXPECT_LT(turn(nm), 3 * std::max(turn(nm - 2), turn(nm + 2)) + 2e-3) << nm << " nm";
}

TEST(GamutLocus, FillColoursReadAsTheirChromaticity) {
  using tintora::gamut::display_colour;
  const auto white = display_colour({0.3127, 0.3290});
  EXPECT_GE(std::min({white.r, white.g, white.b}), 254);
  const auto red = display_colour({0.64, 0.33});
  EXPECT_EQ(red.r, 255);
  EXPECT_LE(std::max(red.g, red.b), 1);
  const auto green = display_colour({0.30, 0.60});
  EXPECT_EQ(green.g, 255);
  EXPECT_LE(std::max(green.r, green.b), 1);
  // Outside sRGB: the nearest colour towards white, never a wrapped or black one.
  const auto cyan = display_colour(tintora::gamut::locus_at(490));
  EXPECT_LT(cyan.r, 80);
  EXPECT_GT(std::min(cyan.g, cyan.b), 180);
  const auto deep_red = display_colour(tintora::gamut::locus_at(700));
  EXPECT_EQ(deep_red.r, 255);
  EXPECT_LT(std::max(deep_red.g, deep_red.b), 100);
}

}  // namespace
