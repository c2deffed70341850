// The triangle of an RGB profile: the chromaticities of its colorant tags (rXYZ, gXYZ,
// bXYZ), read with Little CMS.
#pragma once

#include <optional>
#include <string_view>

#include "svg.hh"

namespace tintora::gamut {

// The primaries and white of the display profile in bytes, in CIE 1931 xy; none when the bytes
// are no ICC profile, describe no RGB device or lack a colorant tag.
//
// The tags hold the colorants as the profile connection space sees them, adapted to its D50
// white. The display's own chromaticities come back by undoing that adaptation: through the
// profile's chromatic adaptation tag (chad) where it has one, else (older profiles) by the
// Bradford transform from D50 to the profile's media white point, as such profiles were made.
std::optional<Gamut> profile_gamut(std::string_view bytes);

}  // namespace tintora::gamut
