// Writers killed with SIGKILL at random moments — before, during and after their write: the
// database file must be whole after every kill, holding the state before or after a write,
// never a mix of the two, never empty, never missing. The tool's -a -f FILE -w and a loop of
// key writes of the library are killed 100 times each; the counts are printed, and can be
// replayed with TINTORA_RELIABILITY_SEED.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "common/child_exit.hh"
#include "reliability_support.hh"

namespace tintora::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr int kKillsPerWriter = 100;
constexpr int kKeys = 5;  // the key loop writes key i % kKeys with the value i
constexpr const char *kAddedDevices =
    R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)"
    R"({"manufacturer":"Norra","model":"N1"}],"camera":[{"manufacturer":"Larkspur Optics",)"
    R"("model":"LX-9"}]}}}}})";

std::string key(int index) {
  return "org/zephyrane/tintora/settings/k" + std::to_string(index);
}

unsigned seed() {
  if (const char *chosen = std::getenv("TINTORA_RELIABILITY_SEED"))
    return static_cast<unsigned>(std::strtoul(chosen, nullptr, 10));
  return std::random_device{}();
}

// What the kills met and left behind.
struct Tally {
  int kills = 0;
  int finished_first = 0;  // the writer had ended before the kill came
  int old_state = 0;
  int new_state = 0;
  int damaged = 0;
  int temporaries = 0;  // temporary files the killed writers left beside the database

  void report(::testing::Test &test, const char *writer, unsigned seed) const {
    std::printf(
        "[ kills    ] %s (seed %u): %d kills, %d after the writer ended, %d old, %d new, "
        "%d damaged, %d temporary files left\n",
        writer, seed, kills, finished_first, old_state, new_state, damaged, temporaries);
    test.RecordProperty(std::string(writer) + "_kills", kills);
    test.RecordProperty(std::string(writer) + "_damaged", damaged);
  }
};

// Sleeps for the delay, kills the process and reaps it; false when it had ended by itself.
bool kill_after(pid_t pid, microseconds delay) {
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Removes the temporary files that killed writers left in the directory; returns how many.
int remove_temporaries(const fs::path &directory) {
  int removed = 0;
  for (const std::string &name : names_in(directory))
    if (name.find(".tmp.") != std::string::npos) removed += fs::remove(directory / name);
  return removed;
}

class InterruptedWriteHeavy : public ::testing::Test {
 protected:
  fs::path db() const { return home_.user_db(); }

  ScratchHome home_;
  const unsigned seed_ = seed();
  std::mt19937 random_{seed_};
};

microseconds time_of(const std::function<void()> &run) {
  const Clock::time_point start = Clock::now();
  run();
  return std::chrono::duration_cast<microseconds>(Clock::now() - start);
}

TEST_F(InterruptedWriteHeavy, KilledToolLeavesTheOldOrTheNewDatabase) {
  const std::string before = example_database();
  const fs::path added = home_.dir() / "added.json";
  write_file(added, kAddedDevices);
  const std::vector<std::string> args{"-a", "-f", added.string(), "-w"};
  const fs::path scratch = home_.dir();

  // Uncut runs give the new state and how long a run takes (the quickest of a few, as the
  // first one also loads the programs).
  microseconds run_time = microseconds::max();
  for (int run = 0; run < 3; ++run) {
    write_file(db(), before);
    ToolRun uncut;
    run_time = std::min(run_time, time_of([&] { uncut = run_tool(args, scratch); }));
    ASSERT_EQ(uncut.exit_code, 0) << uncut.err;
  }
  const std::string after = read_file(db());
  ASSERT_NE(device_summary(after), device_summary(before));

  // Delays up to a run and a quarter let kills land before, during and after the write.
  std::uniform_int_distribution<long> delay(0, run_time.count() * 5 / 4);
  Tally tally;
  for (int kill = 0; kill < kKillsPerWriter; ++kill) {
    write_file(db(), before);
    tally.finished_first += !kill_after(start_tool(args, scratch), microseconds(delay(random_)));
    ++tally.kills;
    const std::string text = read_file(db());
    if (text == before)
      ++tally.old_state;
    else if (text == after)
      ++tally.new_state;
    else
      ++tally.damaged;
    tally.temporaries += remove_temporaries(db().parent_path());
  }
  tally.report(*this, "tool", seed_);
  EXPECT_EQ(tally.damaged, 0);
}

// A document the key loop made: the devices as they were, and the keys as the loop left
// them after some write m, that is key j holding the last i <= m with i % kKeys == j, or
// "base" when the loop had not reached it.
bool is_a_written_generation(const std::string &text, const std::string &devices) {
  if (device_summary(text) != devices) return false;
  tintoraJValue *root = tintoraJTreeParse(text.c_str(), nullptr, 0);
  std::vector<std::string> values;
  for (int j = 0; j < kKeys && root; ++j) {
    const tintoraJValue *node = tintoraJTreeGetValue(root, 0, key(j).c_str());
    values.push_back(node && node->type == tintoraJTypeString ? node->u.text : "<missing>");
  }
  tintoraJTreeFree(root);
  if (values.size() != kKeys) return false;
  long last = -1;
  for (const std::string &value : values)
    if (value != "base") last = std::max(last, std::strtol(value.c_str(), nullptr, 10));
  for (int j = 0; j < kKeys; ++j) {
    const std::string expected = last < j ? "base" : std::to_string(last - (last - j) % kKeys);
    if (values[static_cast<size_t>(j)] != expected) return false;
  }
  return true;
}

[[noreturn]] void write_keys_forever() {
  for (long i = 0;; ++i) {
    const std::string value = std::to_string(i);
    if (tintoraDBSetString(key(static_cast<int>(i % kKeys)).c_str(), tintoraSCOPE_USER,
                           value.c_str(), nullptr) != 0)
      tintora::test::child_exit(1);
  }
}

TEST_F(InterruptedWriteHeavy, KilledKeyWriterLeavesAWrittenGeneration) {
  write_file(db(), example_database());
  for (int j = 0; j < kKeys; ++j)
    ASSERT_EQ(tintoraDBSetString(key(j).c_str(), tintoraSCOPE_USER, "base", nullptr), 0);
  const std::string before = read_file(db());
  const std::string devices = device_summary(before);

  // Delays of up to eight writes: some kills come before the first write ends.
  const microseconds write_time =
      time_of([&] {
        for (int j = 0; j < kKeys; ++j)
          tintoraDBSetString(key(j).c_str(), tintoraSCOPE_USER, "base", nullptr);
      }) /
      kKeys;
  ASSERT_TRUE(read_file(db()) == before);
  std::uniform_int_distribution<long> delay(0, write_time.count() * 8);

  Tally tally;
  for (int kill = 0; kill < kKillsPerWriter; ++kill) {
    write_file(db(), before);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) write_keys_forever();
    tally.finished_first += !kill_after(writer, microseconds(delay(random_)));
    ++tally.kills;
    const std::string text = read_file(db());
    if (text == before)
      ++tally.old_state;
    else if (is_a_written_generation(text, devices))
      ++tally.new_state;
    else
      ++tally.damaged;
    tally.temporaries += remove_temporaries(db().parent_path());
  }
  tally.report(*this, "key_loop", seed_);
  EXPECT_EQ(tally.damaged, 0);
  EXPECT_EQ(tally.finished_first, 0) << "a key writer failed";
}

}  // namespace
}  // namespace tintora::test
