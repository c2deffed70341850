// Plane geometry of chromaticity diagrams: the two planes a gamut is drawn in, areas of
// polygons and the intersection of convex polygons, on which the coverage figures rest.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace tintora::gamut {

// A point of one chromaticity plane: (x, y) of CIE 1931 or (u', v') of CIE 1976.
struct Point {
  double x = 0;
  double y = 0;
};

using Triangle = std::array<Point, 3>;  // red, green, blue primaries

// The plane a diagram is drawn in. u'v' spaces equal colour differences more evenly than xy,
// so areas compared there say more about what a display can show.
enum class Plane { kUv1976, kXy1931 };

// CIE 1976 u'v' of a CIE 1931 xy chromaticity. xy points outside the closed unit square are
// not colours; their denominator may vanish, which gives non-finite coordinates.
Point uv_from_xy(Point xy);
// The inverse: CIE 1931 xy of a CIE 1976 u'v' chromaticity.
Point xy_from_uv(Point uv);

// xy itself for kXy1931, u'v' for kUv1976; from_plane is the inverse.
Point to_plane(Point xy, Plane plane);
Point from_plane(Point point, Plane plane);
Triangle to_plane(const Triangle &xy, Plane plane);

// The signed area of a simple polygon: positive when its vertices run counter-clockwise.
double signed_area(std::span<const Point> polygon);
double area(std::span<const Point> polygon);

// The part of the convex polygon subject inside the convex polygon clip (either orientation),
// as a polygon; empty when they do not overlap or clip has no area.
std::vector<Point> clip_convex(std::span<const Point> subject, std::span<const Point> clip);

// The share of reference's area that device covers, from 0 to 1; 0 when either triangle has
// no area or holds a coordinate that is not finite.
double coverage(const Triangle &device, const Triangle &reference);

// device's area over reference's; 0 when either has no area or is not finite.
double area_ratio(const Triangle &device, const Triangle &reference);

}  // namespace tintora::gamut
