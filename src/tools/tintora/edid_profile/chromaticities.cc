#include "chromaticities.hh"

#include <algorithm>
#include <cmath>

#include "figures.hh"
#include "locus.hh"

namespace tintora::edid_profile {
namespace {

using gamut::Point;

// An EDID stores each coordinate in ten bits, so a primary on the locus may land a step
// beyond it.
constexpr double kLocusTolerance = 0.001;
constexpr double kMinimumArea = 1e-6;
constexpr double kSrgbTolerance = 0.005;

double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Inside the triangle or on its edges, whichever way its vertices run.
bool inside_triangle(Point p, const gamut::Triangle &t) {
  const double a = cross(t[0], t[1], p), b = cross(t[1], t[2], p), c = cross(t[2], t[0], p);
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

}  // namespace

bool inside_locus(Point point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  const auto locus = gamut::spectral_locus();
  // Crossing number over the locus, closed from its red end back to its blue end.
  bool inside = false;
  double nearest = INFINITY;
  for (size_t i = 0, j = locus.size() - 1; i < locus.size(); j = i++) {
    const Point a = locus[i].xy, b = locus[j].xy;
    if ((a.y > point.y) != (b.y > point.y) &&
        point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
    nearest = std::min(nearest, distance_to_segment(point, a, b));
  }
  return inside || nearest <= kLocusTolerance;
}

Fault fault_of(const Chromaticities &chromaticities) {
  const gamut::Triangle &primaries = chromaticities.primaries;
  const double area = gamut::area(primaries);
  if (!std::isfinite(area) || area < kMinimumArea) return Fault::kNoArea;
  for (const Point &primary : primaries)
    if (!inside_locus(primary)) return Fault::kOutsideLocus;
  if (!inside_triangle(chromaticities.white, primaries)) return Fault::kWhiteOutside;
  return Fault::kNone;
}

bool primaries_differ_from_srgb(const gamut::Triangle &primaries) {
  const gamut::Triangle &srgb = gamut::kReferenceSpaces[0].primaries;
  for (size_t i = 0; i < primaries.size(); ++i)
    if (std::fabs(primaries[i].x - srgb[i].x) > kSrgbTolerance ||
        std::fabs(primaries[i].y - srgb[i].y) > kSrgbTolerance)
      return true;
  return false;
}

}  // namespace tintora::edid_profile
