// JSON string escaping, shared by every writer (numbers: json_numbers.hh).
// Output goes into a std::string, whose geometric growth keeps appending amortised O(1).
#pragma once

#include <string>
#include <string_view>

#include "internal/utf8.hh"

namespace tintora {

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
      const size_t length = utf8::announced_sequence_length(text, i);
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

}  // namespace tintora
