// printf into a std::string, for the tools' messages (header-only, so the tools, which link
// only the exported library, can use it too).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tintora {

inline std::string format_text_v(const char *format, std::va_list arguments) {
  std::va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  }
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
