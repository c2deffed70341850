// The parser's fast path for plain JSON against yajl: whatever text the fast path takes, it
// must build the very tree yajl builds, and everything it leaves alone goes to yajl unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/json_corpus.hh"
#include "common/test_support.hh"
#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"
#include "tintora_core/yajl_oracle.hh"

namespace {

using tintora::test::parses_as_yajl_does;

namespace fs = std::filesystem;
using tintora::unique_jtree;

const tintora::test::JTreeCompareOptions kExact = {.number_source = true};

TEST(JTreeParseFastPath, TakesPlainJsonAndBuildsYajlsTree) {
  const char *const texts[] = {
      R"({"a":[1,-2.5,0,-0,1e3,1E-2,2.5e+10,12345678901234567890123],"b":{},"c":[]})",
      R"([true,false,null,"",{"k":"v","k":"again"},[[[]]]])",
      " \t\r\n[ 1 , { \"x\" : \"y\" } ] \n ",
      R"(["q\"b\\s\/b\bf\fn\nr\rt\t", "\u00e9\u20ac\uFFFF\u0001", "\ud834\udd1e", "a\u0041b"])",
      R"({"\u006bey with \"escapes\"": "C:\\Path"})",
      "[\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8 \xef\xbf\xbf \xf4\x8f\xbf\xbf\"]",
      "{\"S\xc3\xa3o\":\"Paulo\"}",
      // An escape and then multi-byte UTF-8 in the same string, key and value.
      "[\"M\\\"\xc3\xbc\", {\"M\\\"\xc3\xbc\": \"\\n\xe2\x82\xac\\u00fc\xc3\xbc\"}]",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    const unique_jtree fast(tintora::jtree::parse_plain_json(text));
    ASSERT_NE(fast, nullptr);
    const unique_jtree by_yajl(tintora::jtree::parse_through_yajl(text));
    EXPECT_TRUE(tintora::test::JTreeEqual(by_yajl.get(), fast.get(), kExact));
  }
}

TEST(JTreeParseFastPath, TakesTheExampleDatabase) {
  const std::string text =
      tintora::test::read_file(fs::path(TINTORA_SOURCE_DIR) / "examples/devices.json");
  ASSERT_FALSE(text.empty());
  const unique_jtree fast(tintora::jtree::parse_plain_json(text.c_str()));
  ASSERT_NE(fast, nullptr);
  const unique_jtree by_yajl(tintora::jtree::parse_through_yajl(text.c_str()));
  EXPECT_TRUE(tintora::test::JTreeEqual(by_yajl.get(), fast.get(), kExact));
}

// Texts yajl reads in its own way or refuses: the fast path leaves them, the result is yajl's.
TEST(JTreeParseFastPath, LeavesEverythingElseToYajl) {
  const char *const texts[] = {
      "1",                       // a scalar at the top
      "\"top\"",                 //
      "",                        // no value
      "   ",                     //
      "[1] /* comment */",       // comments
      "// line\n{}",             //
      "[\f1]",                   // form feed, which yajl counts as white space
      "[\v1]",                   // vertical tab likewise
      R"(["\ud800"])",           // a lone high surrogate
      R"(["\ud800\u0041"])",     // a high surrogate before no low one
      R"(["\udc00"])",           // a lone low surrogate
      R"(["a\u0000b"])",         // U+0000
      "[\"\xed\xa0\x80\"]",      // a surrogate spelt in UTF-8
      "[\"\xc0\xaf\"]",          // an overlong sequence
      "[\"\xf5\x80\x80\x80\"]",  // beyond U+10FFFF
      "[\"\xc3\"]",              // a cut sequence
      "[\"\x7f\"]",              // DEL
      "[\"a\tb\"]",              // a raw control byte
      R"(["\x"])",               // an unknown escape
      R"(["\u12"])",             // a short \u escape
      "[01]",                    // number faults
      "[1.]",                    //
      "[.5]",                    //
      "[1e]",                    //
      "[-]",                     //
      "[+1]",                    //
      "[1true]",                 //
      "[tru]",                   // literal faults
      "[nulll]",                 //
      "[1,]",                    // structure faults
      "{\"a\":1,}",              //
      "{\"a\" 1}",               //
      "{1:2}",                   //
      "[1}",                     //
      "[1] [2]",                 // two values
      "[\"unterminated",         //
      "{\"a\":[1,{\"b\":",       //
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(unique_jtree(tintora::jtree::parse_plain_json(text)), nullptr);
    EXPECT_TRUE(parses_as_yajl_does(text));
  }
}

