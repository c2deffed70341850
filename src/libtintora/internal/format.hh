// printf into memory: the one way the library and the tool measure and format a text.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tintora {

// The length of the text format gives with args, which stay unread for the caller; negative
// when the format cannot be formatted.
inline int formatted_length(const char *format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  return length;
}

// Replaces out by the text format gives with args. False, out empty, when the format cannot be
// formatted. Throws std::bad_alloc when memory runs out.
inline bool format_into(std::string &out, const char *format, va_list args) {
  const int length = formatted_length(format, args);
  out.clear();
  if (length < 0) return false;
  out.resize(static_cast<size_t>(length));
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return true;
}

}  // namespace tintora
