// Editing a JSON tree of the library in place. Every block made here comes from malloc, as
// the parser's do, so tintoraJTreeFree() releases edited trees whole.
#pragma once

#include <string>
#include <string_view>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::cli {

// A new string node holding a copy of text; NULL when out of memory.
unique_jtree string_node(std::string_view text);
// A new, empty array node; NULL when out of memory.
unique_jtree array_node();

// Puts what source holds into target (whose old content is released) and releases the
// source's node block.
void move_into(tintoraJValue &target, unique_jtree source);

// Gives object the member key with value: the first member of that key (the one the library's
// lookups find) gets the value, or a
// new member is added at the end. False when out of memory (value is then released).
bool set_member(tintoraJValue &object, std::string_view key, unique_jtree value);
// Removes every member of that key; returns how many there were.
size_t remove_members(tintoraJValue &object, std::string_view key);
// The first member of that key, as the library's lookups find it, or NULL.
tintoraJValue *find_member(tintoraJValue &object, std::string_view key);

// Appends value to array. False when out of memory (value is then released).
bool append_element(tintoraJValue &array, unique_jtree value);
// Removes the element at index, and the elements after it move up.
void remove_element(tintoraJValue &array, size_t index);

}  // namespace tintora::cli
