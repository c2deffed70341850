// Telling from a text alone that the writer wrote it: never for a text it would write
// otherwise, and for every text it writes.
#include <gtest/gtest.h>

#include <string>

#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree.hh"

namespace {

using tintora::jtree::NumberSpelling;

std::string written(const char *text) {
  const tintora::unique_jtree tree(tintora::jtree::parse(text, nullptr, 0));
  EXPECT_TRUE(tree) << text;
  if (!tree) return {};
  const tintora::jtree::JsonText form =
      tintora::jtree::to_json(*tree, 0, NumberSpelling::as_spelled);
  return std::string(form.text.get(), form.size);
}

// Whether the tree of text, written, is text: what is_written_form() may only say when so.
bool really_written_form(const std::string &text) {
  const tintora::unique_jtree tree(tintora::jtree::parse(text.c_str(), nullptr, 0));
  return tree && tintora::jtree::written_as(*tree, 0, text, NumberSpelling::as_spelled);
}

TEST(IsWrittenForm, HoldsForEveryTextTheWriterWrites) {
  const char *const trees[] = {
      "{}",
      "[]",
      "{\"a\": {}, \"b\": [], \"c\": [{}, [], [{\"d\": null}]]}",
      "{\"n\": [0, -1.50, 1E3, 2e-7, 12345678901234567890], \"t\": [true, false, null]}",
      R"({"s": "\" \\ \/ \b \f \n \r \t \u0001 \u001F \u007f \u00e9 \ud83d\ude00"})",
      "{\"\": \"\", \"k\\u00e9\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \\u2028\"}",
      "[{\"deep\": [[[{\"x\": [1, {\"y\": {}}]}]]]}]",
      "\"a string alone\"",
      "{\"a\": 1, \"a\": 2}",
  };
  for (const char *tree : trees) {
    const std::string form = written(tree);
    SCOPED_TRACE(form);
    EXPECT_TRUE(tintora::jtree::is_written_form(form));
    EXPECT_TRUE(really_written_form(form));
  }
}

TEST(IsWrittenFormNever, ForATextTheWriterWouldWriteOtherwise) {
  const std::string writer = written("{\"a\": [1, \"x\"], \"b\": {\"c\": true}}");
  ASSERT_EQ(writer, "{\n  \"a\": [1,\"x\"],\n  \"b\": {\n    \"c\": true\n  }\n}");
  const std::string texts[] = {
      "{\"a\": [1, \"x\"], \"b\": {\"c\": true}}",
      writer + "\n",
      " " + writer,
      "\xEF\xBB\xBF" + writer,
      "{\n  \"a\": [1, \"x\"],\n  \"b\": {\n    \"c\": true\n  }\n}",
      "{\n    \"a\": [1,\"x\"],\n    \"b\": {\n      \"c\": true\n    }\n}",
      "{\n  \"a\": [1,\"x\"],\n  \"b\": {\n    \"c\": true\n }\n}",
      "{\n  \"a\": [1,\"x\"],\n  \"b\": {}\n}",
      "{\r\n  \"a\": 1\r\n}",
      "{\n  \"a\":1\n}",
      "{\n  \"a\" : 1\n}",
      "{\n\n}",
      "{ \n}",
      "[ ]",
      "{\n  \"s\": \"\\/\"\n}",
      "{\n  \"s\": \"\\u00e9\"\n}",
      "{\n  \"s\": \"\\u001F\"\n}",
      "{\n  \"s\": \"\\u000a\"\n}",
      "{\n  \"s\": \"\\u0000\"\n}",
      "{\n  \"s\": \"\\ud83d\\ude00\"\n}",
      "{\n  \"s\\u0041\": 1\n}",
  };
  for (const std::string &text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(really_written_form(text));
    EXPECT_FALSE(tintora::jtree::is_written_form(text));
  }
}

// Plain bytes are looked at eight at a time: wherever an escape or a character of more than
// one byte stands in a string, the check sees it as the writer would.
TEST(IsWrittenForm, SeesWhatStandsAnywhereInALongString) {
  const std::string inserts[] = {"\\\"", "\\/", "\\u00e9", "\xc3\xa9", "\\t", "\\u0001", "\x7f"};
  for (const std::string &insert : inserts) {
    for (size_t at = 0; at <= 20; ++at) {
      const std::string text =
          "{\n  \"k\": \"" + std::string(at, 'a') + insert + std::string(9, 'b') + "\"\n}";
      SCOPED_TRACE(text);
      EXPECT_EQ(tintora::jtree::is_written_form(text), really_written_form(text));
    }
  }
}

}  // namespace
