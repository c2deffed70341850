// Parsing JSON text into a tree: node model, documents, errors and the error buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "internal/jtree_limits.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"

namespace {

using tintora::unique_jtree;

unique_jtree parse(const char *text) {
  return unique_jtree(tintoraJTreeParse(text, nullptr, 0));
}

unique_jtree parse(const std::string &text) {
  return parse(text.c_str());
}

// The parse with an error buffer; error holds the buffer's text afterwards.
unique_jtree parse_reporting(const char *text, std::string &error) {
  char buffer[512];
  std::memset(buffer, 'x', sizeof buffer);
  unique_jtree root(tintoraJTreeParse(text, buffer, sizeof buffer));
  error = std::string(buffer, strnlen(buffer, sizeof buffer));
  return root;
}

TEST(JTreeParse, RootKinds) {
  struct Case {
    const char *text;
    tintoraJType type;
  };
  const Case cases[] = {{"{}", tintoraJTypeObject}, {"[]", tintoraJTypeArray},
                        {"5", tintoraJTypeNumber},  {"\"s\"", tintoraJTypeString},
                        {"true", tintoraJTypeTrue}, {"false", tintoraJTypeFalse},
                        {"null", tintoraJTypeNull}, {" \n\t[ ]\r\n", tintoraJTypeArray}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const unique_jtree root = parse(c.text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, c.type);
  }
}

TEST(JTreeParse, EmptyContainersHaveNoMembers) {
  const unique_jtree object = parse("{}");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->u.object.count, 0u);
  const unique_jtree array = parse("[]");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->u.array.count, 0u);
}

TEST(JTreeParse, StringsAreDecoded) {
  struct Case {
    const char *text;
    std::string expected;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("a\"b\\c\/d\n\t")", "a\"b\\c/d\n\t"},
      {R"("\u00e9\u20ac")", "\xc3\xa9\xe2\x82\xac"},
      {"\"\xc3\xa9\"", "\xc3\xa9"},
      {R"("\ud834\udd1e")", "\xf0\x9d\x84\x9e"},
      {R"("cut\u0000here")", "cut"},  // an escaped NUL ends the C text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const unique_jtree root = parse(c.text);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->type, tintoraJTypeString);
    EXPECT_EQ(std::string(root->u.text), c.expected);
  }
}

TEST(JTreeParse, RepeatedKeysKeepBothMembersInOrder) {
  const unique_jtree root = parse(R"({"a":1,"a":2})");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->type, tintoraJTypeObject);
  ASSERT_EQ(root->u.object.count, 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(root->u.object.keys[i], "a");
    ASSERT_EQ(root->u.object.values[i]->type, tintoraJTypeNumber);
    EXPECT_EQ(root->u.object.values[i]->u.number.integer, static_cast<int64_t>(i + 1));
  }
}

TEST(JTreeParse, CommentsAreAllowed) {
  const unique_jtree plain = parse(R"({"a": 1, "b": [true]})");
  const char *const commented[] = {
      "{\"a\": 1, \"b\": [true]} /* block */ // line",
      "// leading\n{\"a\": /* inside */ 1, \"b\": [true // after\n]}",
  };
  for (const char *text : commented) {
    SCOPED_TRACE(text);
    const unique_jtree root = parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(tintora::test::JTreeEqual(plain.get(), root.get()));
  }
}

TEST(JTreeParse, NestedContainersKeepTheirPlace) {
  const unique_jtree root = parse(R"({"a": {"b": [7, {"c": null}]}, "d": true})");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->type, tintoraJTypeObject);
  ASSERT_EQ(root->u.object.count, 2u);
  EXPECT_STREQ(root->u.object.keys[0], "a");
  EXPECT_STREQ(root->u.object.keys[1], "d");
  EXPECT_EQ(root->u.object.values[1]->type, tintoraJTypeTrue);

  const tintoraJValue *a = root->u.object.values[0];
  ASSERT_EQ(a->type, tintoraJTypeObject);
  ASSERT_EQ(a->u.object.count, 1u);
  EXPECT_STREQ(a->u.object.keys[0], "b");
  const tintoraJValue *b = a->u.object.values[0];
  ASSERT_EQ(b->type, tintoraJTypeArray);
  ASSERT_EQ(b->u.array.count, 2u);
  EXPECT_EQ(b->u.array.values[0]->type, tintoraJTypeNumber);
  EXPECT_STREQ(b->u.array.values[0]->u.number.source, "7");
  const tintoraJValue *inner = b->u.array.values[1];
  ASSERT_EQ(inner->type, tintoraJTypeObject);
  ASSERT_EQ(inner->u.object.count, 1u);
  EXPECT_STREQ(inner->u.object.keys[0], "c");
  EXPECT_EQ(inner->u.object.values[0]->type, tintoraJTypeNull);
}

