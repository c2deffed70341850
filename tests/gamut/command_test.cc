// tintora gamut as a user runs it: the built tool in a process of its own, with its own HOME
// and XDG directories, over a database made from real EDIDs by the library itself.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/process.hh"
#include "common/test_support.hh"
#include "figures.hh"
#include "tintora.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int exit_code = -1;
  std::string out, err;
};

using tintora::test::read_file;

class GamutCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directories(dir_ / "data/color/icc");
    db_ = dir_ / "db.json";
  }

  // Runs tintora --db-file DB with args.
  Result run(const std::vector<std::string> &args) const {
    std::vector<std::string> argv = {TINTORA_TOOL_PATH, "--db-file", db_};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = dir_ / "out.txt", err = dir_ / "err.txt";
    tintora::test::ProcessSetup process;
    process.argv = argv;
    process.overrides = {"HOME=" + dir_.path(),
                         "XDG_DATA_HOME=" + (dir_ / "data"),
                         "XDG_DATA_DIRS=" + (dir_ / "none"),
                         "XDG_CONFIG_HOME=" + (dir_ / "config"),
                         "LC_ALL=C.UTF-8",
                         "TINTORA_SYSFS_ROOT=" + (dir_ / "sys")};
    process.output = out;
    process.error = err;
    return {tintora::test::run_process(process), read_file(out), read_file(err)};
  }

  void put_db(const std::vector<std::string> &monitors) const {
    std::string text = R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)";
    for (size_t i = 0; i < monitors.size(); ++i) text += (i ? "," : "") + monitors[i];
    std::ofstream(db_) << text << "]}}}}}";
  }

  tintora::test::ScratchDir dir_;
  std::string db_;
};

// The device record the library makes of an EDID file; empty when it makes none.
std::string record_of(const fs::path &file) {
  const std::string bytes = read_file(file);
  char *json = nullptr;
  if (tintoraEdidToJSON(bytes.data(), bytes.size(), nullptr, &json, nullptr, 0) != 0) return {};
  std::string record(json);
  free(json);
  return record;
}

// A member of the JSON object text, as text; empty when there is none.
std::string member_text(const std::string &json, const char *path) {
  tintoraJValue *tree = tintoraJTreeParse(json.c_str(), nullptr, 0);
  if (!tree) return "<invalid>";
  tintoraJValue *value = tintoraJTreeGetValue(tree, 0, path);
  char *text = value ? tintoraJValueText(value, nullptr) : nullptr;
  std::string result = text ? text : "";
  free(text);
  tintoraJTreeFree(tree);
  return result;
}

