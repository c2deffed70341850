// Parsing arbitrary text: never crashes, never leaks, agrees with itself with and without an
// error buffer, and leaves the buffer NUL-terminated inside its size. Whatever the fast path
// for plain JSON takes, yajl takes too and builds the same tree from.
#include <cstring>

#include "common/tree_equal.hh"
#include "fuzz_targets.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"

namespace tintora::fuzz {
namespace {

void check_fast_path_agrees_with_yajl(const std::string &text) {
  const unique_jtree fast(jtree::parse_plain_json(text.c_str()));
  if (!fast) return;
  const unique_jtree by_yajl(jtree::parse_through_yajl(text.c_str()));
  check(by_yajl != nullptr, "the fast path took a text that yajl refuses", text);
  check(static_cast<bool>(test::JTreeEqual(by_yajl.get(), fast.get(), {.number_source = true})),
        "the fast path built another tree than yajl", text);
}

}  // namespace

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
  check_fast_path_agrees_with_yajl(text);
  return 0;
}

}  // namespace tintora::fuzz
