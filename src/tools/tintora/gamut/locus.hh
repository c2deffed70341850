// The spectral locus of the CIE 1931 2 degree standard observer, and an approximate display
// colour for each chromaticity, with which a diagram fills the area inside the locus.
#pragma once

#include <cstdint>
#include <span>

#include "geometry.hh"

namespace tintora::gamut {

// The chromaticity of monochromatic light of one wavelength.
struct LocusPoint {
  int nanometres = 0;
  Point xy;
};

// The locus from 380 nm to 780 nm in steps of 1 nm, blue end first. The line of purples joins
// its two ends.
std::span<const LocusPoint> spectral_locus();

// The chromaticity of the locus at a wavelength from 380 to 780 nm (interpolated between the
// tabulated wavelengths).
Point locus_at(double nanometres);

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
};

// An sRGB colour that reads as the chromaticity xy: the colour itself where sRGB can show it,
// elsewhere the nearest one along the line to white, at the greatest brightness sRGB allows.
Rgb8 display_colour(Point xy);

}  // namespace tintora::gamut
