/* Writes Little CMS's sRGB display profile as an ICC version 2 profile, the version
 * ArgyllCMS's iccvcgt reads, so that the X tests can give it calibration curves made by
 * ArgyllCMS:  v2_profile OUTPUT */
#include <lcms2.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: v2_profile OUTPUT\n");
    return 2;
  }
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) return 1;
  cmsSetProfileVersion(profile, 2.4);
  int ok = cmsSaveProfileToFile(profile, argv[1]);
  cmsCloseProfile(profile);
  return ok ? 0 : 1;
}