TEST(JTreeParse, LargeArrayKeepsEveryElementInOrder) {
  constexpr size_t kElements = 200000;
  std::string text = "[";
  for (size_t i = 0; i < kElements; ++i) {
    if (i) text += ',';
    text += std::to_string(i);
  }
  text += ']';
  const unique_jtree root = parse(text);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->u.array.count, kElements);
  for (size_t i = 0; i < kElements; i += 9999) {
    EXPECT_EQ(root->u.array.values[i]->u.number.integer, static_cast<int64_t>(i));
  }
  EXPECT_EQ(root->u.array.values[kElements - 1]->u.number.integer,
            static_cast<int64_t>(kElements - 1));
}

TEST(JTreeParse, LargeObjectPairsEveryKeyWithItsValue) {
  constexpr size_t kMembers = 50000;
  std::string text = "{";
  for (size_t i = 0; i < kMembers; ++i) {
    if (i) text += ',';
    text += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "]";
  }
  text += '}';
  const unique_jtree root = parse(text);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->u.object.count, kMembers);
  for (size_t i = 0; i < kMembers; i += 4999) {
    EXPECT_EQ(std::string(root->u.object.keys[i]), "k" + std::to_string(i));
    const tintoraJValue *value = root->u.object.values[i];
    ASSERT_EQ(value->u.array.count, 1u);
    EXPECT_EQ(value->u.array.values[0]->u.number.integer, static_cast<int64_t>(i));
  }
}

// Containers on either side of the lengths from which the parser makes their arrays only at the
// end and from which it keeps their children in arrays of their own: an object of count members
// "k<i>": [i] whose last member "all" is an array of 0 ... count - 1, taken by both parsers.
TEST(JTreeParse, ContainersOfEveryLengthKeepTheirChildren) {
  constexpr size_t kLate = tintora::jtree::kLateChildren;
  constexpr size_t kStacked = tintora::jtree::kSpillChildren;
  for (const size_t count : {kLate - 2, kLate - 1, kLate, kStacked - 1, kStacked, kStacked + 1,
                             2 * kStacked, 2 * kStacked + 1, 3 * kStacked + 3}) {
    SCOPED_TRACE(count);
    std::string members;
    std::string elements;
    for (size_t i = 0; i < count; ++i) {
      members += "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
      elements += (i ? "," : "") + std::to_string(i);
    }
    const std::string text = "{" + members + "\"all\":[" + elements + "]}";
    const unique_jtree root = parse(text);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->u.object.count, count + 1);
    EXPECT_STREQ(root->u.object.keys[count], "all");
    const tintoraJValue *all = root->u.object.values[count];
    ASSERT_EQ(all->u.array.count, count);
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(root->u.object.keys[i], "k" + std::to_string(i));
      const tintoraJValue *member = root->u.object.values[i];
      ASSERT_EQ(member->u.array.count, 1u);
      ASSERT_EQ(member->u.array.values[0]->u.number.integer, static_cast<int64_t>(i));
      ASSERT_EQ(all->u.array.values[i]->u.number.integer, static_cast<int64_t>(i));
    }
    // A comment sends the text through yajl, which drives the same builder.
    EXPECT_TRUE(tintora::test::JTreeEqual(root.get(), parse("/* c */" + text).get()));
  }
}

TEST(JTreeParse, InvalidTextIsRefusedWithTheParsersDescription) {
  const char *const cases[] = {
      "",
      "  \n ",
      "{} x",
      "{\"a\":}",
      "{\"a\"}",
      "[1,2",
      "{\"a\":1",
      "[1,]",
      "{'a':1}",
      "[01]",
      "\"unterminated",
      "\"bad \xff utf-8\"",
      "/* unterminated comment",
      "[1] [2]",
  };
  for (const char *text : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_EQ(parse_reporting(text, error), nullptr);
    // The verbose description names the error and points at where it stood.
    EXPECT_NE(error.find("error"), std::string::npos) << error;
    EXPECT_NE(error.find("(right here)"), std::string::npos) << error;
  }
}

