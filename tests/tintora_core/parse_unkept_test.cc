// A parse for a writer: what the text holds that a tree of it cannot give back, found in the
// same parse.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree.hh"

namespace {

// A parse that looks for what a tree cannot give back finds the first comment and names the
// first string a tree holds cut; plain JSON holds neither.
TEST(ParseFindingUnkept, FindsTheFirstCommentAndTheFirstCutString) {
  struct Case {
    const char *text;
    size_t first_comment;
    std::optional<std::string> cut;
  };
  constexpr size_t kNowhere = tintora::jtree::ParseDetails::kNowhere;
  const Case cases[] = {
      {"{\"a\": [1, \"x\\u00e9\\ud83d\\ude00\"]}", kNowhere, std::nullopt},
      {"{\"a\": 1 /* one */, \"b\": 2 // two\n}", 8, std::nullopt},
      {"{\"a\": {\"b\": [\"x\\u0000\"]}, \"c\": \"\\udc00\"}", kNowhere, "a/b/[0]"},
      {"// first\n{\"a\": \"\\ud800\"} /* later */", 0, "a"},
      {"{\"s\": \"// no comment /* here\"}", kNowhere, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    tintora::jtree::ParseDetails details;
    details.find_unkept = true;
    const tintora::unique_jtree tree(tintora::jtree::parse(c.text, nullptr, 0, &details));
    ASSERT_TRUE(tree);
    EXPECT_EQ(details.first_comment, c.first_comment);
    EXPECT_EQ(details.watched_path, c.cut);
  }
}

}  // namespace
