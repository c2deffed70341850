// The profile registered for a display, found by its EDID: what `tintora apply`, `verify`
// and `--print` put on a display (or, when asked, the one made from its EDID). The one place where
// the commands that apply profiles look a display's profile up.
#pragma once

#include <string>

#include "run.hh"

namespace tintora::cli {

struct DisplayProfile {
  enum Status {
    kNotRegistered,  // no device has this EDID (or there is no EDID)
    kNoProfile,      // the device names no profile
    kNotFound,       // the profile it names is in no ICC directory
    kFound,
    kMade,  // none was registered: made from the EDID (make_missing_profile)
  };
  Status status = kNotRegistered;
  int device = -1;   // the registered device's position
  std::string name;  // the profile's name as the device gives it
  std::string path;  // kFound: the file
  std::string made;  // kMade: the bytes of the profile made from the EDID
  // kNoProfile after make_missing_profile: why none was made from the EDID; empty when the
  // EDID was not asked.
  std::string refusal;
  bool srgb_declared_wrongly = false;  // kMade: as MadeProfile says
};

// The profile of the display with this EDID; connector (the output's name) is kept for the
// library's lookup, which uses it to tell identical panels apart. A database that cannot be
// read counts as one without the display, after its message.
DisplayProfile display_profile(Run &run, const std::string &edid, const std::string &connector);

// For `--edid-profiles`: a registered display without a profile (kNoProfile) gets the profile
// that make-profile makes of its device (kMade), in memory only: it is neither written nor
// assigned. When the device's EDID members make no profile, refusal says why.
void make_missing_profile(Run &run, DisplayProfile &profile);

}  // namespace tintora::cli
