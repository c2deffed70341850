// The library's reports as tintora's own messages: "tintora: warning: TEXT" on standard error,
// in place of the library's default lines with their time stamp and source location.
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/report_text.hh"
#include "run.hh"
#include "tintora.h"

namespace tintora::cli {
namespace {

enum class Kind { error, warning, debug };

void show(Kind kind, const char *format, std::va_list arguments) noexcept try {
  if (!format || (kind == Kind::debug && tintora_debug == 0)) return;
  std::string text = format_text_v(format, arguments);
  if (text.empty()) text = format;  // a format that cannot be formatted, shown as it is
  tidy_report(text);
  if (text.empty()) return;
  const char *label = kind == Kind::error     ? _("error")
                      : kind == Kind::warning ? _("warning")
                                              : _("debug");
  note(std::string(label) + ": " + text);
} catch (const std::bad_alloc &) {
  std::fprintf(stderr, "tintora: %s\n", _("out of memory"));
}

int library_report(int level, const void * /*object*/, const char *format, ...) {
  const Kind kind = level == tintoraLevelError     ? Kind::error
                    : level == tintoraLevelWarning ? Kind::warning
                                                   : Kind::debug;
  std::va_list arguments;
  va_start(arguments, format);
  show(kind, format, arguments);
  va_end(arguments);
  return 0;
}

// The JSON layer's reports: its errors are errors, its information is shown as the library's
// debug reports are, everything else as a warning.
int json_layer_report(int type, const void * /*context*/, const char *format, ...) {
  const Kind kind = type == quor_MSG_ERROR  ? Kind::error
                    : type == quor_MSG_INFO ? Kind::debug
                                            : Kind::warning;
  std::va_list arguments;
  va_start(arguments, format);
  show(kind, format, arguments);
  va_end(arguments);
  return 0;
}

}  // namespace

void install_message_hooks() {
  tintoraMessageFuncSet(library_report);
  quor_message_func_set(json_layer_report);
}

}  // namespace tintora::cli
