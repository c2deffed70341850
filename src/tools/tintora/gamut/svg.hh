// The gamut picture: a chromaticity diagram with the spectral locus filled in approximate
// colour, the reference triangles, the display's triangle and a legend with its figures, as
// one self-contained SVG document (no scripts, fonts or files of its own to fetch).
#pragma once

#include <optional>
#include <string>

#include "figures.hh"
#include "geometry.hh"

namespace tintora::gamut {

// A triangle of primaries and its white, in CIE 1931 xy.
struct Gamut {
  Triangle primaries;
  std::optional<Point> white;
};

struct Diagram {
  Plane plane = Plane::kUv1976;
  std::string device_name;       // UTF-8; any text is escaped
  std::optional<Gamut> device;   // from the device's chromaticity members
  std::optional<Gamut> profile;  // from its profile's colorant tags
  std::string profile_name;      // shown beside the profile's triangle
  Figures figures;               // of the device's triangle, else of the profile's
};

// The picture's size in CSS pixels; it has a viewBox too, so it scales to any size.
struct Size {
  int width = 0;
  int height = 0;
};
Size diagram_size(Plane plane);

// The picture as an SVG document.
std::string diagram_svg(const Diagram &diagram);

// text with the characters XML gives a meaning escaped, every byte that is not part of valid
// UTF-8 replaced by U+FFFD and control characters (which XML 1.0 forbids) left out.
std::string xml_escaped(std::string_view text);

}  // namespace tintora::gamut