// The scanner reads strings and runs of spaces a word at a time: a byte that ends the plain
// run must be seen at every offset in the word, and no word may reach past the text's end.
TEST(JTreeParseFastPath, SeesEveryByteOfAWordAtEveryOffset) {
  struct Insert {
    const char *bytes;
    bool taken;  // whether the fast path builds the tree
  };
  const Insert inserts[] = {
      {"", true},    {"\xc3\xa9", true}, {"\\n", true},   {"\\u00e9", true},
      {"\t", false}, {"\x7f", false},    {"\xff", false}, {"\"x", false},
  };
  const std::string run(17, 'a');
  // After a leading escape the string is decoded, which passes its plain runs the same way.
  for (const char *lead : {"", "\\t"}) {
    for (const Insert &insert : inserts) {
      for (size_t at = 0; at <= run.size(); ++at) {
        const std::string text = lead + run.substr(0, at) + insert.bytes + run.substr(at);
        for (const std::string &json : {"[\"" + text + "\"]", "{\"" + text + "\":1}"}) {
          SCOPED_TRACE(json);
          EXPECT_EQ(unique_jtree(tintora::jtree::parse_plain_json(json.c_str())) != nullptr,
                    insert.taken);
          EXPECT_TRUE(parses_as_yajl_does(json));
        }
      }
    }
  }
  for (size_t spaces = 0; spaces <= 17; ++spaces) {
    const std::string gap(spaces, ' ');
    for (const std::string &json :
         {"[" + gap + "1" + gap + "\n" + gap + "]" + gap, "[\"" + run.substr(0, spaces),
          "{\"" + run.substr(0, spaces) + "\":" + gap}) {
      SCOPED_TRACE(json);
      EXPECT_TRUE(parses_as_yajl_does(json));
    }
  }
}

// The text's end is learnt 16 KiB at a time: a string that ends, or meets a byte that is not
// plain, at any offset around a piece's end is read as yajl reads it.
TEST(JTreeParseFastPath, SeesTheEndOfAStringAroundEveryPieceOfText) {
  constexpr size_t kPiece = 16384;
  for (const char *end : {"\"]", "\t\"]", "\\n\"]", "\xc3\xa9\"]", "\x7f\"]", "\""}) {
    for (size_t length = kPiece - 12; length <= kPiece + 12; ++length) {
      const std::string json = "[\"" + std::string(length, 'a') + end;
      SCOPED_TRACE(testing::Message() << length << " bytes, then " << end);
      EXPECT_TRUE(parses_as_yajl_does(json));
    }
  }
  const std::string two_pieces = "[\"" + std::string(2 * kPiece + 3, 'b') + "\"]";
  EXPECT_NE(unique_jtree(tintora::jtree::parse_plain_json(two_pieces.c_str())), nullptr);
}

// A nesting deeper than the builder allows is described as yajl describes it.
TEST(JTreeParseFastPath, TooDeepNestingIsReportedAsThroughYajl) {
  const std::string text(tintora::kJTreeMaxDepth + 1, '[');
  char error[512];
  ASSERT_EQ(tintoraJTreeParse(text.c_str(), error, sizeof error), nullptr);
  EXPECT_NE(std::string(error).find("parse error"), std::string::npos) << error;
}

TEST(JTreeParseFastPath, EveryCorpusDocumentParsesAsThroughYajl) {
  TN_NEED_JSON_CORPUS();
  const fs::path folder = tintora::test::json_corpus_parsing_dir();
  std::vector<fs::path> files;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = tintora::test::read_file(file);
    const unique_jtree fast(tintora::jtree::parse_plain_json(text.c_str()));
    if (fast) {
      const unique_jtree by_yajl(tintora::jtree::parse_through_yajl(text.c_str()));
      EXPECT_TRUE(tintora::test::JTreeEqual(by_yajl.get(), fast.get(), kExact));
    }
    EXPECT_TRUE(parses_as_yajl_does(text));
  }
}

}  // namespace
