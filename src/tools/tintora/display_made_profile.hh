// The display profile tintora makes of a display's EDID, from the chromaticities and gamma
// that its device's members hold: what `tintora make-profile` writes and what
// `tintora apply --edid-profiles` puts on a display without a profile. The one place where
// the tool turns a display's members into a made profile, so that both give the same bytes.
#pragma once

#include <optional>
#include <string>

#include "devices.hh"

namespace tintora::cli {

struct MadeProfile {
  enum Refusal {
    kMade,              // not refused
    kNoChromaticities,  // the members hold none
    kUnusable,          // a member holds no coordinate; detail names it
    kNoDisplay,         // the chromaticities make no display; detail says why
    kLittleCms,         // Little CMS could not make the profile
  };
  std::optional<std::string> bytes;  // none when the profile was refused
  Refusal refusal = kMade;
  std::string detail;
  // The EDID declares sRGB its colour space, but its primaries are not sRGB's.
  bool srgb_declared_wrongly = false;
};

// The profile of the display whose members view gives; version2 asks for a version 2.4
// profile. Refused when the members hold no usable chromaticities, when these make no
// display, or when Little CMS cannot make the profile.
MadeProfile make_profile_of(const DeviceView &view, bool version2);

// The refusal of made as a message about the display called what.
std::string refusal_text(const MadeProfile &made, const std::string &what);

}  // namespace tintora::cli
