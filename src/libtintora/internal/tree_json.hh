// A tree written as indented JSON text through the exported writer, for the tools, the bindings
// and the tests, which use only the exported functions (header-only for them).
#pragma once

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora {

// node as tintoraJTreeToJson() writes it from indent blanks on; NULL when it gives no text.
inline unique_text tree_json(const tintoraJValue &node, int indent = 0) {
  int level = indent;
  char *json = nullptr;
  tintoraJTreeToJson(const_cast<tintoraJValue *>(&node), &level, &json);
  return unique_text(json);
}

// node as tintoraJTreeToJsonAsSpelled() writes it: numbers as the document spelled them, the
// form of a database written back.
inline unique_text tree_json_as_spelled(const tintoraJValue &node, int indent = 0) {
  int level = indent;
  char *json = nullptr;
  tintoraJTreeToJsonAsSpelled(const_cast<tintoraJValue *>(&node), &level, &json);
  return unique_text(json);
}

}  // namespace tintora
