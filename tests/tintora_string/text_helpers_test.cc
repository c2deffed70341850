// The text helpers every module shares: the lengths of UTF-8 sequences by the writer's and by
// the parser's rule, the UTF-8 form of a code point, the parts of a \u escape, printf into a
// string, a report as users see it, what a profile name may be, and what a tree would not keep.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/format_text.hh"
#include "internal/profile_names.hh"
#include "internal/report_text.hh"
#include "internal/unicode_escape.hh"
#include "internal/unkept_text.hh"
#include "internal/utf8.hh"

namespace tintora::test {
namespace {

using namespace std::string_view_literals;

// Each code point at the edges of the four lengths takes its shortest form, which both rules
// take whole.
TEST(Utf8, CodePointsAtTheEdgesOfEachLengthTakeTheShortestForm) {
  const struct {
    uint32_t code_point;
    std::string_view bytes;
  } cases[] = {
      {0x0, "\0"sv},
      {0x41, "A"},
      {0x7f, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7ff, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xd7ff, "\xed\x9f\xbf"},
      {0xe000, "\xee\x80\x80"},
      {0xffff, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10ffff, "\xf4\x8f\xbf\xbf"},
  };
  for (const auto &[code_point, bytes] : cases) {
    SCOPED_TRACE(code_point);
    std::string out = "x";
    utf8::append_code_point(out, code_point);
    EXPECT_EQ(out, "x" + std::string(bytes));
    EXPECT_EQ(utf8::announced_sequence_length(bytes, 0), bytes.size());
    const std::string terminated(bytes);
    const size_t valid =
        utf8::valid_sequence_length(reinterpret_cast<const unsigned char *>(terminated.c_str()));
    EXPECT_EQ(valid, bytes.size() > 1 ? bytes.size() : 0);  // ASCII is not a sequence here
  }
}

// The writer's rule: a lead byte and as many continuation bytes as it announces, whatever they
// encode; a missing or foreign byte, or the end of the text, gives 0.
TEST(Utf8, AnnouncedLengthNeedsEveryContinuationByte) {
  const struct {
    std::string_view text;
    size_t at;
    size_t length;
  } cases[] = {
      {"A", 0, 1},
      {"\xc3\xa9", 0, 2},
      {"ab\xc3\xa9", 2, 2},
      {"\xc3", 0, 0},
      {"a\xc3", 1, 0},
      {"\xc3"
       "A",
       0, 0},
      {"\xc3\xc3", 0, 0},
      {"\xe2\x82\xac", 0, 3},
      {"\xe2\x82", 0, 0},
      {"\xe2\x82"
       "A",
       0, 0},
      {"\xe2"
       "A\xac",
       0, 0},
      {"\xf0\x9f\x98\x80", 0, 4},
      {"\xf0\x9f\x98", 0, 0},
      {"\xf0\x9f\x98"
       "A",
       0, 0},
      {"\xf0"
       "A\x98\x80",
       0, 0},
      {"\xf0\x9f"
       "A\x80",
       0, 0},
      {"\x80", 0, 0},
      {"\xbf\xbf", 0, 0},
      {"\xf8\x80\x80\x80\x80", 0, 0},
      {"\xff", 0, 0},
      // Forms the parser refuses still pass here: yajl takes them the same way.
      {"\xc0\x80", 0, 2},
      {"\xed\xa0\x80", 0, 3},
      {"\xf7\xbf\xbf\xbf", 0, 4},
  };
  for (const auto &[text, at, length] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)) + " at " + std::to_string(at));
    EXPECT_EQ(utf8::announced_sequence_length(text, at), length);
  }
}

