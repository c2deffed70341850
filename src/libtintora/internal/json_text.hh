// Pieces of JSON text shared by every writer: string escaping and number spelling.
// Output goes into a std::string, whose geometric growth keeps appending amortised O(1).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "tintora.h"

namespace tintora {

// The length of the UTF-8 sequence that starts at text[i], by the rule the parser checks
// strings with (a lead byte and its number of continuation bytes); 0 when the bytes there
// form no such sequence.
inline size_t utf8_sequence_length(std::string_view text, size_t i) {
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
    if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return 0;
  return length;
}

// Appends text as a quoted JSON string: quote, backslash and control characters escaped,
// every other byte (UTF-8 included) copied as it is. A byte that begins no UTF-8 sequence
// (only texts put into a tree through the editing functions can hold one; parsed texts are
// checked) is written as U+FFFD, so that the written document always parses again.
inline void append_json_string(std::string &out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  size_t plain_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(text, i);
      if (length) {
        i += length - 1;
        continue;
      }
      out.append(text.data() + plain_start, i - plain_start);
      plain_start = i + 1;
      out.append("\\ufffd");
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain_start, i - plain_start);
    plain_start = i + 1;
    out.push_back('\\');
    switch (c) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '\b':
        out.push_back('b');
        break;
      case '\f':
        out.push_back('f');
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\r':
        out.push_back('r');
        break;
      case '\t':
        out.push_back('t');
        break;
      default:
        out.append("u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0x0f]);
    }
  }
  out.append(text.data() + plain_start, text.size() - plain_start);
  out.push_back('"');
}

// Room for the "%g" spelling of any double.
using ShortNumberBuffer = char[32];

// The "%g" spelling of value (six significant digits), always with a decimal point: printf
// would use the decimal separator of the program's locale, a comma in German, which no JSON
// reader takes.
inline std::string_view spell_short(double value, ShortNumberBuffer &buffer) {
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return {buffer, static_cast<size_t>(result.ptr - buffer)};
}

// Whether text, read without regard to the locale, gives exactly value.
inline bool reads_back_as(std::string_view text, double value) {
  double back = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
  return result.ec == std::errc() && back == value;
}

// Appends a number node's value so that reading it back gives the same number: the short
// "%g" form when it reads back as exactly the same double, otherwise the document's own
// spelling; nodes built without a source fall back to their integer or double form.
inline void append_json_number(std::string &out, const tintoraJValue &number) {
  const auto &n = number.u.number;
  if ((n.flags & tintoraJNumberDoubleValid) && std::isfinite(n.real)) {
    ShortNumberBuffer buffer;
    const std::string_view short_form = spell_short(n.real, buffer);
    if (!n.source || reads_back_as(short_form, n.real)) {
      out.append(short_form);
      return;
    }
  }
  if (n.source && *n.source) {
    out.append(n.source);
    return;
  }
  if (!(n.flags & tintoraJNumberDoubleValid)) {
    out.append(std::to_string(n.integer));
    return;
  }
  // A non-finite double without source text has no JSON spelling.
  out.append("null");
}

}  // namespace tintora
