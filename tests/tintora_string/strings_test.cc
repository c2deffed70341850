// Copying, formatted appending, splitting and number parsing.
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tintora_string/test_support.hh"

namespace tintora::test {
namespace {

// ---- tintoraStringSplit -------------------------------------------------------------------

struct SplitCase {
  const char *text;
  char delimiter;
  std::vector<std::string> fields;
};

class StringSplit : public StringTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(StringSplit, KeepsEveryFieldAndTerminatesTheList) {
  const SplitCase &c = GetParam();
  int count = -1;
  char **list = tintoraStringSplit(c.text, c.delimiter, &count, counting_alloc());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, static_cast<int>(c.fields.size()));
  EXPECT_EQ(entries(list, count), c.fields);
  EXPECT_EQ(list[count], nullptr);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(CountingAllocator::owns(list[i]));
  EXPECT_TRUE(CountingAllocator::owns(list));
  tintoraStringListRelease(&list, count, counting_dealloc());
  EXPECT_EQ(CountingAllocator::live_blocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, StringSplit,
    ::testing::Values(SplitCase{"a,b,,c", ',', {"a", "b", "", "c"}},
                      SplitCase{",a,", ',', {"", "a", ""}}, SplitCase{"/", '/', {"", ""}},
                      SplitCase{"abc", ',', {"abc"}},
                      SplitCase{"gr\xc3\xbcn;bl\xc3\xa4u", ';', {"gr\xc3\xbcn", "bl\xc3\xa4u"}}));

TEST_F(StringTest, SplitOfNothingIsAnEmptyList) {
  const struct {
    const char *text;
    char delimiter;
  } cases[] = {{nullptr, ','}, {"", ','}, {"a,b", '\0'}};
  for (const auto &c : cases) {
    int count = 7;
    EXPECT_EQ(tintoraStringSplit(c.text, c.delimiter, &count, nullptr), nullptr);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(tintoraStringSplit(nullptr, ',', nullptr, nullptr), nullptr);  // count is optional
}

TEST_F(StringTest, SplitWithoutCountStillTerminatesTheList) {
  char **list = tintoraStringSplit("x:y", ':', nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list[0], "x");
  EXPECT_STREQ(list[1], "y");
  EXPECT_EQ(list[2], nullptr);
  tintoraStringListRelease(&list, 2, nullptr);
}

TEST_F(StringTest, SplitFailsWholeWhenAnyAllocationFails) {
  // 1: the array; 2..4: the fields of "a,b,c".
  for (int fail_at = 1; fail_at <= 4; ++fail_at) {
    SCOPED_TRACE(fail_at);
    CountingAllocator::reset(fail_at);
    int count = 7;
    EXPECT_EQ(tintoraStringSplit("a,b,c", ',', &count, counting_alloc()), nullptr);
    EXPECT_EQ(count, 7);  // not written on failure
  }
  EXPECT_TRUE(reports().empty());  // splitting reports nothing
}

// ---- tintoraStringCopy --------------------------------------------------------------------

TEST_F(StringTest, CopyMakesAnExactBlockFromTheCallersAllocator) {
  char *copy = tintoraStringCopy("colour", counting_alloc());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "colour");
  EXPECT_EQ(CountingAllocator::size_of(copy), std::strlen("colour") + 1);
  CountingAllocator::dealloc(copy);

  char *with_malloc = tintoraStringCopy("", nullptr);
  ASSERT_NE(with_malloc, nullptr);
  EXPECT_STREQ(with_malloc, "");
  free(with_malloc);
}

TEST_F(StringTest, CopyOfNullIsNullWithoutReport) {
  EXPECT_EQ(tintoraStringCopy(nullptr, counting_alloc()), nullptr);
  EXPECT_EQ(CountingAllocator::calls(), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(StringTest, CopyReportsAFailedAllocation) {
  CountingAllocator::fail_at(1);
  EXPECT_EQ(tintoraStringCopy("x", counting_alloc()), nullptr);
  EXPECT_EQ(reports(), out_of_memory());
}

// ---- tintoraStringAddPrintf ---------------------------------------------------------------

struct AppendCase {
  const char *initial;  // NULL: the variable starts NULL
  const char *format;
  const char *argument;
  const char *expected;
};

class StringAddPrintf : public StringTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(StringAddPrintf, AppendsIntoOneExactBlock) {
  const AppendCase &c = GetParam();
  char *text = c.initial ? tintoraStringCopy(c.initial, counting_alloc()) : nullptr;
  // The table's formats are its data: what is tested is how the function handles them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  ASSERT_EQ(
      tintoraStringAddPrintf(&text, counting_alloc(), counting_dealloc(), c.format, c.argument), 0);
#pragma GCC diagnostic pop
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, c.expected);
  EXPECT_EQ(CountingAllocator::size_of(text), std::strlen(c.expected) + 1);
  EXPECT_EQ(CountingAllocator::live_blocks(), 1u);  // old string and scratch text released
  CountingAllocator::dealloc(text);
}

INSTANTIATE_TEST_SUITE_P(Texts, StringAddPrintf,
                         ::testing::Values(AppendCase{nullptr, "%s", "5", "5"},
                                           AppendCase{"ab", "%s", "5", "ab5"},
                                           AppendCase{nullptr, "", "", ""},
                                           AppendCase{"", "%s", "x", "x"},
                                           AppendCase{"50", "%s%%", " = 100%", "50 = 100%%"}));

TEST_F(StringTest, AddPrintfFormatsNumbers) {
  char *text = nullptr;
  ASSERT_EQ(tintoraStringAddPrintf(&text, nullptr, nullptr, "%d", 5), 0);
  ASSERT_EQ(tintoraStringAddPrintf(&text, nullptr, nullptr, "/%03d/%s", 7, "end"), 0);
  EXPECT_STREQ(text, "5/007/end");
  free(text);
}

TEST_F(StringTest, AddPrintfLeavesTheStringWhenFormattingFails) {
  char *text = tintoraStringCopy("kept", counting_alloc());
  // A wide character beyond Unicode has no multibyte form in any locale.
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  EXPECT_EQ(
      tintoraStringAddPrintf(&text, counting_alloc(), counting_dealloc(), "%ls", unconvertible), 1);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(reports(), nothing_to_allocate());
  EXPECT_EQ(CountingAllocator::live_blocks(), 1u);
  CountingAllocator::dealloc(text);
}

TEST_F(StringTest, AddPrintfLeavesTheStringWhenAnAllocationFails) {
  // 1: the formatted text; 2: the joined string.
  for (int fail_at = 1; fail_at <= 2; ++fail_at) {
    SCOPED_TRACE(fail_at);
    CountingAllocator::reset();
    tintora::test::QuorRecorder::reports().clear();
    char *text = tintoraStringCopy("old", counting_alloc());
    CountingAllocator::fail_at(fail_at);
    EXPECT_EQ(tintoraStringAddPrintf(&text, counting_alloc(), counting_dealloc(), "%s", "new"), 1);
    EXPECT_STREQ(text, "old");
    EXPECT_EQ(reports(), out_of_memory());
    EXPECT_EQ(CountingAllocator::live_blocks(), 1u);  // nothing leaked
    CountingAllocator::dealloc(text);
  }
}

TEST_F(StringTest, AddPrintfWithoutAVariableFailsWithoutAllocating) {
  EXPECT_EQ(tintoraStringAddPrintf(nullptr, counting_alloc(), counting_dealloc(), "%s", "x"), 1);
  EXPECT_EQ(CountingAllocator::calls(), 0);
}

TEST_F(StringTest, AddPrintfWithoutAFormatIsAFailedFormat) {
  char *text = nullptr;
  // Called through a plain pointer: the compiler's format check would refuse the call.
  int (*const add_printf)(char **, tintoraAlloc_f, tintoraDeAlloc_f, const char *, ...) =
      tintoraStringAddPrintf;
  EXPECT_EQ(add_printf(&text, counting_alloc(), counting_dealloc(), nullptr), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(reports(), nothing_to_allocate());
}

// ---- tintoraStringToLong ------------------------------------------------------------------

struct NumberCase {
  const char *text;
  long value;
  int result;
};

class StringToLong : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StringToLong, ParsesTheWholeText) {
  const NumberCase &c = GetParam();
  long value = -999;
  errno = EINTR;  // whatever the caller had must survive, also past an overflow
  EXPECT_EQ(tintoraStringToLong(c.text, &value), c.result);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(errno, EINTR);
}

INSTANTIATE_TEST_SUITE_P(Numbers, StringToLong,
                         ::testing::Values(NumberCase{"42", 42, 0}, NumberCase{"0x10", 16, 0},
                                           NumberCase{"0X1f", 31, 0}, NumberCase{"010", 8, 0},
                                           NumberCase{" 7", 7, 0}, NumberCase{"-12", -12, 0},
                                           NumberCase{"7 ", 7, 1}, NumberCase{"12ab", 12, 1},
                                           NumberCase{"", 0, 1}, NumberCase{"08", 0, 1},
                                           NumberCase{"x", 0, 1},
                                           NumberCase{"99999999999999999999", LONG_MAX, 0},
                                           NumberCase{"-99999999999999999999", LONG_MIN, 0}));

TEST(StringToLongArguments, MissingArgumentsAreNotANumber) {
  long value = 3;
  EXPECT_EQ(tintoraStringToLong(nullptr, &value), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(tintoraStringToLong("5", nullptr), 1);
}

}  // namespace
}  // namespace tintora::test
