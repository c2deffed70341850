// Reads and writes that succeed or fail many times over leave the process with the
// descriptors it had: a long-running caller (a daemon that rereads its database) must not run
// out of them. Counted in /proc/self/fd.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/message_recorder.hh"
#include "test_support.hh"
#include "tintora.h"
#include "tintora_io/file_io.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

size_t open_descriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const fs::directory_entry &entry : fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST(FileDescriptors, ReadsAndWritesOfEveryOutcomeCloseWhatTheyOpen) {
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd here";
  ScratchDir dir;
  MessageRecorder messages;  // the failures' warnings, kept off the terminal
  const std::string file = dir.path() + "/file.json";
  const std::string empty = dir.path() + "/empty.json";
  const std::string directory = dir.path() + "/directory";
  const std::string fifo = dir.path() + "/fifo";  // no writer ever comes
  write_file(file, "{\"a\": 1}");
  write_file(empty, "");
  fs::create_directory(directory);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto read = [](const std::string &path) {
    return [path] {
      size_t size = 0;
      std::free(tintoraOpenFile(path.c_str(), &size));
    };
  };
  // The database's way of reading: regular files only.
  const auto read_regular = [](const std::string &path) {
    return [path] {
      char *text = nullptr;
      size_t length = 0;
      io::read_regular_file(path.c_str(), text, length);
      std::free(text);
    };
  };
  const auto check_openable = [](const std::string &path) {
    return [path] { tintoraIsFileFull_(path.c_str(), "r"); };
  };
  const auto write = [](const std::string &path) {
    return [path] { tintoraWriteFile(path.c_str(), "{}", 2); };
  };
  // A write that fails half-way: the file size limit lets one byte of the two through.
  const auto write_past_limit = [](const std::string &path) {
    return [path] {
      rlimit saved{};
      ::getrlimit(RLIMIT_FSIZE, &saved);
      const rlimit one_byte{1, saved.rlim_max};
      const auto previous = std::signal(SIGXFSZ, SIG_IGN);
      ::setrlimit(RLIMIT_FSIZE, &one_byte);
      EXPECT_EQ(tintoraWriteFile(path.c_str(), "{}", 2), 0u);
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, previous);
    };
  };
  const struct {
    const char *what;
    std::function<void()> call;
    int times = 20;
  } calls[] = {
      {"reading a file", read(file)},
      {"reading an empty file", read(empty)},
      {"reading a directory", read(directory)},
      {"reading a pipe without a writer", read(fifo), 2},  // each waits a while
      {"reading a missing file", read(dir.path() + "/missing.json")},
      {"reading a regular file", read_regular(file)},
      {"reading a directory as a regular file", read_regular(directory)},
      {"reading a pipe as a regular file", read_regular(fifo)},
      {"reading a missing file as a regular file", read_regular(dir.path() + "/missing.json")},
      {"checking that a file opens", check_openable(file)},
      {"checking that a directory opens", check_openable(directory)},
      {"writing a file", write(dir.path() + "/written.json")},
      {"writing over a directory", write(directory)},
      {"writing below a file", write(file + "/below.json")},
      {"writing past the file size limit", write_past_limit(dir.path() + "/limited.json")},
  };
  for (const auto &call : calls) {
    SCOPED_TRACE(call.what);
    const size_t before = open_descriptors();
    for (int i = 0; i < call.times; ++i) call.call();
    EXPECT_EQ(open_descriptors(), before);
  }
}

}  // namespace
}  // namespace tintora::test
