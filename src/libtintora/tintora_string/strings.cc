// String copying, formatted appending, splitting, number parsing and the counted string list.
#include "strings.hh"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "internal/alloc.hh"
#include "internal/format_text.hh"

namespace tintora::strings {
namespace {

void report_out_of_memory() {
  quor_message_p(quor_MSG_ERROR, nullptr, "Out of memory");
}

// A size that cannot be worked out is reported as both "nothing to allocate" and, as every
// allocation failure, "out of memory".
void report_nothing_to_allocate() {
  quor_message_p(quor_MSG_INSUFFICIENT_DATA, nullptr, "Nothing to allocate");
  report_out_of_memory();
}

// An array of count + 1 pointers, all NULL, so the slot at count terminates the list.
char **new_pointer_array(size_t count, tintoraAlloc_f alloc) {
  auto *array = static_cast<char **>(alloc((count + 1) * sizeof(char *)));
  if (array) std::fill_n(array, count + 1, nullptr);
  return array;
}

void release_entries(char **list, int n, tintoraDeAlloc_f dealloc) {
  for (int i = 0; i < n; ++i)
    if (list[i]) dealloc(list[i]);
}

// Copies the n entries of source into target; NULL entries (or a NULL source) stay NULL, and
// so does the slot of an entry whose copy failed (already reported by copy()).
void copy_entries(char **target, char *const *source, int n, tintoraAlloc_f alloc) {
  if (!source) return;
  for (int i = 0; i < n; ++i)
    if (source[i]) target[i] = copy(source[i], alloc);
}

}  // namespace

char *copy(const char *text, tintoraAlloc_f alloc) {
  if (!text) return nullptr;
  char *block = copy_text(text, alloc);
  if (!block) report_out_of_memory();
  return block;
}

int append_vprintf(char **string, tintoraAlloc_f alloc, tintoraDeAlloc_f dealloc,
                   const char *format, va_list args) {
  if (!string) return 1;  // nowhere to put the result
  if (!format) {
    report_nothing_to_allocate();
    return 1;
  }
  const int length = formatted_length(format, args);
  if (length < 0) {
    report_nothing_to_allocate();
    return 1;
  }
  alloc = or_malloc(alloc);
  dealloc = or_free(dealloc);
  const size_t text_size = static_cast<size_t>(length) + 1;
  auto *text = static_cast<char *>(alloc(text_size));
  if (!text) {
    report_out_of_memory();
    return 1;
  }
  std::vsnprintf(text, text_size, format, args);
  if (!*string) {
    *string = text;
    return 0;
  }
  const size_t old_length = std::strlen(*string);
  auto *joined = static_cast<char *>(alloc(old_length + text_size));
  if (!joined) {
    report_out_of_memory();
    dealloc(text);
    return 1;
  }
  std::memcpy(joined, *string, old_length);
  std::memcpy(joined + old_length, text, text_size);
  dealloc(*string);
  *string = joined;
  dealloc(text);
  return 0;
}

char **split(const char *text, char delimiter, int *count, tintoraAlloc_f alloc) {
  if (!text || !*text || delimiter == '\0') {
    if (count) *count = 0;
    return nullptr;
  }
  const std::string_view whole(text);
  const size_t fields = 1 + static_cast<size_t>(std::count(whole.begin(), whole.end(), delimiter));
  if (fields >= static_cast<size_t>(INT_MAX)) return nullptr;
  // Fields made before a failure can be given back only when they came from malloc; a
  // caller's allocator has no release function here.
  const bool can_release = alloc == nullptr;
  alloc = or_malloc(alloc);
  char **list = new_pointer_array(fields, alloc);
  if (!list) return nullptr;
  size_t start = 0;
  for (size_t i = 0; i < fields; ++i) {
    size_t end = whole.find(delimiter, start);
    if (end == std::string_view::npos) end = whole.size();
    list[i] = copy_text(whole.substr(start, end - start), alloc);
    if (!list[i]) {
      if (can_release) {
        release_entries(list, static_cast<int>(i), system_dealloc);
        system_dealloc(list);
      }
      return nullptr;
    }
    start = end + 1;
  }
  if (count) *count = static_cast<int>(fields);
  return list;
}

char **concatenate(char *const *list, int n, char *const *append, int n_append, int *count,
                   tintoraAlloc_f alloc) {
  if (n == 0 && n_append == 0) {
    if (count) *count = 0;
    return nullptr;
  }
  // A negative count on either side would index in front of the new array; a total that
  // does not fit the count type cannot be counted.
  if (n < 0 || n_append < 0 || n > INT_MAX - 1 - n_append) {
    report_nothing_to_allocate();
    return nullptr;
  }
  const int total = n + n_append;
  alloc = or_malloc(alloc);
  char **joined = new_pointer_array(static_cast<size_t>(total), alloc);
  if (!joined) {
    report_out_of_memory();
    return nullptr;
  }
  copy_entries(joined, list, n, alloc);
  copy_entries(joined + n, append, n_append, alloc);
  if (count) *count = total;
  return joined;
}

void release(char ***list, int n, tintoraDeAlloc_f dealloc) {
  if (!list) return;
  if (*list) {
    dealloc = or_free(dealloc);
    release_entries(*list, n, dealloc);
    dealloc(*list);
  }
  *list = nullptr;
}

void grow(char ***list, int *count, char *const *append, int n_append, tintoraAlloc_f alloc,
          tintoraDeAlloc_f dealloc) {
  if (!list) return;
  const int n = count ? *count : 0;
  int grown_count = -1;  // stays -1 when the new list could not be built
  char **grown = concatenate(*list, n, append, n_append, &grown_count, alloc);
  if (grown_count < 0) return;
  release(list, n, dealloc);
  *list = grown;
  if (count) *count = grown_count;
}

void remove_duplicates(char **list, int *count, tintoraDeAlloc_f dealloc) {
  if (!list || !count) return;
  const int n = *count;
  if (n <= 1) return;
  // Sorting the indices of the non-NULL entries by text (stable, so equal texts stay in slot
  // order) puts every later duplicate right behind its first occurrence. All the memory this
  // needs is taken before the list is touched.
  std::vector<int> by_text;
  by_text.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    if (list[i]) by_text.push_back(i);
  std::stable_sort(by_text.begin(), by_text.end(),
                   [list](int a, int b) { return std::strcmp(list[a], list[b]) < 0; });
  std::vector<bool> duplicate(static_cast<size_t>(n), false);
  for (size_t k = 1; k < by_text.size(); ++k)
    if (std::strcmp(list[by_text[k]], list[by_text[k - 1]]) == 0)
      duplicate[static_cast<size_t>(by_text[k])] = true;

  dealloc = or_free(dealloc);
  int kept = 1;
  for (int j = 1; j < n; ++j) {
    if (duplicate[static_cast<size_t>(j)]) {
      dealloc(list[j]);
      list[j] = nullptr;
    } else {
      list[kept++] = list[j];
    }
  }
  // Clear what lies behind the new count, so no slot there aliases a kept entry.
  std::fill(list + kept, list + n, nullptr);
  *count = kept;
}

int to_long(const char *text, long *value) {
  if (!text || !value) return 1;
  const int saved_errno = errno;
  char *end = nullptr;
  *value = std::strtol(text, &end, 0);
  errno = saved_errno;  // overflow is not reported; the value is saturated
  return (end == text || *end != '\0') ? 1 : 0;
}

}  // namespace tintora::strings
