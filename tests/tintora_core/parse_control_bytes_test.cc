// Raw control bytes against the parser's fast path: every byte from 0x01 to 0x1F, at every
// offset of the eight-byte words the scanner reads strings and spaces in, inside a value, inside
// a key, after an escape and between tokens. The public parse must then do what yajl alone does
// (yajl refuses every raw control byte in a string), and the fast path must never build a tree
// from such a string.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"
#include "tintora_core/yajl_oracle.hh"

namespace {

using tintora::test::parses_as_yajl_does;

using tintora::unique_jtree;

std::string byte_name(unsigned char byte) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02x", byte);
  return name;
}

TEST(JTreeParseControlBytes, EveryRawControlByteInAStringOrKeyIsLeftToYajl) {
  const std::string run(17, 'a');  // longer than two words, so that every offset is met
  for (unsigned char byte = 0x01; byte < 0x20; ++byte) {
    SCOPED_TRACE(byte_name(byte));
    for (const char *lead : {"", "\\n"}) {  // after an escape the string is decoded instead
      for (size_t at = 0; at <= run.size(); ++at) {
        const std::string text =
            lead + run.substr(0, at) + static_cast<char>(byte) + run.substr(at);
        for (const std::string &json :
             {"[\"" + text + "\"]", "{\"" + text + "\":1}", "{\"k\":\"" + text + "\"}"}) {
          SCOPED_TRACE(json);
          EXPECT_EQ(unique_jtree(tintora::jtree::parse_plain_json(json.c_str())), nullptr);
          EXPECT_TRUE(parses_as_yajl_does(json));
          EXPECT_EQ(unique_jtree(tintoraJTreeParse(json.c_str(), nullptr, 0)), nullptr);
        }
      }
    }
  }
}

// Between tokens yajl takes some control bytes as white space (tab, line feed, vertical tab,
// form feed, carriage return) and refuses the others; the parse must draw the same line.
TEST(JTreeParseControlBytes, ControlBytesBetweenTokensAreReadAsYajlReadsThem) {
  for (unsigned char byte = 0x01; byte < 0x20; ++byte) {
    SCOPED_TRACE(byte_name(byte));
    const std::string c(1, static_cast<char>(byte));
    for (size_t spaces = 0; spaces <= 9; ++spaces) {
      const std::string gap(spaces, ' ');
      for (const std::string &json : {"[" + gap + c + "1]", "{\"a\"" + gap + c + ":1}",
                                      "[1" + c + gap + "]", "{\"a\":1" + gap + c + "}"}) {
        SCOPED_TRACE(json);
        EXPECT_TRUE(parses_as_yajl_does(json));
      }
    }
  }
}

}  // namespace
