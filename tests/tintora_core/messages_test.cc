// The library message hook, its line formatter, the object type names and the version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_text.hh"
#include "common/child_exit.hh"
#include "common/test_support.hh"
#include "tintora.h"
#include "tintora_core/messages.hh"

namespace tintora::test {
namespace {

// Keeps the message globals of one test from leaking into the next.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_debug_ = tintora_debug;
    saved_level_ = level_PROG;
    saved_backtrace_ = tintora_backtrace;
    saved_hook_ = tintoraMessage_p;
    tintora_debug = 0;
    level_PROG = 0;
    tintora_backtrace = 0;
  }
  void TearDown() override {
    tintora_debug = saved_debug_;
    level_PROG = saved_level_;
    tintora_backtrace = saved_backtrace_;
    tintoraMessage_p = saved_hook_;
  }

  // The formatted line, with the processor-time stamp replaced by "<t>" so lines compare
  // exactly; "<none>" when nothing was stored.
  static std::string format(int level, const void *object, const char *text) {
    char *line = nullptr;
    EXPECT_EQ(tintoraMessageFormat(&line, level, object, text), 0);
    if (!line) return "<none>";
    std::string result = std::regex_replace(line, std::regex(" [0-9]+\\.[0-9]{6}: "), " <t>: ");
    std::free(line);
    return result;
  }

 private:
  int saved_debug_ = 0, saved_level_ = 0, saved_backtrace_ = 0;
  tintoraMessage_f saved_hook_ = nullptr;
};

tintoraConfig_s config_with_info(char *info) {
  return {tintoraObjectConfig, nullptr, nullptr, info};
}

// ---- tintoraMessageFormat -----------------------------------------------------------------

TEST_F(MessageTest, LineNamesLevelStampAndObject) {
  char info[] = "tintoraConfig_FromMem()";
  const tintoraConfig_s config = config_with_info(info);
  const tintoraConfig_s config_without_info = config_with_info(nullptr);
  const tintoraDB_s db = {tintoraObjectDB, tintoraSCOPE_USER, nullptr, {nullptr, 0}};
  const int32_t other_object = 77;
  tintora_debug = 1;
  const struct {
    int level;
    const void *object;
    const char *expected;
  } cases[] = {
      {tintoraLevelError, nullptr, "!!! ERROR <t>:  text"},
      {tintoraLevelWarning, &config,
       "WARNING <t>: tintoraConfig_s=\"tintoraConfig_FromMem()\" text"},
      {tintoraLevelWarning, &config_without_info, "WARNING <t>: tintoraConfig_s text"},
      {tintoraLevelWarning, &db, "WARNING <t>: tintoraDB_s text"},
      {tintoraLevelError, &other_object, "!!! ERROR <t>: unknown text"},
      {tintoraLevelDebug, nullptr, " <t>:  text"},
      {399, &db, " <t>: tintoraDB_s text"},
      {quor_MSG_INFO, &db, "text"},
      {0, nullptr, "text"},
  };
  for (const auto &c : cases) EXPECT_EQ(format(c.level, c.object, "text"), c.expected) << c.level;
}

TEST_F(MessageTest, IndentationIsClampedAndStoredBack) {
  const struct {
    int level_prog;
    size_t spaces;
    int stored;
  } cases[] = {{3, 3, 3}, {20, 20, 20}, {25, 20, 20}, {-3, 0, 0}};
  for (const auto &c : cases) {
    level_PROG = c.level_prog;
    EXPECT_EQ(format(tintoraLevelError, nullptr, "x"),
              std::string(c.spaces, ' ') + "!!! ERROR <t>:  x");
    EXPECT_EQ(level_PROG, c.stored);
  }
}

TEST_F(MessageTest, DebugLineIsStoredOnlyWhileDebugging) {
  char *line = const_cast<char *>("untouched");
  EXPECT_EQ(tintoraMessageFormat(&line, tintoraLevelDebug, nullptr, "hidden"), 0);
  EXPECT_STREQ(line, "untouched");
  tintora_debug = 2;
  EXPECT_EQ(format(tintoraLevelDebug, nullptr, "shown"), " <t>:  shown");
}