// The parser's rule: strictly valid sequences only, read no further than the first byte that
// does not fit (the text ends with a NUL).
TEST(Utf8, ValidLengthRefusesOverlongSurrogateAndOutOfRangeForms) {
  const struct {
    const char *text;
    size_t length;
  } cases[] = {
      {"\xc1\xbf", 0},
      {"\xc2\x80", 2},
      {"\xdf\xbf", 2},
      {"\xc2", 0},
      {"\xc2\xc0", 0},
      {"\xc2\x7f", 0},
      {"\xe0\x9f\xbf", 0},
      {"\xe0\xa0\x80", 3},
      {"\xe1\x80\x80", 3},
      {"\xe1\x7f\x80", 0},
      {"\xe1\xc0\x80", 0},
      {"\xe1\x80\xc0", 0},
      {"\xe1\x80", 0},
      {"\xed\x9f\xbf", 3},
      {"\xed\xa0\x80", 0},
      {"\xef\xbf\xbf", 3},
      {"\xf0\x8f\xbf\xbf", 0},
      {"\xf0\x90\x80\x80", 4},
      {"\xf1\x80\x80\x80", 4},
      {"\xf1\x7f\x80\x80", 0},
      {"\xf1\xc0\x80\x80", 0},
      {"\xf1\x80\xc0\x80", 0},
      {"\xf1\x80\x80\xc0", 0},
      {"\xf1\x80\x80", 0},
      {"\xf4\x8f\xbf\xbf", 4},
      {"\xf4\x90\x80\x80", 0},
      {"\xf5\x80\x80\x80", 0},
      {"\x80\x80", 0},
      {"A", 0},
      {"", 0},
  };
  for (const auto &[text, length] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_EQ(utf8::valid_sequence_length(reinterpret_cast<const unsigned char *>(text)), length);
  }
}

__attribute__((format(printf, 2, 3))) bool format_into_with(std::string &out, const char *format,
                                                            ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const bool formatted = format_into(out, format, arguments);
  va_end(arguments);
  return formatted;
}

TEST(FormatText, GivesTheWholeTextOfAnyLength) {
  std::string out = "old";
  EXPECT_TRUE(format_into_with(out, "%d-%s", 7, "x"));
  EXPECT_EQ(out, "7-x");
  EXPECT_TRUE(format_into_with(out, "%s", ""));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(format_into_with(out, "%5000d|", 1));
  EXPECT_EQ(out, std::string(4999, ' ') + "1|");
  EXPECT_EQ(format_text("%s=%u", "key", 42u), "key=42");
}

// A wide character that the C locale has no byte for cannot be formatted: the result says so
// and the text is empty, not the half that came before it.
TEST(FormatText, AFormatThatCannotBeFormattedGivesFalseAndNoText) {
  const wchar_t unencodable[] = {L'a', static_cast<wchar_t>(0x20ac), L'\0'};
  std::string out = "old";
  EXPECT_FALSE(format_into_with(out, "before %ls", unencodable));
  EXPECT_EQ(out, "");
  EXPECT_EQ(format_text("before %ls", unencodable), "");
}

}  // namespace
}  // namespace tintora::test

namespace tintora::test {
namespace {

// A report loses its "module:line function() " start, and only that, and its white space at
// the end; a text that does not start so keeps its start.
TEST(ReportText, TidyingTakesOffTheSourceLocationAndTrailingBlanks) {
  const struct {
    const char *report;
    const char *shown;
  } cases[] = {
      {"tintora_io:39 tintoraWriteFile() Permission denied: /x\n", "Permission denied: /x"},
      {"tintora_io:39 f() text \t\r\n", "text"},
      {"tintora_io:39 f() ", ""},
      {"tintora_io:39 tintoraWriteFile()", "tintora_io:39 tintoraWriteFile()"},  // nothing after
      {"tintora_io:39 () text", "tintora_io:39 () text"},                        // no function name
      {"tintora_io:39 function text", "tintora_io:39 function text"},            // no "()"
      {"tintora_io: f() text", "tintora_io: f() text"},                          // no line
      {"tintora_io:3x9 f() text", "tintora_io:3x9 f() text"},  // not a line number
      {"tintora_io f() text", "tintora_io f() text"},          // no colon
      {"plain text", "plain text"},
      {"nospace", "nospace"},
      {" \n", ""},
      {"", ""},
  };
  for (const auto &[report, shown] : cases) {
    SCOPED_TRACE(report);
    std::string text = report;
    tidy_report(text);
    EXPECT_EQ(text, shown);
  }
}

}  // namespace
}  // namespace tintora::test

