// Key paths: lookup, creation, removal and the accessors of single nodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal/jtree_nodes.hh"
#include "jtree_test_support.hh"
#include "tintora.h"
#include "tintora_core/jtree_path.hh"

namespace tintora::test {
namespace {

class JTreePath : public tintora::test::JTreeTest {};

// ---- lookup ------------------------------------------------------------------------------

constexpr const char *kLookupFixture = R"({
  "a": {"b": "text", "c": 2.5},
  "arr": [10, 20],
  "obj": {"x": 1, "y": 2},
  "nine": [0, 1, 2, 3, 4, 5, 6, 7, 8],
  "k": 1, "k": 2,
  "[-1]": "bracket key",
  "": {"x": "under the empty key"}
})";

TEST_F(JTreePath, LookupFindsWhatThePathNames) {
  struct Case {
    const char *path;
    const char *expected;  // JSON of the node found, or nullptr for none
  };
  const Case cases[] = {
      {"a", R"({"b": "text", "c": 2.5})"},
      {"a/b", R"("text")"},
      {"arr/[1]", "20"},
      {"arr/x[1]", "20"},  // text outside the brackets does not count
      {"arr/[1]y", "20"},
      {"arr/[0x1]", "20"},           // hexadecimal
      {"nine/[010]", "8"},           // octal
      {"nine/[ 3]", "3"},            // leading blanks are part of a whole number
      {"obj/[1]", "2"},              // a member by position
      {"k", "1"},                    // the first of repeated keys
      {"[-1]", R"("bracket key")"},  // [-1] is a key
      {"/x", R"("under the empty key")"},
      {"arr/[2]", nullptr},
      {"arr/[-1]", nullptr},  // arrays have no keys
      {"arr/[]", nullptr},
      {"arr/[1 ]", nullptr},   // trailing blank: a key
      {"nine/[08]", nullptr},  // not an octal number: a key
      {"arr/[x]", nullptr},
      {"a/b/c", nullptr},  // below a string
      {"missing/b", nullptr},
      {"a/", nullptr},  // the empty key below a
      {"", nullptr},
  };
  const unique_jtree root = parse_json(kLookupFixture);
  ASSERT_NE(root, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    tintoraJValue *found = tintoraJTreeGetValue(root.get(), 0, c.path);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    const unique_jtree expected = parse_json(c.expected);
    EXPECT_TRUE(JTreeEqual(expected.get(), found));
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreePath, LookupToleratesMissingArguments) {
  const unique_jtree root = parse_json(R"({"a": 1})");
  EXPECT_EQ(tintoraJTreeGetValue(root.get(), 0, nullptr), nullptr);
  EXPECT_EQ(tintoraJTreeGetValue(nullptr, 0, "a"), nullptr);
  EXPECT_EQ(tintoraJTreeGetValue(nullptr, tintoraJFlagCreate, "a"), nullptr);
  EXPECT_EQ(tintoraJTreeGetValuef(root.get(), 0, nullptr), nullptr);
  // Only the bit 2 of the flags means creation.
  EXPECT_EQ(tintoraJTreeGetValue(root.get(), 1 | 4, "b"), nullptr);
  EXPECT_EQ(to_json(root.get()), "{\n  \"a\": 1\n}");
}

TEST_F(JTreePath, LookupByFormattedPath) {
  const unique_jtree root = parse_json(R"({"arr": [10, 20]})");
  tintoraJValue *second = tintoraJTreeGetValuef(root.get(), 0, "arr/[%d]", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->u.number.integer, 20);
  // A formatted path far longer than its format.
  const std::string long_key(300, 'k');
  tintoraJValue *created =
      tintoraJTreeGetValuef(root.get(), tintoraJFlagCreate, "%s/%s", long_key.c_str(), "x");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created, tintoraJTreeGetValue(root.get(), 0, (long_key + "/x").c_str()));

  // A format that cannot be formatted names no node, and none is made for it.
  const std::string before = to_json(root.get());
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  for (const int flags : {0, int{tintoraJFlagCreate}}) {
    EXPECT_EQ(tintoraJTreeGetValuef(root.get(), flags, "%ls", unconvertible), nullptr);
    EXPECT_EQ(tintoraJTreeGetValuef(root.get(), flags, "arr/%ls", unconvertible), nullptr);
  }
  EXPECT_EQ(to_json(root.get()), before);
}

