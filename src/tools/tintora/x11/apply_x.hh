// `tintora apply`, `apply --clear`, `apply --watch` and `verify` on an X server: each
// connected output whose display is registered gets its profile as the output's and the root
// window's _ICC_PROFILE properties, and its calibration curves in the CRTC's gamma ramps.
#pragma once

#include <optional>
#include <string>

#include "run.hh"

namespace tintora::cli::x11 {

// Which displays a run concerns: all (neither set), those of device N, or one output.
struct Selection {
  std::optional<int> device;
  std::optional<std::string> output;
  const char *display = nullptr;  // the X display's name; NULL: $DISPLAY
  // Registered displays without a profile get the one made from their EDID (not assigned).
  bool edid_profiles = false;
};

int apply(Run &run, const Selection &selection);
int clear(Run &run, const Selection &selection);
int verify(Run &run, const Selection &selection);
// Applies, then again after each RandR change, until SIGTERM or SIGINT.
int watch(Run &run, const Selection &selection);

}  // namespace tintora::cli::x11
