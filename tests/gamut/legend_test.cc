// The legend names the plane its coverage figures were measured in.
#include <gtest/gtest.h>

#include <string>

#include "svg.hh"

namespace {

using tintora::gamut::Diagram;
using tintora::gamut::Plane;

TEST(GamutLegend, NamesThePlaneOfItsFigures) {
  const std::string uv = "Coverage in CIE 1976 u\u2032v\u2032";
  const std::string xy = "Coverage in CIE 1931 xy";
  for (const Plane plane : {Plane::kUv1976, Plane::kXy1931}) {
    Diagram diagram;
    diagram.plane = plane;
    diagram.device_name = "Panel";
    const std::string svg = tintora::gamut::diagram_svg(diagram);
    const bool in_uv = plane == Plane::kUv1976;
    SCOPED_TRACE(in_uv ? "u'v'" : "xy");
    EXPECT_EQ(svg.find(uv) != std::string::npos, in_uv);
    EXPECT_EQ(svg.find(xy) != std::string::npos, !in_uv);
  }
}

}  // namespace
