// Finding what a JSON text holds that its tree cannot give back: comments and strings that
// the tree holds cut or changed. Writers look for them before they replace a file with the
// tree's text, so that nothing in the file is lost without the user's say.
#include <string_view>

#include "tintora_core/jtree.hh"

namespace tintora::jtree {
namespace {

constexpr size_t kNowhere = ParseDetails::kNowhere;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `at` as a number; -1 when they are not four hex digits.
long hex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  long unit = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool high_surrogate(long unit) {
  return unit >= 0xd800 && unit <= 0xdbff;
}

bool low_surrogate(long unit) {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

// The length of the \u escape at `at` (its backslash) and whether the tree keeps it: NUL ends
// a tree's text, and a surrogate needs its partner right after it to stand for a character.
size_t unicode_escape(std::string_view text, size_t at, bool &kept) {
  const long unit = hex4(text, at + 2);
  kept = unit > 0 && !low_surrogate(unit);
  if (unit < 0) return 2;  // no escape the parser takes: it refuses the text itself
  if (!high_surrogate(unit)) return 6;
  const bool paired = at + 7 < text.size() && text[at + 6] == '\\' && text[at + 7] == 'u' &&
                      low_surrogate(hex4(text, at + 8));
  kept = paired;
  return paired ? 12 : 6;
}

// Scans the string whose opening quote is at `at`; returns the offset after its closing quote
// (or the end), noting its first escape the tree would not keep.
size_t skip_string(std::string_view text, size_t at, UnkeptText &found) {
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
size_t skip_comment(std::string_view text, size_t at) {
  const std::string_view end = text[at + 1] == '/' ? "\n" : "*/";
  const size_t close = text.find(end, at + 2);
  return close == std::string_view::npos ? text.size() : close + end.size();
}

bool starts_comment(std::string_view text, size_t at) {
  return text[at] == '/' && at + 1 < text.size() && (text[at + 1] == '/' || text[at + 1] == '*');
}

}  // namespace

UnkeptText find_unkept_text(std::string_view text) {
  UnkeptText found;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      i = skip_string(text, i, found);
    } else if (starts_comment(text, i)) {
      if (found.first_comment == kNowhere) found.first_comment = i;
      i = skip_comment(text, i);
    } else {
      ++i;
    }
  }
  return found;
}

}  // namespace tintora::jtree
