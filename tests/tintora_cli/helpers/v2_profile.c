/* Writes Little CMS's sRGB display profile as an ICC version 2 profile, the version
 * ArgyllCMS's iccvcgt reads, so that the X tests can give it calibration curves made by
 * ArgyllCMS; with PADDING, a private tag of that many bytes makes the profile large.
 *   v2_profile OUTPUT [PADDING] */
#include <lcms2.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: v2_profile OUTPUT [PADDING]\n");
    return 2;
  }
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) return 1;
  cmsSetProfileVersion(profile, 2.4);
  int ok = 1;
  if (argc == 3) {
    const size_t size = strtoul(argv[2], NULL, 10);
    unsigned char *padding = calloc(size ? size : 1, 1);
    for (size_t i = 0; padding && i < size; ++i) padding[i] = (unsigned char)(i * 7);
    ok = padding && cmsWriteRawTag(profile, (cmsTagSignature)0x7A747374 /* 'ztst' */, padding,
                                   (cmsUInt32Number)size);
    free(padding);
  }
  ok = ok && cmsSaveProfileToFile(profile, argv[1]);
  cmsCloseProfile(profile);
  return ok ? 0 : 1;
}
