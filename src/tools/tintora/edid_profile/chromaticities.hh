// Whether an EDID's chromaticities describe a display that a profile can be made for: the
// primaries must span a triangle, lie where colours are (inside the spectral locus) and hold
// the white point, or the profile would turn every colour into nonsense. EDIDs get this
// wrong often enough (zeros, swapped coordinates) that the check comes first.
#pragma once

#include "geometry.hh"

namespace tintora::edid_profile {

// A display's colorimetry as its EDID gives it, CIE 1931 xy.
struct Chromaticities {
  gamut::Triangle primaries;  // red, green, blue
  gamut::Point white;
};

enum class Fault {
  kNone,
  kNoArea,        // the three primaries make no triangle of positive area
  kOutsideLocus,  // a primary lies outside the spectral locus and its line of purples
  kWhiteOutside,  // the white point lies outside the primaries' triangle
};

// The first fault of the chromaticities, in the order above.
Fault fault_of(const Chromaticities &chromaticities);

// Whether point lies inside the spectral locus closed by the line of purples, or within an
// EDID's resolution (a thousandth) of it.
bool inside_locus(gamut::Point point);

// Whether some primary coordinate differs from sRGB's by more than 0.005: an EDID that says
// sRGB is its default colour space should have (nearly) sRGB's primaries.
bool primaries_differ_from_srgb(const gamut::Triangle &primaries);

}  // namespace tintora::edid_profile