TEST_F(JTreePath, GetByKeysChecksTheType) {
  const unique_jtree root = parse_json(R"({"a": {"b": "s"}, "list": [{"b": 1}]})");
  const char *a_b[] = {"a", "b", nullptr};
  tintoraJValue *b = tintoraJTreeGetValue(root.get(), 0, "a/b");
  EXPECT_EQ(tintoraJTreeGet(root.get(), a_b, tintoraJTypeString), b);
  EXPECT_EQ(tintoraJTreeGet(root.get(), a_b, tintoraJTypeAny), b);
  EXPECT_EQ(tintoraJTreeGet(root.get(), a_b, tintoraJTypeNumber), nullptr);

  const char *none[] = {nullptr};
  EXPECT_EQ(tintoraJTreeGet(root.get(), none, tintoraJTypeObject), root.get());
  EXPECT_EQ(tintoraJTreeGet(root.get(), none, tintoraJTypeArray), nullptr);
  EXPECT_EQ(tintoraJTreeGet(root.get(), nullptr, tintoraJTypeAny), nullptr);
  EXPECT_EQ(tintoraJTreeGet(nullptr, a_b, tintoraJTypeAny), nullptr);

  const char *through_array[] = {"list", "b", nullptr};
  EXPECT_EQ(tintoraJTreeGet(root.get(), through_array, tintoraJTypeAny), nullptr);
  const char *too_deep[] = {"a", "b", "c", nullptr};
  EXPECT_EQ(tintoraJTreeGet(root.get(), too_deep, tintoraJTypeAny), nullptr);
}

// ---- creation ----------------------------------------------------------------------------

TEST_F(JTreePath, CreateBuildsMissingMembersAndElements) {
  struct Case {
    const char *document;
    const char *path;
    const char *after;
  };
  const Case cases[] = {
      {R"({"arr": [10, 20]})", "arr/[2]", R"({"arr": [10, 20, null]})"},
      {R"({"arr": [10, 20]})", "arr/[7]", R"({"arr": [10, 20, null]})"},  // appends at 2
      {R"({"arr": [10, 20]})", "arr/[]", R"({"arr": [10, 20, null]})"},
      {R"({"arr": [10, 20]})", "arr/[-1]", R"({"arr": {"[-1]": null}})"},
      {R"({"obj": {"x": 1, "y": 2}})", "obj/[5]", R"({"obj": [null]})"},
      {R"({"obj": {"x": 1, "y": 2}})", "obj/z", R"({"obj": {"x": 1, "y": 2, "z": null}})"},
      {R"({"a": 5})", "a/b", R"({"a": {"b": null}})"},
      {R"({"a": "s"})", "a/[0]/x", R"({"a": [{"x": null}]})"},
      {R"({})", "/x", R"({"": {"x": null}})"},
      {R"({})", "a/[]/b/[0]/[]", R"({"a": [{"b": [[null]]}]})"},
      {R"({"a": [{"b": 1}]})", "a/[0]/c", R"({"a": [{"b": 1, "c": null}]})"},
      {R"([])", "[]", R"([null])"},
      {R"(true)", "k", R"({"k": null})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.path);
    const unique_jtree root = parse_json(c.document);
    tintoraJValue *created = tintoraJTreeGetValue(root.get(), tintoraJFlagCreate, c.path);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->type, tintoraJTypeNull);
    const unique_jtree after = parse_json(c.after);
    EXPECT_TRUE(JTreeEqual(after.get(), root.get()));
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreePath, CreateFindsExistingNodesFirst) {
  const unique_jtree root = parse_json(R"({"k": 1, "k": 2, "arr": [10]})");
  tintoraJValue *first = tintoraJTreeGetValue(root.get(), 0, "k");
  EXPECT_EQ(tintoraJTreeGetValue(root.get(), tintoraJFlagCreate, "k"), first);
  EXPECT_EQ(tintoraJTreeGetValue(root.get(), tintoraJFlagCreate, "arr/[0]"),
            tintoraJTreeGetValue(root.get(), 0, "arr/[0]"));
  const unique_jtree unchanged = parse_json(R"({"k": 1, "k": 2, "arr": [10]})");
  EXPECT_TRUE(JTreeEqual(unchanged.get(), root.get()));
}

TEST_F(JTreePath, CreateTurnsAZeroFilledRootIntoAContainer) {
  const unique_jtree object_root = zero_filled_node();
  ASSERT_NE(tintoraJTreeGetValue(object_root.get(), tintoraJFlagCreate, "org/name"), nullptr);
  const unique_jtree expected_object = parse_json(R"({"org": {"name": null}})");
  EXPECT_TRUE(JTreeEqual(expected_object.get(), object_root.get()));

  const unique_jtree array_root = zero_filled_node();
  ASSERT_NE(tintoraJTreeGetValue(array_root.get(), tintoraJFlagCreate, "[3]"), nullptr);
  const unique_jtree expected_array = parse_json("[null]");
  EXPECT_TRUE(JTreeEqual(expected_array.get(), array_root.get()));
}

TEST_F(JTreePath, CreateAlongAVeryLongPath) {
  // The walk is a loop over the segments: a path far deeper than any recursion could go.
  constexpr int kDepth = 100000;
  std::string path;
  for (int i = 0; i < kDepth; ++i) path += i ? "/[]" : "[]";
  const unique_jtree root = parse_json("[]");
  ASSERT_NE(tintoraJTreeGetValue(root.get(), tintoraJFlagCreate, path.c_str()), nullptr);
  std::string position_path;
  for (int i = 0; i < kDepth; ++i) position_path += i ? "/[0]" : "[0]";
  tintoraJValue *leaf = tintoraJTreeGetValue(root.get(), 0, position_path.c_str());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->type, tintoraJTypeNull);
}

