// Parsing arbitrary text: never crashes, never leaks, agrees with itself with and without an
// error buffer, and leaves the buffer NUL-terminated inside its size.
#include <cstring>

#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {

int jtree_parse(const uint8_t *data, size_t size) {
  silence_messages();
  // The first byte picks the error buffer's size, so short buffers get their share.
  const size_t buffer_size = size ? data[0] % 80 : 0;
  const std::string text = as_text(data, size);

  tintoraJValue *without_buffer = tintoraJTreeParse(text.c_str(), nullptr, 0);

  std::vector<char> buffer(buffer_size + 1, '\x7f');
  tintoraJValue *with_buffer = tintoraJTreeParse(text.c_str(), buffer.data(), buffer_size);
  check(buffer[buffer_size] == '\x7f', "the parser wrote behind the error buffer");
  if (buffer_size) check(std::memchr(buffer.data(), '\0', buffer_size), "unterminated error text");
  if (with_buffer) {
    for (size_t i = 0; i < buffer_size; ++i)
      check(buffer[i] == '\0', "a successful parse left text in the error buffer");
  } else if (buffer_size > 1) {
    check(buffer[0] != '\0', "a failed parse gave no error text");
  }
  check((with_buffer == nullptr) == (without_buffer == nullptr),
        "the error buffer changed the parse result", text);

  tintoraJTreeFree(with_buffer);
  tintoraJTreeFree(without_buffer);
  return 0;
}

}  // namespace tintora::fuzz
