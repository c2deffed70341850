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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

inline int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at p as a number, or -1.
inline long hex4(const unsigned char *p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Builder is the tree builder: open(type), close(), add_key/add_string(bytes, length),
// add_number(text, length) and add_scalar(type), each false when the parse must stop.
template <class Builder>
class PlainJsonScanner {
 public:
  PlainJsonScanner(const char *text, Builder &builder)
      : p_(reinterpret_cast<const unsigned char *>(text)), builder_(builder) {}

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
    open_.push_back(object);
    skip_white_space();
    if (*p_ == (object ? '}' : ']')) {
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
    const bool object = open_.back();
    if (*p_ == ',') {
      ++p_;
      value_expected = true;
      if (!object) return true;
      skip_white_space();
      return member_name();
    }
    if (*p_ == (object ? '}' : ']')) return close_container();
    return decline();
  }

  bool member_name() {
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
        scratch_.push_back(static_cast<char>(*p_++));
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
    const long unit = hex4(p_ + 2);
    if (unit <= 0 || (unit >= 0xdc00 && unit <= 0xdfff)) return false;
    if (unit < 0xd800 || unit > 0xdbff) {
      utf8::append_code_point(scratch_, static_cast<uint32_t>(unit));
      p_ += 6;
      return true;
    }
    if (p_[6] != '\\' || p_[7] != 'u') return false;
    const long low = hex4(p_ + 8);
    if (low < 0xdc00 || low > 0xdfff) return false;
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

  void skip_white_space() {
    while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t') ++p_;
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
  Builder &builder_;
  std::vector<bool> open_;  // the open containers, innermost last: true for an object
  std::string scratch_;
  ScanResult result_ = ScanResult::declined;
};

}  // namespace tintora::scan
