// The reference colour spaces a display is compared with, and its coverage figures: how much
// of each reference triangle its own triangle covers, and its area relative to sRGB's.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "geometry.hh"

namespace tintora::gamut {

// A colour space given by the chromaticities (CIE 1931 xy) of its primaries and white.
struct ColourSpace {
  std::string_view name;
  Triangle primaries;
  Point white;
};

constexpr Point kD65 = {0.3127, 0.3290};

constexpr Point kIlluminantC = {0.3101, 0.3162};

// sRGB (IEC 61966-2-1, the primaries of ITU-R BT.709), Display P3 (the DCI-P3 primaries with a
// D65 white), Adobe RGB (1998), ITU-R BT.2020 and NTSC (1953, the primaries of the first
// FCC colour standard with illuminant C), in this order everywhere: the figures and the JSON
// text keep it, so readers may rely on it. Monitor and HDR data sheets quote the last two;
// the picture draws the first kDrawnReferenceCount.
constexpr std::size_t kReferenceCount = 5;
constexpr std::size_t kDrawnReferenceCount = 3;
constexpr std::array<ColourSpace, kReferenceCount> kReferenceSpaces = {{
    {"sRGB", {{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}}}, kD65},
    {"Display P3", {{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}}, kD65},
    {"Adobe RGB (1998)", {{{0.640, 0.330}, {0.210, 0.710}, {0.150, 0.060}}}, kD65},
    {"Rec. 2020", {{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}}, kD65},
    {"NTSC (1953)", {{{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}}, kIlluminantC},
}};

struct Figures {
  Plane plane = Plane::kUv1976;
  std::array<double, kReferenceCount> coverage_percent{};  // per kReferenceSpaces entry
  double area_percent_of_srgb = 0;
};

// The figures of a device whose primaries have the CIE 1931 xy chromaticities primaries_xy,
// measured in plane.
Figures compute_figures(const Triangle &primaries_xy, Plane plane);

// "u'v'" or "xy": the plane's name in the JSON text.
std::string_view plane_key(Plane plane);

// The figures as one JSON object, one decimal each, in the order of kReferenceSpaces:
// {"space": "u'v'", "coverage_percent": {"sRGB": 97.3, ...}, "area_percent_of_sRGB": 102.4}
std::string figures_json(const Figures &figures);

// A percentage with one decimal and the decimal point of the current locale, for people.
std::string percent_text(double percent);

// The figures in words, one line each, for standard error.
std::string figures_text(const Figures &figures);

}  // namespace tintora::gamut
