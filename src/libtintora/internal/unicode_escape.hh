// The parts of a JSON \u escape: its four hex digits and the UTF-16 surrogate ranges, for the
// parser's scanner and for the search for texts a tree would not keep (header-only, so the
// tools, which link only the exported library, can use them too).
#pragma once

namespace tintora::escape {

inline int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at p as a number; -1 when they are not four hex digits. Nothing after
// the first byte that is not a hex digit is read, so a NUL-terminated text is never read past
// its end.
inline long hex4(const unsigned char *p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

inline bool is_high_surrogate(long unit) {
  return unit >= 0xd800 && unit <= 0xdbff;
}

inline bool is_low_surrogate(long unit) {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

}  // namespace tintora::escape
