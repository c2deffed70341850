#include "calibration.hh"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tintora::cli {
namespace {

// Little CMS reports what it cannot read through this hook; the caller says it in its own
// words.
void ignore_lcms_error(cmsContext, cmsUInt32Number, const char *) {}

uint16_t ramp_value(double level) {
  return static_cast<uint16_t>(std::lround(std::clamp(level, 0.0, 1.0) * 65535.0));
}

std::vector<uint16_t> sampled(const cmsToneCurve *curve, size_t size) {
  std::vector<uint16_t> ramp(size);
  const double last = size > 1 ? static_cast<double>(size - 1) : 1.0;
  for (size_t i = 0; i < size; ++i)
    ramp[i] = ramp_value(
        cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(static_cast<double>(i) / last)));
  return ramp;
}

std::optional<Calibration> calibration_of(cmsHPROFILE profile, size_t size) {
  if (!cmsIsTag(profile, cmsSigVcgtTag)) return Calibration{linear_ramps(size), false};
  const auto *curves = static_cast<cmsToneCurve **>(cmsReadTag(profile, cmsSigVcgtTag));
  if (!curves || !curves[0] || !curves[1] || !curves[2]) return std::nullopt;
  return Calibration{{sampled(curves[0], size), sampled(curves[1], size), sampled(curves[2], size)},
                     true};
}

// The profile's size as its header gives it (big-endian, the first four bytes): a file cut
// short, or with something after the profile, is not a profile to put on a display.
bool whole_profile(const std::string &bytes) {
  uint32_t declared = 0;
  for (size_t i = 0; i < 4; ++i) declared = declared << 8 | static_cast<unsigned char>(bytes[i]);
  return declared == bytes.size();
}

}  // namespace

GammaRamps linear_ramps(size_t size) {
  std::vector<uint16_t> ramp(size);
  const double last = size > 1 ? static_cast<double>(size - 1) : 1.0;
  for (size_t i = 0; i < size; ++i) ramp[i] = ramp_value(static_cast<double>(i) / last);
  return {ramp, ramp, ramp};
}

std::optional<Calibration> profile_calibration(const std::string &profile, size_t size) {
  if (profile.size() < 128 || profile.size() > std::numeric_limits<cmsUInt32Number>::max() ||
      !whole_profile(profile))
    return std::nullopt;
  cmsContext context = cmsCreateContext(nullptr, nullptr);
  if (!context) return std::nullopt;
  cmsSetLogErrorHandlerTHR(context, ignore_lcms_error);
  cmsHPROFILE handle = cmsOpenProfileFromMemTHR(context, profile.data(),
                                                static_cast<cmsUInt32Number>(profile.size()));
  std::optional<Calibration> calibration = handle ? calibration_of(handle, size) : std::nullopt;
  if (handle) cmsCloseProfile(handle);
  cmsDeleteContext(context);
  return calibration;
}

size_t ramp_difference(const GammaRamps &a, const GammaRamps &b) {
  if (a.red.size() != b.red.size() || a.green.size() != b.green.size() ||
      a.blue.size() != b.blue.size())
    return SIZE_MAX;
  size_t most = 0;
  const auto compare = [&](const std::vector<uint16_t> &x, const std::vector<uint16_t> &y) {
    for (size_t i = 0; i < x.size(); ++i)
      most = std::max<size_t>(most, static_cast<size_t>(std::abs(int{x[i]} - int{y[i]})));
  };
  compare(a.red, b.red);
  compare(a.green, b.green);
  compare(a.blue, b.blue);
  return most;
}

size_t ramp_tolerance(size_t size) {
  return size > 1 ? 65535 / (2 * (size - 1)) : 0;
}

}  // namespace tintora::cli
