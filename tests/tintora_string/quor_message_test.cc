// The JSON layer's message hook and its default writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "tintora.h"
#include "tintora_string/quor_message.hh"

namespace {

struct PrefixCase {
  int type;
  const char *expected;
};

class QuorMessageFunc : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(QuorMessageFunc, WritesPrefixTextAndNewline) {
  ::testing::internal::CaptureStderr();
  const int result = quor_message_func(GetParam().type, nullptr, "%s %d%%", "key", 5);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().expected);
  EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, QuorMessageFunc,
    ::testing::Values(PrefixCase{quor_MSG_INFO, "Info: key 5%\n"},
                      PrefixCase{quor_MSG_CLIENT_CANCELED, "Client Canceled: key 5%\n"},
                      PrefixCase{quor_MSG_INSUFFICIENT_DATA, "Insufficient data: key 5%\n"},
                      PrefixCase{quor_MSG_ERROR, "!!! ERROR: key 5%\n"}, PrefixCase{0, "key 5%\n"},
                      PrefixCase{404, "key 5%\n"}));

void *no_memory(size_t, size_t) {
  return nullptr;
}

int write_without_memory(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result = tintora::quor::write_message(quor_MSG_ERROR, format, args, no_memory);
  va_end(args);
  return result;
}

TEST(QuorMessageWriter, FallsBackToAFixedLineWithoutMemory) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(write_without_memory("%s", "lost"), 1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::MatchesRegex(
                  "quor_core:[0-9]+ quor_message_func\\(\\) Could not allocate 256 byte of "
                  "memory\\.\n"));
}

TEST(QuorMessageWriter, CopesWithFormatsItCannotUse) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(quor_message_func(quor_MSG_ERROR, nullptr, nullptr), 1);
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  EXPECT_EQ(quor_message_func(quor_MSG_ERROR, nullptr, "key %ls", unconvertible), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "!!! ERROR: key %ls\n");
}

// An empty text is a message too: its prefix on a line of its own.
TEST(QuorMessageWriter, WritesAnEmptyMessageAsItsPrefixAlone) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(quor_message_func(quor_MSG_INFO, nullptr, "%s", ""), 0);
  EXPECT_EQ(quor_message_func(quor_MSG_ERROR, nullptr, "%.0s", "cut"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Info: \n!!! ERROR: \n");
}

int counted_calls = 0;
int counting_hook(int, const void *, const char *, ...) {
  ++counted_calls;
  return 0;
}

TEST(QuorMessageHook, NullKeepsTheInstalledHook) {
  EXPECT_EQ(quor_message_func_set(counting_hook), 0);
  EXPECT_EQ(quor_message_func_set(nullptr), 0);
  EXPECT_EQ(quor_message_p, counting_hook);
  counted_calls = 0;
  // A string function's report goes through the replaced hook.
  char *text = nullptr;
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  EXPECT_EQ(tintoraStringAddPrintf(&text, nullptr, nullptr, "%ls", unconvertible), 1);
  EXPECT_EQ(counted_calls, 2);
  quor_message_func_set(quor_message_func);
  EXPECT_EQ(quor_message_p, quor_message_func);
}

TEST(QuorMessageHook, DefaultWritesBothLinesOfAFailedFormat) {
  ::testing::internal::CaptureStderr();
  char *text = nullptr;
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  EXPECT_EQ(tintoraStringAddPrintf(&text, nullptr, nullptr, "%ls", unconvertible), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Insufficient data: Nothing to allocate\n!!! ERROR: Out of memory\n");
  EXPECT_EQ(text, nullptr);
}

}  // namespace
