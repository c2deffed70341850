// The message hook of the JSON layer and its default writer.
#include "quor_message.hh"

#include <cstdio>
#include <cstdlib>

#include "internal/c_edge.hh"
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
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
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

quor_message_f quor_message_p = quor_message_func;

int quor_message_func(int type, const void * /*context: not used*/, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result =
      tintora::guarded(1, [&] { return tintora::quor::write_message(type, format, args, calloc); });
  va_end(args);
  return result;
}

int quor_message_func_set(quor_message_f message_func) {
  if (message_func) quor_message_p = message_func;
  return 0;
}
