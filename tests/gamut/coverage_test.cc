// The coverage figures: each checked against areas the test works out on its own, from the
// triangles' vertices (a determinant, and in places counting the points of a fine grid), never
// through the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/comma_locale.hh"
#include "figures.hh"
#include "geometry.hh"
#include "independent.hh"

namespace {

using tintora::gamut::Figures;
using tintora::gamut::Plane;
using tintora::gamut::Point;
using tintora::gamut::Triangle;

using gamut_test::in;
using gamut_test::kAdobeRgb;
using gamut_test::kDisplayP3;
using gamut_test::kNtsc1953;
using gamut_test::kRec2020;
using gamut_test::kSrgb;

double determinant_area(const Triangle &t) {
  return std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) /
         2;
}

bool inside(const Triangle &t, Point p) {
  auto side = [](Point a, Point b, Point q) {
    return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
  };
  const double s0 = side(t[0], t[1], p), s1 = side(t[1], t[2], p), s2 = side(t[2], t[0], p);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// The share of reference inside device, by counting the centres of an n x n grid of cells over
// reference's bounding box: within about 0.1 % at n = 600.
double counted_coverage(const Triangle &device, const Triangle &reference, int n = 600) {
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Point &p : reference) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  long in_reference = 0, in_both = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point p = {x0 + (i + 0.5) * (x1 - x0) / n, y0 + (j + 0.5) * (y1 - y0) / n};
      if (!inside(reference, p)) continue;
      ++in_reference;
      in_both += inside(device, p);
    }
  return 100.0 * static_cast<double>(in_both) / static_cast<double>(in_reference);
}

TEST(GamutCoverage, ReferenceSpacesAgainstEachOtherInBothPlanes) {
  for (const Plane plane : {Plane::kUv1976, Plane::kXy1931}) {
    SCOPED_TRACE(plane == Plane::kUv1976 ? "u'v'" : "xy");
    const Figures srgb = tintora::gamut::compute_figures(kSrgb, plane);
    EXPECT_NEAR(srgb.coverage_percent[0], 100, 1e-9);
    EXPECT_NEAR(srgb.area_percent_of_srgb, 100, 1e-9);
    // sRGB lies inside both wider spaces (lines stay lines from xy to u'v', so it does in
    // both planes): what it covers of each is the ratio of the areas.
    const double srgb_area = determinant_area(in(kSrgb, plane));
    EXPECT_NEAR(srgb.coverage_percent[1], 100 * srgb_area / determinant_area(in(kDisplayP3, plane)),
                1e-9);
    EXPECT_NEAR(srgb.coverage_percent[2], 100 * srgb_area / determinant_area(in(kAdobeRgb, plane)),
                1e-9);

    const Figures p3 = tintora::gamut::compute_figures(kDisplayP3, plane);
    EXPECT_NEAR(p3.coverage_percent[0], 100, 1e-9);
    EXPECT_NEAR(p3.coverage_percent[1], 100, 1e-9);
    EXPECT_NEAR(p3.area_percent_of_srgb, 100 * determinant_area(in(kDisplayP3, plane)) / srgb_area,
                1e-9);
    // Display P3 and Adobe RGB overlap only in part: P3 reaches further into red, Adobe RGB
    // into green.
    EXPECT_NEAR(p3.coverage_percent[2],
                counted_coverage(in(kDisplayP3, plane), in(kAdobeRgb, plane)), 0.15);
  }
  // The figures people quote: sRGB is about 74 % of Display P3's and of Adobe RGB's xy area.
  const Figures xy = tintora::gamut::compute_figures(kSrgb, Plane::kXy1931);
  EXPECT_NEAR(xy.coverage_percent[1], 73.7, 0.1);
  EXPECT_NEAR(xy.coverage_percent[2], 74.1, 0.1);
}

TEST(GamutCoverage, DisplayP3MatchesThePublishedTable) {
  // The u'v' coverage that colour-science tables give for a Display P3 panel.
  const Figures p3 = tintora::gamut::compute_figures(kDisplayP3, Plane::kUv1976);
  const double published[] = {100, 100, 93.6, 72.9, 90.1};
  for (size_t r = 0; r < 5; ++r) EXPECT_NEAR(p3.coverage_percent[r], published[r], 0.2) << r;
}

TEST(GamutCoverage, DisplaysReachingPastTheReferencesMatchACountOfGridPoints) {
  // Typical EDID primaries (tenths of 1/1024 steps): a plain office panel, a wide-gamut panel
  // reaching past Adobe RGB in green and past P3 in red, and a narrow laptop panel.
  const Triangle displays[] = {
      {{{0.6523, 0.3359}, {0.3125, 0.6171}, {0.1513, 0.0585}}},
      {{{0.6933, 0.2988}, {0.2080, 0.7275}, {0.1484, 0.0449}}},
      {{{0.5908, 0.3505}, {0.3330, 0.5547}, {0.1591, 0.1191}}},
  };
  const Triangle references[] = {kSrgb, kDisplayP3, kAdobeRgb, kRec2020, kNtsc1953};
  for (const Plane plane : {Plane::kUv1976, Plane::kXy1931})
    for (const Triangle &display : displays) {
      const Figures f = tintora::gamut::compute_figures(display, plane);
      for (size_t r = 0; r < 5; ++r)
        EXPECT_NEAR(f.coverage_percent[r],
                    counted_coverage(in(display, plane), in(references[r], plane)), 0.15)
            << "reference " << r;
      EXPECT_NEAR(f.area_percent_of_srgb,
                  100 * determinant_area(in(display, plane)) / determinant_area(in(kSrgb, plane)),
                  1e-9);
    }
}

