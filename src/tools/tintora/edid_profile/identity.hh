// A display's identity as profiles carry it: the members of the meta tag that calibration
// tools and tintora write into monitor profiles (EDID_md5, EDID_mnft, EDID_model, EDID_serial,
// DATA_source), and when such a tag names a display.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintora::edid_profile {

// What a device record says about the display it was made of (its EDID_ members).
struct DisplayIdentity {
  std::string md5;           // of the whole EDID
  std::string mnft;          // the three-letter manufacturer ID
  std::string manufacturer;  // its name, or the ID
  std::string model;
  std::string serial;  // as the EDID gives it; empty when it gives none
};

// A profile's meta tag: name and value of each entry, in the tag's order.
using MetaEntries = std::vector<std::pair<std::string, std::string>>;

// Whether serial tells one monitor from another, by the library's rule (panels of a model
// often share a made-up one: 0x01010101, one character repeated, the text "SerialNumber").
bool is_real_serial(const std::string &serial);

// The meta tag of the profile tintora makes for the display: its EDID's MD5, manufacturer
// ID, model and real serial, and DATA_source "edid" for where the colorimetry came from.
MetaEntries made_profile_meta(const DisplayIdentity &identity);

// "MANUFACTURER MODEL (from EDID)", the made profile's description.
std::string made_profile_description(const DisplayIdentity &identity);

// The file name of the made profile in the ICC folders: "edid-<EDID_md5>.icc".
std::string made_profile_file_name(const DisplayIdentity &identity);

// The value of the meta entry name; empty when there is none.
std::string meta_value(const MetaEntries &meta, std::string_view name);

// Whether a meta tag names the display: the same EDID_md5, or when it holds none, the same
// manufacturer ID, model and real serial.
bool meta_names_display(const MetaEntries &meta, const DisplayIdentity &identity);

// Whether the meta tag is that of a profile made from an EDID (DATA_source "edid").
bool meta_says_made_from_edid(const MetaEntries &meta);

}  // namespace tintora::edid_profile
