// make-profile as a user runs it: a display profile of a monitor's EDID, written to a file or
// installed and assigned; refused for EDIDs whose chromaticities make no display.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>

#include "cli_fixture.hh"
#include "tintora_edid/edid_test_support.hh"

namespace tintora::test::cli {
namespace {

namespace fs = std::filesystem;
using tintora::test::EdidBuilder;

struct Xy {
  double x, y;
};

// An EDID with the chromaticities red, green, blue, white, stored in ten bits as EDIDs do;
// srgb sets the feature bit that declares sRGB the default colour space.
std::string edid_with(const std::array<Xy, 4> &colours, bool srgb = false) {
  EdidBuilder builder;
  builder.set(24, srgb ? 0x0e : 0x0a).set(25, 0).set(26, 0);
  std::vector<unsigned char> bytes = builder.bytes();
  for (size_t i = 0; i < 8; ++i) {
    const double value = i % 2 ? colours[i / 2].y : colours[i / 2].x;
    const unsigned ten_bits = static_cast<unsigned>(std::lround(value * 1024)) & 0x3ff;
    bytes[27 + i] = static_cast<unsigned char>(ten_bits >> 2);
    bytes[25 + i / 4] |= static_cast<unsigned char>((ten_bits & 3) << (6 - 2 * (i % 4)));
  }
  EdidBuilder::fix_checksum(bytes);
  return std::string(bytes.begin(), bytes.end());
}

constexpr std::array<Xy, 4> kSrgb = {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.329}}};

class MakeProfile : public CliTest {
 protected:
  std::string profile_name() const {
    const Json db = user_database();
    const char *name = json_string_value(
        json_at(db.get(), "org/zephyrane/tintora/device/monitor/[0]/profile_name"));
    return name ? name : "";
  }
  std::string md5_of_device() const {
    const Json db = user_database();
    const char *md5 =
        json_string_value(json_at(db.get(), "org/zephyrane/tintora/device/monitor/[0]/EDID_md5"));
    return md5 ? md5 : "";
  }
};

TEST_F(MakeProfile, RefusesChromaticitiesThatMakeNoDisplay) {
  struct Case {
    const char *name;
    std::array<Xy, 4> colours;
    const char *reason;
  };
  const Case cases[] = {
      {"all zero", {}, "no triangle of positive area"},
      {"green beyond the locus",
       {{{0.64, 0.33}, {0.05, 0.9}, {0.15, 0.06}, {0.3127, 0.329}}},
       "outside the spectral locus"},
      {"white beside the triangle",
       {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.2, 0.5}}},
       "white point lies outside the triangle"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_file(scratch("bad.edid"), edid_with(c.colours));
    const RunResult refused =
        run({"make-profile", "--edid", scratch("bad.edid"), "-o", scratch("bad.icc")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
    EXPECT_FALSE(file_exists(scratch("bad.icc")));
  }
  write_file(scratch("good.edid"), edid_with(kSrgb));
  EXPECT_EQ(
      run({"make-profile", "--edid", scratch("good.edid"), "-o", scratch("good.icc")}).exit_code,
      0);
  EXPECT_TRUE(file_exists(scratch("good.icc")));
  // Nowhere to put it is a usage error.
  EXPECT_EQ(run({"make-profile", "--edid", scratch("good.edid")}).exit_code, 2);
  EXPECT_EQ(run({"make-profile", "--edid", scratch("good.edid"), "-o", "x", "--force"}).exit_code,
            2);
}

TEST_F(MakeProfile, ToneCurvesFollowTheEdidsGammaElse22) {
  struct Case {
    unsigned char gamma_byte;
    double gamma;
  };
  for (const Case c : {Case{140, 2.4}, Case{100, 2.0}, Case{0xff, 2.2}}) {
    SCOPED_TRACE(c.gamma);
    EdidBuilder builder;
    builder.set(23, c.gamma_byte);
    const std::vector<unsigned char> bytes = builder.bytes();
    write_file(scratch("gamma.edid"), std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(run({"make-profile", "--edid", scratch("gamma.edid"), "-o", scratch("gamma.icc")})
                  .exit_code,
              0);
    const std::string icc = read_file(scratch("gamma.icc"));
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    ASSERT_TRUE(profile);
    for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
      const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile, tag));
      ASSERT_TRUE(curve);
      EXPECT_NEAR(cmsEstimateGamma(curve, 0.001), c.gamma, 0.005);
    }
    cmsCloseProfile(profile);
  }
}

