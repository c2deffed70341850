// Holding a tree's written text against a text known before: whether it is that text, and
// writing it only where it differs, so that an edit writes back no more than it must.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree.hh"

namespace {

using tintora::jtree::NumberSpelling;
using tintora::jtree::StreamedJson;

constexpr NumberSpelling kSpelled = NumberSpelling::as_spelled;

tintora::unique_jtree parsed(const char *text) {
  tintora::unique_jtree tree(tintora::jtree::parse(text, nullptr, 0));
  EXPECT_TRUE(tree) << text;
  return tree;
}

std::string written(const tintoraJValue &tree) {
  const tintora::jtree::JsonText text = tintora::jtree::to_json(tree, 0, kSpelled);
  return std::string(text.text.get(), text.size);
}

TEST(WrittenAs, IsTheWholeWrittenTextAndNothingElse) {
  const tintora::unique_jtree tree = parsed("{\"a\": [1, 2.50, \"x\\ty\"], \"b\": {}}");
  const std::string form = written(*tree);
  ASSERT_EQ(form, "{\n  \"a\": [1,2.50,\"x\\ty\"],\n  \"b\": {\n  }\n}");
  struct Case {
    std::string text;
    bool same;
  };
  const Case cases[] = {
      {form, true},
      {form.substr(0, form.size() - 1), false},  // a text the written one goes past
      {form + "\n", false},                      // a text that goes on after it
      {"{\"a\": [1, 2.50, \"x\\ty\"], \"b\": {}}", false},
      {std::string(), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tintora::jtree::written_as(*tree, 0, c.text, kSpelled), c.same);
  }
  // The numbers' rule counts: 2.50 read back is 2.5.
  EXPECT_FALSE(tintora::jtree::written_as(*tree, 0, form, NumberSpelling::read_back));
}

// What the sink of write_json_if_changed() was handed: each piece, and whether the first one
// points into the text known before.
struct Handed {
  std::vector<std::string> pieces;
  bool first_from_before = false;
  std::string whole() const {
    std::string text;
    for (const std::string &piece : pieces) text += piece;
    return text;
  }
};

StreamedJson write_if_changed(const tintoraJValue &tree, std::string_view before, Handed &handed,
                              size_t &size) {
  return tintora::jtree::write_json_if_changed(
      tree, 0, before,
      [&](std::string_view piece) {
        if (handed.pieces.empty())
          handed.first_from_before = piece.data() >= before.data() &&
                                     piece.data() + piece.size() <= before.data() + before.size();
        handed.pieces.emplace_back(piece);
        return true;
      },
      &size, kSpelled);
}

TEST(WriteJsonIfChanged, HandsOnNothingForTheTextKnownBefore) {
  const tintora::unique_jtree tree = parsed("{\"a\": 1, \"b\": [true, null, \"\\u00e9\"]}");
  const std::string before = written(*tree);
  Handed handed;
  size_t size = 7;
  EXPECT_EQ(write_if_changed(*tree, before, handed, size), StreamedJson::unchanged);
  EXPECT_TRUE(handed.pieces.empty());
  EXPECT_EQ(size, 0u);
}

// A changed tree is written whole, as write_json() writes it; the part it shares with the text
// known before at its start comes from that text, in one piece, and is not written again.
TEST(WriteJsonIfChanged, WritesAChangedTreeWholeTakingTheSamePartFromBefore) {
  const std::string before = written(*parsed("{\"a\": 1, \"b\": \"old\", \"c\": [2.0, 3]}"));
  struct Case {
    const char *edited;
    bool shares_a_start;
  };
  const Case cases[] = {
      {"{\"a\": 1, \"b\": \"new\", \"c\": [2.0, 3]}", true},            // changed in the middle
      {"{\"a\": 1, \"b\": \"old\", \"c\": [2.0]}", true},               // shortened at the end
      {"{\"a\": 1, \"b\": \"old\", \"c\": [2.0, 3], \"d\": 4}", true},  // grown at the end
      {"{\"a\": 1, \"b\": \"old\"}", true},  // a text that is a start of before's
      {"[\"a\"]", false},                    // nothing in common
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.edited);
    const tintora::unique_jtree tree = parsed(c.edited);
    Handed handed;
    size_t size = 0;
    EXPECT_EQ(write_if_changed(*tree, before, handed, size), StreamedJson::written);
    EXPECT_EQ(handed.whole(), written(*tree));
    EXPECT_EQ(size, handed.whole().size());
    EXPECT_EQ(handed.first_from_before, c.shares_a_start);
  }
  // Without a text known before, the tree is written as it is.
  const tintora::unique_jtree tree = parsed("{\"a\": 1}");
  Handed handed;
  size_t size = 0;
  EXPECT_EQ(write_if_changed(*tree, "", handed, size), StreamedJson::written);
  EXPECT_EQ(handed.whole(), written(*tree));
}

TEST(WriteJsonIfChanged, ASinkThatRefusesStopsTheWriting) {
  const tintora::unique_jtree tree = parsed("{\"a\": \"new\"}");
  const std::string before = written(*parsed("{\"a\": \"old\"}"));
  size_t size = 0;
  int calls = 0;
  const auto refuse = [&](std::string_view) {
    ++calls;
    return false;
  };
  EXPECT_EQ(tintora::jtree::write_json_if_changed(*tree, 0, before, refuse, &size, kSpelled),
            StreamedJson::refused);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(size, 0u);
}

}  // namespace
