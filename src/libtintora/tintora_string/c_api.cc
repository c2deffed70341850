// The exported functions and the message hook of the strings module: the string and string-list
// functions and the JSON layer's default message writer, each a guard around one C++ call.
#include <cstdarg>
#include <cstdlib>

#include "internal/c_edge.hh"
#include "quor_message.hh"
#include "strings.hh"
#include "tintora.h"

using tintora::guarded;
using tintora::guarded_void;
namespace strings = tintora::strings;

char **tintoraStringSplit(const char *text, char delimiter, int *count, tintoraAlloc_f alloc) {
  return guarded<char **>(nullptr, [&] { return strings::split(text, delimiter, count, alloc); });
}

char *tintoraStringCopy(const char *text, tintoraAlloc_f alloc) {
  return guarded<char *>(nullptr, [&] { return strings::copy(text, alloc); });
}

int tintoraStringAddPrintf(char **string, tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc,
                           const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result =
      guarded(1, [&] { return strings::append_vprintf(string, alloc, dealloc, format, args); });
  va_end(args);
  return result;
}

char **tintoraStringListCat(char *const *list, int n, char *const *append, int n_append, int *count,
                            tintoraAlloc_f alloc) {
  return guarded<char **>(
      nullptr, [&] { return strings::concatenate(list, n, append, n_append, count, alloc); });
}

void tintoraStringListRelease(char ***list, int n, tintoraDeAlloc_f dealloc) {
  guarded_void([&] { strings::release(list, n, dealloc); });
}

void tintoraStringListAddStaticString(char ***list, int *count, const char *text,
                                      tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc) {
  if (!count) return;                              // the count is required here
  char *const one[] = {const_cast<char *>(text)};  // only read: the text is copied
  guarded_void([&] { strings::grow(list, count, one, 1, alloc, dealloc); });
}

void tintoraStringListFreeDoubles(char **list, int *count, tintoraDeAlloc_f dealloc) {
  guarded_void([&] { strings::remove_duplicates(list, count, dealloc); });
}

void tintoraStringListAdd(char ***list, int *count, char *const *append, int n_append,
                          tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc) {
  guarded_void([&] { strings::grow(list, count, append, n_append, alloc, dealloc); });
}

int tintoraStringToLong(const char *text, long *value) {
  return guarded(1, [&] { return strings::to_long(text, value); });
}

quor_message_f quor_message_p = quor_message_func;

int quor_message_func(int type, const void * /*context: not used*/, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result =
      guarded(1, [&] { return tintora::quor::write_message(type, format, args, std::calloc); });
  va_end(args);
  return result;
}

int quor_message_func_set(quor_message_f message_func) {
  if (message_func) quor_message_p = message_func;
  return 0;
}
