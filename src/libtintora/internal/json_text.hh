// JSON string escaping, shared by every writer (numbers: json_numbers.hh).
#pragma once

#include <string>
#include <string_view>

#include "internal/utf8.hh"

namespace tintora {

namespace json_escape {

// What a JSON string writer does with each byte, looked up in one table so that each byte is
// read once: copy it as it is, end a NUL-terminated text, write a backslash and a letter,
// write a \u00XX escape, or check the UTF-8 sequence a lead byte announces (2 to 4 bytes).
// Continuation bytes and bytes that lead no sequence count as a lead of length 0.
enum Action : unsigned char { kCopy, kEnd, kLetter, kHex, kLead0, kLead2 = kLead0 + 2 };

struct Table {
  Action action[256];
  char letter[256];
};

constexpr Table make_table() {
  Table table{};
  for (int c = 0; c < 256; ++c) {
    table.letter[c] = 0;
    if (c == 0)
      table.action[c] = kEnd;
    else if (c < 0x20)
      table.action[c] = kHex;
    else if (c < 0x80)
      table.action[c] = kCopy;
    else if ((c >> 5) == 0x6)
      table.action[c] = kLead2;
    else if ((c >> 4) == 0xe)
      table.action[c] = static_cast<Action>(kLead0 + 3);
    else if ((c >> 3) == 0x1e)
      table.action[c] = static_cast<Action>(kLead0 + 4);
    else
      table.action[c] = kLead0;
  }
  const char named[][2] = {{'"', '"'},  {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                           {'\n', 'n'}, {'\r', 'r'},  {'\t', 't'}};
  for (const auto &[c, letter] : named) {
    table.action[static_cast<unsigned char>(c)] = kLetter;
    table.letter[static_cast<unsigned char>(c)] = letter;
  }
  return table;
}

inline constexpr Table kTable = make_table();

// Writes the JSON string of the bytes from p: bounded, up to end; otherwise up to the text's NUL.
// Runs of bytes that need no escape (valid UTF-8 sequences among them) go out in one piece.
template <bool kBounded, class Out>
void write(Out &out, const unsigned char *p, const unsigned char *end) {
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  const unsigned char *run = p;  // start of the bytes not yet written
  for (;;) {
    if (kBounded && p == end) break;
    const Action action = kTable.action[*p];
    if (action == kCopy) {
      ++p;
      continue;
    }
    if (action == kEnd && !kBounded) break;
    if (action >= kLead2) {
      // Every continuation byte the lead announces, before the end of the text; a NUL is none.
      const size_t length = action - kLead0;
      size_t k = 1;
      while (k < length && (!kBounded || p + k < end) && utf8::is_continuation(p[k])) ++k;
      if (k == length) {
        p += length;
        continue;
      }
    }
    out.append(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
    if (action == kLetter) {
      const char escape[2] = {'\\', kTable.letter[*p]};
      out.append(escape, 2);
    } else if (action == kHex || action == kEnd) {
      const char escape[6] = {'\\', 'u', '0', '0', hex[*p >> 4], hex[*p & 0x0f]};
      out.append(escape, 6);
    } else {
      out.append("\\ufffd", 6);  // a byte that begins no UTF-8 sequence
    }
    run = ++p;
  }
  out.append(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
  out.push_back('"');
}

}  // namespace json_escape

// Appends text as a quoted JSON string: quote, backslash and control characters escaped,
// every other byte (UTF-8 included) copied as it is. A byte that begins no UTF-8 sequence
// (only texts put into a tree through the editing functions can hold one; parsed texts are
// checked) is written as U+FFFD, so that the written document always parses again. Out is a
// std::string or any text with push_back(char) and append(const char *, size_t).
template <class Out>
void append_json_string(Out &out, std::string_view text) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  json_escape::write<true>(out, bytes, bytes + text.size());
}

// The same for a NUL-terminated text, read in one pass without measuring it first.
template <class Out>
void append_json_string(Out &out, const char *text) {
  json_escape::write<false>(out, reinterpret_cast<const unsigned char *>(text), nullptr);
}

}  // namespace tintora