TEST_F(MakeProfile, WarnsOfTheSrgbFlagBesideOtherPrimaries) {
  const std::array<Xy, 4> wide = {{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}, {0.3127, 0.329}}};
  struct Case {
    std::array<Xy, 4> colours;
    bool srgb, warned;
  };
  for (const Case &c :
       {Case{wide, true, true}, Case{kSrgb, true, false}, Case{wide, false, false}}) {
    write_file(scratch("flag.edid"), edid_with(c.colours, c.srgb));
    const RunResult made =
        run({"make-profile", "--edid", scratch("flag.edid"), "-o", scratch("flag.icc")});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(made.err.find("declares sRGB") != std::string::npos, c.warned) << made.err;
  }
}

// The primaries' triangle is judged the same whichever way its corners run.
TEST_F(MakeProfile, JudgesATriangleRunningTheOtherWayAlike) {
  // Green and blue swapped: the corners run clockwise.
  const Xy red = {0.64, 0.33}, blue = {0.15, 0.06}, green = {0.30, 0.60};
  write_file(scratch("turned.edid"), edid_with({{red, blue, green, {0.3127, 0.329}}}));
  const RunResult made =
      run({"make-profile", "--edid", scratch("turned.edid"), "-o", scratch("turned.icc")});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_TRUE(file_exists(scratch("turned.icc")));
  write_file(scratch("turned.edid"), edid_with({{red, blue, green, {0.2, 0.5}}}));
  const RunResult refused =
      run({"make-profile", "--edid", scratch("turned.edid"), "-o", scratch("outside.icc")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("white point lies outside the triangle"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(file_exists(scratch("outside.icc")));
}

// The texts and the meta entries of a made profile, read back with Little CMS.
struct MadeTexts {
  std::string description, manufacturer, model;
  std::map<std::string, std::string> meta;
};

std::string tag_text(cmsHPROFILE profile, cmsTagSignature tag) {
  const auto *mlu = static_cast<const cmsMLU *>(cmsReadTag(profile, tag));
  if (!mlu) return "<none>";
  char text[256] = {};
  cmsMLUgetASCII(mlu, "en", "US", text, sizeof text);
  return text;
}

std::string narrow(const wchar_t *wide) {
  std::string text;
  for (; wide && *wide; ++wide) text += static_cast<char>(*wide);
  return text;
}

MadeTexts made_texts(const std::string &icc) {
  MadeTexts texts;
  cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
  if (!profile) return texts;
  texts.description = tag_text(profile, cmsSigProfileDescriptionTag);
  texts.manufacturer = tag_text(profile, cmsSigDeviceMfgDescTag);
  texts.model = tag_text(profile, cmsSigDeviceModelDescTag);
  if (cmsHANDLE dict = cmsReadTag(profile, cmsSigMetaTag))
    for (const cmsDICTentry *entry = cmsDictGetEntryList(dict); entry; entry = entry->Next)
      texts.meta[narrow(entry->Name)] = narrow(entry->Value);
  cmsCloseProfile(profile);
  return texts;
}

// Where an EDID names no model and its manufacturer code is in no list, the codes stand in for
// the names; without a serial the profile has no EDID_serial entry. A model name and serial
// given are carried.
TEST_F(MakeProfile, ProfileTextsFollowWhatTheEdidNames) {
  // The texts of the profile made of an EDID (saved as NAME.edid, made as NAME.icc).
  const auto texts_made_from = [&](const EdidBuilder &edid, const std::string &name) {
    const std::vector<unsigned char> bytes = edid.bytes();
    write_file(scratch(name + ".edid"), std::string(bytes.begin(), bytes.end()));
    const RunResult made =
        run({"make-profile", "--edid", scratch(name + ".edid"), "-o", scratch(name + ".icc")});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return made_texts(read_file(scratch(name + ".icc")));
  };
  EdidBuilder bare;
  bare.set_manufacturer("QXQ");           // in no list of manufacturers
  bare.set_text_descriptor(0, 0xfc, "");  // an empty model name counts as none
  MadeTexts plain = texts_made_from(bare, "bare");
  EXPECT_EQ(plain.description, "QXQ 12345 (from EDID)");
  EXPECT_EQ(plain.manufacturer, "QXQ");
  EXPECT_EQ(plain.model, "12345");
  EXPECT_EQ(plain.meta.count("EDID_serial"), 0u);
  EXPECT_EQ(plain.meta["EDID_mnft"], "QXQ");
  EXPECT_EQ(plain.meta["DATA_source"], "edid");
  EXPECT_EQ(plain.meta["EDID_md5"].size(), 32u);

  EdidBuilder named;
  named.set_manufacturer("QXQ").set_text_descriptor(0, 0xfc, "Longest Model");
  named.set_text_descriptor(1, 0xff, "SN-0042");
  MadeTexts texts = texts_made_from(named, "named");
  EXPECT_EQ(texts.description, "QXQ Longest Model (from EDID)");
  EXPECT_EQ(texts.manufacturer, "QXQ");
  EXPECT_EQ(texts.model, "Longest Model");
  EXPECT_EQ(texts.meta["EDID_serial"], "SN-0042");
  EXPECT_EQ(texts.meta["EDID_model"], "Longest Model");
}

TEST_F(MakeProfile, AssignInstallsByTheMd5AndReplacesOnlyItsOwnProfile) {
  connect_display("card0-DP-1", demo_edid());
  write_file(scratch("demo.edid"), demo_edid());
  // Not registered yet: nothing to assign to.
  const RunResult unregistered = run({"make-profile", "--connector", "DP-1", "--assign"});
  EXPECT_EQ(unregistered.exit_code, 1);
  EXPECT_NE(unregistered.err.find("add-monitor"), std::string::npos) << unregistered.err;
  ASSERT_EQ(run({"add-monitor"}).exit_code, 0);
  EXPECT_EQ(profile_name(), "") << "add-monitor assigned a profile unasked";

  const RunResult made = run({"make-profile", "--connector", "DP-1", "--assign"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string name = "edid-" + md5_of_device() + ".icc";
  EXPECT_EQ(profile_name(), name);
  const std::string installed = user_icc_dir() + "/" + name;
  ASSERT_TRUE(file_exists(installed));
  // Made again (another time stamp in its header), it replaces the earlier one.
  const RunResult again = run({"make-profile", "0", "--assign", "--v2"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(read_file(installed).substr(8, 2), std::string("\x02\x40", 2));

  // A profile the user gave the display stays, unless forced.
  const std::string own = make_profile(scratch("in/calibrated.icc"), "Calibrated");
  ASSERT_EQ(run({"assign", "0", "--install", own}).exit_code, 0);
  const RunResult kept = run({"make-profile", "--edid", scratch("demo.edid"), "--assign"});
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_NE(kept.err.find("calibrated.icc"), std::string::npos) << kept.err;
  EXPECT_NE(kept.err.find("--force"), std::string::npos) << kept.err;
  EXPECT_EQ(profile_name(), "calibrated.icc");
  const RunResult forced = run({"make-profile", "0", "--assign", "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(profile_name(), name);
  EXPECT_TRUE(file_exists(user_icc_dir() + "/calibrated.icc"));
}

// The made profile waits for assign in a folder of its own below TMPDIR, which goes with it;
// without such a folder, or without an EDID_md5 to name the profile by, nothing is assigned.
TEST_F(MakeProfile, AssignStagesTheProfileBelowTmpdirAndLeavesNothingThere) {
  write_file(scratch("demo.edid"), demo_edid());
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);
  const std::string before = read_file(user_db());
  fs::create_directories(scratch("tmp"));
  write_file(scratch("file"), "");
  const struct {
    std::string tmpdir;
    const char *reason;  // NULL: assigned
  } cases[] = {{scratch("missing"), "No such file or directory"},
               {scratch("file"), "Not a directory"},
               {scratch("tmp"), nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tmpdir);
    environment_changes_ = {"TMPDIR=" + c.tmpdir};
    const RunResult made = run({"make-profile", "0", "--assign"});
    if (c.reason) {
      EXPECT_EQ(made.exit_code, 1);
      EXPECT_EQ(made.err, std::string("tintora: cannot write the profile to a temporary file: ") +
                              c.reason + "\n");
      EXPECT_EQ(read_file(user_db()), before);
    } else {
      EXPECT_EQ(made.exit_code, 0) << made.err;
      EXPECT_EQ(profile_name(), "edid-" + md5_of_device() + ".icc");
    }
  }
  EXPECT_TRUE(fs::is_empty(scratch("tmp")));

  // A device of EDID members without EDID_md5.
  put_user_db(database_text(
      R"("monitor": [{"prefix": "EDID_", "EDID_red_x": 0.64, "EDID_red_y": 0.33, "EDID_green_x": 0.3,
                      "EDID_green_y": 0.6, "EDID_blue_x": 0.15, "EDID_blue_y": 0.06,
                      "EDID_white_x": 0.3127, "EDID_white_y": 0.329, "EDID_gamma": 2.2}])"));
  const std::string unnamed = read_file(user_db());
  const RunResult nameless = run({"make-profile", "0", "--assign"});
  EXPECT_EQ(nameless.exit_code, 1);
  EXPECT_EQ(nameless.err, "tintora: device 0 has no EDID_md5 to name the profile by\n");
  EXPECT_EQ(read_file(user_db()), unnamed);
}

// With --system the made profile is installed where the system's profiles go, as assign
// --install puts them, and the user's folder gets nothing.
TEST_F(MakeProfile, SystemAssignInstallsIntoTheSystemsFolder) {
  write_file(scratch("demo.edid"), demo_edid());
  ASSERT_EQ(run({"--system", "add-monitor", scratch("demo.edid")}).exit_code, 0);
  const RunResult made = run({"--system", "make-profile", "0", "--assign"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const Json db = parse_json(read_file(system_db()));
  const char *name =
      json_string_value(json_at(db.get(), "org/zephyrane/tintora/device/monitor/[0]/profile_name"));
  ASSERT_TRUE(name) << read_file(system_db());
  EXPECT_TRUE(file_exists(system_icc_dir() + "/" + name));
  EXPECT_FALSE(file_exists(user_icc_dir() + "/" + name));
}

// Whether xy lies inside a coarse spectral locus: the CIE 1931 locus at 10 nm steps (and
// wider at its ends), which lies inside the true one wherever the true one is convex.
bool inside_coarse_locus(Xy p) {
  constexpr Xy kLocus[] = {{0.1741, 0.0050}, {0.1440, 0.0297}, {0.1241, 0.0578}, {0.0913, 0.1327},
                           {0.0454, 0.2950}, {0.0082, 0.5384}, {0.0139, 0.7502}, {0.0743, 0.8338},
                           {0.1547, 0.8059}, {0.2296, 0.7543}, {0.3016, 0.6923}, {0.3731, 0.6245},
                           {0.4441, 0.5547}, {0.5125, 0.4866}, {0.5752, 0.4242}, {0.6270, 0.3725},
                           {0.6915, 0.3083}, {0.7347, 0.2653}};
  bool inside = false;
  const size_t n = std::size(kLocus);
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Xy a = kLocus[i], b = kLocus[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

double cross(Xy o, Xy a, Xy b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

TEST_F(MakeProfile, EverySharedEdidIsMadeOrRefusedForAReasonTheTestSees) {
  const fs::path shared(TINTORA_EDID_DIR);
  std::vector<fs::path> files;
  if (fs::is_directory(shared))
    for (const auto &entry : fs::directory_iterator(shared))
      if (entry.path().extension() == ".bin") files.push_back(entry.path());
  if (files.empty()) GTEST_SKIP() << "the shared EDIDs are not at " << shared;
  std::sort(files.begin(), files.end());
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    // The display's chromaticities as the library decodes them (an unregistered display).
    const RunResult record = run({"gamut", "--edid", file, "--json", "--xy"});
    ASSERT_EQ(record.exit_code, 0) << record.err;
    const std::string bytes = read_file(file);
    std::array<Xy, 4> c;
    for (size_t i = 0; i < 8; ++i) {
      const auto ten = static_cast<unsigned>(
          (static_cast<unsigned char>(bytes[27 + i]) << 2) |
          ((static_cast<unsigned char>(bytes[25 + i / 4]) >> (6 - 2 * (i % 4))) & 3));
      (i % 2 ? c[i / 2].y : c[i / 2].x) = ten / 1024.0;
    }
    const double area = cross(c[0], c[1], c[2]) / 2;
    const double w[3] = {cross(c[0], c[1], c[3]), cross(c[1], c[2], c[3]), cross(c[2], c[0], c[3])};
    const bool white_inside =
        (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) || (w[0] <= 0 && w[1] <= 0 && w[2] <= 0);
    const bool primaries_inside =
        inside_coarse_locus(c[0]) && inside_coarse_locus(c[1]) && inside_coarse_locus(c[2]);
    const RunResult made = run({"make-profile", "--edid", file, "-o", scratch("made.icc")});
    if (std::fabs(area) < 1e-6) {
      EXPECT_EQ(made.exit_code, 1);
      EXPECT_NE(made.err.find("no triangle"), std::string::npos) << made.err;
    } else if (!white_inside) {
      EXPECT_EQ(made.exit_code, 1);
      EXPECT_NE(made.err.find("white point"), std::string::npos) << made.err;
    } else if (primaries_inside) {
      ASSERT_EQ(made.exit_code, 0) << made.err;
      // The made profile's triangle is the EDID's: the same figures, to their one decimal
      // (give or take the last, as the colorants are stored in 16-bit fractions).
      write_file(user_icc_dir() + "/made.icc", read_file(scratch("made.icc")));
      put_user_db(database_text(R"("monitor": [{"profile_name": "made.icc"}])"));
      const RunResult of_profile = run({"gamut", "0", "--json", "--xy"});
      ASSERT_EQ(of_profile.exit_code, 0) << of_profile.err;
      const Json a = parse_json(record.out), b = parse_json(of_profile.out);
      ASSERT_TRUE(a && b) << record.out << of_profile.out;
      const char *key;
      json_t *value;
      json_object_foreach(json_object_get(a.get(), "coverage_percent"), key, value) {
        EXPECT_NEAR(json_number_value(value),
                    json_number_value(json_at(b.get(), std::string("coverage_percent/") + key)),
                    0.11)
            << key;
      }
      fs::remove(user_icc_dir() + "/made.icc");
      fs::remove(user_db());
    }
  }
}

// make-profile N draws the profile from the device's members: their gamma when it is one an
// EDID can hold (1.00 to 3.54, as a number or its text), else 2.2; chromaticities that make no
// display are refused with the reason, and nothing is written.
TEST_F(MakeProfile, ADevicesMembersMakeItsProfileOrSayWhyNot) {
  const auto device = [](const std::array<Xy, 4> &c, const std::string &gamma) {
    const char *names[] = {"red", "green", "blue", "white"};
    std::string members;
    for (size_t i = 0; i < 4; ++i)
      members += std::string(i ? ", " : "") + "\"" + names[i] + "_x\": " + std::to_string(c[i].x) +
                 ", \"" + names[i] + "_y\": " + std::to_string(c[i].y);
    if (!gamma.empty()) members += ", \"gamma\": " + gamma;
    return database_text("\"monitor\": [{" + members + "}]");
  };
  const struct {
    const char *gamma;
    double expected;
  } gammas[] = {{"\"2.4\"", 2.4}, {"1", 1.0},     {"3.54", 3.54},    {"3.6", 2.2},
                {"\"0.9\"", 2.2}, {"\"x\"", 2.2}, {"\"2.4 \"", 2.2}, {"", 2.2}};
  for (const auto &g : gammas) {
    SCOPED_TRACE(g.gamma);
    put_user_db(device(kSrgb, g.gamma));
    const RunResult made = run({"make-profile", "0", "-o", scratch("dev.icc")});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string icc = read_file(scratch("dev.icc"));
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    ASSERT_TRUE(profile);
    const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile, cmsSigRedTRCTag));
    ASSERT_TRUE(curve);
    EXPECT_NEAR(cmsEstimateGamma(curve, 0.001), g.expected, 0.005);
    cmsCloseProfile(profile);
  }
  const struct {
    std::array<Xy, 4> colours;
    const char *reason;
  } refusals[] = {
      {{}, "its primaries make no triangle of positive area"},
      {{{{0.64, 0.33}, {0.05, 0.9}, {0.15, 0.06}, {0.3127, 0.329}}},
       "a primary lies outside the spectral locus"},
      {{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.2, 0.5}}},
       "its white point lies outside the triangle of its primaries"},
  };
  for (const auto &r : refusals) {
    SCOPED_TRACE(r.reason);
    put_user_db(device(r.colours, ""));
    const RunResult refused = run({"make-profile", "0", "-o", scratch("bad.icc")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              std::string("tintora: no profile is made of device 0: ") + r.reason + "\n");
    EXPECT_FALSE(file_exists(scratch("bad.icc")));
  }
  put_user_db(database_text(R"("monitor": [{"red_x": 0.64, "red_y": 0.33}])"));
  const RunResult partial = run({"make-profile", "0", "-o", scratch("bad.icc")});
  EXPECT_EQ(partial.exit_code, 1);
  EXPECT_EQ(partial.err, "tintora: device 0 has no chromaticity data\n");
  EXPECT_FALSE(file_exists(scratch("bad.icc")));
}

}  // namespace
}  // namespace tintora::test::cli
