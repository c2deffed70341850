// The library's key writers and the tool's writers at once on one database: both take the
// database's lock for their whole read-edit-write, so none of them may lose what another one
// wrote, whether the keys lie inside a device the tool rewrites or beside the devices, and
// whether the database is named by its own path or through a link.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/child_exit.hh"
#include "reliability_support.hh"

namespace tintora::test {
namespace {

constexpr int kKeyWriters = 8;
constexpr int kKeysEach = 20;
constexpr int kToolWriters = 8;
constexpr const char *kDevices = "org/zephyrane/tintora/device";

// Writer w's key k: the even ones inside the first monitor, which every tool run rewrites,
// the odd ones beside the devices.
std::string key(int writer, int index) {
  const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(index);
  return index % 2 == 0 ? std::string(kDevices) + "/monitor/[0]/" + name
                        : "org/zephyrane/tintora/settings/" + name;
}

std::string model(int writer) {
  return "Mixed " + std::to_string(writer);
}

[[noreturn]] void write_keys(int writer) {
  int failures = 0;
  for (int k = 0; k < kKeysEach; ++k)
    failures += tintoraDBSetString(key(writer, k).c_str(), tintoraSCOPE_USER,
                                   key(writer, k).c_str(), nullptr) != 0;
  tintora::test::child_exit(failures == 0 ? 0 : 1);
}

int exit_code_of_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exit_code_of(status);
}

// The models of the monitors in a parsed database.
std::set<std::string> monitor_models(tintoraJValue *root) {
  std::set<std::string> models;
  const tintoraJValue *monitors =
      tintoraJTreeGetValue(root, 0, (std::string(kDevices) + "/monitor").c_str());
  if (!monitors || monitors->type != tintoraJTypeArray) return models;
  for (size_t i = 0; i < monitors->u.array.count; ++i) {
    const tintoraJValue *device = monitors->u.array.values[i];
    for (size_t m = 0; device->type == tintoraJTypeObject && m < device->u.object.count; ++m) {
      const tintoraJValue *value = device->u.object.values[m];
      if (value->type == tintoraJTypeString) models.insert(value->u.text);
    }
  }
  return models;
}

TEST(ConcurrentWritersHeavy, KeyWritersAndToolWritersTogetherLoseNoUpdate) {
  ScratchHome home;
  write_file(home.user_db(), example_database());

  std::vector<pid_t> tools, key_writers;
  for (int w = 0; w < kToolWriters; ++w) {
    const fs::path dir = home.dir() / ("tool" + std::to_string(w));
    write_file(dir / "added.json", R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)"
                                   R"({"manufacturer":"Aldena Displays","model":")" +
                                       model(w) + R"("}]}}}}})");
    // Every other tool names the database through a link in a directory of its own: the
    // lock must be the same for every spelling of the file.
    std::vector<std::string> args{"-a", "-f", (dir / "added.json").string(), "-w"};
    if (w % 2) {
      const fs::path link = dir / "link.json";
      fs::create_symlink(home.user_db(), link);
      args.insert(args.end(), {"--db-file", link.string()});
    }
    tools.push_back(start_tool(args, dir));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) write_keys(w);
    key_writers.push_back(pid);
  }
  for (int w = 0; w < kToolWriters; ++w)
    EXPECT_EQ(exit_code_of_child(tools[static_cast<size_t>(w)]), 0)
        << read_file(home.dir() / ("tool" + std::to_string(w)) / "tool.err");
  for (pid_t pid : key_writers) EXPECT_EQ(exit_code_of_child(pid), 0);

  tintoraJValue *root = tintoraJTreeParse(read_file(home.user_db()).c_str(), nullptr, 0);
  ASSERT_NE(root, nullptr);
  int lost = 0;
  for (int w = 0; w < kKeyWriters; ++w)
    for (int k = 0; k < kKeysEach; ++k) {
      const tintoraJValue *node = tintoraJTreeGetValue(root, 0, key(w, k).c_str());
      lost += !node || node->type != tintoraJTypeString || node->u.text != key(w, k);
    }
  const std::set<std::string> models = monitor_models(root);
  for (int w = 0; w < kToolWriters; ++w) lost += models.count(model(w)) == 0;
  lost += models.count("AD27 Pro") == 0;  // the monitor the database held before
  tintoraJTreeFree(root);
  std::printf("[ updates  ] %d keys and %d devices written at once, %d lost\n",
              kKeyWriters * kKeysEach, kToolWriters, lost);
  RecordProperty("lost_updates", lost);
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace tintora::test