TEST_F(GamutCommand, EverySharedEdidGivesAPictureAndFigures) {
  const fs::path shared = fs::path(TINTORA_SOURCE_DIR) / "../shared/edid";
  std::vector<fs::path> files;
  if (fs::is_directory(shared))
    for (const auto &entry : fs::directory_iterator(shared))
      if (entry.path().extension() == ".bin") files.push_back(entry.path());
  if (files.empty())
    GTEST_SKIP() << "no shared EDIDs at " << shared << " (a clone without ../shared)";
  std::sort(files.begin(), files.end());
  // Half of them registered, so that --edid finds both a device and a display of its own.
  std::vector<std::string> monitors;
  for (size_t i = 0; i < files.size(); i += 2) monitors.push_back(record_of(files[i]));
  put_db(monitors);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].filename().string());
    const std::string svg = dir_ / "gamut.svg";
    const Result picture = run({"gamut", "--edid", files[i], "-o", svg});
    ASSERT_EQ(picture.exit_code, 0) << picture.err;
    EXPECT_EQ(picture.out, "");
    EXPECT_NE(picture.err.find("sRGB: "), std::string::npos) << picture.err;
    EXPECT_NE(read_file(svg).find("id=\"device\""), std::string::npos);
    const Result figures = run({"gamut", "--edid", files[i], "--json", "--xy"});
    ASSERT_EQ(figures.exit_code, 0) << figures.err;
    EXPECT_EQ(member_text(figures.out, "space"), "xy") << figures.out;
    EXPECT_NE(member_text(figures.out, "area_percent_of_sRGB"), "") << figures.out;
  }
  // By position, the figures are those of the device's own members.
  const Result first = run({"gamut", "0", "--json"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string record = monitors[0];
  tintora::gamut::Triangle primaries;
  const char *names[3] = {"red", "green", "blue"};
  for (size_t p = 0; p < 3; ++p) {
    primaries[p].x =
        std::stod(member_text(record, (std::string("EDID_") + names[p] + "_x").c_str()));
    primaries[p].y =
        std::stod(member_text(record, (std::string("EDID_") + names[p] + "_y").c_str()));
  }
  EXPECT_EQ(first.out, tintora::gamut::figures_json(tintora::gamut::compute_figures(
                           primaries, tintora::gamut::Plane::kUv1976)));
}

TEST_F(GamutCommand, DrawsAConnectedDisplayFromItsEdid) {
  // The project's own example monitor, so that this runs in a clone without ../shared too.
  const fs::path edid = fs::path(TINTORA_SOURCE_DIR) / "examples/tintora-td24.edid";
  fs::create_directories(dir_ / "sys/class/drm/card0-DP-1");
  fs::copy_file(edid, dir_ / "sys/class/drm/card0-DP-1/edid");
  put_db({});
  const Result by_connector = run({"gamut", "--connector", "DP-1", "--json"});
  ASSERT_EQ(by_connector.exit_code, 0) << by_connector.err;
  EXPECT_EQ(by_connector.out, run({"gamut", "--edid", edid, "--json"}).out);
  const Result picture = run({"gamut", "--connector", "DP-1"});
  ASSERT_EQ(picture.exit_code, 0) << picture.err;
  EXPECT_NE(picture.out.find("Tintora TD24"), std::string::npos);
  const Result absent = run({"gamut", "--connector", "HDMI-A-9"});
  EXPECT_EQ(absent.exit_code, 1);
  EXPECT_NE(absent.err.find("HDMI-A-9"), std::string::npos) << absent.err;
}

// A profile Little CMS writes, with the Display P3 primaries and a D65 white.
void write_p3_profile(const std::string &path) {
  const cmsCIExyY white = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve *curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
}

TEST_F(GamutCommand, DrawsTheProfilesTriangleAndFallsBackOnIt) {
  write_p3_profile(dir_ / "data/color/icc/wide.icc");
  const std::string panel = R"("prefix":"EDID_","EDID_manufacturer":"Aldena","EDID_model":"AD27",)"
                            R"("EDID_red_x":0.6523,"EDID_red_y":0.3359,"EDID_green_x":0.3125,)"
                            R"("EDID_green_y":0.6171,"EDID_blue_x":0.1513,"EDID_blue_y":0.0585)";
  put_db({"{" + panel + R"(,"profile_name":"wide.icc"})",
          R"({"model":"P3 only","profile_name":"wide.icc"})",
          "{" + panel + R"(,"profile_name":"missing.icc"})",
          R"({"red_x":"n/a","profile_name":"wide.icc"})"});
  const Result both = run({"gamut", "0"});
  ASSERT_EQ(both.exit_code, 0) << both.err;
  EXPECT_NE(both.out.find("id=\"profile\""), std::string::npos);
  EXPECT_NE(both.out.find("id=\"device\""), std::string::npos);
  // A device known only by its profile is measured by it: Display P3 covers all of sRGB.
  const Result profile_only = run({"gamut", "1", "--json"});
  ASSERT_EQ(profile_only.exit_code, 0) << profile_only.err;
  EXPECT_EQ(
      profile_only.out,
      "{\"space\": \"u'v'\", \"coverage_percent\": {\"sRGB\": 100.0, \"Display P3\": 100.0, "
      "\"Adobe RGB (1998)\": " +
          member_text(profile_only.out, "coverage_percent/Adobe RGB (1998)") +
          ", \"Rec. 2020\": " + member_text(profile_only.out, "coverage_percent/Rec. 2020") +
          ", \"NTSC (1953)\": " + member_text(profile_only.out, "coverage_percent/NTSC (1953)") +
          "}, "
          "\"area_percent_of_sRGB\": " +
          member_text(profile_only.out, "area_percent_of_sRGB") + "}\n");
  // A profile that is not installed leaves the EDID's triangle alone.
  const Result missing = run({"gamut", "2"});
  ASSERT_EQ(missing.exit_code, 0) << missing.err;
  EXPECT_EQ(missing.out.find("id=\"profile\""), std::string::npos);
  // Unusable chromaticities beside a profile: the profile is drawn, and the member named.
  const Result unusable = run({"gamut", "3"});
  ASSERT_EQ(unusable.exit_code, 0) << unusable.err;
  EXPECT_NE(unusable.out.find("id=\"profile\""), std::string::npos);
  EXPECT_EQ(unusable.out.find("id=\"device\""), std::string::npos);
  EXPECT_NE(unusable.err.find("tintora: warning: device 3 has no usable chromaticities: red_x is "
                              "\"n/a\", not a number from 0 to 1; only its profile is drawn\n"),
            std::string::npos)
      << unusable.err;
}

TEST_F(GamutCommand, FailuresAndWrongCommandLines) {
  // NOLINTBEGIN(bugprone-suspicious-missing-comma): documents span two literals each.
  put_db({R"({"prefix":"EDID_","EDID_model":"Blank"})",
          R"({"prefix":"EDID_","EDID_red_x":1.5,"EDID_red_y":0.3,"EDID_green_x":0.3,)"
          R"("EDID_green_y":0.6,"EDID_blue_x":0.15,"EDID_blue_y":0.06})",
          R"({"prefix":"EDID_","EDID_red_x":0.3,"EDID_red_y":0.3,"EDID_green_x":0.3,)"
          R"("EDID_green_y":0.3,"EDID_blue_x":0.3,"EDID_blue_y":0.3})",
          R"({"red_x":"0.64","red_y":"0.33","green_x":"0.30","green_y":"0.60","blue_x":"0.15",)"
          R"("blue_y":"0.06"})",
          R"({"red_x":0.64,"red_y":0.33,"green_x":0.3,"green_y":"sixty","blue_x":0.15,)"
          R"("blue_y":0.06})",
          R"({"red_x":0.64,"red_y":0.33,"green_x":0.3,"green_y":0.6,"blue_x":0.15,)"
          R"("blue_y":0.06,"white_x":5,"white_y":0.33})"});
  // NOLINTEND(bugprone-suspicious-missing-comma)
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char *message;
  } cases[] = {
      {{"gamut", "0"}, 1, "device 0 has no chromaticity data"},
      // A member that is there but unusable is named, with what it holds.
      {{"gamut", "1"},
       1,
       "device 1 has no usable chromaticities: EDID_red_x is 1.5, not a number from 0 to 1\n"},
      {{"gamut", "4"},
       1,
       "device 4 has no usable chromaticities: green_y is \"sixty\", not a number from 0 to 1\n"},
      {{"gamut", "2"}, 1, "device 2 has no chromaticity data"},  // no area
      {{"gamut", "9"}, 1, "there is no device 9"},
      {{"gamut"}, 2, "no device given"},
      {{"gamut", "3", "4"}, 2, "unexpected argument '4'"},
      {{"gamut", "3", "--colour"}, 2, "unknown option '--colour'"},
      {{"gamut", "3", "-o"}, 2, "needs a value"},
      {{"gamut", "--edid", "x", "--connector", "y"}, 2, "exclude each other"},
      {{"gamut", "--edid", "/nonexistent.bin"}, 1, "/nonexistent.bin"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.back());
    const Result r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Strings that spell numbers count; a write that fails leaves nothing behind.
  EXPECT_EQ(run({"gamut", "3", "--json"}).exit_code, 0);
  // Without a usable white point the triangle is drawn all the same.
  const Result no_white = run({"gamut", "5", "--json"});
  EXPECT_EQ(no_white.exit_code, 0);
  EXPECT_NE(no_white.err.find("tintora: warning: white_x is 5, not a number from 0 to 1; the "
                              "white point is left out\n"),
            std::string::npos)
      << no_white.err;
  const Result unwritable = run({"gamut", "3", "-o", dir_ / "no/such/dir/g.svg"});
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  // -o replaces an existing picture whole, leaving no temporary beside it.
  const std::string svg = dir_ / "g.svg";
  std::ofstream(svg) << "old";
  ASSERT_EQ(run({"gamut", "3", "--output", svg}).exit_code, 0);
  EXPECT_EQ(read_file(svg).rfind("<?xml", 0), 0u);
  size_t files = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 5u);  // data, db.json, out.txt, err.txt, g.svg
}

}  // namespace
