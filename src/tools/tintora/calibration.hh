// A display profile's calibration curves (its vcgt tag, read with Little CMS) as the gamma
// ramps a video card takes, at whatever number of entries the card's CRTC has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tintora::cli {

struct GammaRamps {
  std::vector<uint16_t> red, green, blue;  // each of the CRTC's size, 0..65535

  bool operator==(const GammaRamps &) const = default;
};

// The identity ramps of size entries: what a card shows without calibration.
GammaRamps linear_ramps(size_t size);

struct Calibration {
  GammaRamps ramps;
  bool from_profile = false;  // the profile has calibration curves (else the ramps are linear)
};

// The ramps of size entries the profile's bytes ask for; none when the bytes are not a whole
// ICC profile (its header gives another size) or its calibration curves cannot be read.
std::optional<Calibration> profile_calibration(const std::string &profile, size_t size);

// The greatest difference between two ramps of the same size, in ramp units; SIZE_MAX when
// their sizes differ.
size_t ramp_difference(const GammaRamps &a, const GammaRamps &b);

// How far live ramps of size entries may be from the wanted ones and still count as the same:
// half a step of the ramp, as cards and loaders round the curves' values to their own steps.
size_t ramp_tolerance(size_t size);

}  // namespace tintora::cli
