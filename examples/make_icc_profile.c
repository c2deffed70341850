/* Writes a small ICC profile with Little CMS: the sRGB display profile, or with --printer
 * the same colorants in an output (printer) class profile, with the given description.
 * The example profile of the tour and the tests' profiles are made by this program, so
 * nothing is copied in from elsewhere.
 *
 *   make_icc_profile [--printer] DESCRIPTION OUTPUT
 */
#include <lcms2.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  int printer = argc > 1 && strcmp(argv[1], "--printer") == 0;
  if (argc != 3 + printer) {
    fprintf(stderr, "usage: %s [--printer] DESCRIPTION OUTPUT\n", argv[0]);
    return 2;
  }
  const char *description = argv[1 + printer];
  const char *output = argv[2 + printer];
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsMLU *text = cmsMLUalloc(NULL, 1);
  int ok = profile && text && cmsMLUsetASCII(text, "en", "US", description) &&
           cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  if (ok && printer) cmsSetDeviceClass(profile, cmsSigOutputClass);
  ok = ok && cmsSaveProfileToFile(profile, output);
  if (text) cmsMLUfree(text);
  if (profile) cmsCloseProfile(profile);
  if (!ok) {
    fprintf(stderr, "%s: could not write %s\n", argv[0], output);
    return 1;
  }
  return 0;
}
