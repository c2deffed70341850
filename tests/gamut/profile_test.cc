// The profile's triangle: the display's own primaries back from colorant tags that Little CMS
// wrote adapted to D50, whichever way the profile records that adaptation.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>

#include "colorants.hh"
#include "saved_profile.hh"

namespace {

using tintora::gamut::Point;

using tintora::test::saved;

cmsHPROFILE rgb_profile(const cmsCIExyYTRIPLE &primaries, const cmsCIExyY &white) {
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve *curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

constexpr cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
constexpr cmsCIExyYTRIPLE kDisplayP3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};

void expect_primaries(const std::optional<tintora::gamut::Gamut> &gamut,
                      const cmsCIExyYTRIPLE &want) {
  ASSERT_TRUE(gamut);
  const cmsCIExyY rows[3] = {want.Red, want.Green, want.Blue};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(gamut->primaries[i].x, rows[i].x, 5e-4) << "primary " << i;
    EXPECT_NEAR(gamut->primaries[i].y, rows[i].y, 5e-4) << "primary " << i;
  }
  ASSERT_TRUE(gamut->white);
  EXPECT_NEAR(gamut->white->x, kD65.x, 5e-4);
  EXPECT_NEAR(gamut->white->y, kD65.y, 5e-4);
}

TEST(GamutProfile, ColorantsComeBackAsTheDisplaysPrimaries) {
  // Little CMS's built-in sRGB profile and a Display P3 profile, both with a chad tag.
  expect_primaries(tintora::gamut::profile_gamut(saved(cmsCreate_sRGBProfile())),
                   {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}});
  expect_primaries(tintora::gamut::profile_gamut(saved(rgb_profile(kDisplayP3, kD65))), kDisplayP3);
  // An older profile: no chad tag, its media white point the display's own white.
  cmsHPROFILE old = rgb_profile(kDisplayP3, kD65);
  cmsSetProfileVersion(old, 2.1);
  cmsWriteTag(old, cmsSigChromaticAdaptationTag, nullptr);
  cmsCIEXYZ white;
  cmsxyY2XYZ(&white, &kD65);
  cmsWriteTag(old, cmsSigMediaWhitePointTag, &white);
  const std::string bytes = saved(old);
  cmsHPROFILE reread = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  ASSERT_TRUE(reread);
  EXPECT_FALSE(cmsIsTag(reread, cmsSigChromaticAdaptationTag));
  cmsCloseProfile(reread);
  expect_primaries(tintora::gamut::profile_gamut(bytes), kDisplayP3);
}

// An older profile whose media white point is missing or has no brightness gives nothing to
// take the colorants back with: they are read as they are stored.
TEST(GamutProfile, WithoutAUsableWhiteTheColorantsAreTakenAsStored) {
  const cmsCIEXYZ dark = {0.9, 0, 0.8}, negative = {0.95, -1, 1.09};
  for (const cmsCIEXYZ *white : {static_cast<const cmsCIEXYZ *>(nullptr), &dark, &negative}) {
    SCOPED_TRACE(white ? white->Y : 1);
    cmsHPROFILE profile = rgb_profile(kDisplayP3, kD65);
    cmsSetProfileVersion(profile, 2.1);
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigChromaticAdaptationTag, nullptr));
    ASSERT_TRUE(cmsWriteTag(profile, cmsSigMediaWhitePointTag, white));
    const std::string bytes = saved(profile);
    cmsHPROFILE reread = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_TRUE(reread);
    ASSERT_EQ(cmsIsTag(reread, cmsSigMediaWhitePointTag), white != nullptr);
    cmsCIExyY stored[3];
    const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                    cmsSigBlueColorantTag};
    for (size_t i = 0; i < 3; ++i)
      cmsXYZ2xyY(&stored[i], static_cast<const cmsCIEXYZ *>(cmsReadTag(reread, tags[i])));
    cmsCloseProfile(reread);
    const auto gamut = tintora::gamut::profile_gamut(bytes);
    ASSERT_TRUE(gamut);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(gamut->primaries[i].x, stored[i].x, 1e-9) << "primary " << i;
      EXPECT_NEAR(gamut->primaries[i].y, stored[i].y, 1e-9) << "primary " << i;
    }
    // Stored adapted to D50, they are not the display's own primaries.
    EXPECT_GT(std::fabs(gamut->primaries[2].y - kDisplayP3.Blue.y), 5e-3);
  }
}

TEST(GamutProfile, AnythingElseHasNoTriangle) {
  EXPECT_FALSE(tintora::gamut::profile_gamut(""));
  EXPECT_FALSE(tintora::gamut::profile_gamut(std::string(200, 'x')));
  EXPECT_FALSE(tintora::gamut::profile_gamut(saved(cmsCreateLab4Profile(nullptr))));
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
  EXPECT_FALSE(tintora::gamut::profile_gamut(saved(cmsCreateGrayProfile(cmsD50_xyY(), gamma))));
  cmsFreeToneCurve(gamma);
  // Every truncation of a good profile reads as none or as a triangle, never a crash.
  const std::string whole = saved(cmsCreate_sRGBProfile());
  for (size_t length = 0; length < whole.size(); length += 7)
    (void)tintora::gamut::profile_gamut(std::string_view(whole).substr(0, length));
}

}  // namespace
