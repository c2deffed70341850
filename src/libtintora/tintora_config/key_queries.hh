// Key queries on a configuration object by path, and the table of install paths.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "tintora.h"

namespace tintora::config {

// Status codes of the key queries.
inline constexpr int kFound = 0;
inline constexpr int kNoNode = -1;
inline constexpr int kBadArguments = 1;

// The full key paths below xpath, at most levels deep, with kFound; kNoNode and no paths when
// xpath names no node.
struct KeyPaths {
  int status = kNoNode;
  std::vector<std::string> paths;
};
KeyPaths key_paths(const tintoraConfig_s &config, const char *xpath, int levels);

// Hands names out as a new NULL-terminated list from alloc (NULL: malloc) in *list, when list
// is given, and their number in *n, when given. A name whose copy fails stays a NULL slot.
// False (*list NULL, *n 0) when the list's array cannot be had.
bool hand_out_names(const std::vector<std::string> &names, tintoraAlloc_f alloc, char ***list,
                    int *n);

// Stores in *value (when given) the text of the string or number at xpath: a pointer into the
// tree, NULL for other kinds. kFound, or kNoNode (value NULL) when xpath names no node.
int string_at(const tintoraConfig_s &config, const char *xpath, const char **value);

// string_at() with the path printed from format and its arguments; kBadArguments (value NULL)
// for a NULL config, once the path is printed.
int string_at_formatted(const tintoraConfig_s *config, const char **value, const char *format,
                        va_list arguments);

// Copies (made with alloc) of the texts at the NULL-terminated xpaths into a new list in
// *values (when given), their number in *n (when given). The status of the last path, kFound
// for none; kBadArguments when the list's array cannot be had.
int strings_at(const tintoraConfig_s &config, char *const *xpaths, tintoraAlloc_f alloc,
               char ***values, int *n);

// The install path of a kind for one scope, or nullptr when the table has none.
const char *install_path(int kind, int scope);

}  // namespace tintora::config
