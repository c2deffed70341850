// printf into memory: the one way the library and its tools measure and format a text
// (header-only, so the tools, which link only the exported library, can use it too).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tintora {

// The length of the text format gives with args, which stay unread for the caller; negative
// when the format cannot be formatted.
inline int formatted_length(const char *format, std::va_list args) {
  std::va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  return length;
}

// Replaces out by the text format gives with args. False, out empty, when the format cannot be
// formatted. Throws std::bad_alloc when memory runs out.
inline bool format_into(std::string &out, const char *format, std::va_list args) {
  const int length = formatted_length(format, args);
  out.clear();
  if (length < 0) return false;
  out.resize(static_cast<size_t>(length));
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return true;
}

// The text format gives with arguments; empty when it cannot be formatted.
inline std::string format_text_v(const char *format, std::va_list arguments) {
  std::string text;
  format_into(text, format, arguments);
  return text;
}

__attribute__((format(printf, 1, 2))) inline std::string format_text(const char *format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = format_text_v(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace tintora
