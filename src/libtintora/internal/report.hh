// Reports through the library message hook. Every report starts with "module:line function() ";
// the module name comes from the CMake target (TINTORA_MODULE).
#pragma once

#include "tintora.h"

#ifndef TINTORA_MODULE
#define TINTORA_MODULE "tintora"
#endif

// Reports on behalf of the enclosing function (use it inside the exported function itself).
#define TN_REPORT(level, object, format, ...)                                         \
  tintoraMessage_p((level), (object), "%s:%d %s() " format, TINTORA_MODULE, __LINE__, \
                   __func__ __VA_OPT__(, ) __VA_ARGS__)

// Reports on behalf of a named exported function, for helpers that work for it.
#define TN_REPORT_AS(level, object, function_name, format, ...)                       \
  tintoraMessage_p((level), (object), "%s:%d %s() " format, TINTORA_MODULE, __LINE__, \
                   (function_name)__VA_OPT__(, ) __VA_ARGS__)
