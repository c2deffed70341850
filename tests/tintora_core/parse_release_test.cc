// Releasing trees and node contents, including trees far deeper than any stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "internal/handles.hh"
#include "tintora.h"

namespace {

using tintora::unique_jtree;

tintoraJValue *new_node(tintoraJType type) {
  tintoraJValue *node = tintora::zero_filled_node().release();
  node->type = type;
  return node;
}

tintoraJValue *new_string(const char *text) {
  tintoraJValue *node = new_node(tintoraJTypeString);
  node->u.text = strdup(text);
  return node;
}

template <class T>
T *new_array(size_t count) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T is a pointer type, the entry's type.
  return static_cast<T *>(std::calloc(count, sizeof(T)));
}

// A container node whose children are given.
tintoraJValue *new_container(tintoraJType type, std::initializer_list<tintoraJValue *> children) {
  tintoraJValue *node = new_node(type);
  auto **values = new_array<tintoraJValue *>(children.size());
  std::copy(children.begin(), children.end(), values);
  if (type == tintoraJTypeObject) {
    node->u.object.values = values;
    node->u.object.keys = new_array<char *>(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
      node->u.object.keys[i] = strdup(("key" + std::to_string(i)).c_str());
    }
    node->u.object.count = children.size();
  } else {
    node->u.array.values = values;
    node->u.array.count = children.size();
  }
  return node;
}

bool is_zero_null_node(const tintoraJValue &node) {
  tintoraJValue zero{};
  zero.type = tintoraJTypeNull;
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): zero-filled means every byte.
  return std::memcmp(&node, &zero, sizeof node) == 0;
}

TEST(JTreeRelease, NullIsIgnored) {
  tintoraJTreeFree(nullptr);
  tintoraJTreeFreeContent(nullptr);
}

TEST(JTreeRelease, FreeContentLeavesAReusableNullNode) {
  const char *const texts[] = {R"({"a":[1,{"b":"c"}],"d":true})",
                               "[1,[2,[3]]]",
                               "\"text\"",
                               "1.5",
                               "true",
                               "null",
                               "{}",
                               "[]"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    unique_jtree root(tintoraJTreeParse(text, nullptr, 0));
    ASSERT_NE(root, nullptr);
    tintoraJTreeFreeContent(root.get());
    EXPECT_TRUE(is_zero_null_node(*root));
    // The node is turned into something else in place, with no clean-up in between.
    root->type = tintoraJTypeString;
    root->u.text = strdup("again");
  }
}

TEST(JTreeRelease, ZeroFilledNodeBecomesNull) {
  tintoraJValue *node = tintora::zero_filled_node().release();
  tintoraJTreeFreeContent(node);
  EXPECT_TRUE(is_zero_null_node(*node));
  tintoraJTreeFree(node);
}

TEST(JTreeRelease, EmptySlotsAndKeysAreSkipped) {
  tintoraJValue *object = new_container(
      tintoraJTypeObject, {nullptr, new_string("v"), new_container(tintoraJTypeArray, {nullptr})});
  std::free(object->u.object.keys[1]);
  object->u.object.keys[1] = nullptr;
  tintoraJValue *empty_with_arrays = new_node(tintoraJTypeObject);  // count 0, arrays kept
  empty_with_arrays->u.object.keys = new_array<char *>(4);
  empty_with_arrays->u.object.values = new_array<tintoraJValue *>(4);
  tintoraJValue *keyless = new_container(
      tintoraJTypeObject, {new_string("a"), new_container(tintoraJTypeObject, {new_string("b")})});
  for (size_t i = 0; i < keyless->u.object.count; ++i) std::free(keyless->u.object.keys[i]);
  std::free(keyless->u.object.keys);  // members without a key array
  keyless->u.object.keys = nullptr;
  tintoraJTreeFree(new_container(tintoraJTypeArray, {object, empty_with_arrays, keyless}));
}

// Chains of containers, each holding the next, built by hand far past any parse limit: release
// must walk them without recursion. LeakSanitizer checks that every block goes.
class JTreeReleaseDeep : public ::testing::Test {
 protected:
  static constexpr size_t kDepth = 300000;  // a recursive walk would overflow the stack

  // Each level holds a scalar, the next level, and a string, so that descending happens from
  // the middle of a container as well as from its end.
  static tintoraJValue *deep_tree(tintoraJType first_kind) {
    tintoraJValue *inner = new_string("bottom");
    for (size_t i = 0; i < kDepth; ++i) {
      const tintoraJType kind = (i % 2 == 0) == (first_kind == tintoraJTypeArray)
                                    ? tintoraJTypeArray
                                    : tintoraJTypeObject;
      tintoraJValue *number = new_node(tintoraJTypeNumber);
      number->u.number.source = strdup("1");
      inner = new_container(kind, {number, inner, new_string("s")});
    }
    return inner;
  }

  static tintoraJValue *single_chain(tintoraJType kind) {
    tintoraJValue *inner = new_node(kind);
    for (size_t i = 0; i < kDepth; ++i) inner = new_container(kind, {inner});
    return inner;
  }
};

TEST_F(JTreeReleaseDeep, FreeReleasesEveryLevel) {
  tintoraJTreeFree(deep_tree(tintoraJTypeArray));
  tintoraJTreeFree(deep_tree(tintoraJTypeObject));
  tintoraJTreeFree(single_chain(tintoraJTypeArray));
  tintoraJTreeFree(single_chain(tintoraJTypeObject));
}

TEST_F(JTreeReleaseDeep, FreeContentReleasesEveryLevel) {
  tintoraJValue *root = deep_tree(tintoraJTypeObject);
  tintoraJTreeFreeContent(root);
  EXPECT_TRUE(is_zero_null_node(*root));
  tintoraJTreeFree(root);
}

}  // namespace