// ---- removal -----------------------------------------------------------------------------

TEST_F(JTreePath, FreeNodeRemovesTheNodeAndEmptiedAncestors) {
  struct Case {
    const char *document;
    const char *path;
    const char *after;
  };
  const Case cases[] = {
      {R"({"a": {"b": 1, "c": 2}})", "a/b", R"({"a": {"c": 2}})"},
      {R"({"a": {"b": 1, "c": 2}})", "a/c", R"({"a": {"b": 1}})"},
      {R"({"a": {"b": {"c": 1}}})", "a/b/c", R"({"a": {}})"},
      {R"({"a": [1, 2, 3]})", "a/[1]", R"({"a": [1, 3]})"},
      {R"({"a": {"b": [{"c": 1}]}, "z": 0})", "a/b/[0]/c", R"({"a": {}, "z": 0})"},
      {R"({"a": [1, {"c": 1}]})", "a/[1]/c", R"({"a": [1]})"},
      {R"({"a": {"k": 1, "k": 2}})", "a/k", R"({"a": {"k": 2}})"},
      {R"({"a": 1})", "a", R"({"a": 1})"},  // a member of the root stays
      {R"({"a": {"b": 1}})", "a/x", R"({"a": {"b": 1}})"},
      {R"({"a": {"b": 1}})", "a/b/c", R"({"a": {"b": 1}})"},
      {R"({"a": {"b": 1}})", "", R"({"a": {"b": 1}})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.path);
    const unique_jtree root = parse_json(c.document);
    tintoraJTreeFreeNode(root.get(), c.path);
    const unique_jtree after = parse_json(c.after);
    EXPECT_TRUE(JTreeEqual(after.get(), root.get()));
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreePath, FreeNodeToleratesMissingArguments) {
  const unique_jtree root = parse_json(R"({"a": {"b": 1}})");
  tintoraJTreeFreeNode(root.get(), nullptr);
  tintoraJTreeFreeNode(nullptr, "a/b");
  const unique_jtree unchanged = parse_json(R"({"a": {"b": 1}})");
  EXPECT_TRUE(JTreeEqual(unchanged.get(), root.get()));
}

TEST_F(JTreePath, FreeNodeUnwindsALongChain) {
  constexpr int kDepth = 1000;
  std::string path = "top";
  for (int i = 0; i < kDepth; ++i) path += "/n";
  const unique_jtree root = parse_json(R"({"top": {"keep": true}})");
  ASSERT_NE(tintoraJTreeGetValue(root.get(), tintoraJFlagCreate, path.c_str()), nullptr);
  tintoraJTreeFreeNode(root.get(), path.c_str());
  const unique_jtree expected = parse_json(R"({"top": {"keep": true}})");
  EXPECT_TRUE(JTreeEqual(expected.get(), root.get()));
}

// ---- single nodes ------------------------------------------------------------------------

TEST_F(JTreePath, SetStringReplacesTheNodeInPlace) {
  const unique_jtree root = parse_json(R"({"a": {"x": [1, 2]}, "b": 3})");
  tintoraJValue *a = tintoraJTreeGetValue(root.get(), 0, "a");
  EXPECT_EQ(tintoraJValueSetString(a, "new \"text\""), 0);
  EXPECT_EQ(tintoraJTreeGetValue(root.get(), 0, "a"), a);
  const unique_jtree expected = parse_json(R"({"a": "new \"text\"", "b": 3})");
  EXPECT_TRUE(JTreeEqual(expected.get(), root.get()));

  // A missing text still leaves a string node; it holds the empty text.
  tintoraJValue *b = tintoraJTreeGetValue(root.get(), 0, "b");
  EXPECT_EQ(tintoraJValueSetString(b, nullptr), 0);
  ASSERT_EQ(b->type, tintoraJTypeString);
  EXPECT_STREQ(b->u.text, "");

  EXPECT_EQ(tintoraJValueSetString(nullptr, "x"), -1);
}

TEST_F(JTreePath, ValueTextOfScalars) {
  struct Case {
    const char *document;
    const char *text;  // nullptr: none
  };
  const Case cases[] = {
      {"2.5", "2.5"},    {"1e6", "1e+06"}, {"42", "42"},
      {"-7", "-7"},      {"1e999", "1"},  // the double overflows: the integer form
      {"true", "1"},     {"false", "0"},   {R"("s")", "s"},
      {"null", nullptr}, {"{}", nullptr},  {"[1]", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document);
    const unique_jtree node = parse_json(c.document);
    char *text = tintoraJValueText(node.get(), nullptr);
    if (c.text) {
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    std::free(text);
  }
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(tintoraJValueText(nullptr, nullptr), nullptr);
}

TEST_F(JTreePath, ValueTextUsesTheCallersAllocator) {
  tintora::test::CountingAllocator::reset();
  const unique_jtree node = parse_json(R"("hello")");
  char *text = tintoraJValueText(node.get(), tintora::test::CountingAllocator::alloc);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(tintora::test::CountingAllocator::owns(text));
  EXPECT_STREQ(text, "hello");
  tintora::test::CountingAllocator::dealloc(text);
  EXPECT_EQ(tintora::test::CountingAllocator::live_blocks(), 0u);
}

TEST_F(JTreePath, ValueTextReportsANodeOfNoKind) {
  const unique_jtree node = zero_filled_node();
  EXPECT_EQ(tintoraJValueText(node.get(), nullptr), nullptr);
  EXPECT_TRUE(reported_once(R"(^quor_tree:[0-9]+ tintoraJValueText\(\) unknown type: 0$)"));
}

TEST_F(JTreePath, CountAndPosition) {
  const unique_jtree root = parse_json(R"({"obj": {"x": 1, "y": "two"}, "arr": [3], "n": 4})");
  tintoraJValue *obj = tintoraJTreeGetValue(root.get(), 0, "obj");
  tintoraJValue *arr = tintoraJTreeGetValue(root.get(), 0, "arr");
  tintoraJValue *n = tintoraJTreeGetValue(root.get(), 0, "n");
  EXPECT_EQ(tintoraJValueCount(root.get()), 3);
  EXPECT_EQ(tintoraJValueCount(obj), 2);
  EXPECT_EQ(tintoraJValueCount(arr), 1);
  EXPECT_EQ(tintoraJValueCount(n), 0);
  EXPECT_EQ(tintoraJValueCount(nullptr), 0);

  EXPECT_EQ(tintoraJValuePosGet(obj, 1), tintoraJTreeGetValue(root.get(), 0, "obj/y"));
  EXPECT_EQ(tintoraJValuePosGet(arr, 0), tintoraJTreeGetValue(root.get(), 0, "arr/[0]"));
  EXPECT_EQ(tintoraJValuePosGet(n, 0), nullptr);
  EXPECT_EQ(tintoraJValuePosGet(nullptr, 0), nullptr);
  EXPECT_EQ(tintoraJValuePosGet(arr, 1), nullptr);
  EXPECT_EQ(tintoraJValuePosGet(arr, -1), nullptr);
}

// Walking an array position by position fetches ahead of the walk; that must read nothing
// outside the tree, whatever the children are (empty slots, objects without member arrays,
// objects with fewer members than are fetched ahead, other kinds) and wherever the walk ends.
TEST_F(JTreePath, WalkByPositionFindsEveryChild) {
  const std::vector<std::string> children = {
      R"({"a": 1})", R"("s")", "{}",          R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5})",
      "null",        "[1]",    R"({"x": {}})"};
  std::string text = "[";
  for (size_t count = 1; count <= children.size(); ++count) {
    // Arrays of every length, so that walks end at every place.
    text += (count > 1 ? ", " : "") + children[count - 1];
    const unique_jtree root = parse_json((text + "]").c_str());
    ASSERT_NE(root, nullptr);
    tintoraJValue **values = root->u.array.values;
    if (count > 2) {
      tintoraJTreeFree(values[2]);
      values[2] = zero_filled_node().release();
      values[2]->type = tintoraJTypeObject;  // an object whose member arrays were never made
    }
    if (count > 4) {
      tintoraJTreeFree(values[4]);
      values[4] = nullptr;  // an empty slot, as a caller may leave one
    }
    for (size_t i = 0; i <= count; ++i) {
      SCOPED_TRACE("count " + std::to_string(count) + ", position " + std::to_string(i));
      tintoraJValue *child = i < count ? values[i] : nullptr;
      EXPECT_EQ(tintoraJValuePosGet(root.get(), static_cast<int>(i)), child);
      // The same walk one level further down, through key paths.
      const bool has_first = child && is_container(*child) && count_of(*child) > 0;
      const std::string path = "[" + std::to_string(i) + "]/[0]";
      EXPECT_EQ(tintoraJTreeGetValue(root.get(), 0, path.c_str()),
                has_first ? children_of(*child)[0] : nullptr);
    }
  }
  EXPECT_TRUE(reports().empty());
}

