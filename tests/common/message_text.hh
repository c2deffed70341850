// The text a message hook is asked to show, for tests that capture the library's messages.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tintora::test {

inline std::string formatted_text(const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace tintora::test
