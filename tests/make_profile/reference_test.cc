// The made profile read back by Little CMS and, apart from it, by Pillow: its colorants are
// the Bradford-adapted matrix this test computes on its own from the chromaticities, and
// they add up to the D50 white of the profile connection space.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/process.hh"
#include "common/test_support.hh"
#include "made_profile.hh"
#include "meta_tag.hh"
#include "tintora.h"

namespace {

namespace fs = std::filesystem;
using tintora::edid_profile::Chromaticities;
using tintora::edid_profile::DisplayIdentity;
using tintora::edid_profile::ProfileRequest;

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;  // rows

// The PCS illuminant of ICC.1 (D50 as the profile header stores it).
constexpr Vector kD50 = {0.9642, 1.0, 0.8249};
constexpr double kTolerance = 1e-4;

Vector times(const Matrix &m, const Vector &v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Matrix times(const Matrix &a, const Matrix &b) {
  Matrix c{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

Matrix inverse(const Matrix &m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r;
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      const size_t a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}

Vector xyz_of(tintora::gamut::Point xy) {
  return {xy.x / xy.y, 1.0, (1 - xy.x - xy.y) / xy.y};
}

// The display's RGB-to-XYZ matrix for its white at Y = 1, adapted to D50 by the Bradford
// transform: what the colorant tags must hold, column by column.
Matrix bradford_adapted_matrix(const Chromaticities &c) {
  Matrix primaries;
  for (size_t column = 0; column < 3; ++column) {
    const Vector xyz = xyz_of(c.primaries[column]);
    for (size_t row = 0; row < 3; ++row) primaries[row][column] = xyz[row];
  }
  const Vector white = xyz_of(c.white);
  const Vector scale = times(inverse(primaries), white);
  for (auto &row : primaries)
    for (size_t column = 0; column < 3; ++column) row[column] *= scale[column];
  const Matrix bradford = {
      {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const Vector from = times(bradford, white), to = times(bradford, kD50);
  Matrix cone{};
  for (size_t i = 0; i < 3; ++i) cone[i][i] = to[i] / from[i];
  return times(times(inverse(bradford), times(cone, bradford)), primaries);
}

std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A member of a device record as text; empty when it has none.
std::string member(const std::string &record, const char *name) {
  tintoraJValue *tree = tintoraJTreeParse(record.c_str(), nullptr, 0);
  tintoraJValue *value = tree ? tintoraJTreeGetValue(tree, 0, name) : nullptr;
  char *text = value ? tintoraJValueText(value, nullptr) : nullptr;
  std::string result = text ? text : "";
  free(text);
  tintoraJTreeFree(tree);
  return result;
}

struct Display {
  std::string name;
  ProfileRequest request;
};

Display display_of_record(const std::string &name, const std::string &record) {
  Display display{name, {}};
  const char *colours[4] = {"red", "green", "blue", "white"};
  for (size_t i = 0; i < 4; ++i) {
    const std::string prefix = std::string("EDID_") + colours[i];
    const tintora::gamut::Point xy = {std::stod(member(record, (prefix + "_x").c_str())),
                                      std::stod(member(record, (prefix + "_y").c_str()))};
    (i < 3 ? display.request.chromaticities.primaries[i] : display.request.chromaticities.white) =
        xy;
  }
  const std::string gamma = member(record, "EDID_gamma");
  if (!gamma.empty()) display.request.gamma = std::stod(gamma);
  display.request.identity = {member(record, "EDID_md5"), member(record, "EDID_mnft"),
                              member(record, "EDID_manufacturer"), member(record, "EDID_model"),
                              member(record, "EDID_serial")};
  return display;
}

// sRGB and Display P3 by their published chromaticities, and every shared EDID whose
// chromaticities make a profile.
std::vector<Display> displays() {
  std::vector<Display> all = {
      {"sRGB",
       {{{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, {0.3127, 0.3290}},
        2.2,
        {"0123456789abcdef0123456789abcdef", "TTR", "Tintora", "sRGB panel", "A1"}}},
      {"Display P3",
       {{{{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}}, {0.3127, 0.3290}},
        2.2,
        {"fedcba9876543210fedcba9876543210", "TTR", "Tintora", "P3 panel", ""}}},
  };
  std::vector<fs::path> files;
  if (fs::is_directory(TINTORA_EDID_DIR))
    for (const auto &entry : fs::directory_iterator(TINTORA_EDID_DIR))
      if (entry.path().extension() == ".bin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &file : files) {
    const std::string bytes = slurp(file);
    char *json = nullptr;
    if (tintoraEdidToJSON(bytes.data(), bytes.size(), nullptr, &json, nullptr, 0) != 0) continue;
    Display display = display_of_record(file.filename().string(), json);
    free(json);
    if (tintora::edid_profile::fault_of(display.request.chromaticities) ==
        tintora::edid_profile::Fault::kNone)
      all.push_back(std::move(display));
  }
  return all;
}

struct ProfileCloser {
  void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile opened(const std::string &bytes) {
  return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

void expect_columns(const std::array<Vector, 3> &columns, const Matrix &want) {
  Vector sum{};
  for (size_t column = 0; column < 3; ++column)
    for (size_t row = 0; row < 3; ++row) {
      EXPECT_NEAR(columns[column][row], want[row][column], kTolerance)
          << "row " << row << ", column " << column;
      sum[row] += columns[column][row];
    }
  for (size_t row = 0; row < 3; ++row)
    EXPECT_NEAR(sum[row], kD50[row], kTolerance) << "row " << row;
}

TEST(MadeProfile, TheTestsOwnMatrixIsThePublishedOneForSrgb) {
  const Matrix srgb = bradford_adapted_matrix(displays()[0].request.chromaticities);
  EXPECT_NEAR(srgb[0][0], 0.43607, kTolerance);
  EXPECT_NEAR(srgb[0][1], 0.38506, kTolerance);
  EXPECT_NEAR(srgb[0][2], 0.14308, kTolerance);
}

TEST(MadeProfile, LittleCmsReadsTheBradfordMatrixAndTheDisplaysIdentity) {
  for (const Display &display : displays()) {
    for (const bool version2 : {false, true}) {
      SCOPED_TRACE(display.name + (version2 ? " v2" : " v4"));
      ProfileRequest request = display.request;
      request.version2 = version2;
      const std::optional<std::string> bytes = tintora::edid_profile::make_display_profile(request);
      ASSERT_TRUE(bytes);
      const Profile profile = opened(*bytes);
      ASSERT_TRUE(profile);
      EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigDisplayClass);
      EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigRgbData);
      EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigXYZData);
      std::array<Vector, 3> columns;
      const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                       cmsSigBlueColorantTag};
      for (size_t i = 0; i < 3; ++i) {
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile.get(), tags[i]));
        ASSERT_TRUE(xyz);
        columns[i] = {xyz->X, xyz->Y, xyz->Z};
      }
      expect_columns(columns, bradford_adapted_matrix(request.chromaticities));
      const auto *white =
          static_cast<const cmsCIEXYZ *>(cmsReadTag(profile.get(), cmsSigMediaWhitePointTag));
      ASSERT_TRUE(white);
      const auto *chad =
          static_cast<const double *>(cmsReadTag(profile.get(), cmsSigChromaticAdaptationTag));
      if (version2) {
        // The display's own white, and no chad.
        EXPECT_NEAR(cmsGetProfileVersion(profile.get()), 2.4, 1e-9);
        const Vector own = xyz_of(request.chromaticities.white);
        EXPECT_NEAR(white->X, own[0], kTolerance);
        EXPECT_NEAR(white->Z, own[2], kTolerance);
        EXPECT_FALSE(chad);
      } else {
        EXPECT_GE(cmsGetProfileVersion(profile.get()), 4.0);
        EXPECT_NEAR(white->X, kD50[0], kTolerance);
        EXPECT_NEAR(white->Y, kD50[1], kTolerance);
        EXPECT_NEAR(white->Z, kD50[2], kTolerance);
        ASSERT_TRUE(chad);
        // chad takes the display's white to D50.
        const Matrix m = {{{chad[0], chad[1], chad[2]},
                           {chad[3], chad[4], chad[5]},
                           {chad[6], chad[7], chad[8]}}};
        const Vector adapted = times(m, xyz_of(request.chromaticities.white));
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(adapted[i], kD50[i], kTolerance);
      }
      const auto *curve =
          static_cast<const cmsToneCurve *>(cmsReadTag(profile.get(), cmsSigRedTRCTag));
      ASSERT_TRUE(curve);
      EXPECT_NEAR(cmsEstimateGamma(curve, 0.01), request.gamma, 0.01);

      wchar_t description[256] = {};
      cmsGetProfileInfo(profile.get(), cmsInfoDescription, "en", "US", description,
                        sizeof description);
      const std::wstring want =
          tintora::edid_profile::wide_text(display.request.identity.manufacturer + " " +
                                           display.request.identity.model + " (from EDID)");
      EXPECT_EQ(std::wstring(description), want);

      const std::optional<tintora::edid_profile::MetaEntries> meta =
          tintora::edid_profile::read_meta(*bytes);
      ASSERT_TRUE(meta);
      const DisplayIdentity &id = request.identity;
      tintora::edid_profile::MetaEntries expected = {
          {"EDID_md5", id.md5}, {"EDID_mnft", id.mnft}, {"EDID_model", id.model}};
      if (tintora::edid_profile::is_real_serial(id.serial))
        expected.emplace_back("EDID_serial", id.serial);
      expected.emplace_back("DATA_source", "edid");
      EXPECT_EQ(*meta, expected);
    }
  }
}

TEST(MadeProfile, TextsOutsideAsciiComeBackWhole) {
  ProfileRequest request = displays()[0].request;
  request.identity.manufacturer = "Bildschirmwerk Jörg";
  request.identity.model = "Größe 24 \xe2\x80\x93 \xf0\x9f\x96\xa5";  // a dash, an emoji
  const std::optional<std::string> bytes = tintora::edid_profile::make_display_profile(request);
  ASSERT_TRUE(bytes);
  const std::optional<tintora::edid_profile::MetaEntries> meta =
      tintora::edid_profile::read_meta(*bytes);
  ASSERT_TRUE(meta);
  // Little CMS keeps 16 bits of each character: one past U+FFFF becomes U+FFFD, not another.
  EXPECT_EQ(tintora::edid_profile::meta_value(*meta, "EDID_model"),
            "Größe 24 \xe2\x80\x93 \xef\xbf\xbd");
  // A byte that starts no UTF-8 sequence becomes U+FFFD rather than ending the text.
  request.identity.model =
      "A\xff"
      "B";
  const std::optional<std::string> replaced = tintora::edid_profile::make_display_profile(request);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(
      tintora::edid_profile::meta_value(*tintora::edid_profile::read_meta(*replaced), "EDID_model"),
      "A\xef\xbf\xbd"
      "B");
}

// A made profile depends on its EDID alone: its header carries a fixed creation date
// (2000-01-01), and the profile ID is that of the whole text with it, so making it again, at
// any time, gives the same bytes.
TEST(MadeProfile, ItsDateIsFixedAndItsIdFitsTheText) {
  const std::optional<std::string> bytes =
      tintora::edid_profile::make_display_profile(displays()[0].request);
  ASSERT_TRUE(bytes);
  const std::string date = bytes->substr(24, 12);
  EXPECT_EQ(date, std::string("\x07\xd0\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12));
  cmsHPROFILE profile =
      cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size()));
  ASSERT_NE(profile, nullptr);
  cmsUInt8Number stated[16];
  cmsGetHeaderProfileID(profile, stated);
  ASSERT_TRUE(cmsMD5computeID(profile));
  cmsUInt8Number computed[16];
  cmsGetHeaderProfileID(profile, computed);
  cmsCloseProfile(profile);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(stated), 16),
            std::string(reinterpret_cast<char *>(computed), 16));
}

// Runs the program (argv[0] its path) and returns its standard output, which it leaves in
// output; empty when it fails.
std::string output_of(const std::vector<std::string> &argv, const std::string &output) {
  tintora::test::ProcessSetup process;
  process.argv = argv;
  process.output = output;
  return tintora::test::run_process(process) == 0 ? slurp(output) : std::string();
}

// A number in one line of the Pillow program's JSON, after key, at index (flattened).
std::vector<double> numbers_after(const std::string &line, const std::string &key) {
  std::vector<double> numbers;
  size_t at = line.find("\"" + key + "\": ");
  if (at == std::string::npos) return numbers;
  at += key.size() + 4;
  int depth = 0;
  for (size_t i = at; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) break;
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t used = 0;
      numbers.push_back(std::stod(line.substr(i), &used));
      i += used - 1;
    }
  }
  return numbers;
}

