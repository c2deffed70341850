// Reports of the JSON tree go through the JSON layer's hook, as errors without an object, and
// name their module "quor_tree".
#pragma once

#include "tintora.h"

#define QUOR_TREE_MODULE "quor_tree"

// Reports on behalf of the exported function function_name (a text), with the location prefix.
#define QUOR_TREE_REPORT(function_name, format, ...)                                        \
  quor_message_p(quor_MSG_ERROR, nullptr, "%s:%d %s() " format, QUOR_TREE_MODULE, __LINE__, \
                 (function_name)__VA_OPT__(, ) __VA_ARGS__)
