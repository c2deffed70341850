// UTF-8 at the edges of its forms against yajl: every lead byte followed by a byte that does
// or does not continue it, and \u escapes on each side of a change in encoded length. The
// parse must build the tree yajl builds, byte for byte, or refuse what yajl refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tintora_core/yajl_oracle.hh"

namespace {

using tintora::test::parses_as_yajl_does;

TEST(JTreeParseUtf8Edges, EveryLeadByteWithAndWithoutItsContinuation) {
  const char followers[] = {'A', '\x7f', '\x80', '\xbf', '\xc0', '\xff'};
  for (int lead = 0xc0; lead <= 0xff; ++lead) {
    for (const char follower : followers) {
      // Enough continuation bytes for any length, the follower first.
      for (const std::string &tail :
           {std::string(1, follower), std::string(1, follower) + "\x80\x80",
            "\x80" + std::string(1, follower) + "\x80"}) {
        const std::string bytes = std::string(1, static_cast<char>(lead)) + tail;
        for (const std::string &json : {"[\"" + bytes + "\"]", "[\"abcdefgh" + bytes + "\"]",
                                        "{\"" + bytes + "\":1}", "[\"\\n" + bytes + "\"]"}) {
          char trace[16];
          std::snprintf(trace, sizeof trace, "%02x %02x", lead,
                        static_cast<unsigned char>(follower));
          SCOPED_TRACE(trace);
          EXPECT_TRUE(parses_as_yajl_does(json));
        }
      }
    }
  }
}

TEST(JTreeParseUtf8Edges, EscapesOnEachSideOfALengthChangeDecodeAsYajlDecodes) {
  const char *const escapes[] = {"\\u0001", "\\u007f", "\\u0080",        "\\u07ff",       "\\u0800",
                                 "\\ufffd", "\\uffff", "\\ud800\\udc00", "\\udbff\\udfff"};
  for (const char *escape : escapes) {
    SCOPED_TRACE(escape);
    for (const std::string &json : {std::string("[\"") + escape + "\"]",
                                    std::string("{\"k") + escape + "\":\"v" + escape + "\"}"})
      EXPECT_TRUE(parses_as_yajl_does(json));
  }
}

}  // namespace
