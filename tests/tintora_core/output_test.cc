// Path listing and JSON output of trees.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_corpus.hh"
#include "common/test_support.hh"
#include "internal/json_numbers.hh"
#include "internal/json_text.hh"
#include "jtree_test_support.hh"
#include "tintora.h"
#include "tintora_core/jtree.hh"

namespace tintora::test {
namespace {

using Paths = std::vector<std::string>;

class JTreeOutput : public tintora::test::JTreeTest {};

// ---- path listing ------------------------------------------------------------------------

constexpr const char *kListingFixture = R"({"a": {"b": 1}, "c": [true, {"d": null}]})";

TEST_F(JTreeOutput, PathsListDepthFirstToTheLevelLimit) {
  struct Case {
    int levels;
    Paths expected;
  };
  const Paths everything = {"a", "a/b", "c", "c/[0]", "c/[1]", "c/[1]/d"};
  const Case cases[] = {
      {0, everything}, {-3, everything}, {1, {"a", "c"}}, {2, {"a", "a/b", "c", "c/[0]", "c/[1]"}},
      {3, everything},
  };
  const unique_jtree root = parse_json(kListingFixture);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.levels);
    char **list = nullptr;
    tintoraJTreeToPaths(root.get(), c.levels, &list);
    EXPECT_EQ(take_list(list), c.expected);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreeOutput, PathsContinueASeededList) {
  const unique_jtree root = parse_json(kListingFixture);
  char **list = make_list({"first", "base"});
  tintoraJTreeToPaths(root.get(), 2, &list);
  EXPECT_EQ(take_list(list),
            (Paths{"first", "base", "base/a", "base/a/b", "base/c", "base/c/[0]", "base/c/[1]"}));

  // An empty last entry gives paths without a leading "/".
  list = make_list({""});
  tintoraJTreeToPaths(root.get(), 1, &list);
  EXPECT_EQ(take_list(list), (Paths{"", "a", "c"}));

  // A list without entries is taken over and its array released (a leak otherwise, which the
  // sanitizer build sees).
  list = make_list({});
  tintoraJTreeToPaths(root.get(), 1, &list);
  EXPECT_EQ(take_list(list), (Paths{"a", "c"}));
}

TEST_F(JTreeOutput, PathsOfNodesWithoutChildrenLeaveTheListAlone) {
  const char *documents[] = {"{}", "[]", "1", R"("s")", "null"};
  for (const char *document : documents) {
    SCOPED_TRACE(document);
    const unique_jtree node = parse_json(document);
    char **list = nullptr;
    tintoraJTreeToPaths(node.get(), 0, &list);
    EXPECT_EQ(list, nullptr);
    char **seeded = make_list({"base"});
    char **const before = seeded;
    tintoraJTreeToPaths(node.get(), 0, &seeded);
    EXPECT_EQ(seeded, before);
    EXPECT_EQ(take_list(seeded), Paths{"base"});
  }
  char **list = nullptr;
  tintoraJTreeToPaths(nullptr, 0, &list);
  EXPECT_EQ(list, nullptr);
  const unique_jtree root = parse_json(kListingFixture);
  tintoraJTreeToPaths(root.get(), 0, nullptr);
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreeOutput, PathsUseKeysAsTheyAre) {
  const unique_jtree root = parse_json(R"({"x/y": 1, "k": 2, "k": [3], "": {"e": 4}})");
  char **list = nullptr;
  tintoraJTreeToPaths(root.get(), 0, &list);
  EXPECT_EQ(take_list(list), (Paths{"x/y", "k", "k", "k/[0]", "", "e"}));
}

TEST_F(JTreeOutput, PathsReportANodeOfNoKind) {
  const unique_jtree root = parse_json(R"({"a": 1, "b": 2})");
  tintoraJValue *b = tintoraJTreeGetValue(root.get(), 0, "b");
  b->type = static_cast<tintoraJType>(0);  // a node of no kind below the root
  char **list = nullptr;
  tintoraJTreeToPaths(root.get(), 0, &list);
  EXPECT_EQ(take_list(list), (Paths{"a", "b"}));
  EXPECT_TRUE(reported_once(R"(^quor_tree:[0-9]+ tintoraJTreeToPaths\(\) unknown type: 0$)"));
  b->type = tintoraJTypeNumber;
}

// ---- JSON text forms ---------------------------------------------------------------------

TEST_F(JTreeOutput, JsonTextForms) {
  struct Case {
    const char *document;
    const char *written;
  };
  const Case cases[] = {
      {"{}", "{\n}"},
      {"[]", "[]"},
      {"[1,2]", "[1,2]"},
      {"[ [], {}, [null] ]", "[[],{\n  },[null]]"},
      {"42", "42"},
      {"0.5", "0.5"},
      {"-7", "-7"},
      {"-0", "-0"},
      {"1e6", "1e+06"},
      {"1000000", "1e+06"},  // "%g" spells it exactly
      {"123456", "123456"},
      {"1.5e-3", "0.0015"},
      // "%g" would change these; they keep their own spelling.
      {"3.14159265358979", "3.14159265358979"},
      {"12345678901234567", "12345678901234567"},
      {"1e400", "1e400"},
      {"1234567", "1234567"},
      {"true", "true"},
      {"false", "false"},
      {"null", "null"},
      {R"("a\"b\\c\nd/e")", R"("a\"b\\c\nd/e")"},
      {R"("\u0001\t\u001f")", R"("\u0001\t\u001f")"},
      {R"("grüße")", R"("grüße")"},
      {R"({"a": {"b": null}})", "{\n  \"a\": {\n    \"b\": null\n  }\n}"},
      {R"({"q\"k": 1})", "{\n  \"q\\\"k\": 1\n}"},
      {R"({"a": [{"b": 1}, {}]})", "{\n  \"a\": [{\n      \"b\": 1\n    },{\n    }]\n}"},
      {R"({"org": {"a": "x", "b": [1, 2], "c": {}}})",
       "{\n"
       "  \"org\": {\n"
       "    \"a\": \"x\",\n"
       "    \"b\": [1,2],\n"
       "    \"c\": {\n"
       "    }\n"
       "  }\n"
       "}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document);
    const unique_jtree root = parse_json(c.document);
    EXPECT_EQ(to_json(root.get()), c.written);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreeOutput, NumbersAreSpelledAsTheSharedNumberSpellerSpellsThem) {
  // The writer decides many numbers from their source text alone; it must agree with the
  // reference spelling ("%g" when that reads back as the same double, else the source).
  std::vector<std::string> numbers = {"1.0000000000000001",
                                      "0.30000000000000004",
                                      "9.9999999999999999e5",
                                      "123456.7",
                                      "1234567",
                                      "999999.99999999999",
                                      "999999.5",
                                      "100000",
                                      "1000000",
                                      "-999999",
                                      "1.00000000000001",
                                      "1.2345670000000",
                                      "0.000123456789",
                                      "1.5e-3",
                                      "2.5E+10",
                                      "5e-324",
                                      "2.2250738585072014e-308",
                                      "1.7976931348623157e308",
                                      "12345678901234567",
                                      "-0.0",
                                      "0",
                                      "0.1",
                                      "1e22",
                                      "123456.000000001",
                                      "123456.999999999",
                                      "4.35"};
  unsigned seed = 12345;
  auto next_digit = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>('0' + (seed >> 16) % 10);
  };
  for (int length = 1; length <= 19; ++length) {
    for (int exponent : {-310, -30, -5, 0, 3, 5, 6, 7, 20, 300}) {
      std::string fraction;
      for (int i = 1; i < length; ++i) fraction += next_digit();
      const std::string lead(1, next_digit() == '0' ? '7' : next_digit());
      const std::string e = "e" + std::to_string(exponent);
      numbers.push_back(lead + (fraction.empty() ? "" : "." + fraction) + e);
      // Near a six-digit number: the full check decides.
      numbers.push_back("-" + lead + "." + fraction.substr(0, 5) + "9999999999" + e);
      numbers.push_back(lead + "." + fraction.substr(0, 5) + "00000000001" + e);
    }
  }
  for (const std::string &number : numbers) {
    SCOPED_TRACE(number);
    const unique_jtree node = parse_json(number.c_str());
    ASSERT_NE(node, nullptr);
    std::string reference;
    tintora::append_number_reading_back(reference, *node);
    EXPECT_EQ(to_json(node.get()), reference);
  }
}

TEST_F(JTreeOutput, JsonStartsAtTheCallersIndentationAndAppends) {
  const unique_jtree root = parse_json(R"({"a": [1]})");
  int level = 4;
  char *text = strdup("\"key\": ");
  tintoraJTreeToJson(root.get(), &level, &text);
  EXPECT_EQ(level, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\"key\": {\n      \"a\": [1]\n    }");
  std::free(text);
}

// The writer of a database read and written back keeps every parsed number's text, so
// that typed readers see the same integers and reals; numbers made by hand, which have no
// text, are written as the tree writer writes them, and so is everything else.
TEST_F(JTreeOutput, JsonAsSpelledKeepsEachParsedNumbersText) {
  const unique_jtree root = parse_json(R"({"a": [2.0, 1E3, 2.50, -0.0, 7], "b": "2.0", "c": 0})");
  tintoraJValue *added = tintoraJTreeGetValue(root.get(), 0, "c");
  ASSERT_NE(added, nullptr);
  std::free(added->u.number.source);
  added->u.number = {0, 0.5, nullptr, tintoraJNumberDoubleValid};
  int level = 0;
  char *text = nullptr;
  tintoraJTreeToJsonAsSpelled(root.get(), &level, &text);
  ASSERT_NE(text, nullptr);
  char *read_back = nullptr;
  tintoraJTreeToJson(root.get(), &level, &read_back);
  ASSERT_NE(read_back, nullptr);
  const auto without_blanks = [](std::string written) {
    std::erase_if(written, [](char c) { return c == ' ' || c == '\n'; });
    return written;
  };
  EXPECT_EQ(without_blanks(text), R"({"a":[2.0,1E3,2.50,-0.0,7],"b":"2.0","c":0.5})");
  EXPECT_EQ(without_blanks(read_back), R"({"a":[2,1000,2.5,-0,7],"b":"2.0","c":0.5})");
  std::free(text);
  std::free(read_back);

  // The same indentation and appending as the tree writer, and the same missing arguments.
  text = strdup("kept");
  tintoraJTreeToJsonAsSpelled(nullptr, &level, &text);
  tintoraJTreeToJsonAsSpelled(root.get(), nullptr, &text);
  tintoraJTreeToJsonAsSpelled(root.get(), &level, nullptr);
  EXPECT_STREQ(text, "kept");
  std::free(text);
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreeOutput, JsonToleratesMissingArguments) {
  int level = 0;
  char *text = nullptr;
  tintoraJTreeToJson(nullptr, &level, &text);
  EXPECT_EQ(text, nullptr);
  text = strdup("kept");
  tintoraJTreeToJson(nullptr, &level, &text);
  EXPECT_STREQ(text, "kept");
  const unique_jtree root = parse_json("[1]");
  tintoraJTreeToJson(root.get(), nullptr, &text);
  EXPECT_STREQ(text, "kept");
  tintoraJTreeToJson(root.get(), &level, nullptr);
  std::free(text);
  EXPECT_TRUE(reports().empty());
}

TEST_F(JTreeOutput, JsonOfAMemberWithoutKeyFailsWhole) {
  const unique_jtree root = parse_json(R"({"list": [1, {"a": 1, "b": 2}], "after": 3})");
  tintoraJValue *inner = tintoraJTreeGetValue(root.get(), 0, "list/[1]");
  char *const saved_key = inner->u.object.keys[1];
  inner->u.object.keys[1] = nullptr;
  int level = 0;
  char *text = strdup("text before");
  tintoraJTreeToJson(root.get(), &level, &text);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(reported_once(R"(^quor_tree:[0-9]+ tintoraJTreeToJson\(\) missing key$)"));
  inner->u.object.keys[1] = saved_key;
}

TEST_F(JTreeOutput, JsonOfANodeOfNoKindGivesNoText) {
  // Written with a gap the text would not parse, and a database file written from it would be
  // lost; so the conversion gives no text at all.
  const unique_jtree root = parse_json(R"({"a": 1, "b": 2})");
  tintoraJValue *a = tintoraJTreeGetValue(root.get(), 0, "a");
  a->type = static_cast<tintoraJType>(0);
  EXPECT_EQ(to_json(root.get()), "<NULL>");
  EXPECT_TRUE(reported_once(R"(^quor_tree:[0-9]+ tintoraJTreeToJson\(\) unknown type: 0$)"));
  a->type = tintoraJTypeNumber;
}

// The text written piece by piece is the whole text, in pieces of at most 64 KiB, whether a
// piece ends inside a long string, inside a run of indentation or between tokens; a sink that
// refuses a piece stops the writing there, and a node of no kind is told apart from that.
TEST_F(JTreeOutput, JsonWrittenInPiecesIsTheWholeText) {
  std::string document = R"({"long": ")" + std::string(150000, 'x') + R"(\n", "devices": [)";
  for (int i = 0; i < 3000; ++i)
    document += (i ? ", " : "") + std::string(R"({"model": "View \"27\"", "gamma": 2.2})");
  document += "], \"deep\": ";  // lines indented by up to 2,000 blanks
  for (int i = 0; i < 1000; ++i) document += R"({"a": )";
  document += "1" + std::string(1000, '}') + "}";
  const unique_jtree root = parse_json(document.c_str());
  ASSERT_NE(root, nullptr);
  const std::string whole = to_json(root.get());
  constexpr size_t kPiece = 64 * 1024;

