// Our side: parsing, writing and listing a tree, the configuration object's device queries
// and the database's key reading and writing, each on the generated device databases.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "documents.hh"
#include "tintora.h"

namespace tintora_bench {
namespace {

struct TreeDeleter {
  void operator()(tintoraJValue *root) const { tintoraJTreeFree(root); }
};
using Tree = std::unique_ptr<tintoraJValue, TreeDeleter>;

struct ConfigDeleter {
  void operator()(tintoraConfig_s *config) const { tintoraConfig_Release(&config); }
};
using Config = std::unique_ptr<tintoraConfig_s, ConfigDeleter>;

struct DBDeleter {
  void operator()(tintoraDB_s *db) const { tintoraDB_Release(&db); }
};
using DB = std::unique_ptr<tintoraDB_s, DBDeleter>;

void free_list(char **list) {
  if (!list) return;
  for (char **entry = list; *entry; ++entry) std::free(*entry);
  std::free(list);
}

// Releases the keys and values of a record; the generated devices have no empty keys, so
// both arrays end at the same slot.
void free_record(char **keys, char **values) {
  for (size_t j = 0; keys && keys[j]; ++j) {
    std::free(keys[j]);
    if (values) std::free(values[j]);
  }
  std::free(keys);
  std::free(values);
}

void BM_TintoraJTreeParse(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  measure(state, [&] {
    tintoraJValue *root = tintoraJTreeParse(text.c_str(), nullptr, 0);
    benchmark::DoNotOptimize(root);
    tintoraJTreeFree(root);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraJTreeParse)->Apply(at_every_size);

void BM_TintoraJTreeToJson(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  const Tree root(tintoraJTreeParse(text.c_str(), nullptr, 0));
  size_t written = 0;
  measure(state, [&] {
    int level = 0;
    char *json = nullptr;
    tintoraJTreeToJson(root.get(), &level, &json);
    benchmark::DoNotOptimize(json);
    if (!json) state.SkipWithError("no JSON text");
    written = json ? std::char_traits<char>::length(json) : 0;
    std::free(json);
  });
  count_work(state, written);
}
BENCHMARK(BM_TintoraJTreeToJson)->Apply(at_every_size);

void BM_TintoraJTreeToPaths(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  const Tree root(tintoraJTreeParse(text.c_str(), nullptr, 0));
  measure(state, [&] {
    char **paths = nullptr;
    tintoraJTreeToPaths(root.get(), 0, &paths);
    benchmark::DoNotOptimize(paths);
    free_list(paths);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraJTreeToPaths)->Apply(at_every_size);

void BM_TintoraConfigFromMemAndCount(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  measure(state, [&] {
    Config config(tintoraConfig_FromMem(text.c_str()));
    const int devices = tintoraConfig_DevicesCount(config.get(), nullptr);
    if (devices != state.range(0)) state.SkipWithError("wrong number of devices");
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraConfigFromMemAndCount)->Apply(at_every_size);

// Every device of the database, in position order, as the listing walks them.
void BM_TintoraConfigDeviceGet(benchmark::State &state) {
  const int devices = static_cast<int>(state.range(0));
  const std::string &text = database_text(devices);
  if (!prepare(state, text)) return;
  const Config config(tintoraConfig_FromMem(text.c_str()));
  measure(state, [&] {
    for (int pos = 0; pos < devices; ++pos) {
      char **keys = nullptr, **values = nullptr;
      const char *device_class =
          tintoraConfig_DeviceGet(config.get(), nullptr, pos, &keys, &values, malloc);
      benchmark::DoNotOptimize(device_class);
      free_record(keys, values);
    }
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraConfigDeviceGet)->Apply(at_every_size);

// Every device chained into one document, as the JSON command builds it.
void BM_TintoraConfigDeviceGetJSON(benchmark::State &state) {
  const int devices = static_cast<int>(state.range(0));
  const std::string &text = database_text(devices);
  if (!prepare(state, text)) return;
  const Config config(tintoraConfig_FromMem(text.c_str()));
  measure(state, [&] {
    const char *previous = nullptr;
    for (int pos = 0; pos < devices; ++pos) {
      char *json = nullptr;
      previous =
          tintoraConfig_DeviceGetJSON(config.get(), nullptr, pos, 3, previous, &json, nullptr);
      benchmark::DoNotOptimize(json);
      std::free(json);
    }
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraConfigDeviceGetJSON)->Apply(at_every_size);

// One monitor registered and given a profile in the configuration object, then removed again,
// as a registering edit makes them: in place, so its cost does not grow with the database.
void BM_TintoraConfigDeviceEdit(benchmark::State &state) {
  const int devices = static_cast<int>(state.range(0));
  const std::string &text = database_text(devices);
  if (!prepare(state, text)) return;
  const Config config(tintoraConfig_FromMem(text.c_str()));
  measure(state, [&] {
    const int position = tintoraConfig_DeviceAdd(
        config.get(), nullptr, "monitor",
        R"({"prefix":"EDID_","EDID_mnft":"TNT","EDID_model_id":4711,"EDID_serial":"KV96-20931"})");
    if (position < 0 ||
        tintoraConfig_DeviceSet(config.get(), nullptr, position, "profile", R"("TNT.icc")") != 0 ||
        tintoraConfig_DeviceRemove(config.get(), nullptr, position) != 0)
      state.SkipWithError("the edit failed");
  });
  count_work(state, 0);
}
BENCHMARK(BM_TintoraConfigDeviceEdit)->Apply(at_every_size);

// A user database in a scratch configuration directory, removed at the end of the run.
class ScratchHome {
 public:
  ScratchHome() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tintora-bench-XXXXXX";
    if (::mkdtemp(pattern.data())) root_ = pattern;
  }
  ~ScratchHome() {
    if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
  }
  ScratchHome(const ScratchHome &) = delete;
  ScratchHome &operator=(const ScratchHome &) = delete;

  // Points the configuration directories at a fresh copy of the database of `devices`
  // devices; false when that could not be done.
  bool install(int devices, const std::string &text) {
    if (root_.empty()) return false;
    const std::string home = root_ + "/" + std::to_string(devices);
    const std::string settings = home + "/user/color/settings";
    if (std::system(("mkdir -p '" + settings + "' '" + home + "/system'").c_str()) != 0)
      return false;
    std::ofstream(settings + "/tintora.json", std::ios::binary | std::ios::trunc) << text;
    ::setenv("XDG_CONFIG_HOME", (home + "/user").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (home + "/system").c_str(), 1);
    return true;
  }

 private:
  std::string root_;
};

ScratchHome &scratch_home() {
  static ScratchHome home;
  return home;
}

const char *model_key(int c) {
  return c == 0 ? "EDID_model" : "model";
}

std::vector<std::string> model_paths(int devices) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(devices));
  for (int c = 0; c < kClassCount; ++c)
    for (int i = 0; i < devices_in_class(devices, c); ++i)
      paths.push_back(std::string("org/zephyrane/tintora/device/") + kClasses[c] + "/[" +
                      std::to_string(i) + "]/" + model_key(c));
  return paths;
}

// The model of every device looked up by its key path.
void BM_TintoraDBGetString(benchmark::State &state) {
  const int devices = static_cast<int>(state.range(0));
  const std::string &text = database_text(devices);
  if (!prepare(state, text)) return;
  if (!scratch_home().install(devices, text)) {
    state.SkipWithError("no scratch configuration directory");
    return;
  }
  const DB db(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  const std::vector<std::string> paths = model_paths(devices);
  measure(state, [&] {
    for (const std::string &path : paths) {
      const char *value = nullptr;
      if (tintoraDB_GetString(db.get(), path.c_str(), &value) != 0 || !value) {
        state.SkipWithError("a model was not found");
        return;
      }
      benchmark::DoNotOptimize(value);
    }
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraDBGetString)->Apply(at_every_size);

// One key set in the user's database: read, parse, edit, write the whole file back.
void BM_TintoraDBSetString(benchmark::State &state) {
  const int devices = static_cast<int>(state.range(0));
  const std::string &text = database_text(devices);
  if (!prepare(state, text)) return;
  if (!scratch_home().install(devices, text)) {
    state.SkipWithError("no scratch configuration directory");
    return;
  }
  const char *key = "org/zephyrane/tintora/device/monitor/[0]/EDID_model";
  // The untimed first write also turns the file into the writer's own layout.
  measure(state, [&] {
    if (tintoraDBSetString(key, tintoraSCOPE_USER, "View 27", nullptr) != 0)
      state.SkipWithError("the key could not be set");
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraDBSetString)->Apply(at_every_size)->UseRealTime();

// One monitor registered with its profile in the user's database file through the file editor,
// and one edit that changes nothing (read, compared, not written): the read-edit-write under
// the lock, against tintoraDBSetString's.
int register_monitor(tintoraConfig_s *config, void *) {
  const int position =
      tintoraConfig_DeviceAdd(config, nullptr, "monitor", R"({"EDID_mnft":"TNT"})");
  return position >= 0 ? tintoraConfig_DeviceSet(config, nullptr, position, "profile", R"("a.icc")")
                       : 1;
}

int change_nothing(tintoraConfig_s *, void *) {
  return 0;
}

void edit_file_benchmark(benchmark::State &state, int (*edit)(tintoraConfig_s *, void *)) {
  const int devices = static_cast<int>(state.range(0));
  const std::string &text = database_text(devices);
  if (!prepare(state, text)) return;
  if (!scratch_home().install(devices, text)) {
    state.SkipWithError("no scratch configuration directory");
    return;
  }
  const std::string path =
      std::string(std::getenv("XDG_CONFIG_HOME")) + "/color/settings/tintora.json";
  measure(state, [&] {
    if (tintoraConfig_EditFile(path.c_str(), edit, nullptr, nullptr, 0) != 0)
      state.SkipWithError("the file could not be edited");
  });
  count_work(state, text.size());
}

void BM_TintoraConfigEditFile(benchmark::State &state) {
  edit_file_benchmark(state, register_monitor);
}
BENCHMARK(BM_TintoraConfigEditFile)->Apply(at_every_size)->UseRealTime();

void BM_TintoraConfigEditFileUnchanged(benchmark::State &state) {
  edit_file_benchmark(state, change_nothing);
}
BENCHMARK(BM_TintoraConfigEditFileUnchanged)->Apply(at_every_size)->UseRealTime();

}  // namespace
}  // namespace tintora_bench