TEST(GamutCoverage, ClippingIsExactAndIgnoresOrientation) {
  // Two right triangles over the unit square's diagonal halves share a quarter of the square.
  const Triangle lower_left = {{{0, 0}, {1, 0}, {0, 1}}};
  const Triangle lower_right = {{{0, 0}, {1, 0}, {1, 1}}};
  const Triangle lower_right_clockwise = {{{1, 1}, {1, 0}, {0, 0}}};
  EXPECT_NEAR(tintora::gamut::coverage(lower_left, lower_right), 0.5, 1e-12);
  EXPECT_NEAR(tintora::gamut::coverage(lower_left, lower_right_clockwise), 0.5, 1e-12);
  EXPECT_NEAR(tintora::gamut::coverage(lower_right_clockwise, lower_left), 0.5, 1e-12);
  // Apart, touching at one corner, one inside the other.
  const Triangle far_away = {{{5, 5}, {6, 5}, {5, 6}}};
  const Triangle corner = {{{1, 0}, {2, 0}, {2, 1}}};
  const Triangle small = {{{0.1, 0.1}, {0.2, 0.1}, {0.1, 0.2}}};
  EXPECT_EQ(tintora::gamut::coverage(far_away, lower_left), 0);
  EXPECT_NEAR(tintora::gamut::coverage(corner, lower_left), 0, 1e-12);
  EXPECT_NEAR(tintora::gamut::coverage(lower_left, small), 1, 1e-12);
  EXPECT_NEAR(tintora::gamut::coverage(small, lower_left), 0.01, 1e-12);
}

TEST(GamutCoverage, DegenerateAndBrokenTrianglesGiveZero) {
  const Triangle point = {{{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}}};
  const Triangle segment = {{{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}}};
  const Triangle not_finite = {{{NAN, 0.3}, {0.3, INFINITY}, {0.1, 0.1}}};
  for (const Triangle &bad : {point, segment, not_finite}) {
    for (const Plane plane : {Plane::kUv1976, Plane::kXy1931}) {
      const Figures f = tintora::gamut::compute_figures(bad, plane);
      for (const double c : f.coverage_percent) EXPECT_EQ(c, 0);
      EXPECT_EQ(f.area_percent_of_srgb, 0);
    }
    // And as the reference, where the division would be.
    EXPECT_EQ(tintora::gamut::coverage(kSrgb, bad), 0);
    EXPECT_EQ(tintora::gamut::area_ratio(kSrgb, bad), 0);
  }
}

// A figure that is not a number reads as 0 in the JSON and in the text, which stay valid; a
// figure just short of 0.05 is 0.0, never "-0.0".
TEST(GamutCoverage, FiguresThatAreNotNumbersReadAsZero) {
  Figures f;
  f.coverage_percent = {NAN, INFINITY, -INFINITY, -0.049, 0.05};
  f.area_percent_of_srgb = NAN;
  EXPECT_EQ(tintora::gamut::figures_json(f),
            "{\"space\": \"u'v'\", \"coverage_percent\": {\"sRGB\": 0.0, \"Display P3\": 0.0, "
            "\"Adobe RGB (1998)\": 0.0, \"Rec. 2020\": 0.0, \"NTSC (1953)\": 0.1}, "
            "\"area_percent_of_sRGB\": 0.0}\n");
  for (const double odd : {double(NAN), double(INFINITY), -0.049})
    EXPECT_EQ(tintora::gamut::percent_text(odd), "0.0") << odd;
}

TEST(GamutCoverage, JsonTextHasOneDecimalAndAFullStopInAnyLocale) {
  tintora::test::CommaNumericLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  Figures f;
  f.coverage_percent = {97.34, 71.24, 68.0, 55.54, 70.06};
  f.area_percent_of_srgb = 102.449;
  EXPECT_EQ(tintora::gamut::figures_json(f),
            "{\"space\": \"u'v'\", \"coverage_percent\": {\"sRGB\": 97.3, \"Display P3\": 71.2, "
            "\"Adobe RGB (1998)\": 68.0, \"Rec. 2020\": 55.5, \"NTSC (1953)\": 70.1}, "
            "\"area_percent_of_sRGB\": 102.4}\n");
  f.plane = Plane::kXy1931;
  f.coverage_percent = {100, -0.0, 0.04, 0, 0};
  f.area_percent_of_srgb = 0;
  EXPECT_EQ(tintora::gamut::figures_json(f),
            "{\"space\": \"xy\", \"coverage_percent\": {\"sRGB\": 100.0, \"Display P3\": 0.0, "
            "\"Adobe RGB (1998)\": 0.0, \"Rec. 2020\": 0.0, \"NTSC (1953)\": 0.0}, "
            "\"area_percent_of_sRGB\": 0.0}\n");
  // Text for people follows the locale.
  EXPECT_EQ(tintora::gamut::percent_text(97.34), "97,3");
}

}  // namespace
