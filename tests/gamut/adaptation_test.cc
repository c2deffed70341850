// RGB profiles whose colorants cannot be taken back to the display's own: a chromatic
// adaptation that cannot be undone (a singular chad tag) or a missing colorant give no
// triangle rather than one in the wrong white.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>

#include "colorants.hh"
#include "saved_profile.hh"

namespace {

using tintora::test::saved;

TEST(GamutAdaptation, AProfileWhoseAdaptationCannotBeUndoneHasNoTriangle) {
  // The unchanged profile has one, so what follows fails for the tag alone.
  ASSERT_TRUE(tintora::gamut::profile_gamut(saved(cmsCreate_sRGBProfile())));
  const cmsFloat64Number singular[9] = {1, 0, 0, 0, 1, 0, 1, 1, 0};  // row 3 = row 1 + row 2
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  ASSERT_TRUE(cmsWriteTag(profile, cmsSigChromaticAdaptationTag, singular));
  EXPECT_FALSE(tintora::gamut::profile_gamut(saved(profile)));
}

TEST(GamutAdaptation, AProfileWithoutOneColorantHasNoTriangle) {
  for (const cmsTagSignature tag :
       {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsWriteTag(profile, tag, nullptr));  // removes the tag
    EXPECT_FALSE(tintora::gamut::profile_gamut(saved(profile))) << tag;
  }
}

}  // namespace
