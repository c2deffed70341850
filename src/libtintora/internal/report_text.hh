// The text of a library report as a program shows it to its users (header-only, so the tools
// and the Python module, which link only the exported library, use the same rule).
#pragma once

#include <string>
#include <string_view>

namespace tintora {

// The library starts most reports with where they come from, "module:line function() ".
// That helps whoever reads the library's sources, not a user; the length of that start, 0
// when the text has none.
inline size_t source_location_length(std::string_view text) {
  const size_t first_blank = text.find(' ');
  if (first_blank == std::string_view::npos) return 0;
  const std::string_view place = text.substr(0, first_blank);
  const size_t colon = place.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == place.size() ||
      place.find_first_not_of("0123456789", colon + 1) != std::string_view::npos)
    return 0;
  const size_t second_blank = text.find(' ', first_blank + 1);
  const std::string_view function = text.substr(first_blank + 1, second_blank - first_blank - 1);
  if (second_blank == std::string_view::npos || function.size() < 3 ||
      function.substr(function.size() - 2) != "()")
    return 0;
  return second_blank + 1;
}

// Takes the source location off the start of a report and white space off its end.
inline void tidy_report(std::string &text) {
  text.erase(0, source_location_length(text));
  const size_t end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace tintora
