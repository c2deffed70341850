// How a device record shows a member value as text (header-only, so that the tools, which
// list devices straight from the tree, show them exactly as the library's records do).
#pragma once

#include <string>
#include <string_view>

#include "internal/jtree_nodes.hh"
#include "internal/json_text.hh"
#include "tintora.h"

namespace tintora::record {

// Stored files and callers rely on these texts standing in for values a record cannot show.
inline constexpr std::string_view kNoStringOrNumber = "no string or number";
inline constexpr std::string_view kNoValueFound = "no value found";

inline bool is_scalar_text_kind(const tintoraJValue *node) {
  return node && (node->type == tintoraJTypeString || node->type == tintoraJTypeNumber);
}

// The text of a string or number node, kNoValueFound when it has none.
inline std::string_view scalar_text(const tintoraJValue &node) {
  const char *text = stored_text(node);
  return text ? std::string_view(text) : kNoValueFound;
}

// The array text of a record: the string and number elements quoted, others left out.
// Inside a device JSON text (escape set) the elements are escaped as JSON strings.
inline std::string array_text(const tintoraJValue &array, bool escape) {
  std::string text = "[";
  bool first = true;
  for (size_t i = 0; i < array.u.array.count; ++i) {
    const tintoraJValue *element = child_at(array, i);
    if (!is_scalar_text_kind(element)) continue;
    if (!first) text.push_back(',');
    first = false;
    const char *element_text = stored_text(*element);
    const std::string_view view = element_text ? element_text : "";
    if (escape) {
      append_json_string(text, view);
    } else {
      text.push_back('"');
      text.append(view);
      text.push_back('"');
    }
  }
  text.push_back(']');
  return text;
}

// Text of a member value as a device record shows it.
inline std::string value_text(const tintoraJValue &value) {
  switch (value.type) {
    case tintoraJTypeString:
    case tintoraJTypeNumber:
      return std::string(scalar_text(value));
    case tintoraJTypeArray:
      return array_text(value, false);
    default:
      return std::string(kNoStringOrNumber);
  }
}

}  // namespace tintora::record
