#include "documents.hh"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace tintora_bench {
namespace {

std::string data_dir() {
  const char *dir = std::getenv("TINTORA_BENCH_DATA");
  return dir && *dir ? dir : TINTORA_BENCH_DATA_DIR;
}

bool exists(const std::string &path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::string shell_quoted(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool generate(int devices, const std::string &path) {
  const std::string dir = data_dir();
  const std::string command = "mkdir -p " + shell_quoted(dir) + " && " +
                              shell_quoted(TINTORA_PYTHON) + " " +
                              shell_quoted(TINTORA_GEN_DEVICES) + " " + std::to_string(devices) +
                              " -o " + shell_quoted(path + ".part") + " && mv " +
                              shell_quoted(path + ".part") + " " + shell_quoted(path);
  return std::system(command.c_str()) == 0;
}

}  // namespace

std::string database_file(int devices) {
  const std::string path = data_dir() + "/devices-" + std::to_string(devices) + ".json";
  if (exists(path) || generate(devices, path)) return path;
  return {};
}

const std::string &database_text(int devices) {
  static std::map<int, std::string> texts;
  auto known = texts.find(devices);
  if (known != texts.end()) return known->second;
  std::string &text = texts[devices];
  const std::string path = database_file(devices);
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  return text;
}

int devices_in_class(int devices, int c) {
  return devices / kClassCount + (c < devices % kClassCount ? 1 : 0);
}

void at_every_size(benchmark::internal::Benchmark *benchmark) {
  benchmark->Arg(2000)->Arg(20000)->Arg(200000)->Complexity(benchmark::oN);
  benchmark->Unit(benchmark::kMillisecond);
}

bool prepare(benchmark::State &state, const std::string &text) {
  if (text.empty()) {
    state.SkipWithError("the device database could not be generated");
    return false;
  }
  state.SetComplexityN(state.range(0));
  return true;
}

void count_work(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["devices"] = static_cast<double>(state.range(0));
}

}  // namespace tintora_bench
