// ArgyllCMS's ucmm store (color.jcnf): the display records that dispwin -I writes and
// dispwin -L and the programs that use ucmm read, each keyed by the display's EDID and naming
// its profile file. Read and merged here as text; the commands import and export ucmm use it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tintora::cli {

struct UcmmDisplay {
  std::string edid;     // the EDID bytes
  std::string profile;  // the profile file's path
};

// The display records of a color.jcnf text that name an EDID and a profile (records that
// name an X display instead of an EDID are left out). None, with the reason in problem, when
// the text is not a JSON object.
std::optional<std::vector<UcmmDisplay>> read_ucmm(const std::string &text, std::string &problem);

// The color.jcnf text with the records of displays: a record of the same EDID is replaced,
// the others are added after the store's own, and every other record and member stays. An
// empty text is an empty store. None, with the reason in problem, when text is not a JSON
// object or holds something else where the display records belong.
std::optional<std::string> merged_ucmm(const std::string &text,
                                       const std::vector<UcmmDisplay> &displays,
                                       std::string &problem);

}  // namespace tintora::cli