namespace tintora::test {
namespace {

// Every byte is a hex digit exactly when the C library says so, with the value strtol gives.
TEST(UnicodeEscape, HexDigitsOfEveryByte) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const char text[] = {static_cast<char>(c), '\0'};
    const int expected = std::isxdigit(c) ? static_cast<int>(std::strtol(text, nullptr, 16)) : -1;
    EXPECT_EQ(escape::hex_digit(static_cast<unsigned char>(c)), expected);
  }
}

TEST(UnicodeEscape, FourHexDigitsOrNone) {
  const struct {
    const char *text;
    long value;
  } cases[] = {
      {"0000", 0},       {"ffff", 0xffff}, {"FFFF", 0xffff}, {"aB9c", 0xab9c},
      {"12345", 0x1234}, {"123", -1},      {"12g4", -1},     {"g123", -1},
      {"123 ", -1},      {"", -1},         {"-123", -1},     {"00e9", 0xe9},
  };
  for (const auto &[text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(escape::hex4(reinterpret_cast<const unsigned char *>(text)), value);
  }
}

TEST(UnicodeEscape, SurrogateRanges) {
  const struct {
    long unit;
    bool high, low;
  } cases[] = {
      {0xd7ff, false, false}, {0xd800, true, false},  {0xdbff, true, false}, {0xdc00, false, true},
      {0xdfff, false, true},  {0xe000, false, false}, {0, false, false},     {-1, false, false},
  };
  for (const auto &[unit, high, low] : cases) {
    SCOPED_TRACE(unit);
    EXPECT_EQ(escape::is_high_surrogate(unit), high);
    EXPECT_EQ(escape::is_low_surrogate(unit), low);
  }
}

}  // namespace
}  // namespace tintora::test

namespace tintora::test {
namespace {

// A profile name is an absolute path or a bare file name; nothing that could reach out of the
// ICC folders is either.
TEST(ProfileNames, AbsolutePathsAndBareNamesOnly) {
  const struct {
    const char *name;
    bool bare, allowed;
  } cases[] = {
      {"TD24.icc", true, true},  {"a:b\\c.icc", true, true},  {"...", true, true},
      {".hidden", true, true},   {"/usr/x.icc", false, true}, {"/", false, true},
      {"", false, false},        {".", false, false},         {"..", false, false},
      {"a/b.icc", false, false}, {"../x.icc", false, false},  {"./x.icc", false, false},
  };
  for (const auto &[name, bare, allowed] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_bare_profile_name(name), bare);
    EXPECT_EQ(is_profile_name(name), allowed);
  }
}

}  // namespace
}  // namespace tintora::test

namespace tintora::test {
namespace {

// The escapes a tree keeps are found kept; \u0000 and a surrogate without its partner are
// found, at their backslash, and so is the first comment outside strings.
TEST(UnkeptText, FindsTheFirstEscapeATreeCutsAndTheFirstComment) {
  constexpr size_t kNowhere = UnkeptText::kNowhere;
  const struct {
    const char *text;
    size_t cut_escape, comment;
  } cases[] = {
      {R"({"a": "\u00e9\u0041\u20ac"})", kNowhere, kNowhere},
      {R"({"a": "\ud83d\ude00"})", kNowhere, kNowhere},
      {R"({"a": "x\u0000"})", 8, kNowhere},
      {R"({"a": "\ud83d"})", 7, kNowhere},
      {R"({"a": "\ud83d\u0041"})", 7, kNowhere},
      {R"({"a": "\ude00"})", 7, kNowhere},
      {R"({"a": "// not a comment"} // one)", kNowhere, 26},
      {R"(/* one */ {"a": "\u0000"})", 17, 0},
  };
  for (const auto &[text, cut_escape, comment] : cases) {
    SCOPED_TRACE(text);
    const UnkeptText found = find_unkept_text(text);
    EXPECT_EQ(found.first_cut_escape, cut_escape);
    EXPECT_EQ(found.first_comment, comment);
  }
}

}  // namespace
}  // namespace tintora::test
