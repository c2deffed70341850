// Every field of the records of real EDIDs against what edid-decode prints for the same
// file, and the MD5 against md5sum. The EDIDs are read in place from the shared folder (the
// CMake option TINTORA_EDID_DIR); without it, or without edid-decode, the tests skip.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "common/test_support.hh"
#include "tintora_edid/edid_test_support.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> shared_edids() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(TINTORA_EDID_DIR, error))
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string command_output(const std::string &command) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string quoted(const fs::path &path) {
  return "'" + path.string() + "'";
}

// What edid-decode says of the base block (the lines before "Block 1"), by field.
struct Oracle {
  std::map<std::string, std::string> fields;
  std::vector<double> coordinates;  // red x, y, green x, y, blue x, y, white x, y
};

Oracle oracle_of(const fs::path &file) {
  Oracle oracle;
  std::istringstream lines(command_output(std::string(TINTORA_EDID_DECODE) + " " + quoted(file)));
  const std::regex field(
      R"(^\s+(EDID Structure Version & Revision|Manufacturer|Model|Serial Number|Made in|Model year|Gamma|Display Product Name|Display Product Serial Number): (.*)$)");
  const std::regex colour(R"(^\s+(Red  |Green|Blue |White): ([0-9.]+), ([0-9.]+)$)");
  std::string line;
  std::smatch match;
  while (std::getline(lines, line) && line.rfind("Block 1", 0) != 0) {
    if (std::regex_match(line, match, field)) {
      oracle.fields.emplace(match[1], match[2]);
    } else if (std::regex_match(line, match, colour)) {
      oracle.coordinates.push_back(std::stod(match[2]));
      oracle.coordinates.push_back(std::stod(match[3]));
    }
  }
  return oracle;
}

// The descriptor texts come quoted.
std::optional<std::string> unquoted(const Oracle &oracle, const std::string &key) {
  const auto found = oracle.fields.find(key);
  if (found == oracle.fields.end()) return std::nullopt;
  const std::string &text = found->second;
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

std::optional<std::string> field(const Oracle &oracle, const std::string &key) {
  const auto found = oracle.fields.find(key);
  if (found == oracle.fields.end()) return std::nullopt;
  return found->second;
}

// The name pnp.ids gives an ID, read from the file the library was built with.
std::optional<std::string> registry_name(const std::string &id) {
  std::ifstream registry(TINTORA_PNP_IDS);
  std::string line;
  while (std::getline(registry, line))
    if (line.size() > 4 && line.compare(0, 3, id) == 0 && line[3] == '\t') return line.substr(4);
  return std::nullopt;
}

void skip_without_oracle() {
  if (shared_edids().empty())
    GTEST_SKIP() << "no EDIDs in " << TINTORA_EDID_DIR << " (set TINTORA_EDID_DIR)";
  if (!*TINTORA_EDID_DECODE) GTEST_SKIP() << "edid-decode is not installed";
}

TEST(EdidAgainstEdidDecode, EveryFieldAgrees) {
  skip_without_oracle();
  if (IsSkipped()) return;
  for (const fs::path &file : shared_edids()) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = read_file(file);
    const Decoded decoded = decode_edid(bytes.data(), bytes.size());
    ASSERT_EQ(decoded.status, 0) << decoded.reason;
    const std::string &json = *decoded.json;
    const Oracle oracle = oracle_of(file);
    ASSERT_TRUE(field(oracle, "Manufacturer")) << "edid-decode printed no manufacturer";

    EXPECT_EQ(member(json, "EDID_version"), field(oracle, "EDID Structure Version & Revision"));
    EXPECT_EQ(member(json, "EDID_mnft"), field(oracle, "Manufacturer"));
    // edid-decode names no manufacturer; the record takes the registry's name, or the ID.
    EXPECT_EQ(
        member(json, "EDID_manufacturer"),
        registry_name(*field(oracle, "Manufacturer")).value_or(*field(oracle, "Manufacturer")));
    EXPECT_EQ(member(json, "EDID_model_id"), field(oracle, "Model"));
    // The record's model is the product name, and the product code where there is none;
    // edid-decode prints them apart.
    EXPECT_EQ(member(json, "EDID_model"),
              unquoted(oracle, "Display Product Name").value_or(*field(oracle, "Model")));
    // The record's serial is the serial descriptor, or the serial number where there is
    // none (edid-decode prints the number only when it is not 0).
    const auto serial_text = unquoted(oracle, "Display Product Serial Number");
    EXPECT_EQ(member(json, "EDID_serial"),
              serial_text ? serial_text : field(oracle, "Serial Number"));

    // "Made in: week W of Y", "Made in: Y" (week 0), or "Model year: Y".
    if (const auto model_year = field(oracle, "Model year")) {
      EXPECT_EQ(member(json, "EDID_year"), *model_year);
      EXPECT_EQ(member(json, "EDID_model_year"), "true");
      EXPECT_EQ(member(json, "EDID_week"), std::nullopt);
    } else {
      const std::string made_in = field(oracle, "Made in").value_or("");
      std::smatch match;
      ASSERT_TRUE(std::regex_match(made_in, match, std::regex(R"((?:week (\d+) of )?(\d+))")))
          << made_in;
      EXPECT_EQ(member(json, "EDID_year"), match[2].str());
      EXPECT_EQ(member(json, "EDID_week"),
                match[1].matched ? std::optional(match[1].str()) : std::nullopt);
      EXPECT_EQ(member(json, "EDID_model_year"), std::nullopt);
    }

    // edid-decode prints gamma with two decimals, and no "Gamma:" line when it is undefined.
    if (const auto gamma = field(oracle, "Gamma")) {
      ASSERT_TRUE(member(json, "EDID_gamma"));
      EXPECT_NEAR(std::stod(*member(json, "EDID_gamma")), std::stod(*gamma), 0.005);
    } else {
      EXPECT_EQ(member(json, "EDID_gamma"), std::nullopt);
    }

    // edid-decode prints the coordinates cut to four decimals.
    const char *keys[] = {"EDID_red_x",  "EDID_red_y",  "EDID_green_x", "EDID_green_y",
                          "EDID_blue_x", "EDID_blue_y", "EDID_white_x", "EDID_white_y"};
    ASSERT_EQ(oracle.coordinates.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
      EXPECT_NEAR(std::stod(member(json, keys[i]).value_or("-1")), oracle.coordinates[i], 0.0005)
          << keys[i];

    const std::string md5sum = command_output("md5sum " + quoted(file));
    EXPECT_EQ(member(json, "EDID_md5"), md5sum.substr(0, 32));
  }
}

// The set covers what it was collected for, so that the comparison above meets every rule.
TEST(EdidAgainstEdidDecode, SharedSetHoldsEveryKindOfRecord) {
  skip_without_oracle();
  if (IsSkipped()) return;
  int model_years = 0, without_gamma = 0, without_serial = 0, without_name = 0, extensions = 0;
  for (const fs::path &file : shared_edids()) {
    const std::string bytes = read_file(file);
    const std::string json = *decode_edid(bytes.data(), bytes.size()).json;
    model_years += member(json, "EDID_model_year").has_value();
    without_gamma += !member(json, "EDID_gamma");
    without_serial += !member(json, "EDID_serial");
    without_name += !unquoted(oracle_of(file), "Display Product Name").has_value();
    extensions += bytes.size() > 128;
  }
  EXPECT_GT(model_years, 0);
  EXPECT_GT(without_gamma, 0);
  EXPECT_GT(without_serial, 0);
  EXPECT_GT(without_name, 0);
  EXPECT_GT(extensions, 0);
}

}  // namespace
}  // namespace tintora::test