  std::vector<std::string> pieces;
  size_t size = 0;
  const auto keep = [&pieces](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  };
  EXPECT_EQ(jtree::write_json(*root, 0, keep, &size), jtree::StreamedJson::written);
  std::string joined;
  for (const std::string &piece : pieces) {
    EXPECT_LE(piece.size(), kPiece);
    joined += piece;
  }
  EXPECT_GT(pieces.size(), 3u);
  EXPECT_TRUE(joined == whole);
  EXPECT_EQ(size, whole.size());

  int offered = 0;
  const auto refuse_second = [&offered](std::string_view) { return ++offered < 2; };
  EXPECT_EQ(jtree::write_json(*root, 0, refuse_second, &size), jtree::StreamedJson::refused);
  EXPECT_EQ(offered, 2);

  tintoraJValue *gamma = tintoraJTreeGetValue(root.get(), 0, "devices/[2999]/gamma");
  gamma->type = static_cast<tintoraJType>(0);
  EXPECT_EQ(jtree::write_json(*root, 0, keep, &size), jtree::StreamedJson::no_json_form);
  EXPECT_TRUE(reported_once(R"(^quor_tree:[0-9]+ tintoraJTreeToJson\(\) unknown type: 0$)"));
  gamma->type = tintoraJTypeNumber;
}