TEST_F(MessageTest, FinishedTextIsTakenVerbatim) {
  EXPECT_EQ(format(tintoraLevelWarning, nullptr, "50%d %s 100%"), "WARNING <t>:  50%d %s 100%");
  EXPECT_EQ(tintoraMessageFormat(nullptr, tintoraLevelError, nullptr, "x"), 0);  // no variable
  EXPECT_EQ(format(quor_MSG_INFO, nullptr, nullptr), "");  // no text: an empty one
}

// ---- tintoraMessageFunc -------------------------------------------------------------------

TEST_F(MessageTest, DefaultHookWritesOneLineToStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tintoraMessageFunc(quor_MSG_INFO, nullptr, "%s=%d, %s", "key", 42, "100% done"), 0);
  EXPECT_EQ(tintoraMessage_p(tintoraLevelDebug, nullptr, "not shown"), 0);
  level_PROG = 2;
  EXPECT_EQ(tintoraMessageFunc(tintoraLevelError, nullptr, "failed: %s", "x"), 0);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(written,
              ::testing::MatchesRegex("key=42, 100% done\n  !!! ERROR [0-9.]+:  failed: x\n"));
}

void *no_memory(size_t, size_t) {
  return nullptr;
}

int write_without_memory(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int result =
      tintora::messages::write_message(tintoraLevelError, nullptr, format, args, no_memory);
  va_end(args);
  return result;
}

TEST_F(MessageTest, DefaultHookCopesWithFormatsItCannotUse) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tintoraMessageFunc(quor_MSG_INFO, nullptr, nullptr), 1);
  // A wide character beyond Unicode cannot be formatted: the format is shown instead.
  const wchar_t unconvertible[] = {static_cast<wchar_t>(0x7fffffff), 0};
  EXPECT_EQ(tintoraMessageFunc(quor_MSG_INFO, nullptr, "value: %ls", unconvertible), 0);
  // An empty text is a text, not a format that failed.
  EXPECT_EQ(tintoraMessageFunc(quor_MSG_INFO, nullptr, "%s", ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "value: %ls\n\n");
}

TEST_F(MessageTest, DefaultHookFallsBackToAFixedLineWithoutMemory) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(write_without_memory("%s", "lost"), 1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              ::testing::MatchesRegex("tintora_core:[0-9]+ tintoraMessageFunc\\(\\) Could not "
                                      "allocate 256 byte of memory\\.\n"));
}

// ---- tintoraMessageFuncSet ----------------------------------------------------------------

struct Received {
  int level;
  const void *object;
  std::string format;
  std::string text;
};
std::vector<Received> received;

int recording_hook(int level, const void *object, const char *format, ...) {
  va_list args;
  va_start(args, format);
  received.push_back({level, object, format, formatted_text(format, args)});
  va_end(args);
  return 0;
}

TEST_F(MessageTest, ReplacedHookReceivesTheUnformattedMessage) {
  received.clear();
  EXPECT_EQ(tintoraMessageFuncSet(recording_hook), 0);
  EXPECT_EQ(tintoraMessageFuncSet(nullptr), 0);  // keeps the hook
  ASSERT_EQ(tintoraMessage_p, recording_hook);
  const tintoraDB_s db = {tintoraObjectDB, tintoraSCOPE_USER, nullptr, {nullptr, 0}};
  tintoraMessage_p(tintoraLevelDebug, &db, "%s has %d keys", "db", 3);
  ASSERT_EQ(received.size(), 1u);  // debug filtering is the default hook's business
  EXPECT_EQ(received[0].level, tintoraLevelDebug);
  EXPECT_EQ(received[0].object, &db);
  EXPECT_EQ(received[0].format, "%s has %d keys");
  EXPECT_EQ(received[0].text, "db has 3 keys");
}

// ---- object types and version -------------------------------------------------------------