TEST(MadeProfile, PillowReadsTheSameColorantsAndHeader) {
  const std::string python = TINTORA_PILLOW_PYTHON;
  if (python.empty()) GTEST_SKIP() << "no Python with Pillow's ImageCms (Debian python3-pil)";
  tintora::test::ScratchDir dir;
  const std::vector<Display> all = displays();
  std::vector<std::string> command = {python, TINTORA_PILLOW_SCRIPT};
  std::vector<ProfileRequest> requests;
  for (const Display &display : all)
    for (const bool version2 : {false, true}) {
      ProfileRequest request = display.request;
      request.version2 = version2;
      const std::optional<std::string> bytes = tintora::edid_profile::make_display_profile(request);
      ASSERT_TRUE(bytes) << display.name;
      const std::string path = dir / (std::to_string(requests.size()) + ".icc");
      std::ofstream(path, std::ios::binary) << *bytes;
      command.push_back(path);
      requests.push_back(request);
    }
  std::istringstream lines(output_of(command, dir / "pillow.out"));
  size_t read = 0;
  for (std::string line; std::getline(lines, line); ++read) {
    ASSERT_LT(read, requests.size());
    const ProfileRequest &request = requests[read];
    SCOPED_TRACE(all[read / 2].name + (request.version2 ? " v2" : " v4") + ": " + line);
    EXPECT_NE(line.find("\"class\": \"mntr\""), std::string::npos);
    EXPECT_NE(line.find("\"colour_space\": \"RGB\""), std::string::npos);
    EXPECT_NE(line.find("\"connection_space\": \"XYZ\""), std::string::npos);
    EXPECT_NE(line.find(request.version2 ? "\"version\": 2.4" : "\"version\": 4."),
              std::string::npos);
    EXPECT_NE(line.find(" (from EDID)\""), std::string::npos);
    EXPECT_NE(line.find(request.version2 ? "\"chad\": false" : "\"chad\": true"),
              std::string::npos);
    const std::vector<double> flat = numbers_after(line, "colorants");
    ASSERT_EQ(flat.size(), 9u);
    expect_columns(
        {{{flat[0], flat[1], flat[2]}, {flat[3], flat[4], flat[5]}, {flat[6], flat[7], flat[8]}}},
        bradford_adapted_matrix(request.chromaticities));
    const std::vector<double> white = numbers_after(line, "white");
    ASSERT_EQ(white.size(), 3u);
    const Vector want = request.version2 ? xyz_of(request.chromaticities.white) : kD50;
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(white[i], want[i], kTolerance);
  }
  EXPECT_EQ(read, requests.size()) << "Pillow did not read every profile";
}

}  // namespace
