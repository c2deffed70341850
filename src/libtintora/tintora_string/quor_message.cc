// The default message writer of the JSON layer.
#include "quor_message.hh"

#include <cstdio>
#include <cstdlib>

#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::quor {

const char *prefix_of(int type) {
  switch (type) {
    case quor_MSG_INFO:
      return "Info: ";
    case quor_MSG_CLIENT_CANCELED:
      return "Client Canceled: ";
    case quor_MSG_INSUFFICIENT_DATA:
      return "Insufficient data: ";
    case quor_MSG_ERROR:
      return "!!! ERROR: ";
    default:
      return "";
  }
}

int write_message(int type, const char *format, va_list args, ZeroedAlloc zeroed_alloc) {
  if (!format) return 1;
  const int length = formatted_length(format, args);
  if (length < 0) {
    // Not formattable: show the format itself rather than lose the message.
    std::fprintf(stderr, "%s%s\n", prefix_of(type), format);
    std::fflush(stderr);
    return 1;
  }
  unique_text text(static_cast<char *>(zeroed_alloc(static_cast<size_t>(length) + 2, 1)));
  if (!text) {
    std::fprintf(stderr, "%s:%d %s() Could not allocate 256 byte of memory.\n", "quor_core",
                 __LINE__, "quor_message_func");
    return 1;
  }
  std::vsnprintf(text.get(), static_cast<size_t>(length) + 1, format, args);
  // One fprintf per message keeps lines whole when several threads report.
  std::fprintf(stderr, "%s%s\n", prefix_of(type), text.get());
  std::fflush(stderr);
  return 0;
}

}  // namespace tintora::quor
