// The spellings of number nodes in written JSON text. Two rules, on purpose:
//  - the tree writer's: the shortest form that reads back as exactly the same number, so that a
//    document written and read again holds the same values (append_number_reading_back, and
//    append_parsed_number_reading_back, its fast form for parsed nodes);
//  - the device text's: the number as the document spelled it, so that a device written back
//    into a database keeps the spelling its file had (append_number_as_spelled).
// Every form is independent of the program's locale: JSON has one decimal point, '.'.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "tintora.h"

namespace tintora {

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

// Whether text is a number in JSON syntax.
inline bool is_json_number(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// Tree writer's rule: appends a number node's value so that reading it back gives the same
// number: the short "%g" form when it reads back as exactly the same double, otherwise the
// document's own spelling; nodes built without a source fall back to their integer or double
// form.
template <class Out>
void append_number_reading_back(Out &out, const tintoraJValue &number) {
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

// What the digits of a JSON number text tell about its "%g" spelling.
enum class SixDigitFit {
  unknown,   // the full check is needed
  integer,   // a whole number of at most six digits: "%g" spells it as its source does
  too_long,  // "%g" keeps six significant digits, and no six-digit number reads back the same
};

// Reads a number's source text (JSON syntax). A text whose significant digits, trailing zeros
// dropped, run past the sixth, and whose digits 7 to 14 are neither all 0 nor all 9, lies at
// least 1e-8 units of the sixth digit away from every six-digit number; a double's rounding is
// below 1e-9 of those units, so "%g" cannot give back the same double and the source is
// written. Everything nearer to a six-digit number takes the full check.
inline SixDigitFit six_digit_fit(const char *source) {
  constexpr int kTail = 8;
  const char *p = source;
  if (*p == '-') ++p;
  const bool leading_zero = *p == '0';
  char tail[kTail];
  int significant = 0;    // significant digits seen, trailing zeros included
  int last_nonzero = -1;  // index of the last non-zero significant digit
  int integer_digits = 0;
  bool fraction_or_exponent = false;
  auto take_digit = [&](char digit) {
    if (significant == 0 && digit == '0') return;
    if (significant >= 6 && significant < 6 + kTail) tail[significant - 6] = digit;
    if (digit != '0') last_nonzero = significant;
    ++significant;
  };
  for (; *p >= '0' && *p <= '9'; ++p, ++integer_digits) take_digit(*p);
  if (integer_digits == 0 || (leading_zero && integer_digits > 1)) return SixDigitFit::unknown;
  if (*p == '.') {
    fraction_or_exponent = true;
    const char *first = ++p;
    for (; *p >= '0' && *p <= '9'; ++p) take_digit(*p);
    if (p == first) return SixDigitFit::unknown;
  }
  if (*p == 'e' || *p == 'E') {
    fraction_or_exponent = true;
    ++p;
    if (*p == '+' || *p == '-') ++p;
    const char *first = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == first) return SixDigitFit::unknown;
  }
  if (*p != '\0') return SixDigitFit::unknown;
  const int kept = last_nonzero + 1;
  if (!fraction_or_exponent && integer_digits <= 6) return SixDigitFit::integer;
  if (kept <= 6) return SixDigitFit::unknown;
  const int tail_length = std::min(kept - 6, kTail);
  bool all_zero = true, all_nine = true;
  for (int i = 0; i < kTail; ++i) {
    const char digit = i < tail_length ? tail[i] : '0';
    all_zero = all_zero && digit == '0';
    all_nine = all_nine && digit == '9';
  }
  return all_zero || all_nine ? SixDigitFit::unknown : SixDigitFit::too_long;
}

// Tree writer's rule as append_number_reading_back, sparing the "%g" round trip where the source
// text alone decides. Relies on the node holding the double its source reads as, as parsed
// nodes do.
template <class Out>
void append_parsed_number_reading_back(Out &out, const tintoraJValue &number) {
  const auto &n = number.u.number;
  if ((n.flags & tintoraJNumberDoubleValid) && n.source && std::isnormal(n.real)) {
    switch (six_digit_fit(n.source)) {
      case SixDigitFit::integer:
      case SixDigitFit::too_long:
        out.append(n.source);
        return;
      case SixDigitFit::unknown:
        break;
    }
  }
  append_number_reading_back(out, number);
}

// Device text's rule: the number as the document spelled it. A spelling that is not a JSON number
// (the number was not parsed from JSON) falls back to the tree writer's rule.
template <class Out>
void append_number_as_spelled(Out &out, const tintoraJValue &number) {
  const char *source = number.u.number.source;
  if (source && is_json_number(source))
    out.append(source);
  else
    append_number_reading_back(out, number);
}

}  // namespace tintora
