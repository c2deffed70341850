// What keeps a profile from being made, the serials that tell monitors apart, and when a meta
// tag names a display.
#include <gtest/gtest.h>

#include <cmath>

#include "chromaticities.hh"
#include "locus.hh"
#include "identity.hh"

namespace {

using tintora::edid_profile::Chromaticities;
using tintora::edid_profile::DisplayIdentity;
using tintora::edid_profile::Fault;

constexpr tintora::gamut::Point kD65 = {0.3127, 0.3290};

TEST(MadeProfileChecks, FaultsOfChromaticities) {
  struct Case {
    const char *name;
    Chromaticities chromaticities;
    Fault fault;
  };
  const Case cases[] = {
      {"sRGB", {{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, kD65}, Fault::kNone},
      {"Rec. 2020, its primaries on the locus",
       {{{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}}, kD65},
       Fault::kNone},
      {"all zero, as EDIDs without colorimetry have", {{}, {}}, Fault::kNoArea},
      {"three primaries on one line",
       {{{{0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}}}, kD65},
       Fault::kNoArea},
      {"two primaries the same",
       {{{{0.64, 0.33}, {0.64, 0.33}, {0.15, 0.06}}}, kD65},
       Fault::kNoArea},
      {"green beyond the locus",
       {{{{0.64, 0.33}, {0.05, 0.90}, {0.15, 0.06}}}, kD65},
       Fault::kOutsideLocus},
      {"blue below the line of purples",
       {{{{0.64, 0.33}, {0.30, 0.60}, {0.30, 0.01}}}, kD65},
       Fault::kOutsideLocus},
      {"x and y swapped",
       {{{{0.33, 0.64}, {0.60, 0.30}, {0.06, 0.15}}}, kD65},
       Fault::kOutsideLocus},
      {"white outside the triangle",
       {{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, {0.2, 0.5}},
       Fault::kWhiteOutside},
      {"white zero", {{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, {0, 0}}, Fault::kWhiteOutside},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tintora::edid_profile::fault_of(c.chromaticities), c.fault) << c.name;
}

// A point at the height of one of the locus's own points: a little to the inside of the locus
// it is inside, a little to the outside it is not, also where the crossing count meets the
// locus at a point rather than along an edge.
TEST(MadeProfileChecks, PointsLevelWithALocusPointAreInsideOnTheirSideOnly) {
  using tintora::edid_profile::inside_locus;
  const auto locus = tintora::gamut::spectral_locus();
  constexpr double kStep = 0.02;  // far beyond the tolerance on the locus, inside its width
  int checked = 0;
  for (size_t i = 1; i + 1 < locus.size(); ++i) {
    const tintora::gamut::Point p = locus[i].xy;
    // Where the locus rises or falls through the point's height; its top and the ends of the
    // line of purples have both sides outside.
    const double before = locus[i - 1].xy.y, after = locus[i + 1].xy.y;
    if (!((before < p.y && p.y < after) || (before > p.y && p.y > after))) continue;
    if (p.y < 0.1 || p.y > 0.8 || std::fabs(after - before) < 1e-3) continue;  // red end: flat
    // Blue end first, the locus rises on its left side and falls on its right side.
    const double inward = after > before ? kStep : -kStep;
    SCOPED_TRACE(locus[i].nanometres);
    EXPECT_TRUE(inside_locus({p.x + inward, p.y}));
    EXPECT_FALSE(inside_locus({p.x - inward, p.y}));
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST(MadeProfileChecks, TheSrgbFlagWantsSrgbsPrimariesWithinHalfAHundredth) {
  const tintora::gamut::Triangle srgb = {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
  EXPECT_FALSE(tintora::edid_profile::primaries_differ_from_srgb(srgb));
  tintora::gamut::Triangle near = srgb;
  near[1].y += 0.0049;
  EXPECT_FALSE(tintora::edid_profile::primaries_differ_from_srgb(near));
  near[1].y += 0.0002;
  EXPECT_TRUE(tintora::edid_profile::primaries_differ_from_srgb(near));
}

TEST(MadeProfileChecks, OnlyRealSerialsCount) {
  // The library's rule: a lone character ("1") is one repeated, as the device lookup sees it.
  for (const char *placeholder : {"", "0", "1", "16843009", "00000000", "1111", "AAAA",
                                  "SerialNumber", "SERIALNUMBER", "serialnumber"})
    EXPECT_FALSE(tintora::edid_profile::is_real_serial(placeholder)) << '"' << placeholder << '"';
  for (const char *real : {"S8F00066019", "21573", "A1A1", "SerialNumber2"})
    EXPECT_TRUE(tintora::edid_profile::is_real_serial(real)) << real;
}

TEST(MadeProfileChecks, AMetaTagNamesADisplayByItsMd5ElseByARealSerial) {
  const DisplayIdentity display = {"0123456789abcdef0123456789abcdef", "TTR", "Tintora", "TD24",
                                   "A1"};
  using Meta = tintora::edid_profile::MetaEntries;
  const Meta made = tintora::edid_profile::made_profile_meta(display);
  EXPECT_TRUE(tintora::edid_profile::meta_names_display(made, display));
  EXPECT_TRUE(tintora::edid_profile::meta_says_made_from_edid(made));
  EXPECT_TRUE(tintora::edid_profile::meta_names_display(
      Meta{{"EDID_md5", "0123456789ABCDEF0123456789ABCDEF"}}, display));
  // An MD5 decides alone: another EDID of the same model and serial is another display.
  EXPECT_FALSE(tintora::edid_profile::meta_names_display(
      Meta{{"EDID_md5", "ffffffffffffffffffffffffffffffff"},
           {"EDID_mnft", "TTR"},
           {"EDID_model", "TD24"},
           {"EDID_serial", "A1"}},
      display));
  const Meta by_serial = {{"EDID_mnft", "TTR"}, {"EDID_model", "TD24"}, {"EDID_serial", "A1"}};
  EXPECT_TRUE(tintora::edid_profile::meta_names_display(by_serial, display));
  // A placeholder serial names every panel of the model, so none.
  DisplayIdentity placeholder = display;
  placeholder.serial = "0";
  EXPECT_FALSE(tintora::edid_profile::meta_names_display(
      Meta{{"EDID_mnft", "TTR"}, {"EDID_model", "TD24"}, {"EDID_serial", "0"}}, placeholder));
  EXPECT_FALSE(tintora::edid_profile::meta_says_made_from_edid(by_serial));
  // A placeholder serial stays out of the made profile's tag.
  EXPECT_EQ(tintora::edid_profile::meta_value(tintora::edid_profile::made_profile_meta(placeholder),
                                              "EDID_serial"),
            "");
  EXPECT_EQ(tintora::edid_profile::made_profile_file_name(display),
            "edid-0123456789abcdef0123456789abcdef.icc");
}

}  // namespace
