// String and string-list building blocks behind the exported tintoraString* functions.
// Every block handed out comes from the caller's allocation function; every block released
// goes to the caller's deallocation function (NULL stands for malloc / free).
#pragma once

#include <cstdarg>

#include "tintora.h"

namespace tintora::strings {

// A copy of text from alloc; NULL (after an "Out of memory" report) when alloc fails.
char *copy(const char *text, tintoraAlloc_f alloc);

// Appends the formatted text to *string, replacing it by one exact-size block.
// 0 on success; 1 with *string untouched when formatting or an allocation fails.
int append_vprintf(char **string, tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc,
                   const char *format, va_list args);

// Splits text at every delimiter byte into a counted, NULL-terminated list.
char **split(const char *text, char delimiter, int *count, tintoraAlloc_f alloc);

// A new list of copies of list[0..n) followed by copies of append[0..n_append).
char **concatenate(char *const *list, int n, char *const *append, int n_append, int *count,
                   tintoraAlloc_f alloc);

// Releases the first n entries and the array, and sets *list to NULL.
void release(char ***list, int n, tintoraDeAlloc_f dealloc);

// Replaces *list by a new list with append[0..n_append) added behind its entries. When the
// new list cannot be built the old list and *count stay as they were.
void grow(char ***list, int *count, char *const *append, int n_append, tintoraAlloc_f alloc,
          tintoraDeAlloc_f dealloc);

// Drops later duplicates in place, keeping first occurrences in order.
void remove_duplicates(char **list, int *count, tintoraDeAlloc_f dealloc);

// Parses the whole text as a number (strtol base 0); 0 when nothing but the number is there.
int to_long(const char *text, long *value);

}  // namespace tintora::strings