TEST(ObjectTypes, IdsAndNames) {
  const tintoraConfig_s config = {tintoraObjectConfig, nullptr, nullptr, nullptr};
  const int32_t other = -5;
  EXPECT_EQ(tintoraObjectToType(nullptr), 0);
  EXPECT_EQ(tintoraObjectToType(&config), tintoraObjectConfig);
  EXPECT_EQ(tintoraObjectToType(&other), -5);
  EXPECT_STREQ(tintoraObjectTypeToString(tintoraObjectNone), "");
  EXPECT_STREQ(tintoraObjectTypeToString(tintoraObjectConfig), "tintoraConfig_s");
  EXPECT_STREQ(tintoraObjectTypeToString(tintoraObjectDB), "tintoraDB_s");
  EXPECT_STREQ(tintoraObjectTypeToString(311), "unknown");
  EXPECT_EQ(tintoraVersion(), 300);
}

// ---- debugger backtrace -------------------------------------------------------------------

// The backtrace runs in a forked child: it attaches a debugger to the process, changes PATH
// or the descriptor limit, and a hang must end the child rather than the test run.
class BacktraceTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  static constexpr unsigned kWatchdogSeconds = 120;
};

TEST_F(BacktraceTest, MissingDebuggerNeitherHangsNorCrashes) {
  const ScratchDir empty_path;
  ASSERT_FALSE(empty_path.path().empty());
  EXPECT_EXIT(
      {
        alarm(kWatchdogSeconds);
        setenv("PATH", empty_path.path().c_str(), 1);
        tintora_backtrace = 1;
        const int result = tintoraMessageFunc(tintoraLevelWarning, nullptr, "after %s", "gdb");
        child_exit(result == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "GDB output:.*WARNING [0-9.]+:  after gdb");
}

TEST_F(BacktraceTest, ScriptAttachesToThisProcessAndIsRemoved) {
  const ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  // A stand-in debugger that keeps a copy of its script, the script's mode and its name.
  const std::string fake_gdb = dir.path() + "/gdb";
  {
    std::ofstream script(fake_gdb);
    script << "#!/bin/sh\n"
           << "cp \"$3\" '" << dir.path() << "/script'\n"
           << "stat -c %a \"$3\" > '" << dir.path() << "/mode'\n"
           << "printf %s \"$3\" > '" << dir.path() << "/name'\n";
  }
  ASSERT_EQ(chmod(fake_gdb.c_str(), 0755), 0);
  const std::string path = dir.path() + ":/usr/bin:/bin";
  const std::string pid_file = dir.path() + "/pid";
  EXPECT_EXIT(
      {
        alarm(kWatchdogSeconds);
        setenv("PATH", path.c_str(), 1);
        std::ofstream(pid_file) << getpid();
        tintora_backtrace = 1;
        char *line = nullptr;
        tintoraMessageFormat(&line, quor_MSG_INFO, nullptr, "the message");
        child_exit(line && std::string(line) == "the message" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "GDB output:");
  EXPECT_EQ(tintora::test::read_file(dir.path() + "/script"),
            "attach " + tintora::test::read_file(pid_file) + "\nthread 1\nbacktrace\ndetach");
  EXPECT_EQ(tintora::test::read_file(dir.path() + "/mode"), "600\n");
  const std::string script_name = tintora::test::read_file(dir.path() + "/name");
  EXPECT_THAT(script_name, ::testing::StartsWith("/tmp/tintora_gdb_temp."));
  EXPECT_FALSE(std::filesystem::exists(script_name));
}

TEST_F(BacktraceTest, ScriptThatCannotBeCreatedIsReported) {
  EXPECT_EXIT(
      {
        alarm(kWatchdogSeconds);
        for (int fd = 0; fd <= 2; ++fd)  // no hole below the limit for mkstemp to fill
          if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
        rlimit saved{};
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit no_new_files = saved;
        no_new_files.rlim_cur = 3;
        setrlimit(RLIMIT_NOFILE, &no_new_files);
        tintora_backtrace = 1;
        char *line = nullptr;
        tintoraMessageFormat(&line, quor_MSG_INFO, nullptr, "still formatted");
        setrlimit(RLIMIT_NOFILE, &saved);
        child_exit(line && std::string(line) == "still formatted" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "tintora_core:[0-9]+ tintoraMessageFormat\\(\\) Could not open /tmp/tintora_gdb_temp\\.");
}

}  // namespace
}  // namespace tintora::test
