// UTF-8 sequences, by the two rules the JSON code needs: the parser's fast path takes only
// strictly valid UTF-8, the writer copies every sequence a lead byte announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tintora::utf8 {

inline constexpr bool is_continuation(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

// The length of the sequence at text[i] as its lead byte announces it (1 for ASCII), when that
// many continuation bytes follow; 0 otherwise. Overlong forms, surrogates and code points past
// U+10FFFF pass: this is the rule yajl checks strings with, so every text that parsed passes.
inline size_t announced_sequence_length(std::string_view text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6)
    length = 2;
  else if ((lead >> 4) == 0xe)
    length = 3;
  else if ((lead >> 3) == 0x1e)
    length = 4;
  else
    return 0;
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k)
    if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return 0;
  return length;
}

// The length of the strictly valid sequence of more than one byte at p (no overlong form, no
// surrogate, nothing past U+10FFFF), else 0. Stops at the first byte that does not fit, so it
// never reads past a NUL end mark.
inline size_t valid_sequence_length(const unsigned char *p) {
  const unsigned char lead = p[0];
  if (lead >= 0xc2 && lead <= 0xdf) return is_continuation(p[1]) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : 0xbf;
    return p[1] >= low && p[1] <= high && is_continuation(p[2]) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
    return p[1] >= low && p[1] <= high && is_continuation(p[2]) && is_continuation(p[3]) ? 4 : 0;
  }
  return 0;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
inline void append_code_point(std::string &out, uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3f)));
  }
}

}  // namespace tintora::utf8
