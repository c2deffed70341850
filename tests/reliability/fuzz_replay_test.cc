// Replays the inputs that once broke a fuzz target (fuzz/regressions/<target>/) and the
// target's seed inputs through the same entry functions the fuzzers drive, without
// libFuzzer. A broken promise aborts the test binary, which fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/json_corpus.hh"
#include "common/test_support.hh"
#include "tintora.h"

// The fuzz targets' sources are compiled in here, so that the replay checks exactly what the
// fuzzers check.
#include "../../fuzz/config_devices.cc"
#include "../../fuzz/config_from_file.cc"
#include "../../fuzz/device_set.cc"
#include "../../fuzz/edid_decode.cc"
#include "../../fuzz/fuzz_support.cc"
#include "../../fuzz/jtree_parse.cc"
#include "../../fuzz/jtree_path.cc"
#include "../../fuzz/jtree_round_trip.cc"
#include "../../fuzz/tool_options.cc"
#include "../../src/tools/tintora_device/options.cc"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = TINTORA_SOURCE_DIR;
const fs::path kFuzzDir = kSourceDir / "fuzz";

// The regular files of dir whose names pass keep, in name order (so a failure repeats).
template <typename Keep>
std::vector<fs::path> files_in(const fs::path &dir, Keep keep) {
  std::vector<fs::path> files;
  std::error_code missing_is_empty;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir, missing_is_empty))
    if (entry.is_regular_file() && keep(entry.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> files_in(const fs::path &dir) {
  return files_in(dir, [](const fs::path &) { return true; });
}

bool is_json(const fs::path &path) {
  return path.extension() == ".json";
}

// The documents every document-reading target starts from, as scripts/fuzz seeds them: the
// project's examples and test data, and the JSON corpus's parsing cases. The corpus's
// transform cases are left to the parser's own corpus test.
std::vector<fs::path> seed_documents() {
  std::vector<fs::path> documents = files_in(kSourceDir / "examples", is_json);
  for (const fs::directory_entry &entry : fs::directory_iterator(kSourceDir / "tests")) {
    const std::vector<fs::path> data = files_in(entry.path() / "data", is_json);
    documents.insert(documents.end(), data.begin(), data.end());
  }
  const std::vector<fs::path> corpus = files_in(tintora::test::json_corpus_parsing_dir(), is_json);
  documents.insert(documents.end(), corpus.begin(), corpus.end());
  return documents;
}

// A document on one line followed by the path operations of the seed list.
std::string path_operations_on(const std::string &document) {
  std::string input = document;
  std::replace(input.begin(), input.end(), '\n', ' ');
  return input + "\n" + tintora::test::read_file(kFuzzDir / "seeds" / "jtree_path_operations.txt");
}

struct Input {
  fs::path origin;
  std::string bytes;
};

// The seed inputs of one target, in the form that target reads.
std::vector<Input> seed_inputs(const std::string &target) {
  std::vector<Input> inputs;
  if (target == "tool_options") {
    for (const fs::path &file : files_in(kFuzzDir / "seeds" / "tool_options"))
      inputs.push_back({file, tintora::test::read_file(file)});
    return inputs;
  }
  if (target == "edid_decode") {
    for (const fs::path &file : files_in(kFuzzDir / "seeds" / "edid"))
      inputs.push_back({file, tintora::test::read_file(file)});
    for (const fs::path &file :
         files_in(TINTORA_EDID_DIR, [](const fs::path &p) { return p.extension() == ".bin"; }))
      inputs.push_back({file, tintora::test::read_file(file)});
    return inputs;
  }
  for (const fs::path &file : seed_documents()) {
    const std::string document = tintora::test::read_file(file);
    inputs.push_back({file, target == "jtree_path" ? path_operations_on(document) : document});
  }
  return inputs;
}

std::vector<Input> regression_inputs(const std::string &target) {
  std::vector<Input> inputs;
  for (const fs::path &file : files_in(kFuzzDir / "regressions" / target))
    inputs.push_back({file, tintora::test::read_file(file)});
  return inputs;
}

// Runs one input through a target, with the library's hooks restored afterwards.
void replay(const tintora::fuzz::Target &target, const Input &input) {
  SCOPED_TRACE(input.origin.string());
  const tintoraMessage_f message_hook = tintoraMessage_p;
  const quor_message_f quor_hook = quor_message_p;
  target.entry(reinterpret_cast<const uint8_t *>(input.bytes.data()), input.bytes.size());
  tintoraMessageFuncSet(message_hook);
  quor_message_func_set(quor_hook);
}

class FuzzReplay : public ::testing::TestWithParam<tintora::fuzz::Target> {};

TEST_P(FuzzReplay, RegressionAndSeedInputsPass) {
  const std::string target = GetParam().name;
  const std::vector<Input> seeds = seed_inputs(target);
  // Without seeds the replay would pass on nothing: the seed lists belong to the checkout.
  ASSERT_FALSE(seeds.empty()) << "no seed inputs for " << target;
  const std::vector<Input> regressions = regression_inputs(target);
  for (const Input &input : regressions) replay(GetParam(), input);
  for (const Input &input : seeds) replay(GetParam(), input);
  RecordProperty("regressions", static_cast<int>(regressions.size()));
  RecordProperty("seeds", static_cast<int>(seeds.size()));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(tintora::fuzz::all_targets()),
                         [](const auto &row) { return std::string(row.param.name); });

}  // namespace
