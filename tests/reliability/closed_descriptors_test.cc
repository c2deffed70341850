// Processes whose standard descriptors are closed: the next file opened takes the lowest free
// number, so without care a database's lock or temporary would sit on 1 or 2 and the
// document printed or the messages written would land in it. The tool opens /dev/null on
// them; the library keeps its own files above them.
#include <gmock/gmock.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "internal/handles.hh"
#include "reliability_support.hh"

namespace tintora::test {
namespace {

constexpr const char *kKey = "org/zephyrane/tintora/settings/last_profile";
const std::vector<std::vector<int>> kClosedSets = {{2}, {1, 2}, {0, 1, 2}};

std::string describe(const std::vector<int> &closed) {
  std::string text = "closed";
  for (const int fd : closed) text += " " + std::to_string(fd);
  return text;
}

void close_all(const std::vector<int> &closed) {
  for (const int fd : closed) ::close(fd);
}

class ClosedDescriptors : public ::testing::Test {
 protected:
  fs::path db() const { return home_.user_db(); }
  fs::path lock() const { return db().string() + ".lock"; }
  fs::path added() const { return home_.dir() / "added.json"; }

  // Runs the tool with the descriptors closed; its exit code.
  int run_tool_closed(const std::vector<int> &closed, const std::vector<std::string> &args) const {
    ProcessSetup process;
    process.argv = {TINTORA_DEVICE_PATH};
    process.argv.insert(process.argv.end(), args.begin(), args.end());
    process.timeout_seconds = 30;
    process.before_exec = [&closed] {
      close_all(closed);
      return true;
    };
    return run_process(process);
  }

  ScratchHome home_;
};

TEST_F(ClosedDescriptors, ToolWritesNothingIntoTheDatabaseOrItsLock) {
  write_file(added(),
             read_file(fs::path(TINTORA_SOURCE_DIR) / "tests/tools/data/new_devices.json"));
  for (const std::vector<int> &closed : kClosedSets) {
    SCOPED_TRACE(describe(closed));
    fs::remove(db());
    fs::remove(lock());
    // The document goes to standard output, and a missing file to add is warned about.
    EXPECT_EQ(run_tool_closed(closed, {"-a", "-f", added().string(), "-w"}), 0);
    EXPECT_EQ(device_summary(read_file(db())), device_summary(read_file(added())));
    EXPECT_EQ(read_file(lock()), "");
    const std::string before = read_file(db());
    EXPECT_EQ(run_tool_closed(closed, {"-a", "-f", "missing.json", "-w", "-v"}), 1);
    EXPECT_EQ(read_file(db()), before);
    EXPECT_EQ(read_file(lock()), "");
  }
}

// Set by the message hook of the child below: a closed standard descriptor was open while the
// library reported, that is, the library kept a file of its own there.
bool g_standard_descriptor_taken = false;
std::vector<int> g_closed;

int note_descriptors(int, const void *, const char *, ...) {
  for (const int fd : g_closed)
    if (::fcntl(fd, F_GETFD) != -1) g_standard_descriptor_taken = true;
  return 0;
}

// A host program that closed its standard descriptors: while the library holds the lock of a
// database it cannot read, it reports (through the default hook to fd 2, and through a hook
// that looks at the descriptors), and then it writes a good database.
TEST_F(ClosedDescriptors, LibraryKeepsItsFilesAboveTheStandardDescriptors) {
  for (const std::vector<int> &closed : kClosedSets) {
    SCOPED_TRACE(describe(closed));
    for (const bool own_hook : {false, true}) {
      write_file(db(), "not a JSON document");
      fs::remove(lock());
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::alarm(30);
        g_closed = closed;
        close_all(closed);
        if (own_hook) tintoraMessageFuncSet(note_descriptors);
        const bool refused = tintoraDBSetString(kKey, tintoraSCOPE_USER, "x", nullptr) == 1;
        fs::remove(db());
        const bool written = tintoraDBSetString(kKey, tintoraSCOPE_USER, "kept", nullptr) == 0;
        child_exit(refused && written && !g_standard_descriptor_taken ? 0 : 1);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_EQ(exit_code_of(status), 0) << (own_hook ? "own hook" : "default hook");
      EXPECT_EQ(read_file(lock()), "");
      const tintora::unique_db loaded(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
      const char *value = nullptr;
      EXPECT_EQ(tintoraDB_GetString(loaded.get(), kKey, &value), 0) << read_file(db());
      EXPECT_STREQ(value, "kept");
    }
  }
}

}  // namespace
}  // namespace tintora::test
