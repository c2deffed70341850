// The library-wide message hook, its default writer and the line formatter.
#include "messages.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "tintora.h"

namespace tintora::messages {
namespace {

constexpr int kMaxIndentation = 20;

// Levels of the library's own range carry a time stamp and the object's name.
bool is_library_level(int level) {
  return level >= 300 && level <= 399;
}

// Clamps the shared indentation to 0..20, stores the clamped value back and returns it.
int clamped_indentation() {
  if (level_PROG < 0) level_PROG = 0;
  if (level_PROG > kMaxIndentation) level_PROG = kMaxIndentation;
  return level_PROG;
}

const char *label_of(int level) {
  switch (level) {
    case tintoraLevelWarning:
      // TRANSLATORS: starts every warning line; the time stamp and the message follow.
      return _("WARNING");
    case tintoraLevelError:
      // TRANSLATORS: starts every error line; the time stamp and the message follow.
      return _("!!! ERROR");
    default:
      return "";
  }
}

// The info text a configuration object carries (its file, usually), or NULL.
const char *info_of(const void *object) {
  if (object_type(object) != tintoraObjectConfig) return nullptr;
  return static_cast<const tintoraConfig_s *>(object)->info;
}

// " <seconds of processor time>: <object name>[="<info>"] "
void append_stamp_and_object(std::string &line, const void *object) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp,
                " %03f: ", static_cast<double>(std::clock()) / static_cast<double>(CLOCKS_PER_SEC));
  line += stamp;
  line += object_type_name(object_type(object));
  if (const char *info = info_of(object)) {
    line += "=\"";
    line += info;
    line += '"';
  }
  line += ' ';
}

}  // namespace

std::optional<std::string> finished_line(int level, const void *object, std::string_view text) {
  if (level == tintoraLevelDebug && tintora_debug == 0) return std::nullopt;
  std::string line(static_cast<size_t>(clamped_indentation()), ' ');
  line += label_of(level);
  if (is_library_level(level)) append_stamp_and_object(line, object);
  line += text;
  if (tintora_backtrace) print_backtrace();
  return line;
}

int write_message(int level, const void *object, const char *format, va_list args,
                  ZeroedAlloc zeroed_alloc) {
  if (!format) return 1;
  const int length = formatted_length(format, args);
  // A format that cannot be formatted is shown as it is rather than lost.
  const bool formattable = length >= 0;
  const size_t text_size = (formattable ? static_cast<size_t>(length) : std::strlen(format)) + 1;
  unique_text text(static_cast<char *>(zeroed_alloc(text_size + 1, 1)));
  if (!text) {
    std::fprintf(stderr, "%s:%d %s() Could not allocate 256 byte of memory.\n", TINTORA_MODULE,
                 __LINE__, "tintoraMessageFunc");
    return 1;
  }
  if (formattable)
    std::vsnprintf(text.get(), text_size, format, args);
  else
    std::memcpy(text.get(), format, text_size);
  if (const auto line = finished_line(level, object, text.get()))
    std::fprintf(stderr, "%s\n", line->c_str());  // one call, so the line stays whole
  return 0;
}

int object_type(const void *object) {
  if (!object) return tintoraObjectNone;
  int32_t type;
  std::memcpy(&type, object, sizeof type);
  return type;
}

const char *object_type_name(int type) {
  switch (type) {
    case tintoraObjectNone:
      return "";
    case tintoraObjectConfig:
      return "tintoraConfig_s";
    case tintoraObjectDB:
      return "tintoraDB_s";
    default:
      return "unknown";
  }
}

}  // namespace tintora::messages
