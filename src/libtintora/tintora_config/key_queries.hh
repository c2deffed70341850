// Key queries on a configuration object by path, and the table of install paths.
#pragma once

#include <cstdarg>

#include "tintora.h"

namespace tintora::config {

// Status codes of the key queries.
inline constexpr int kFound = 0;
inline constexpr int kNoNode = -1;
inline constexpr int kBadArguments = 1;

int key_names(tintoraConfig_s *config, const char *xpath, int levels, tintoraAlloc_f alloc,
              char ***names, int *n);
int string_at(tintoraConfig_s *config, const char *xpath, const char **value);
// string_at with the path printed from format and its arguments.
int string_at_formatted(tintoraConfig_s *config, const char **value, const char *format,
                        va_list arguments);
int strings_at(tintoraConfig_s *config, char *const *xpaths, tintoraAlloc_f alloc, char ***values,
               int *n);

// The install path of a kind for one scope, or nullptr when the table has none.
const char *install_path(int kind, int scope);

}  // namespace tintora::config
