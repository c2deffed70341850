// What the gamut tests know on their own, written out again on purpose rather than taken from
// the code under test: the reference spaces' published primaries and the CIE 1976 u'v'
// formula.
#pragma once

#include "geometry.hh"

namespace gamut_test {

using tintora::gamut::Plane;
using tintora::gamut::Point;
using tintora::gamut::Triangle;

// IEC 61966-2-1 (sRGB), SMPTE EG 432-1 (Display P3), Adobe RGB (1998), CIE 1931 xy.
constexpr Triangle kSrgb = {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
constexpr Triangle kDisplayP3 = {{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}};
constexpr Triangle kAdobeRgb = {{{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}};
// ITU-R BT.2020 and NTSC (1953, FCC).
constexpr Triangle kRec2020 = {{{0.708, 0.292}, {0.17, 0.797}, {0.131, 0.046}}};
constexpr Triangle kNtsc1953 = {{{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}};

// u'v' as CIE 15 defines it.
inline Point uv(Point xy) {
  const double d = -2 * xy.x + 12 * xy.y + 3;
  return {4 * xy.x / d, 9 * xy.y / d};
}

inline Point in(Point xy, Plane plane) {
  return plane == Plane::kUv1976 ? uv(xy) : xy;
}

inline Triangle in(const Triangle &t, Plane plane) {
  return {in(t[0], plane), in(t[1], plane), in(t[2], plane)};
}

}  // namespace gamut_test
