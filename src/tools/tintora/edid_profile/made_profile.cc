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

// Where the header's creation date and time stand: six big-endian 16-bit numbers (ICC.1, 7.2.1).
constexpr size_t kCreationDateOffset = 24;
constexpr size_t kCreationDateSize = 12;
// The date every made profile carries (2000-01-01 00:00:00): a made profile depends on its
// EDID alone, so making it again gives the same bytes. `tintora apply --edid-profiles` then
// sets the same properties each time, and `tintora verify` can tell them from others.
constexpr unsigned char kFixedCreationDate[kCreationDateSize] = {0x07, 0xd0, 0, 1, 0, 1,
                                                                 0,    0,    0, 0, 0, 0};

// The saved profile with the fixed creation date and the profile ID of that text. Little CMS
// stamps the time of the call and offers no setter for it, so the saved header is changed and
// read again, and the ID computed over the new header.
std::optional<std::string> with_fixed_date(cmsContext context, std::string bytes) {
  if (bytes.size() < kCreationDateOffset + kCreationDateSize) return std::nullopt;
  bytes.replace(kCreationDateOffset, kCreationDateSize,
                reinterpret_cast<const char *>(kFixedCreationDate), kCreationDateSize);
  const Profile again(
      cmsOpenProfileFromMemTHR(context, bytes.data(), static_cast<cmsUInt32Number>(bytes.size())),
      cmsCloseProfile);
  if (!again || !cmsMD5computeID(again.get())) return std::nullopt;
  return saved(again.get());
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
  const std::optional<std::string> bytes = saved(p);
  if (!bytes) return std::nullopt;
  return with_fixed_date(context.get(), *bytes);
}

}  // namespace tintora::edid_profile
