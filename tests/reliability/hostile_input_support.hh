// What the hostile input tests share: the fixture with its own home and captured messages,
// the count of inputs tried, and the checks every group makes (whatever is accepted must write
// back as JSON that parses again; a call that could block runs in a child under a limit).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/child_exit.hh"
#include "common/message_text.hh"
#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "internal/jtree_limits.hh"
#include "internal/tree_json.hh"
#include "reliability_support.hh"
#include "tintora.h"

namespace tintora::test::hostile {

// --- the count of hostile inputs, shown once the binary has run --------------------------

inline size_t &inputs_tried() {
  static size_t count = 0;
  return count;
}

class CountReporter : public ::testing::Environment {
 public:
  void TearDown() override {
    if (inputs_tried()) std::printf("[ hostile  ] %zu hostile inputs tried\n", inputs_tried());
  }
};

inline ::testing::Environment *const count_reporter =
    ::testing::AddGlobalTestEnvironment(new CountReporter);

inline void tried(size_t count = 1) {
  inputs_tried() += count;
}

// --- captured messages of both hooks -----------------------------------------------------

inline std::vector<std::string> &messages() {
  static std::vector<std::string> captured;
  return captured;
}

inline int capture(int, const void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  messages().push_back(tintora::test::formatted_text(format, args));
  va_end(args);
  return 0;
}

inline std::string first_message() {
  return messages().empty() ? std::string() : messages().front();
}

inline bool reported(const std::string &part) {
  return std::any_of(messages().begin(), messages().end(), [&](const std::string &message) {
    return message.find(part) != std::string::npos;
  });
}

// Every test runs with its own home and with the library's messages captured.
class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override { messages().clear(); }
  void TearDown() override { messages().clear(); }

  fs::path system_db() const {
    return home_.dir() / "system" / "color" / "settings" / "tintora.json";
  }

  ScratchHome home_;

 private:
  MessageHooks hooks_{capture};
};

// --- shared checks -----------------------------------------------------------------------

struct Parsed {
  unique_jtree root;
  std::string error;
};

inline Parsed parse(const std::string &text) {
  char error[512] = {};
  Parsed parsed{unique_jtree(tintoraJTreeParse(text.c_str(), error, sizeof error)), {}};
  parsed.error = error;
  return parsed;
}

inline std::string written_json(tintoraJValue *node) {
  if (!node) return "";
  const unique_text text = tree_json(*node);
  return text ? text.get() : "";
}

// A tree the library accepted must write back as JSON that parses again and then writes
// the same text (numbers may change their spelling once, as the writer's number form does).
inline ::testing::AssertionResult writes_back_the_same(tintoraJValue *root) {
  const std::string json = written_json(root);
  const Parsed again = parse(json);
  if (!again.root)
    return ::testing::AssertionFailure() << "written form does not parse: " << again.error << "\n"
                                         << json.substr(0, 400);
  if (written_json(again.root.get()) != json)
    return ::testing::AssertionFailure() << "written form changes when read back:\n"
                                         << json.substr(0, 400);
  return ::testing::AssertionSuccess();
}

inline unique_config config_of(const std::string &text) {
  return unique_config(tintoraConfig_FromMem(text.c_str()));
}

inline std::string database_of(const std::string &class_name, const std::string &devices) {
  return R"({"org":{"zephyrane":{"tintora":{"device":{")" + class_name + "\":[" + devices +
         "]}}}}}";
}

// One device record, as tintoraConfig_DeviceGet hands it out.
struct Record {
  const char *device_class = nullptr;
  std::vector<std::string> keys;
  std::vector<std::string> values;
};

inline Record device_record(tintoraConfig_s *config, int position) {
  char **keys = nullptr, **values = nullptr;
  Record record;
  record.device_class =
      tintoraConfig_DeviceGet(config, nullptr, position, &keys, &values, std::malloc);
  if (keys && values) {
    for (size_t i = 0; keys[i]; ++i) {
      record.keys.emplace_back(keys[i]);
      record.values.emplace_back(values[i] ? values[i] : "<NULL>");
    }
    for (size_t i = 0; keys[i] || values[i]; ++i) {
      std::free(keys[i]);
      std::free(values[i]);
    }
  }
  std::free(keys);
  std::free(values);
  return record;
}

// The device as tintoraConfig_DeviceGetJSON writes it alone; must be a whole document.
inline std::string device_json(tintoraConfig_s *config, int position) {
  char *json = nullptr;
  const char *device_class =
      tintoraConfig_DeviceGetJSON(config, nullptr, position, 0, nullptr, &json, nullptr);
  const std::string text = device_class && json ? json : "";
  std::free(json);
  return text;
}

inline size_t configs_in(const tintoraDB_s *db) {
  size_t count = 0;
  while (db && db->configs.items && db->configs.items[count]) ++count;
  return count;
}

inline unique_db open_db(int scope) {
  return unique_db(tintoraDB_NewFrom(nullptr, scope));
}

// The leak check of the sanitizer build; absent (null) in other builds.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

inline constexpr int kChildLeaked = 99;

// Runs work in a child process that is killed after the limit, so that a call which blocks
// fails the test instead of holding up the suite. The result is the child's exit code,
// kChildLeaked when the sanitizer found a leak in it, or 128 + the signal that ended it
// (SIGALRM: the limit was reached).
inline int run_bounded(const std::function<int()> &work, unsigned limit_seconds) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(limit_seconds);
    const int result = work();
    // _exit skips the leak check at exit, so the child runs it itself.
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0)
      child_exit(kChildLeaked);
    child_exit(result);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exit_code_of(status);
}

inline constexpr int kKilledByAlarm = 128 + SIGALRM;

}  // namespace tintora::test::hostile
