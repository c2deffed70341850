// The ICC display profile made of an EDID: class mntr, RGB data, XYZ connection space, the
// colorants of the EDID's primaries adapted to D50 with the Bradford transform, tone curves
// of its gamma, and the display's identity in the meta tag. Little CMS builds and writes it.
#pragma once

#include <optional>
#include <string>

#include "chromaticities.hh"
#include "identity.hh"

namespace tintora::edid_profile {

// The gamma a display is taken to have when its EDID leaves it undefined.
inline constexpr double kDefaultGamma = 2.2;

struct ProfileRequest {
  Chromaticities chromaticities;  // that fault_of() found nothing wrong with
  double gamma = kDefaultGamma;
  DisplayIdentity identity;
  // Version 2.4 for programs that read no version 4 profile: its media white point is the
  // display's own white (as those programs expect of a display profile) and it has no chad
  // tag. Otherwise version 4, with the D50 media white point and the chad tag.
  bool version2 = false;
};

// The profile's bytes; none when Little CMS cannot make it of these chromaticities.
std::optional<std::string> make_display_profile(const ProfileRequest &request);

}  // namespace tintora::edid_profile
