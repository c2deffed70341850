// Replays the inputs that once broke a fuzz target (fuzz/regressions/<target>/), and the
// project's own documents, through the same entry functions the fuzzers drive, without
// libFuzzer. A broken promise aborts the test binary, which fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tintora.h"

// The fuzz targets' sources are compiled in here, so that the replay checks exactly what the
// fuzzers check.
#include "../../fuzz/config_devices.cc"
#include "../../fuzz/fuzz_support.cc"
#include "../../fuzz/jtree_parse.cc"
#include "../../fuzz/jtree_path.cc"
#include "../../fuzz/jtree_round_trip.cc"
#include "../../fuzz/tool_options.cc"
#include "../../src/tools/tintora_device/options.cc"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one input through a target, with the library's hooks restored afterwards.
void replay(const tintora::fuzz::Target &target, const std::string &input) {
  const tintoraMessage_f message_hook = tintoraMessage_p;
  const quor_message_f quor_hook = quor_message_p;
  target.entry(reinterpret_cast<const uint8_t *>(input.data()), input.size());
  tintoraMessageFuncSet(message_hook);
  quor_message_func_set(quor_hook);
}

class FuzzReplay : public ::testing::TestWithParam<tintora::fuzz::Target> {};

TEST_P(FuzzReplay, RegressionInputsPass) {
  const fs::path dir = fs::path(TINTORA_SOURCE_DIR) / "fuzz" / "regressions" / GetParam().name;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no regression inputs for " << GetParam().name;
  size_t replayed = 0;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    replay(GetParam(), read_bytes(entry.path()));
    ++replayed;
  }
  RecordProperty("replayed", static_cast<int>(replayed));
}

TEST_P(FuzzReplay, ProjectDocumentsPass) {
  const fs::path examples = fs::path(TINTORA_SOURCE_DIR) / "examples";
  for (const fs::directory_entry &entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    replay(GetParam(), read_bytes(entry.path()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(tintora::fuzz::all_targets()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
