// Reading and writing a profile's meta tag (a dictionary of texts) with Little CMS.
#pragma once

#include <lcms2.h>

#include <optional>
#include <string>
#include <string_view>

#include "identity.hh"

namespace tintora::edid_profile {

// Writes entries as the profile's meta tag. False when Little CMS cannot.
bool write_meta(cmsHPROFILE profile, const MetaEntries &entries);

// The meta tag of the profile in bytes: empty when it has none; none when the bytes are not
// an ICC profile.
std::optional<MetaEntries> read_meta(std::string_view bytes);

// text, UTF-8, as wide characters (code points) for Little CMS; a byte that starts no valid
// sequence, and a character past U+FFFF (which Little CMS cannot store), become U+FFFD.
std::wstring wide_text(std::string_view text);

}  // namespace tintora::edid_profile
