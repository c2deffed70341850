#include "geometry.hh"

#include <algorithm>
#include <cmath>

namespace tintora::gamut {
namespace {

// Areas below this (in squared chromaticity units) count as none: far below the resolution of
// any stored primary (1/1024 in an EDID), far above rounding noise.
constexpr double kNoArea = 1e-12;

double cross(Point a, Point b, Point p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool finite(std::span<const Point> polygon) {
  return std::all_of(polygon.begin(), polygon.end(),
                     [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Where segment p-q crosses the line through a and b, given the sides dp and dq of p and q.
Point crossing(Point p, Point q, double dp, double dq) {
  const double t = dp / (dp - dq);
  return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
}

// One step of Sutherland-Hodgman: the part of polygon on the left of the directed line a-b.
std::vector<Point> keep_left_of(const std::vector<Point> &polygon, Point a, Point b) {
  std::vector<Point> kept;
  kept.reserve(polygon.size() + 1);
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % polygon.size()];
    const double dp = cross(a, b, p);
    const double dq = cross(a, b, q);
    if (dp >= 0) kept.push_back(p);
    if ((dp >= 0) != (dq >= 0)) kept.push_back(crossing(p, q, dp, dq));
  }
  return kept;
}

}  // namespace

Point uv_from_xy(Point xy) {
  const double denominator = -2 * xy.x + 12 * xy.y + 3;
  return {4 * xy.x / denominator, 9 * xy.y / denominator};
}

Point xy_from_uv(Point uv) {
  const double denominator = 6 * uv.x - 16 * uv.y + 12;
  return {9 * uv.x / denominator, 4 * uv.y / denominator};
}

Point from_plane(Point point, Plane plane) {
  return plane == Plane::kUv1976 ? xy_from_uv(point) : point;
}

Point to_plane(Point xy, Plane plane) {
  return plane == Plane::kUv1976 ? uv_from_xy(xy) : xy;
}

Triangle to_plane(const Triangle &xy, Plane plane) {
  return {to_plane(xy[0], plane), to_plane(xy[1], plane), to_plane(xy[2], plane)};
}

double signed_area(std::span<const Point> polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2;
}

double area(std::span<const Point> polygon) {
  return std::fabs(signed_area(polygon));
}

std::vector<Point> clip_convex(std::span<const Point> subject, std::span<const Point> clip) {
  const double clip_area = signed_area(clip);
  if (std::fabs(clip_area) < kNoArea || !finite(clip) || !finite(subject)) return {};
  std::vector<Point> result(subject.begin(), subject.end());
  const std::size_t n = clip.size();
  for (std::size_t i = 0; i < n && !result.empty(); ++i) {
    // Walk the clip polygon counter-clockwise, so that its inside is on the left.
    const Point a = clip_area > 0 ? clip[i] : clip[n - 1 - i];
    const Point b = clip_area > 0 ? clip[(i + 1) % n] : clip[(2 * n - 2 - i) % n];
    result = keep_left_of(result, a, b);
  }
  return result;
}

namespace {

// Whether both triangles are finite and have an area: the figures are 0 otherwise.
bool measurable(const Triangle &device, const Triangle &reference) {
  return finite(device) && finite(reference) && area(device) >= kNoArea &&
         area(reference) >= kNoArea;
}

}  // namespace

double coverage(const Triangle &device, const Triangle &reference) {
  if (!measurable(device, reference)) return 0;
  const double reference_area = area(reference);
  const double covered = area(clip_convex(device, reference)) / reference_area;
  return std::clamp(covered, 0.0, 1.0);
}

double area_ratio(const Triangle &device, const Triangle &reference) {
  if (!measurable(device, reference)) return 0;
  return area(device) / area(reference);
}

}  // namespace tintora::gamut
