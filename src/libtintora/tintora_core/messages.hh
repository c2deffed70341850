// The library's messages: how tintoraMessageFunc and tintoraMessageFormat build the line, and
// the type ids of library objects that the line names.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tintora::messages {

// The line for a finished message text, or nothing when the message is not shown (a debug
// message while debugging is off). Runs the debugger backtrace first when it is switched on.
std::optional<std::string> finished_line(int level, const void *object, std::string_view text);

// A calloc-like function.
using ZeroedAlloc = void *(*)(size_t count, size_t size);

// Formats the message with a buffer from zeroed_alloc and writes its line to standard error.
// 0 when written or suppressed, 1 when the buffer could not be had.
int write_message(int level, const void *object, const char *format, va_list args,
                  ZeroedAlloc zeroed_alloc);

// The type id in the first field of a library object; tintoraObjectNone for NULL.
int object_type(const void *object);
// The static name of a type id: "tintoraConfig_s", "tintoraDB_s", "" for none, else "unknown".
const char *object_type_name(int type);

// Writes "GDB output:" and a debugger backtrace of this process to standard error, through a
// temporary gdb script that is removed afterwards.
void print_backtrace();

}  // namespace tintora::messages
