// Accessors of the children of JSON tree nodes, for every walker of a tree.
#pragma once

#include <cstddef>

#include "tintora.h"

namespace tintora {

inline bool is_container(const tintoraJValue &node) {
  return node.type == tintoraJTypeObject || node.type == tintoraJTypeArray;
}

// The children of an object (its member values) or array; only for containers. NULL for a
// container that has none allocated.
inline tintoraJValue **children_of(const tintoraJValue &container) {
  return container.type == tintoraJTypeObject ? container.u.object.values
                                              : container.u.array.values;
}

// The number of children of an object or array; only for containers.
inline size_t &count_of(tintoraJValue &container) {
  return container.type == tintoraJTypeObject ? container.u.object.count : container.u.array.count;
}
inline size_t count_of(const tintoraJValue &container) {
  return container.type == tintoraJTypeObject ? container.u.object.count : container.u.array.count;
}

// Child index of a container (index below its count), or NULL when the slot is empty or the
// container has no children array.
inline tintoraJValue *child_at(const tintoraJValue &container, size_t index) {
  tintoraJValue **values = children_of(container);
  return values ? values[index] : nullptr;
}

// The text a string or number node holds (a number's as the document spells it), or NULL for
// nodes of other kinds and nodes without one.
inline const char *stored_text(const tintoraJValue &node) {
  if (node.type == tintoraJTypeString) return node.u.text;
  if (node.type == tintoraJTypeNumber) return node.u.number.source;
  return nullptr;
}

}  // namespace tintora
