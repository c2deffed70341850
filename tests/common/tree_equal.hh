// Test helpers for JSON trees: deep equality of two tintoraJValue trees with a readable
// message, and a compact dump of a tree for failure output.
//
//   EXPECT_TRUE(tintora::test::JTreeEqual(expected, actual));
//   SCOPED_TRACE(tintora::test::DumpJTree(root));
//
// Both walk with explicit stacks, so very deep trees are fine.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "internal/json_text.hh"
#include "tintora.h"

namespace tintora::test {

struct JTreeCompareOptions {
  // Also require the number texts to be spelled the same (by default numbers compare by value:
  // flags, then the double when it is valid, else the integer, else the source text).
  bool number_source = false;
};

namespace tree_equal_detail {

inline bool is_container(const tintoraJValue *node) {
  return node && (node->type == tintoraJTypeObject || node->type == tintoraJTypeArray);
}

inline size_t child_count(const tintoraJValue *node) {
  if (!node) return 0;
  if (node->type == tintoraJTypeObject) return node->u.object.count;
  if (node->type == tintoraJTypeArray) return node->u.array.count;
  return 0;
}

inline const tintoraJValue *child(const tintoraJValue *node, size_t i) {
  tintoraJValue *const *values =
      node->type == tintoraJTypeObject ? node->u.object.values : node->u.array.values;
  return values ? values[i] : nullptr;
}

inline const char *key(const tintoraJValue *node, size_t i) {
  if (node->type != tintoraJTypeObject || !node->u.object.keys) return nullptr;
  return node->u.object.keys[i];
}

inline std::string text_or_null(const char *text) {
  if (!text) return "(null)";
  std::string quoted;
  append_json_string(quoted, text);
  return quoted;
}

inline void append_scalar(std::string &out, const tintoraJValue *node) {
  char buffer[96];
  if (!node) {
    out += "(null node)";
    return;
  }
  switch (node->type) {
    case tintoraJTypeString:
      out += text_or_null(node->u.text);
      return;
    case tintoraJTypeNumber: {
      const auto &n = node->u.number;
      if (n.source) {
        out += n.source;
      } else {
        std::snprintf(buffer, sizeof buffer, "(%lld|%.17g)", static_cast<long long>(n.integer),
                      n.real);
        out += buffer;
      }
      if (n.flags != (tintoraJNumberIntValid | tintoraJNumberDoubleValid)) {
        std::snprintf(buffer, sizeof buffer, "{flags=%u}", static_cast<unsigned>(n.flags));
        out += buffer;
      }
      return;
    }
    case tintoraJTypeTrue:
      out += "true";
      return;
    case tintoraJTypeFalse:
      out += "false";
      return;
    case tintoraJTypeNull:
      out += "null";
      return;
    case tintoraJTypeObject:
      out += "{}";
      return;
    case tintoraJTypeArray:
      out += "[]";
      return;
    default:
      std::snprintf(buffer, sizeof buffer, "<tag %d>", static_cast<int>(node->type));
      out += buffer;
  }
}

// Why two scalars (or container headers) differ, or empty when they match.
inline std::string node_difference(const tintoraJValue *expected, const tintoraJValue *actual,
                                   const JTreeCompareOptions &options) {
  if (!expected || !actual) {
    return expected == actual ? std::string() : std::string("one node is NULL");
  }
  if (expected->type != actual->type) {
    return "type " + std::to_string(expected->type) + " vs " + std::to_string(actual->type);
  }
  switch (expected->type) {
    case tintoraJTypeString: {
      const char *a = expected->u.text, *b = actual->u.text;
      if ((!a || !b) ? a != b : std::string(a) != b) return "string text differs";
      return {};
    }
    case tintoraJTypeNumber: {
      const auto &a = expected->u.number, &b = actual->u.number;
      const std::string sa = a.source ? a.source : "", sb = b.source ? b.source : "";
      if (a.flags != b.flags) return "number flags differ";
      if (a.flags & tintoraJNumberDoubleValid) {
        const bool same = a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
        if (!same) return "number value differs";
      } else if (a.flags & tintoraJNumberIntValid) {
        if (a.integer != b.integer) return "number integer differs";
      } else if (sa != sb) {
        return "number source differs";
      }
      if (options.number_source && sa != sb) return "number source differs";
      return {};
    }
    case tintoraJTypeObject:
    case tintoraJTypeArray:
      if (child_count(expected) != child_count(actual)) {
        return "count " + std::to_string(child_count(expected)) + " vs " +
               std::to_string(child_count(actual));
      }
      for (size_t i = 0; i < child_count(expected); ++i) {
        const char *ka = key(expected, i), *kb = key(actual, i);
        if ((!ka || !kb) ? ka != kb : std::string(ka) != kb) {
          return "key " + std::to_string(i) + ": " + text_or_null(ka) + " vs " + text_or_null(kb);
        }
      }
      return {};
    default:
      return {};
  }
}

}  // namespace tree_equal_detail

// A compact JSON-like text of a tree: numbers by their source (with their flags when these are
// not both set), unknown tags as <tag N>; cut after max_length bytes.
inline std::string DumpJTree(const tintoraJValue *root, size_t max_length = 4000) {
  using namespace tree_equal_detail;
  struct Frame {
    const tintoraJValue *node;
    size_t next;
  };
  std::string out;
  std::vector<Frame> stack;
  auto emit = [&](const tintoraJValue *node) {
    if (is_container(node) && child_count(node) > 0) {
      out += node->type == tintoraJTypeObject ? '{' : '[';
      stack.push_back({node, 0});
    } else {
      append_scalar(out, node);
    }
  };
  emit(root);
  while (!stack.empty() && out.size() <= max_length) {
    Frame &top = stack.back();
    if (top.next == child_count(top.node)) {
      out += top.node->type == tintoraJTypeObject ? '}' : ']';
      stack.pop_back();
      continue;
    }
    const size_t i = top.next++;
    const tintoraJValue *node = top.node;
    if (i) out += ',';
    if (node->type == tintoraJTypeObject) out += text_or_null(key(node, i)) + ':';
    emit(child(node, i));
  }
  if (out.size() > max_length) {
    out.resize(max_length);
    out += "...";
  }
  return out;
}

// Deep equality: same kinds, same texts and keys in the same order, numbers equal by value (see
// JTreeCompareOptions). On a difference the message names its path and dumps both trees.
inline ::testing::AssertionResult JTreeEqual(const tintoraJValue *expected,
                                             const tintoraJValue *actual,
                                             const JTreeCompareOptions &options = {}) {
  using namespace tree_equal_detail;
  struct Item {
    const tintoraJValue *expected;
    const tintoraJValue *actual;
    size_t parent;  // index into items, or SIZE_MAX for the root
    size_t position;
  };
  std::vector<Item> items{{expected, actual, SIZE_MAX, 0}};
  std::vector<size_t> pending{0};
  while (!pending.empty()) {
    const size_t index = pending.back();
    pending.pop_back();
    const Item item = items[index];
    const std::string difference = node_difference(item.expected, item.actual, options);
    if (!difference.empty()) {
      std::string path;
      for (size_t i = index; items[i].parent != SIZE_MAX; i = items[i].parent) {
        const tintoraJValue *parent = items[items[i].parent].expected;
        const char *name = key(parent, items[i].position);
        path.insert(
            0, name ? "/" + std::string(name) : "/[" + std::to_string(items[i].position) + "]");
      }
      return ::testing::AssertionFailure()
             << "trees differ at '" << (path.empty() ? "/" : path) << "': " << difference
             << "\n  expected: " << DumpJTree(expected) << "\n  actual:   " << DumpJTree(actual);
    }
    if (!is_container(item.expected)) continue;
    for (size_t i = child_count(item.expected); i-- > 0;) {
      items.push_back({child(item.expected, i), child(item.actual, i), index, i});
      pending.push_back(items.size() - 1);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tintora::test
