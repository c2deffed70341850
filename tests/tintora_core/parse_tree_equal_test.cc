// The tree comparison helper the JSON tests rely on: it must see every kind of difference.
#include <gtest/gtest.h>

#include <string>

#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"

namespace {

using tintora::unique_jtree;

unique_jtree parse(const char *text) {
  return unique_jtree(tintoraJTreeParse(text, nullptr, 0));
}

TEST(JTreeEqualHelper, SameDocumentsAreEqual) {
  const char *const texts[] = {R"({"a":[1,2.5,"s",{"b":null}],"c":true})", "[]", "1e999", "\"\"",
                               R"([[[[{}]]]])"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(tintora::test::JTreeEqual(parse(text).get(), parse(text).get()));
  }
  // Numbers compare by value unless their spelling is asked for.
  EXPECT_TRUE(tintora::test::JTreeEqual(parse("[1.50]").get(), parse("[1.5]").get()));
  EXPECT_FALSE(tintora::test::JTreeEqual(parse("[1.50]").get(), parse("[1.5]").get(),
                                         {.number_source = true}));
}

TEST(JTreeEqualHelper, DifferencesAreFoundAndLocated) {
  struct Case {
    const char *expected;
    const char *actual;
    const char *path;
  };
  const Case cases[] = {
      {R"({"a":{"b":[1,2]}})", R"({"a":{"b":[1,3]}})", "/a/b/[1]"},
      {R"({"a":1})", R"({"b":1})", "'/'"},
      {R"([1,2])", R"([1,2,3])", "'/'"},
      {R"([true])", R"([false])", "/[0]"},
      {R"(["x"])", R"(["y"])", "/[0]"},
      {R"([1])", R"(["1"])", "/[0]"},
      {R"([1])", R"([1.5])", "/[0]"},
      {R"([1e999])", R"([2e999])", "'/[0]'"},  // integer forms differ
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " vs " + c.actual);
    const ::testing::AssertionResult result =
        tintora::test::JTreeEqual(parse(c.expected).get(), parse(c.actual).get());
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(c.path), std::string::npos) << result.message();
  }
  EXPECT_FALSE(tintora::test::JTreeEqual(parse("[]").get(), nullptr));
}

TEST(JTreeEqualHelper, DumpShowsTheDocument) {
  EXPECT_EQ(tintora::test::DumpJTree(parse(R"({"a": [1, "s\n", null], "b": {}})").get()),
            R"({"a":[1,"s\n",null],"b":{}})");
  EXPECT_EQ(tintora::test::DumpJTree(parse("[1e999]").get()), "[1e999{flags=1}]");
  EXPECT_EQ(tintora::test::DumpJTree(nullptr), "(null node)");
}

}  // namespace
