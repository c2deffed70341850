// The display a command about colour (gamut, make-profile) is about: a registered device by
// N, or a display by --edid FILE or --connector NAME, registered or not; and its
// chromaticities as its members give them.
#pragma once

#include <optional>
#include <string>

#include "devices.hh"
#include "geometry.hh"
#include "internal/handles.hh"

namespace tintora::cli {

struct Subject {
  std::string what;                     // "device 3", or the EDID file or connector, for messages
  unique_jtree record;                  // an unregistered display's record
  const tintoraJValue *node = nullptr;  // the members: the device's, or record
  int position = -1;                    // the registered device's, or -1
};

// The device the command line names. --edid and --connector name a display: its registered
// device when there is one, else the record the library makes of its EDID, so that a display
// can be looked at before it is registered. None after a message.
std::optional<Subject> choose_subject(Run &run, Database &database, const Arguments &arguments);

// The red, green and blue primaries and the white point, in the order of chromaticity().
enum class Colorant { kRed, kGreen, kBlue, kWhite };

// The CIE 1931 xy chromaticity of a colorant from the device's members (red_x and red_y ...,
// read through its prefix); none when one is missing or holds no number from 0 to 1 (the
// first unusable one is then named in unusable, unless an earlier one was).
std::optional<gamut::Point> chromaticity(const DeviceView &view, Colorant colorant,
                                         std::string &unusable);

}  // namespace tintora::cli