TEST_F(JTreeOutput, JsonOfNodesBuiltWithoutSource) {
  // Nodes made by hand (no source text) are written from their double or integer form.
  const unique_jtree root = parse_json("[0, 0]");
  tintoraJValue *real = tintoraJTreeGetValue(root.get(), 0, "[0]");
  tintoraJValue *integer = tintoraJTreeGetValue(root.get(), 0, "[1]");
  std::free(real->u.number.source);
  real->u.number = {0, 0.25, nullptr, tintoraJNumberDoubleValid};
  std::free(integer->u.number.source);
  integer->u.number = {9007199254740993LL, 0.0, nullptr, tintoraJNumberIntValid};
  EXPECT_EQ(to_json(root.get()), "[0.25,9007199254740993]");
}

TEST_F(JTreeOutput, BytesThatBeginNoUtf8SequenceAreWrittenAsReplacementCharacters) {
  // Texts set through the editing functions are not checked; the written document must
  // still parse, so stray bytes become U+FFFD while valid sequences stay as they are.
  const unique_jtree root = parse_json(R"(["", "", ""])");
  tintoraJValueSetString(tintoraJTreeGetValue(root.get(), 0, "[0]"),
                         "a\xff"
                         "b");
  tintoraJValueSetString(tintoraJTreeGetValue(root.get(), 0, "[1]"),
                         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8");
  tintoraJValueSetString(tintoraJTreeGetValue(root.get(), 0, "[2]"), "\xe2\x82");  // cut short
  const std::string written = to_json(root.get());
  EXPECT_EQ(written, "[\"a\\ufffdb\",\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8\",\"\\ufffd\\ufffd\"]");
  EXPECT_NE(unique_jtree(tintoraJTreeParse(written.c_str(), nullptr, 0)), nullptr);
}

// The string writer reads a counted text (which may hold a NUL, written as \u0000) or a
// NUL-terminated one (which ends there) through the same table; a sequence cut short by the end
// of either is no sequence.
TEST_F(JTreeOutput, StringWriterEscapesCountedAndTerminatedTextsAlike) {
  struct Case {
    std::string text;
    std::string counted;     // written from the whole text
    std::string terminated;  // written up to its first NUL
  };
  const Case cases[] = {
      {"plain /text", R"("plain /text")", R"("plain /text")"},
      {"q\"b\\s", R"("q\"b\\s")", R"("q\"b\\s")"},
      {"\b\f\n\r\t\x01\x1f\x7f",
       R"("\b\f\n\r\t\u0001\u001f)"
       "\x7f\"",
       R"("\b\f\n\r\t\u0001\u001f)"
       "\x7f\""},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8\"",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8\""},
      {"ab\xc3", R"("ab\ufffd")", R"("ab\ufffd")"},
      {"\xe2\x82", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},
      {"\x80x\xf8", R"("\ufffdx\ufffd")", R"("\ufffdx\ufffd")"},
      {std::string("a\0b", 3), R"("a\u0000b")", R"("a")"},
      {std::string("\xc3\0\xa9", 3), R"("\ufffd\u0000\ufffd")", R"("\ufffd")"},
      {"", R"("")", R"("")"},
  };
  for (const Case &c : cases) {
    std::string counted, terminated;
    tintora::append_json_string(counted, std::string_view(c.text));
    tintora::append_json_string(terminated, c.text.c_str());
    EXPECT_EQ(counted, c.counted) << c.text;
    EXPECT_EQ(terminated, c.terminated) << c.text;
  }
}

