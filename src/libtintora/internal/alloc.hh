// The caller-supplied allocator convention: NULL stands for malloc / free.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "internal/huge_pages.hh"
#include "tintora.h"

namespace tintora {

inline void *system_alloc(size_t size) {
  return std::malloc(size);
}
inline void system_dealloc(void *block) {
  std::free(block);
}

inline tintoraAlloc_f or_malloc(tintoraAlloc_f alloc) {
  return alloc ? alloc : system_alloc;
}
inline tintoraDeAlloc_f or_free(tintoraDeAlloc_f dealloc) {
  return dealloc ? dealloc : system_dealloc;
}

// Copies text into a NUL-terminated block from alloc (NULL: malloc). NULL when alloc fails.
// A large copy (a whole document) gets huge-page advice before it is first touched.
inline char *copy_text(std::string_view text, tintoraAlloc_f alloc) {
  char *block = static_cast<char *>(or_malloc(alloc)(text.size() + 1));
  if (!block) return nullptr;
  advise_huge_pages(block, text.size() + 1);
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

// Copies the length bytes at from (sizeof(Word) to twice that) to to as two words that may
// overlap.
template <class Word>
inline void copy_as_two_words(char *to, const char *from, size_t length) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + length - sizeof tail, &tail, sizeof tail);
}

// Copies the length bytes at from to to, which do not overlap. Short texts, which most names
// and values of a tree are, move as two words, without a call.
inline void copy_short_or_long(char *to, const char *from, size_t length) {
  if (length >= 8 && length <= 16) {
    copy_as_two_words<uint64_t>(to, from, length);
  } else if (length >= 4 && length < 8) {
    copy_as_two_words<uint32_t>(to, from, length);
  } else if (length > 0) {
    std::memcpy(to, from, length);
  }
}

// copy_text with malloc, called directly: trees and the library's own texts are made this way.
inline char *copy_text(std::string_view text) {
  char *block = static_cast<char *>(std::malloc(text.size() + 1));
  if (!block) return nullptr;
  copy_short_or_long(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

}  // namespace tintora
