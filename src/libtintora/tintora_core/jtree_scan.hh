// The parser's fast path: a scanner for plain JSON text that drives the tree builder with the
// same steps the yajl callbacks make.
//
// It reads only what is certainly JSON that yajl takes the same way: objects and arrays at the
// top, strictly valid UTF-8, the JSON escapes (a \u escape only for a character other than
// U+0000, surrogates only in proper pairs), JSON numbers and the four white-space bytes of
// JSON. Anything else, such as comments, a lone surrogate or a syntax error, makes it decline,
// and the text goes through yajl, which then decides and describes the fault. The text must
// end with a NUL byte, which the scanner uses as its end mark.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "internal/unicode_escape.hh"
#include "internal/utf8.hh"
#include "tintora.h"

namespace tintora::scan {

enum class ScanResult {
  built,     // the builder took the whole text
  declined,  // not plain JSON: yajl is to parse it
  refused,   // the builder stopped the parse (its failure says why)
};

// Bytes that stand for themselves inside a string: printable ASCII apart from '"' and '\\'.
constexpr bool is_plain_string_byte(unsigned char c) {
  return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

// Builder is the tree builder: open(type), close(), add_key/add_string(bytes, length),
// add_number(text, length) and add_scalar(type), each false when the parse must stop.
template <class Builder>
class PlainJsonScanner {
 public:
  PlainJsonScanner(const char *text, Builder &builder)
      : p_(reinterpret_cast<const unsigned char *>(text)), known_end_(p_), builder_(builder) {}

  ScanResult run() {
    skip_white_space();
    if (*p_ != '{' && *p_ != '[') return ScanResult::declined;
    bool value_expected = true;
    for (;;) {
      skip_white_space();
      if (value_expected) {
        if (!value(value_expected)) return outcome();
        continue;
      }
      if (open_.empty()) return *p_ == '\0' ? ScanResult::built : ScanResult::declined;
      if (!after_value(value_expected)) return outcome();
    }
  }

 private:
  // Reads one value. A container is opened; when it is not empty at once, value_expected
  // stays true for its first element (an object's first member name is read here). Kept inside
  // the scanning loop, where the compiler would otherwise make it a call of its own.
  [[gnu::always_inline]] bool value(bool &value_expected) {
    const unsigned char c = *p_;
    if (c == '{' || c == '[') return open_container(c, value_expected);
    value_expected = false;
    if (c == '"')
      return string([this](const unsigned char *bytes, size_t length) {
        return builder_.add_string(bytes, length);
      });
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    if (literal("true")) return scalar(tintoraJTypeTrue);
    if (literal("false")) return scalar(tintoraJTypeFalse);
    if (literal("null")) return scalar(tintoraJTypeNull);
    return decline();
  }

  bool scalar(tintoraJType type) { return builder_.add_scalar(type) || refuse(); }

  bool open_container(unsigned char c, bool &value_expected) {
    ++p_;
    const bool object = c == '{';
    if (!builder_.open(object ? tintoraJTypeObject : tintoraJTypeArray)) return refuse();
    open_.push_back(object ? 1 : 0);
    skip_white_space();
    if (*p_ == static_cast<unsigned char>(object ? '}' : ']')) {
      value_expected = false;
      return close_container();
    }
    value_expected = true;
    return !object || member_name();
  }

  bool close_container() {
    ++p_;
    open_.pop_back();
    return builder_.close() || refuse();
  }

  // After a value inside a container: a comma (then the next element or member) or the end.
  bool after_value(bool &value_expected) {
    const bool object = open_.back() != 0;
    if (*p_ == ',') {
      ++p_;
      value_expected = true;
      if (!object) return true;
      skip_white_space();
      return member_name();
    }
    if (*p_ == static_cast<unsigned char>(object ? '}' : ']')) return close_container();
    return decline();
  }

  // Reads a member name and its colon. Inlined where it is read, as value() is: a call of its
  // own for every member cost about 2 % of a parse.
  [[gnu::always_inline]] bool member_name() {
    if (*p_ != '"') return decline();
    const bool named = string([this](const unsigned char *bytes, size_t length) {
      return builder_.add_key(bytes, length);
    });
    if (!named) return false;
    skip_white_space();
    if (*p_ != ':') return decline();
    ++p_;
    return true;
  }

  // Reads the string at p_ (its opening quote) and hands its decoded bytes to take.
  template <class Take>
  bool string(Take &&take) {
    const unsigned char *start = ++p_;
    for (;;) {
      skip_plain_string_bytes();
      const unsigned char c = *p_;
      if (is_plain_string_byte(c)) {
        ++p_;
      } else if (c == '"') {
        const size_t length = static_cast<size_t>(p_++ - start);
        return take(start, length) || refuse();
      } else if (c == '\\') {
        return escaped_string(start, take);
      } else if (size_t length = c >= 0x80 ? utf8::valid_sequence_length(p_) : 0) {
        p_ += length;
      } else {
        return decline();  // a control byte, DEL, invalid UTF-8 or the end of the text
      }
    }
  }

  // The rest of a string with escapes, from its first backslash at p_; decoded into scratch_.
  template <class Take>
  bool escaped_string(const unsigned char *start, Take &&take) {
    scratch_.assign(reinterpret_cast<const char *>(start), static_cast<size_t>(p_ - start));
    for (;;) {
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return take(reinterpret_cast<const unsigned char *>(scratch_.data()), scratch_.size()) ||
               refuse();
      }
      if (c == '\\') {
        if (!escape()) return decline();
      } else if (is_plain_string_byte(c)) {
        const unsigned char *run = p_++;
        skip_plain_string_bytes();
        scratch_.append(reinterpret_cast<const char *>(run), static_cast<size_t>(p_ - run));
      } else if (size_t length = c >= 0x80 ? utf8::valid_sequence_length(p_) : 0) {
        scratch_.append(reinterpret_cast<const char *>(p_), length);
        p_ += length;
      } else {
        return decline();
      }
    }
  }

  // Decodes the escape at p_ (its backslash) onto scratch_; false for one yajl would read
  // otherwise or refuse.
  bool escape() {
    const unsigned char c = p_[1];
    const char *const simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (const char *pair = simple; *pair; pair += 2) {
      if (c == static_cast<unsigned char>(pair[0])) {
        scratch_.push_back(pair[1]);
        p_ += 2;
        return true;
      }
    }
    if (c != 'u') return false;
    const long unit = escape::hex4(p_ + 2);
    if (unit <= 0 || escape::is_low_surrogate(unit)) return false;
    if (!escape::is_high_surrogate(unit)) {
      utf8::append_code_point(scratch_, static_cast<uint32_t>(unit));
      p_ += 6;
      return true;
    }
    if (p_[6] != '\\' || p_[7] != 'u') return false;
    const long low = escape::hex4(p_ + 8);
    if (!escape::is_low_surrogate(low)) return false;
    utf8::append_code_point(
        scratch_, static_cast<uint32_t>(0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
    p_ += 12;
    return true;
  }

  bool digits() {
    const unsigned char *first = p_;
    while (*p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > first;
  }

  bool number() {
    const unsigned char *start = p_;
    if (*p_ == '-') ++p_;
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return decline();
    }
    if (*p_ == '.') {
      ++p_;
      if (!digits()) return decline();
    }
    if (*p_ == 'e' || *p_ == 'E') {
      ++p_;
      if (*p_ == '+' || *p_ == '-') ++p_;
      if (!digits()) return decline();
    }
    return builder_.add_number(reinterpret_cast<const char *>(start),
                               static_cast<size_t>(p_ - start)) ||
           refuse();
  }

  bool literal(const char *word) {
    size_t i = 0;
    for (; word[i]; ++i)
      if (p_[i] != static_cast<unsigned char>(word[i])) return false;
    p_ += i;
    return true;
  }

  // Indentation comes in long runs of spaces, which are passed up to eight bytes at a time.
  // Most calls find no white space at all: no byte above the space is white space.
  void skip_white_space() {
    for (;;) {
      const unsigned char c = *p_;
      if (c > ' ') return;
      if (c == ' ') {
        p_ += word_readable() ? leading_spaces(p_) : 1;
      } else if (c == '\n' || c == '\r' || c == '\t') {
        ++p_;
      } else {
        return;
      }
    }
  }

  // Passes the bytes from p_ on that stand for themselves in a string, a word at a time where
  // the text goes on that far; the byte-by-byte steps take over at the end of the text.
  void skip_plain_string_bytes() {
    while (word_readable()) {
      const size_t plain = plain_string_bytes(p_);
      p_ += plain;
      if (plain < 8) return;
    }
  }

  // Whether the eight bytes at p_ all lie before the text's terminating NUL, so that they may be
  // read as one word. The text's length is learnt a piece at a time just ahead of the scan, so
  // the bytes are still in the cache when the scan reaches them.
  bool word_readable() { return known_end_ - p_ >= 8 || learn_more_text(); }

  // Once known_end_ is the terminating NUL, strnlen finds nothing more at once.
  [[gnu::noinline]] bool learn_more_text() {
    constexpr size_t kPiece = 16384;
    known_end_ += strnlen(reinterpret_cast<const char *>(known_end_), kPiece);
    return known_end_ - p_ >= 8;
  }

  static uint64_t load_word(const unsigned char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // The position in its word of the first byte with a bit set in marks, 8 when none has one.
  // Where the first byte is not the lowest, 0 for any mark: the caller then goes byte by byte.
  static size_t first_marked_byte(uint64_t marks) {
    if (marks == 0) return 8;
    if constexpr (std::endian::native == std::endian::little)
      return static_cast<size_t>(__builtin_ctzll(marks)) / 8;
    return 0;
  }

  // How many of the eight bytes at p stand for themselves in a string before the first that
  // does not (a quote, a backslash, a control byte, DEL or a byte of a longer UTF-8 sequence).
  // Each test below can mark a byte wrongly only above a byte it marks rightly, so the first
  // mark is exact.
  static size_t plain_string_bytes(const unsigned char *p) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    const uint64_t word = load_word(p);
    const auto zero_bytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    return first_marked_byte((word & kHighBits) | ((word - 0x20 * kOnes) & ~word & kHighBits) |
                             zero_bytes(word ^ (0x7f * kOnes)) | zero_bytes(word ^ ('"' * kOnes)) |
                             zero_bytes(word ^ ('\\' * kOnes)));
  }

  // How many of the eight bytes at p are spaces before the first other byte (p[0] is one).
  static size_t leading_spaces(const unsigned char *p) {
    constexpr uint64_t kEightSpaces = 0x2020202020202020;
    return std::max<size_t>(1, first_marked_byte(load_word(p) ^ kEightSpaces));
  }

  bool decline() {
    result_ = ScanResult::declined;
    return false;
  }

  bool refuse() {
    result_ = ScanResult::refused;
    return false;
  }

  ScanResult outcome() const { return result_; }

  const unsigned char *p_;
  const unsigned char *known_end_;  // the bytes before it are text (not the terminating NUL)
  Builder &builder_;
  // The open containers, innermost last: 1 for an object. Bytes rather than packed bits, which
  // cost a mask and a shift at every value.
  std::vector<unsigned char> open_;
  std::string scratch_;
  ScanResult result_ = ScanResult::declined;
};

}  // namespace tintora::scan
