// Monitors from their EDID: decoding the real EDIDs beside the checkout, one per iteration,
// against the MD5 of the same bytes alone (the floor: every decode digests all the bytes);
// and finding a device among the generated databases, by its members and by an EDID,
// against reading every device's record as a caller without the search would.
#include <benchmark/benchmark.h>
#include <md5.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "documents.hh"
#include "tintora.h"

namespace tintora_bench {
namespace {

namespace fs = std::filesystem;

struct ConfigDeleter {
  void operator()(tintoraConfig_s *config) const { tintoraConfig_Release(&config); }
};
using Config = std::unique_ptr<tintoraConfig_s, ConfigDeleter>;

// The .bin files of TINTORA_EDID_DIR (the environment variable, else the build's folder),
// read once, in name order.
const std::vector<std::string> &shared_edids() {
  static const std::vector<std::string> edids = [] {
    const char *dir = std::getenv("TINTORA_EDID_DIR");
    std::vector<fs::path> files;
    std::error_code missing_is_empty;
    for (const auto &entry :
         fs::directory_iterator(dir && *dir ? dir : TINTORA_EDID_DIR, missing_is_empty))
      if (entry.path().extension() == ".bin") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> bytes;
    for (const fs::path &file : files) {
      std::ifstream in(file, std::ios::binary);
      bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
  }();
  return edids;
}

bool have_edids(benchmark::State &state) {
  if (!shared_edids().empty()) return true;
  state.SkipWithError("no EDIDs (set TINTORA_EDID_DIR)");
  return false;
}

// Times on_edid on one EDID per iteration, going round the set.
template <class Operation>
void round_the_edids(benchmark::State &state, Operation &&on_edid) {
  if (!have_edids(state)) return;
  const auto &edids = shared_edids();
  size_t next = 0;
  measure(state, [&] { on_edid(edids[next++ % edids.size()]); });
  state.counters["edids"] = static_cast<double>(edids.size());
}

void BM_TintoraEdidToJSON(benchmark::State &state) {
  round_the_edids(state, [&](const std::string &edid) {
    char *json = nullptr;
    if (tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &json, nullptr, 0))
      state.SkipWithError("a shared EDID did not decode");
    benchmark::DoNotOptimize(json);
    std::free(json);
  });
}
BENCHMARK(BM_TintoraEdidToJSON);

void BM_Md5Floor(benchmark::State &state) {
  round_the_edids(state, [](const std::string &edid) {
    char hex[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t *>(edid.data()), edid.size(), hex);
    benchmark::DoNotOptimize(hex);
  });
}
BENCHMARK(BM_Md5Floor);

// Members that no generated device holds: the search passes over every device.
constexpr const char *kAbsentMonitor =
    R"({"prefix": "EDID_", "EDID_mnft": "ACM", "EDID_serial": "not generated"})";

void BM_TintoraConfigDeviceFind(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  const Config config(tintoraConfig_FromMem(text.c_str()));
  measure(state, [&] {
    if (tintoraConfig_DeviceFind(config.get(), nullptr, 0, kAbsentMonitor) != -1)
      state.SkipWithError("found a device that is not there");
  });
  count_work(state, text.size());
}
BENCHMARK(BM_TintoraConfigDeviceFind)->Apply(at_every_size);

// The first shared EDID, whose monitor no generated database holds.
void BM_TintoraConfigDeviceFindEdid(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text) || !have_edids(state)) return;
  const Config config(tintoraConfig_FromMem(text.c_str()));
  const std::string &edid = shared_edids().front();
  measure(state, [&] {
    if (tintoraConfig_DeviceFindEdid(config.get(), nullptr, edid.data(), edid.size()) != -1)
      state.SkipWithError("found a monitor that is not there");
  });
  count_work(state, text.size());
}
// Without EDIDs every run ends in its error, and Google Benchmark cannot fit a complexity to
// no run at all (it crashes): the sizes then go without the fit, each saying why it failed.
void at_every_size_with_edids(benchmark::internal::Benchmark *benchmark) {
  if (!shared_edids().empty()) return at_every_size(benchmark);
  benchmark->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TintoraConfigDeviceFindEdid)->Apply(at_every_size_with_edids);

}  // namespace
}  // namespace tintora_bench
