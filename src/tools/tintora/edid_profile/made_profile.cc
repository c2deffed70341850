#include "made_profile.hh"

#include <lcms2.h>

#include <memory>
#include <type_traits>

#include "meta_tag.hh"

namespace tintora::edid_profile {
namespace {

// Little CMS's messages are not wanted: a profile it cannot make is reported by the caller.
void ignore_lcms_error(cmsContext, cmsUInt32Number, const char *) {}

constexpr double kVersion2 = 2.4;
constexpr const char *kCopyright = "No copyright, use freely";

using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, decltype(&cmsDeleteContext)>;
using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// Writes text as a multi-localised text tag; Little CMS writes it as the profile's version
// expects (textDescriptionType in version 2, multiLocalizedUnicodeType in version 4).
bool write_text(cmsHPROFILE profile, cmsTagSignature tag, const std::string &text) {
  cmsMLU *mlu = cmsMLUalloc(cmsGetProfileContextID(profile), 1);
  if (!mlu) return false;
  const bool written =
      cmsMLUsetWide(mlu, "en", "US", wide_text(text).c_str()) && cmsWriteTag(profile, tag, mlu);
  cmsMLUfree(mlu);
  return written;
}

cmsHPROFILE rgb_profile(cmsContext context, const ProfileRequest &request) {
  const Chromaticities &c = request.chromaticities;
  const cmsCIExyY white = {c.white.x, c.white.y, 1.0};
  const cmsCIExyYTRIPLE primaries = {{c.primaries[0].x, c.primaries[0].y, 1.0},
                                     {c.primaries[1].x, c.primaries[1].y, 1.0},
                                     {c.primaries[2].x, c.primaries[2].y, 1.0}};
  cmsToneCurve *gamma = cmsBuildGamma(context, request.gamma);
  if (!gamma) return nullptr;
  cmsToneCurve *curves[3] = {gamma, gamma, gamma};
  // Adapts the colorants to D50 with the Bradford transform, and records that in chad.
  cmsHPROFILE profile = cmsCreateRGBProfileTHR(context, &white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

// A version 2 display profile says its display's white in wtpt, and readers of version 2
// adapt from it themselves: chad is a version 4 tag.
bool make_version2(cmsHPROFILE profile, const Chromaticities &c) {
  cmsSetProfileVersion(profile, kVersion2);
  const cmsCIExyY white_xyY = {c.white.x, c.white.y, 1.0};
  cmsCIEXYZ white;
  cmsxyY2XYZ(&white, &white_xyY);
  return cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white) &&
         cmsWriteTag(profile, cmsSigChromaticAdaptationTag, nullptr);
}

std::optional<std::string> saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return std::nullopt;
  std::string bytes(size, '\0');
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::optional<std::string> make_display_profile(const ProfileRequest &request) {
  const Context context(cmsCreateContext(nullptr, nullptr), cmsDeleteContext);
  if (!context) return std::nullopt;
  cmsSetLogErrorHandlerTHR(context.get(), ignore_lcms_error);
  const Profile profile(rgb_profile(context.get(), request), cmsCloseProfile);
  if (!profile) return std::nullopt;
  cmsHPROFILE p = profile.get();
  const DisplayIdentity &identity = request.identity;
  const bool complete =
      write_text(p, cmsSigProfileDescriptionTag, made_profile_description(identity)) &&
      write_text(p, cmsSigCopyrightTag, kCopyright) &&
      (identity.manufacturer.empty() ||
       write_text(p, cmsSigDeviceMfgDescTag, identity.manufacturer)) &&
      (identity.model.empty() || write_text(p, cmsSigDeviceModelDescTag, identity.model)) &&
      write_meta(p, made_profile_meta(identity)) &&
      (!request.version2 || make_version2(p, request.chromaticities));
  if (!complete) return std::nullopt;
  // Written last: Little CMS computes the profile ID over the finished header and tags.
  if (!cmsMD5computeID(p)) return std::nullopt;
  return saved(p);
}

}  // namespace tintora::edid_profile
