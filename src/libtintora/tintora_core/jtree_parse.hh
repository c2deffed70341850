// Internals of the JSON parser that tests and other code of the module reach directly.
#pragma once

#include <cstddef>

#include "internal/jtree_limits.hh"
#include "tintora.h"

namespace tintora::jtree {

// The number of children past which a container being parsed keeps them in arrays of its own
// rather than on the parser's shared stacks, and the number from which a container on the
// stacks gets its arrays only when the parse ends; tests build containers on either side of
// them.
inline constexpr size_t kSpillChildren = 8192;
inline constexpr size_t kLateChildren = 128;

// Fills integer, real and flags of a number node from its NUL-terminated source text (a JSON
// number). integer is what a base-10 strtol gives and tintoraJNumberIntValid says it did not
// overflow; real is what strtod in the "C" locale gives and tintoraJNumberDoubleValid says it
// neither overflowed nor underflowed and read the whole text. The result never depends on the
// process's locale.
void convert_number(tintoraJValue &number);

// The two ways tintoraJTreeParse() reads a text, for tests that hold them against each other:
// the fast path for plain JSON (NULL when it leaves the text to yajl or memory runs out) and
// yajl alone. Each gives the tree as tintoraJTreeParse() would, or NULL.
tintoraJValue *parse_plain_json(const char *text);
tintoraJValue *parse_through_yajl(const char *text);

}  // namespace tintora::jtree