// A counted text is a view: one that stops inside a sequence ends there, even where the bytes
// after its end (another text's) would complete the sequence.
TEST_F(JTreeOutput, StringWriterStopsAtTheEndOfACountedText) {
  const struct {
    std::string_view text;  // a prefix of a longer buffer
    std::string written;
  } cases[] = {
      {std::string_view("\xc3\xa9", 1), R"("\ufffd")"},
      {std::string_view("ab\xe2\x82\xac", 4), R"("ab\ufffd\ufffd")"},
      {std::string_view("\xf0\x9f\x8e\xa8", 3), R"("\ufffd\ufffd\ufffd")"},
      {std::string_view("\xc3\xa9\xc3\xa9", 2), "\"\xc3\xa9\""},
  };
  for (const auto &[text, written] : cases) {
    std::string out;
    tintora::append_json_string(out, text);
    EXPECT_EQ(out, written) << written;
  }
}

// ---- round trips -------------------------------------------------------------------------

// Parses text, writes the tree and parses the written text again: both trees must be equal.
::testing::AssertionResult round_trips(const std::string &text) {
  const unique_jtree original(tintoraJTreeParse(text.c_str(), nullptr, 0));
  if (!original) return ::testing::AssertionSuccess() << "(not parsed; nothing to check)";
  const std::string written = to_json(original.get());
  char error[512] = "";
  const unique_jtree reparsed(tintoraJTreeParse(written.c_str(), error, sizeof error));
  if (!reparsed)
    return ::testing::AssertionFailure() << "written text does not parse: " << error << "\n"
                                         << written;
  return JTreeEqual(original.get(), reparsed.get());
}

