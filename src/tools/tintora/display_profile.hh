// The profile registered for a display, found by its EDID: what `tintora apply`, `verify`
// and `--print` put on a display. The one place where the commands that apply profiles look a
// display's profile up.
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
  };
  Status status = kNotRegistered;
  int device = -1;   // the registered device's position
  std::string name;  // the profile's name as the device gives it
  std::string path;  // kFound: the file
};

// The profile of the display with this EDID; connector (the output's name) is kept for the
// library's lookup, which uses it to tell identical panels apart. A database that cannot be
// read counts as one without the display, after its message.
DisplayProfile display_profile(Run &run, const std::string &edid, const std::string &connector);

}  // namespace tintora::cli
