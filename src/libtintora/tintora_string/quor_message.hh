// The JSON layer's default message writer, with its buffer allocator as a parameter so that
// the out-of-memory path can be exercised.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace tintora::quor {

// A calloc-like function.
using ZeroedAlloc = void *(*)(size_t count, size_t size);

// Writes the message of the given type to standard error: its prefix, the formatted text and
// a newline. 0 when written, 1 when no buffer could be had (a fixed line is written instead).
int write_message(int type, const char *format, va_list args, ZeroedAlloc zeroed_alloc);

// The prefix quor_message_func writes before a message of this type ("" for none).
const char *prefix_of(int type);

}  // namespace tintora::quor