TEST_F(JTreeOutput, RoundTripsKeepTheTree) {
  const char *documents[] = {
      R"({"org": {"zephyrane": {"tintora": {"device": {"monitor": [
          {"manufacturer": "Acme", "model": "X \"Pro\"", "gamma": 2.2, "serial": 12345678901234567,
           "edid": [0, 255, 1e-300], "active": true, "broken": false, "note": null}
      ]}}}}})",
      R"([0.1, 0.2, 0.30000000000000004, 1e308, -1e-308, 5e-324, 2.2250738585072014e-308])",
      R"([123456789, 4294967296, -9223372036854775808, 18446744073709551616, 1e999, -1e999])",
      R"({"": "", "/": "/", "\\": "\u0000 cut", "tab\there": "line\nbreak\r\f\b"})",
      R"({"k": 1, "k": 2, "nested": [[[[[]]]], {"a": {"b": {"c": {}}}}]})",
      R"("just a string")",
      R"(-0.0)",
  };
  for (const char *document : documents) {
    SCOPED_TRACE(document);
    EXPECT_TRUE(round_trips(document));
  }
}

std::vector<std::string> accepted_corpus_files() {
  const std::string directory = tintora::test::json_corpus_parsing_dir().string();
  std::vector<std::string> files;
  if (DIR *dir = opendir(directory.c_str())) {
    while (const dirent *entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind("y_", 0) == 0) files.push_back(directory + "/" + name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(JTreeOutput, RoundTripsTheAcceptedCorpus) {
  TN_NEED_JSON_CORPUS();
  const auto files = accepted_corpus_files();
  ASSERT_FALSE(files.empty()) << "no y_ files under " << tintora::test::json_corpus_parsing_dir();
  size_t parsed = 0;
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    const std::string text = tintora::test::read_file(file);
    if (text.find('\0') != std::string::npos) continue;  // a C text ends at its first NUL
    const unique_jtree original(tintoraJTreeParse(text.c_str(), nullptr, 0));
    if (!original) continue;
    ++parsed;
    EXPECT_TRUE(round_trips(text));
  }
  // Nearly every accepted document parses; the round trip must have covered them.
  EXPECT_GT(parsed, files.size() * 9 / 10);
}

// ---- deep trees --------------------------------------------------------------------------

TEST_F(JTreeOutput, DeepestParsedTreeRoundTrips) {
  constexpr size_t kDepth = 9000;
  const std::string text = std::string(kDepth, '[') + std::string(kDepth, ']');
  EXPECT_TRUE(round_trips(text));
  EXPECT_EQ(to_json(unique_jtree(tintoraJTreeParse(text.c_str(), nullptr, 0)).get()), text);
}

TEST_F(JTreeOutput, VeryDeepTreesAreWrittenAndListedWithoutRecursion) {
  // Creation can nest far deeper than the parser accepts.
  constexpr int kDepth = 200000;
  std::string path;
  for (int i = 0; i < kDepth; ++i) path += i ? "/[]" : "[]";
  const unique_jtree root = parse_json("[]");
  ASSERT_NE(tintoraJTreeGetValue(root.get(), tintoraJFlagCreate, path.c_str()), nullptr);
  const std::string expected = std::string(kDepth, '[') + "null" + std::string(kDepth, ']');
  EXPECT_EQ(to_json(root.get()), expected);

  // Listing a chain costs the square of its depth in path text, so keep that one smaller.
  constexpr int kObjectDepth = 3000;
  std::string object_path;
  for (int i = 0; i < kObjectDepth; ++i) object_path += i ? "/k" : "k";
  const unique_jtree object_root = parse_json("{}");
  ASSERT_NE(tintoraJTreeGetValue(object_root.get(), tintoraJFlagCreate, object_path.c_str()),
            nullptr);
  char **list = nullptr;
  tintoraJTreeToPaths(object_root.get(), 0, &list);
  const Paths paths = take_list(list);
  ASSERT_EQ(paths.size(), static_cast<size_t>(kObjectDepth));
  EXPECT_EQ(paths.back(), object_path);
  const std::string written = to_json(object_root.get());
  const unique_jtree reparsed(tintoraJTreeParse(written.c_str(), nullptr, 0));
  EXPECT_TRUE(JTreeEqual(object_root.get(), reparsed.get()));
}

}  // namespace
}  // namespace tintora::test
