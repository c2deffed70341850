// The text a message hook is asked to show, for tests that capture the library's messages.
#pragma once

#include <cstdarg>
#include <string>

#include "internal/format_text.hh"

namespace tintora::test {

inline std::string formatted_text(const char *format, va_list args) {
  return format_text_v(format, args);
}

}  // namespace tintora::test