TEST(JTreeParse, NullTextIsRefused) {
  std::string error;
  EXPECT_EQ(parse_reporting(nullptr, error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(JTreeParse, SuccessLeavesTheBufferZeroed) {
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  const unique_jtree root(tintoraJTreeParse("[1]", buffer, sizeof buffer));
  ASSERT_NE(root, nullptr);
  for (char c : buffer) EXPECT_EQ(c, '\0');
}

TEST(JTreeParse, ErrorTextIsCutToTheBufferAndTerminated) {
  for (const size_t size : {1u, 2u, 5u, 16u}) {
    SCOPED_TRACE(size);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(tintoraJTreeParse("{\"a\":}", buffer, size), nullptr);
    EXPECT_EQ(std::strlen(buffer), size - 1);
    EXPECT_EQ(std::string(buffer), std::string("parse error: unallowed").substr(0, size - 1));
    for (size_t i = size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'x') << "byte " << i;
  }
}

TEST(JTreeParse, BufferOfSizeZeroIsNeverWritten) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(tintoraJTreeParse("{", buffer, 0), nullptr);
  for (char c : buffer) EXPECT_EQ(c, 'x');
  EXPECT_EQ(tintoraJTreeParse("{", nullptr, 0), nullptr);
  EXPECT_EQ(tintoraJTreeParse("{", nullptr, 64), nullptr);
}

// Depth: documents nest up to the documented limit; deeper ones are refused with a reason,
// never with a crash.
class JTreeParseDepth : public ::testing::Test {
 protected:
  static std::string nested_arrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  }
  static std::string nested_objects(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "{\"k\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
  }
  static size_t depth_of(const tintoraJValue *node) {
    size_t depth = 0;
    for (; node && (node->type == tintoraJTypeArray || node->type == tintoraJTypeObject); ++depth) {
      const size_t count =
          node->type == tintoraJTypeArray ? node->u.array.count : node->u.object.count;
      node = count ? (node->type == tintoraJTypeArray ? node->u.array.values[0]
                                                      : node->u.object.values[0])
                   : nullptr;
    }
    return depth;
  }
};

TEST_F(JTreeParseDepth, AcceptsNestingUpToTheLimit) {
  const unique_jtree arrays = parse(nested_arrays(tintora::kJTreeMaxDepth));
  ASSERT_NE(arrays, nullptr);
  EXPECT_EQ(depth_of(arrays.get()), tintora::kJTreeMaxDepth);
  const unique_jtree objects = parse(nested_objects(tintora::kJTreeMaxDepth));
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(depth_of(objects.get()), tintora::kJTreeMaxDepth);
}

TEST_F(JTreeParseDepth, RefusesDeeperNesting) {
  const std::string cases[] = {
      nested_arrays(tintora::kJTreeMaxDepth + 1),
      nested_objects(tintora::kJTreeMaxDepth + 1),
      std::string(1000000, '['),
      [] {
        std::string text;
        for (int i = 0; i < 1000000; ++i) text += "{\"a\":";
        return text;
      }(),
      nested_arrays(1000000),
  };
  for (const std::string &text : cases) {
    SCOPED_TRACE(text.substr(0, 12) + "... of " + std::to_string(text.size()) + " bytes");
    std::string error;
    EXPECT_EQ(parse_reporting(text.c_str(), error), nullptr);
    EXPECT_NE(error.find("Nesting"), std::string::npos) << error;
  }
}

}  // namespace

// The excerpt of the parser's description shows the text where the fault stands, also when
// the fault is far from the start or the text ends too early.
TEST(JTreeParse, ExcerptShowsThePlaceOfTheFault) {
  const std::string head = "{\"first\": \"" + std::string(60, 'a') + "\",\n";
  for (const std::string &text : {head + "\"second\": xyz}", head + "\"second\": [1, 2"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_EQ(parse_reporting(text.c_str(), error), nullptr);
    EXPECT_EQ(error.find("first"), std::string::npos) << error;
    EXPECT_NE(error.find("\"second\""), std::string::npos) << error;
    // The caret stands under the end of the excerpt's fault: the "x" or the end of the text.
    const size_t excerpt = error.find('\n') + 1;
    const size_t caret_line = error.find('\n', excerpt) + 1;
    const size_t caret = error.find('^', caret_line) - caret_line;
    const std::string excerpt_line = error.substr(excerpt, caret_line - 1 - excerpt);
    const std::string at_caret = caret < excerpt_line.size() ? excerpt_line.substr(caret, 1) : "";
    EXPECT_EQ(at_caret, text.back() == '}' ? "y" : "") << error;
  }
}
