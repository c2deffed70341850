#include "report_text.hh"

#include <cstdarg>

#include "internal/format.hh"

namespace tintora::device {

std::string format_text(const char *format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text;
  format_into(text, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace tintora::device
