#include "colorants.hh"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <type_traits>

namespace tintora::gamut {
namespace {

// What Little CMS cannot read ends as "no profile" here; its own messages are not wanted.
void ignore_lcms_error(cmsContext, cmsUInt32Number, const char *) {}

struct ContextCloser {
  void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileCloser {
  void operator()(void *profile) const { cmsCloseProfile(static_cast<cmsHPROFILE>(profile)); }
};

using Matrix = std::array<double, 9>;  // row by row

std::optional<Matrix> inverse(const Matrix &m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  return Matrix{(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                (m[0] * m[4] - m[1] * m[3]) / det};
}

cmsCIEXYZ times(const Matrix &m, const cmsCIEXYZ &v) {
  return {m[0] * v.X + m[1] * v.Y + m[2] * v.Z, m[3] * v.X + m[4] * v.Y + m[5] * v.Z,
          m[6] * v.X + m[7] * v.Y + m[8] * v.Z};
}

// The colorant as the display emits it, from its D50-adapted tag value.
class Unadaptation {
 public:
  explicit Unadaptation(cmsHPROFILE profile) {
    if (const auto *chad =
            static_cast<const double *>(cmsReadTag(profile, cmsSigChromaticAdaptationTag))) {
      Matrix m;
      for (size_t i = 0; i < 9; ++i) m[i] = chad[i];
      undo_ = inverse(m);
      valid_ = undo_.has_value();
      return;
    }
    const auto *white =
        static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
    if (white && white->Y > 0) media_white_ = *white;
  }

  bool valid() const { return valid_; }

  cmsCIEXYZ operator()(const cmsCIEXYZ &adapted) const {
    if (undo_) return times(*undo_, adapted);
    if (!media_white_) return adapted;
    cmsCIEXYZ result;
    if (!cmsAdaptToIlluminant(&result, cmsD50_XYZ(), &*media_white_, &adapted)) return adapted;
    return result;
  }

 private:
  std::optional<Matrix> undo_;
  std::optional<cmsCIEXYZ> media_white_;
  bool valid_ = true;
};

std::optional<Point> chromaticity(const cmsCIEXYZ &xyz) {
  const double sum = xyz.X + xyz.Y + xyz.Z;
  if (!std::isfinite(sum) || !(sum > 1e-9)) return std::nullopt;
  const Point xy = {xyz.X / sum, xyz.Y / sum};
  if (!std::isfinite(xy.x) || !std::isfinite(xy.y)) return std::nullopt;
  return xy;
}

}  // namespace

std::optional<Gamut> profile_gamut(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextCloser> context(
      cmsCreateContext(nullptr, nullptr));
  if (!context) return std::nullopt;
  cmsSetLogErrorHandlerTHR(context.get(), ignore_lcms_error);
  const std::unique_ptr<void, ProfileCloser> profile(cmsOpenProfileFromMemTHR(
      context.get(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
  if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData) return std::nullopt;
  const Unadaptation unadapt(profile.get());
  if (!unadapt.valid()) return std::nullopt;
  constexpr cmsTagSignature kColorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                            cmsSigBlueColorantTag};
  Gamut gamut;
  cmsCIEXYZ white = {0, 0, 0};
  for (size_t i = 0; i < 3; ++i) {
    const auto *tag = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile.get(), kColorants[i]));
    if (!tag) return std::nullopt;
    const cmsCIEXYZ colorant = unadapt(*tag);
    const std::optional<Point> xy = chromaticity(colorant);
    if (!xy) return std::nullopt;
    gamut.primaries[i] = *xy;
    white = {white.X + colorant.X, white.Y + colorant.Y, white.Z + colorant.Z};
  }
  gamut.white = chromaticity(white);  // full drive of all three channels
  return gamut;
}

}  // namespace tintora::gamut