TEST(JTreePathsGetIndex, ReadsTheLastBracketedNumber) {
  struct Case {
    const char *segment;
    int result;
    int index;
  };
  const Case cases[] = {
      {"[2]", 0, 2},
      {"[0]", 0, 0},
      {"[999999999]", 0, 999999999},
      {"[2147483647]", 0, 2147483647},
      {"[+4]", 0, 4},
      {"x[2]", 0, 2},
      {"[2]y", 0, 2},
      {"[010]", 0, 8},
      {"[0x1]", 0, 1},
      {"[ 7]", 0, 7},
      {"[-1]", 0, -1},
      {"[1][3]", 0, 3},
      {"[x]", 1, -1},
      {"[2 ]", 1, -1},
      {"[08]", 1, -1},
      {"[]", -1, -1},
      {"x", -1, -1},
      {"][", -1, -1},
      {"[5", -1, -1},
      {"", -1, -1},
      {"[99999999999]", 0, 2147483647},  // beyond an int: clamped, never wrapped
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.segment);
    int index = 12345;
    EXPECT_EQ(tintoraJTreePathsGetIndex(c.segment, &index), c.result);
    EXPECT_EQ(index, c.index);
  }
  int index = 12345;
  EXPECT_EQ(tintoraJTreePathsGetIndex(nullptr, &index), -1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(tintoraJTreePathsGetIndex("[4]", nullptr), 0);
}

TEST(JTreePathSegments, KindsOfSegment) {
  using tintora::jpath::read_segment;
  using tintora::jpath::SegmentKind;
  struct Case {
    const char *text;
    SegmentKind kind;
    int position;
  };
  const Case cases[] = {
      {"name", SegmentKind::member, -1}, {"", SegmentKind::member, -1},
      {"[]", SegmentKind::append, -1},   {"[]x", SegmentKind::member, -1},
      {"x[]", SegmentKind::member, -1},  {"[-1]", SegmentKind::member, -1},
      {"[3]", SegmentKind::position, 3}, {"a[0x10]", SegmentKind::position, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const auto segment = read_segment(c.text);
    EXPECT_EQ(segment.kind, c.kind);
    if (c.kind == SegmentKind::position) {
      EXPECT_EQ(segment.position, c.position);
    }
    EXPECT_EQ(segment.text, c.text);
  }
}

}  // namespace
}  // namespace tintora::test
