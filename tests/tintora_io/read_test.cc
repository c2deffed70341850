// Reading files and streams into one NUL-terminated block.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "common/child_exit.hh"
#include "tintora.h"
#include "tintora_io/file_io.hh"
#include "test_support.hh"

namespace tintora::test {
namespace {

// The block as a string of its reported length; checks the terminating NUL on the way.
std::string block_text(char *block, size_t length) {
  EXPECT_NE(block, nullptr);
  if (!block) return {};
  EXPECT_EQ(block[length], '\0');
  std::string text(block, length);
  std::free(block);
  return text;
}

std::string pattern_text(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

class ReadFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  ScratchDir dir_;
  MessageRecorder messages_;
};

TEST_F(ReadFileTest, GivesTheWholeFileAndItsLength) {
  const std::string contents[] = {"", "0123456789", std::string("ab\0cd", 5), pattern_text(100000)};
  for (const std::string &content : contents) {
    SCOPED_TRACE(content.size());
    write_file(dir_ / "file", content);
    size_t length = 12345;
    char *block = tintoraOpenFile((dir_ / "file").c_str(), &length);
    EXPECT_EQ(length, content.size());
    EXPECT_EQ(block_text(block, length), content);
  }
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(ReadFileTest, SizeAddressIsOptional) {
  write_file(dir_ / "file", "text");
  char *block = tintoraOpenFile((dir_ / "file").c_str(), nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "text");
  std::free(block);
}

TEST_F(ReadFileTest, NullPathIsSilent) {
  size_t length = 7;
  EXPECT_EQ(tintoraOpenFile(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(ReadFileTest, UnopenablePathsGiveNullAndOneWarning) {
  std::filesystem::create_directory(dir_ / "directory");
  const std::string paths[] = {dir_ / "missing.json", "", dir_ / "directory",
                               dir_.path() + "/" + std::string(PATH_MAX + 100, 'x')};
  for (const std::string &path : paths) {
    SCOPED_TRACE(path.substr(0, 80));
    MessageRecorder messages;
    size_t length = 7;
    EXPECT_EQ(tintoraOpenFile(path.c_str(), &length), nullptr);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    const std::string &text = messages.messages()[0].text;
    EXPECT_EQ(text.rfind("tintora_io:", 0), 0u) << text;
    const std::string expected = "tintoraOpenFile() Error: Could not open file - \"" + path;
    EXPECT_NE(text.find(expected.substr(0, 200)), std::string::npos) << text;
  }
}

// Pipes, terminals and /proc files report no size; they are read to their end.
TEST_F(ReadFileTest, ReadsANamedPipeToItsEnd) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = pattern_text(200000);  // more than a pipe holds at once
  std::thread writer([&] {
    if (FILE *out = std::fopen(fifo.c_str(), "wb")) {
      std::fwrite(content.data(), 1, content.size(), out);
      std::fclose(out);
    }
  });
  size_t length = 0;
  char *block = tintoraOpenFile(fifo.c_str(), &length);
  writer.join();
  EXPECT_EQ(length, content.size());
  EXPECT_EQ(block_text(block, length), content);
}

// What errno held before the call (an interrupted call of the caller's own, say) does not
// change what a pipe gives: the bytes a writer left in it are read whole, the first one, read
// while looking for a writer, included. The read runs in a child that an alarm ends should it
// hang.
TEST_F(ReadFileTest, APipeIsReadWholeOrRefusedWhateverErrnoHeldBefore) {
  const std::string content = pattern_text(5000);  // less than a pipe holds
  for (const int stale : {0, EINTR, EAGAIN}) {
    SCOPED_TRACE(stale);
    const std::string fifo = dir_ / ("fifo" + std::to_string(stale));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader of the test's own keeps the pipe with the bytes its writer left and closed.
    const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    ::close(writer);
    const int status = run_in_child([&] {
      ::alarm(30);
      size_t length = 0;
      errno = stale;
      char *block = tintoraOpenFile(fifo.c_str(), &length);
      const bool same = block && std::string(block, length) == content;
      std::free(block);
      return same ? 0 : 1;
    });
    ::close(holder);
    EXPECT_EQ(status, 0);
    // A pipe no writer comes to is refused after the wait, not waited for again and again.
    const int refused = run_in_child([&] {
      ::alarm(30);
      MessageRecorder messages;
      size_t length = 0;
      errno = stale;
      char *block = tintoraOpenFile(fifo.c_str(), &length);
      std::free(block);
      return block ? 1 : 0;
    });
    EXPECT_EQ(refused, 0);
  }
}

TEST_F(ReadFileTest, ReadsAProcFileThatReportsSizeZero) {
  size_t length = 0;
  char *block = tintoraOpenFile("/proc/self/status", &length);
  ASSERT_NE(block, nullptr);
  EXPECT_GT(length, 0u);
  EXPECT_EQ(std::strlen(block), length);
  EXPECT_NE(std::strstr(block, "Name:"), nullptr);
  std::free(block);
}

// A file that gives fewer bytes than its size said (as the files of /sys do, which all say
// 4096) is given at the length it said, its missing tail as NUL bytes, with a warning.
TEST_F(ReadFileTest, AFileShorterThanItsSizeSaidEndsInNulBytesAndAWarning) {
  const char *path = "/sys/kernel/uevent_seqnum";
  struct stat info {};
  if (::stat(path, &info) != 0 || info.st_size <= 64) GTEST_SKIP() << "no " << path << " here";
  size_t length = 0;
  char *block = tintoraOpenFile(path, &length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(length, static_cast<size_t>(info.st_size));
  const size_t text = std::strlen(block);
  EXPECT_GT(text, 0u);
  EXPECT_LT(text, length);
  EXPECT_EQ(std::string(block + text, length - text), std::string(length - text, '\0'));
  std::free(block);
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_NE(messages_.messages()[0].text.find("Error: fread"), std::string::npos);
}

TEST_F(ReadFileTest, ReadsDevStdinFromAPipe) {
  const std::string content = pattern_text(100000);  // more than a pipe holds at once
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A feeder process fills the pipe while the child, with the pipe as its standard input,
  // reads. The feeder is no thread: a child forked beside a running thread would hold that
  // thread's state without the thread, which leak checkers rightly call lost.
  std::fflush(nullptr);
  const pid_t feeder = ::fork();
  ASSERT_GE(feeder, 0);
  if (feeder == 0) {
    ::close(fds[0]);
    for (size_t done = 0; done < content.size();) {
      const ssize_t n = ::write(fds[1], content.data() + done, content.size() - done);
      if (n <= 0) tintora::test::child_exit(1);
      done += static_cast<size_t>(n);
    }
    tintora::test::child_exit(0);
  }
  ::close(fds[1]);
  const int status = run_in_child([&] {
    if (::dup2(fds[0], STDIN_FILENO) < 0) return 1;
    size_t length = 0;
    char *block = tintoraOpenFile("/dev/stdin", &length);
    if (!block) return 2;
    const bool same = length == content.size() && std::memcmp(block, content.data(), length) == 0;
    std::free(block);
    return same ? 0 : 3;
  });
  ::close(fds[0]);
  int feeder_status = 0;
  ASSERT_EQ(::waitpid(feeder, &feeder_status, 0), feeder);
  EXPECT_TRUE(WIFEXITED(feeder_status) && WEXITSTATUS(feeder_status) == 0);
  EXPECT_EQ(status, 0);
}

class ReadStreamTest : public ::testing::Test {
 protected:
  // A temporary stream holding content, positioned at its start.
  FILE *stream_with(const std::string &content) {
    FILE *stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    std::fwrite(content.data(), 1, content.size(), stream);
    std::rewind(stream);
    return stream;
  }
  MessageRecorder messages_;
};

TEST_F(ReadStreamTest, ReadsToTheEndWhateverTheSize) {
  // Around the first block size and its doublings, and a NUL inside the data.
  for (const size_t size : {0u, 1u, 255u, 256u, 257u, 511u, 512u, 70000u}) {
    SCOPED_TRACE(size);
    std::string content = pattern_text(size);
    if (size > 3) content[3] = '\0';
    FILE *stream = stream_with(content);
    size_t length = 12345;
    char *block = tintoraReadFileSToMem(stream, &length);
    EXPECT_EQ(length, size);
    EXPECT_EQ(block_text(block, length), content);
    EXPECT_EQ(std::ftell(stream), static_cast<long>(size));  // left open, at its end
    std::fclose(stream);
  }
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(ReadStreamTest, StartsAtTheCurrentPosition) {
  FILE *stream = stream_with("skip me|keep me");
  std::fseek(stream, 8, SEEK_SET);
  size_t length = 0;
  char *block = tintoraReadFileSToMem(stream, &length);
  EXPECT_EQ(block_text(block, length), "keep me");
  std::fclose(stream);
}

TEST_F(ReadStreamTest, MissingArgumentsGiveNull) {
  size_t length = 9;
  EXPECT_EQ(tintoraReadFileSToMem(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  FILE *stream = stream_with("data");
  EXPECT_EQ(tintoraReadFileSToMem(stream, nullptr), nullptr);
  std::fclose(stream);
}

TEST_F(ReadStreamTest, ReadErrorGivesNullAndAWarning) {
  ScratchDir dir;
  FILE *write_only = std::fopen((dir / "out").c_str(), "w");
  ASSERT_NE(write_only, nullptr);
  size_t length = 9;
  EXPECT_EQ(tintoraReadFileSToMem(write_only, &length), nullptr);
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_NE(messages_.messages()[0].text.find("tintoraReadFileSToMem()"), std::string::npos);
  std::fclose(write_only);
}

// A stream without end (/dev/zero as the database, say) must not take all memory: it is read
// up to a limit and refused beyond it. The limit of the exported functions is 1 GiB; here a
// small one shows the rule at its edge.
TEST_F(ReadStreamTest, StreamLongerThanTheLimitIsRefused) {
  constexpr size_t kLimit = 1000;
  for (const size_t size : {size_t{0}, size_t{999}, kLimit, kLimit + 1, size_t{70000}}) {
    SCOPED_TRACE(size);
    const std::string content = pattern_text(size);
    FILE *stream = stream_with(content);
    size_t length = 12345;
    char *block = tintora::io::read_stream(stream, &length, kLimit);
    if (size <= kLimit) {
      EXPECT_EQ(block_text(block, length), content);
    } else {
      EXPECT_EQ(block, nullptr);
      EXPECT_EQ(length, 0u);
      ASSERT_FALSE(messages_.messages().empty());
      EXPECT_NE(
          messages_.messages().back().text.find("longer than a stream may be: the stream (1000"),
          std::string::npos)
          << messages_.messages().back().text;
    }
    std::fclose(stream);
  }
  EXPECT_EQ(messages_.messages().size(), 2u);
  EXPECT_EQ(tintora::io::kStreamLimit, size_t{1} << 30);
}

}  // namespace
}  // namespace tintora::test
