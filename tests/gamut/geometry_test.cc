// The plane geometry under the gamut figures, on its own: areas and their sign, the change
// between xy and u'v', and the coverage of very small and of nested triangles. Expected values
// come from the shapes themselves (a unit triangle, the equal-energy white point), never from
// the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry.hh"
#include "independent.hh"

namespace {

using gamut_test::kAdobeRgb;
using gamut_test::kDisplayP3;
using gamut_test::kSrgb;
using tintora::gamut::Plane;
using tintora::gamut::Point;
using tintora::gamut::Triangle;

constexpr Plane kPlanes[] = {Plane::kUv1976, Plane::kXy1931};

Triangle moved(const Triangle &t, double dx, double dy) {
  return {{{t[0].x + dx, t[0].y + dy}, {t[1].x + dx, t[1].y + dy}, {t[2].x + dx, t[2].y + dy}}};
}

// t scaled by factor about its centroid.
Triangle scaled(const Triangle &t, double factor) {
  const Point c = {(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3};
  Triangle out;
  for (size_t i = 0; i < 3; ++i)
    out[i] = {c.x + factor * (t[i].x - c.x), c.y + factor * (t[i].y - c.y)};
  return out;
}

TEST(GamutGeometry, AUnitTriangleHasAreaOneHalfSignedByItsTurn) {
  const Triangle counter_clockwise = {{{0, 0}, {1, 0}, {0, 1}}};
  const Triangle clockwise = {{{0, 0}, {0, 1}, {1, 0}}};
  const Triangle rotated = {{{1, 0}, {0, 1}, {0, 0}}};  // the same turn from another vertex
  for (const auto &[dx, dy] : {std::pair{0.0, 0.0}, {3.0, -7.0}, {-0.25, 0.5}}) {
    SCOPED_TRACE(dx);
    EXPECT_DOUBLE_EQ(tintora::gamut::signed_area(moved(counter_clockwise, dx, dy)), 0.5);
    EXPECT_DOUBLE_EQ(tintora::gamut::signed_area(moved(rotated, dx, dy)), 0.5);
    EXPECT_DOUBLE_EQ(tintora::gamut::signed_area(moved(clockwise, dx, dy)), -0.5);
    EXPECT_DOUBLE_EQ(tintora::gamut::area(moved(clockwise, dx, dy)), 0.5);
    EXPECT_DOUBLE_EQ(tintora::gamut::area(moved(counter_clockwise, dx, dy)), 0.5);
  }
  // A unit square, and a polygon of no points or one.
  const std::vector<Point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_DOUBLE_EQ(tintora::gamut::signed_area(square), 1);
  EXPECT_EQ(tintora::gamut::area(std::vector<Point>{}), 0);
  EXPECT_EQ(tintora::gamut::area(std::vector<Point>{{0.3, 0.3}}), 0);
}

TEST(GamutGeometry, UvAndXyConvertBothWays) {
  // The equal-energy white point: u' = 4/19, v' = 9/19 exactly.
  const Point e = tintora::gamut::uv_from_xy({1.0 / 3, 1.0 / 3});
  EXPECT_NEAR(e.x, 4.0 / 19, 1e-15);
  EXPECT_NEAR(e.y, 9.0 / 19, 1e-15);
  const Point back = tintora::gamut::xy_from_uv({4.0 / 19, 9.0 / 19});
  EXPECT_NEAR(back.x, 1.0 / 3, 1e-15);
  EXPECT_NEAR(back.y, 1.0 / 3, 1e-15);
  // D65 as CIE 15 tabulates it: xy (0.3127, 0.3290), u'v' (0.1978, 0.4683).
  const Point d65 = tintora::gamut::uv_from_xy({0.3127, 0.3290});
  EXPECT_NEAR(d65.x, 0.1978, 5e-5);
  EXPECT_NEAR(d65.y, 0.4683, 5e-5);
  // Over the whole diagram, there and back, in both planes.
  for (double x = 0.005; x < 0.8; x += 0.0125)
    for (double y = 0.005; y < 0.9 - x; y += 0.0125) {
      const Point uv = tintora::gamut::uv_from_xy({x, y});
      EXPECT_NEAR(uv.x, gamut_test::uv({x, y}).x, 1e-14);
      EXPECT_NEAR(uv.y, gamut_test::uv({x, y}).y, 1e-14);
      const Point xy = tintora::gamut::xy_from_uv(uv);
      EXPECT_NEAR(xy.x, x, 1e-14);
      EXPECT_NEAR(xy.y, y, 1e-14);
      for (const Plane plane : kPlanes) {
        const Point there = tintora::gamut::to_plane(Point{x, y}, plane);
        const Point again = tintora::gamut::from_plane(there, plane);
        EXPECT_NEAR(again.x, x, 1e-14);
        EXPECT_NEAR(again.y, y, 1e-14);
      }
      const Point same = tintora::gamut::to_plane(Point{x, y}, Plane::kXy1931);
      EXPECT_EQ(same.x, x);
      EXPECT_EQ(same.y, y);
    }
}

// A triangle far smaller than any display's, inside the reference, covers exactly its share
// of the reference's area: small is not the same as none.
TEST(GamutGeometry, ATinyTrianglesCoverageIsItsAreaRatio) {
  for (const Triangle &reference : {kSrgb, kDisplayP3, kAdobeRgb}) {
    for (const Plane plane : kPlanes) {
      const Triangle in_plane = tintora::gamut::to_plane(reference, plane);
      for (const double factor : {1e-1, 1e-3, 1e-5}) {
        SCOPED_TRACE(factor);
        const Triangle tiny = scaled(in_plane, factor);
        const double ratio = tintora::gamut::area_ratio(tiny, in_plane);
        EXPECT_NEAR(ratio, factor * factor, 1e-5 * factor * factor);
        const double covered = tintora::gamut::coverage(tiny, in_plane);
        EXPECT_GT(covered, 0);
        EXPECT_NEAR(covered, ratio, 1e-6 * ratio);
      }
    }
  }
}

// However the triangles are scaled, a device that holds the reference covers it wholly and
// never more than that; one inside it covers the square of the scale.
TEST(GamutGeometry, CoverageOfScaledReferencesStaysWithinOne) {
  for (const Triangle &shape : {kSrgb, kDisplayP3, kAdobeRgb}) {
    for (const Plane plane : kPlanes) {
      const Triangle in_plane = tintora::gamut::to_plane(shape, plane);
      for (double factor = 0.05; factor < 20; factor *= 1.0173) {
        const Triangle reference = scaled(in_plane, factor);
        for (const double grow : {1.0, 1.0 + 1e-15, 1.0 + 1e-9, 1.5}) {
          const double covered =
              tintora::gamut::coverage(scaled(in_plane, factor * grow), reference);
          ASSERT_LE(covered, 1.0) << factor << " " << grow;
          ASSERT_GE(covered, 1.0 - 1e-12) << factor << " " << grow;
        }
        const double inner = tintora::gamut::coverage(scaled(in_plane, factor * 0.5), reference);
        ASSERT_NEAR(inner, 0.25, 1e-12) << factor;
      }
    }
  }
}

// Clipping on its own: a square by a triangle in either turn is the part they share, and a
// clip without area or a polygon with a point that is not a number gives nothing.
TEST(GamutGeometry, ClippingKeepsTheSharedPartOrNothing) {
  const std::vector<Point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Point> half = {{0, 0}, {2, 0}, {0, 2}};
  const std::vector<Point> half_clockwise = {{0, 2}, {2, 0}, {0, 0}};
  EXPECT_NEAR(tintora::gamut::area(tintora::gamut::clip_convex(square, half)), 1, 1e-12);
  EXPECT_NEAR(tintora::gamut::area(tintora::gamut::clip_convex(square, half_clockwise)), 1, 1e-12);
  EXPECT_NEAR(tintora::gamut::area(tintora::gamut::clip_convex(half, square)), 1, 1e-12);
  const std::vector<Point> corner = {{0.5, 0.5}, {3, 0.5}, {0.5, 3}};
  EXPECT_NEAR(tintora::gamut::area(tintora::gamut::clip_convex(square, corner)), 0.25, 1e-12);
  const std::vector<Point> line = {{0, 0}, {1, 1}, {2, 2}};
  EXPECT_TRUE(tintora::gamut::clip_convex(square, line).empty());
  for (const double odd : {double(NAN), double(INFINITY)}) {
    SCOPED_TRACE(odd);
    const std::vector<Point> broken = {{0, 0}, {1, 0}, {odd, 1}};
    EXPECT_TRUE(tintora::gamut::clip_convex(broken, half).empty());
    EXPECT_TRUE(tintora::gamut::clip_convex(square, broken).empty());
    const std::vector<Point> broken_first = {{odd, 0}, {1, 0}, {0, 1}};
    EXPECT_TRUE(tintora::gamut::clip_convex(broken_first, half).empty());
  }
}

}  // namespace
