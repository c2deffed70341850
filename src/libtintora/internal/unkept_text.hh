// Finding what a JSON text holds that a tree of the library cannot give back: comments, which
// a tree has no place for, and strings a tree holds cut or changed (the escape \u0000, at which
// a tree's text ends, and a UTF-16 surrogate escape without its partner, which has no UTF-8
// form). Writers look for them before they replace a file with a tree's text, so that nothing
// in the file is lost without the user's say (header-only, so the tools, which link only the
// exported library, can use it too).
#pragma once

#include <cstddef>
#include <string_view>

#include "internal/unicode_escape.hh"

namespace tintora {

// Offsets of the first comment and of the first escape a tree would not keep; kNowhere for
// none.
struct UnkeptText {
  static constexpr size_t kNowhere = static_cast<size_t>(-1);
  size_t first_comment = kNowhere;
  size_t first_cut_escape = kNowhere;
};

namespace unkept {

constexpr size_t kNowhere = UnkeptText::kNowhere;

// The four hex digits at `at` as a number; -1 when they are not four hex digits.
inline long hex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  return escape::hex4(reinterpret_cast<const unsigned char *>(text.data() + at));
}

// The length of the \u escape at `at` (its backslash) and whether a tree keeps it: NUL ends a
// tree's text, and a surrogate needs its partner right after it to stand for a character.
inline size_t unicode_escape(std::string_view text, size_t at, bool &kept) {
  const long unit = hex4(text, at + 2);
  kept = unit > 0 && !escape::is_low_surrogate(unit);
  if (unit < 0) return 2;  // no escape the parser takes: it refuses the text itself
  if (!escape::is_high_surrogate(unit)) return 6;
  const bool paired = at + 7 < text.size() && text[at + 6] == '\\' && text[at + 7] == 'u' &&
                      escape::is_low_surrogate(hex4(text, at + 8));
  kept = paired;
  return paired ? 12 : 6;
}

// Scans the string whose opening quote is at `at`; returns the offset after its closing quote
// (or the end), noting its first escape a tree would not keep.
inline size_t skip_string(std::string_view text, size_t at, UnkeptText &found) {
  size_t i = at + 1;
  while (i < text.size() && text[i] != '"') {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'u') {
      bool kept = true;
      const size_t length = unicode_escape(text, i, kept);
      if (!kept && found.first_cut_escape == kNowhere) found.first_cut_escape = i;
      i += length;
    } else {
      i += 2;
    }
  }
  return i < text.size() ? i + 1 : i;
}

// The offset after the comment that starts at `at` ("//" to the end of its line, "/*" to "*/").
inline size_t skip_comment(std::string_view text, size_t at) {
  const std::string_view end = text[at + 1] == '/' ? "\n" : "*/";
  const size_t close = text.find(end, at + 2);
  return close == std::string_view::npos ? text.size() : close + end.size();
}

inline bool starts_comment(std::string_view text, size_t at) {
  return text[at] == '/' && at + 1 < text.size() && (text[at + 1] == '/' || text[at + 1] == '*');
}

}  // namespace unkept

// Finds them in one pass over the text; strings and comments are told apart as the parser
// tells them, whether or not the text is JSON otherwise.
inline UnkeptText find_unkept_text(std::string_view text) {
  UnkeptText found;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      i = unkept::skip_string(text, i, found);
    } else if (unkept::starts_comment(text, i)) {
      if (found.first_comment == unkept::kNowhere) found.first_comment = i;
      i = unkept::skip_comment(text, i);
    } else {
      ++i;
    }
  }
  return found;
}

}  // namespace tintora
