#include "locus.hh"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintora::gamut {
namespace {

// The CIE 1931 2 degree standard observer's colour-matching functions x-bar, y-bar, z-bar from
// 380 nm to 780 nm in steps of 5 nm, as the CIE tabulates them (CIE 15:2004, Colorimetry,
// 3rd edition, table T.4; the same values as ISO/CIE 11664-1:2019). Only their ratios matter
// here: they give the chromaticities of the spectral locus.
struct MatchingFunctions {
  int nanometres;
  double x_bar, y_bar, z_bar;
};

constexpr MatchingFunctions kObserver1931[] = {
    {380, 0.001368, 0.000039, 0.006450}, {385, 0.002236, 0.000064, 0.010550},
    {390, 0.004243, 0.000120, 0.020050}, {395, 0.007650, 0.000217, 0.036210},
    {400, 0.014310, 0.000396, 0.067850}, {405, 0.023190, 0.000640, 0.110200},
    {410, 0.043510, 0.001210, 0.207400}, {415, 0.077630, 0.002180, 0.371300},
    {420, 0.134380, 0.004000, 0.645600}, {425, 0.214770, 0.007300, 1.039050},
    {430, 0.283900, 0.011600, 1.385600}, {435, 0.328500, 0.016840, 1.622960},
    {440, 0.348280, 0.023000, 1.747060}, {445, 0.348060, 0.029800, 1.782600},
    {450, 0.336200, 0.038000, 1.772110}, {455, 0.318700, 0.048000, 1.744100},
    {460, 0.290800, 0.060000, 1.669200}, {465, 0.251100, 0.073900, 1.528100},
    {470, 0.195360, 0.090980, 1.287640}, {475, 0.142100, 0.112600, 1.041900},
    {480, 0.095640, 0.139020, 0.812950}, {485, 0.057950, 0.169300, 0.616200},
    {490, 0.032010, 0.208020, 0.465180}, {495, 0.014700, 0.258600, 0.353300},
    {500, 0.004900, 0.323000, 0.272000}, {505, 0.002400, 0.407300, 0.212300},
    {510, 0.009300, 0.503000, 0.158200}, {515, 0.029100, 0.608200, 0.111700},
    {520, 0.063270, 0.710000, 0.078250}, {525, 0.109600, 0.793200, 0.057250},
    {530, 0.165500, 0.862000, 0.042160}, {535, 0.225750, 0.914850, 0.029840},
    {540, 0.290400, 0.954000, 0.020300}, {545, 0.359700, 0.980300, 0.013400},
    {550, 0.433450, 0.994950, 0.008750}, {555, 0.512050, 1.000000, 0.005750},
    {560, 0.594500, 0.995000, 0.003900}, {565, 0.678400, 0.978600, 0.002750},
    {570, 0.762100, 0.952000, 0.002100}, {575, 0.842500, 0.915400, 0.001800},
    {580, 0.916300, 0.870000, 0.001650}, {585, 0.978600, 0.816300, 0.001400},
    {590, 1.026300, 0.757000, 0.001100}, {595, 1.056700, 0.694900, 0.001000},
    {600, 1.062200, 0.631000, 0.000800}, {605, 1.045600, 0.566800, 0.000600},
    {610, 1.002600, 0.503000, 0.000340}, {615, 0.938400, 0.441200, 0.000240},
    {620, 0.854450, 0.381000, 0.000190}, {625, 0.751400, 0.321000, 0.000100},
    {630, 0.642400, 0.265000, 0.000050}, {635, 0.541900, 0.217000, 0.000030},
    {640, 0.447900, 0.175000, 0.000020}, {645, 0.360800, 0.138200, 0.000010},
    {650, 0.283500, 0.107000, 0.000000}, {655, 0.218700, 0.081600, 0.000000},
    {660, 0.164900, 0.061000, 0.000000}, {665, 0.121200, 0.044580, 0.000000},
    {670, 0.087400, 0.032000, 0.000000}, {675, 0.063600, 0.023200, 0.000000},
    {680, 0.046770, 0.017000, 0.000000}, {685, 0.032900, 0.011920, 0.000000},
    {690, 0.022700, 0.008210, 0.000000}, {695, 0.015840, 0.005723, 0.000000},
    {700, 0.011359, 0.004102, 0.000000}, {705, 0.008111, 0.002929, 0.000000},
    {710, 0.005790, 0.002091, 0.000000}, {715, 0.004109, 0.001484, 0.000000},
    {720, 0.002899, 0.001047, 0.000000}, {725, 0.002049, 0.000740, 0.000000},
    {730, 0.001440, 0.000520, 0.000000}, {735, 0.001000, 0.000361, 0.000000},
    {740, 0.000690, 0.000249, 0.000000}, {745, 0.000476, 0.000172, 0.000000},
    {750, 0.000332, 0.000120, 0.000000}, {755, 0.000235, 0.000085, 0.000000},
    {760, 0.000166, 0.000060, 0.000000}, {765, 0.000117, 0.000042, 0.000000},
    {770, 0.000083, 0.000030, 0.000000}, {775, 0.000059, 0.000021, 0.000000},
    {780, 0.000042, 0.000015, 0.000000},
};

constexpr int kFirstNanometres = 380;
constexpr int kLastNanometres = 780;
constexpr int kTableStep = 5;
constexpr std::size_t kTableRows = std::size(kObserver1931);
constexpr std::size_t kLocusPoints = kLastNanometres - kFirstNanometres + 1;  // every nm

// One matching function between the tabulated wavelengths, by a Catmull-Rom cubic through the
// four nearest rows. The functions are smooth, so this stays close to the CIE's own 1 nm table,
// and the locus drawn from it is a curve where straight 5 nm chords would show corners (the
// chromaticity of a linear blend of two rows lies on the straight line between them).
double interpolated(double MatchingFunctions::*function, int nanometres) {
  const int offset = nanometres - kFirstNanometres;
  const int i = std::min(offset / kTableStep, int(kTableRows) - 2);
  const double t = double(offset - i * kTableStep) / kTableStep;
  auto row = [&](int k) { return kObserver1931[std::clamp(k, 0, int(kTableRows) - 1)].*function; };
  const double f0 = row(i - 1), f1 = row(i), f2 = row(i + 1), f3 = row(i + 2);
  const double value = 0.5 * (2 * f1 + (f2 - f0) * t + (2 * f0 - 5 * f1 + 4 * f2 - f3) * t * t +
                              (3 * f1 - f0 - 3 * f2 + f3) * t * t * t);
  return std::max(value, 0.0);  // a cubic may dip below zero where a function ends
}

std::array<LocusPoint, kLocusPoints> make_locus() {
  std::array<LocusPoint, kLocusPoints> locus;
  for (std::size_t i = 0; i < kLocusPoints; ++i) {
    const int nm = kFirstNanometres + int(i);
    const double x = interpolated(&MatchingFunctions::x_bar, nm);
    const double y = interpolated(&MatchingFunctions::y_bar, nm);
    const double z = interpolated(&MatchingFunctions::z_bar, nm);
    locus[i] = {nm, {x / (x + y + z), y / (x + y + z)}};
  }
  return locus;
}

// Linear sRGB from CIE XYZ (IEC 61966-2-1, D65 white).
constexpr double kXyzToLinearSrgb[3][3] = {
    {3.2404542, -1.5371385, -0.4985314},
    {-0.9692660, 1.8760108, 0.0415560},
    {0.0556434, -0.2040259, 1.0572252},
};

std::uint8_t srgb_encoded(double linear) {
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

std::span<const LocusPoint> spectral_locus() {
  static const std::array<LocusPoint, kLocusPoints> locus = make_locus();
  return locus;
}

Point locus_at(double nanometres) {
  const auto locus = spectral_locus();
  const double offset =
      std::clamp(nanometres, double(kFirstNanometres), double(kLastNanometres)) - kFirstNanometres;
  const std::size_t i = std::min(static_cast<std::size_t>(offset), kLocusPoints - 2);
  const double t = offset - double(i);
  const Point a = locus[i].xy, b = locus[i + 1].xy;
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Rgb8 display_colour(Point xy) {
  // Any multiple of XYZ has the same chromaticity: take X + Y + Z = 1.
  const double xyz[3] = {xy.x, xy.y, 1 - xy.x - xy.y};
  double rgb[3];
  for (int row = 0; row < 3; ++row) {
    rgb[row] = 0;
    for (int column = 0; column < 3; ++column)
      rgb[row] += kXyzToLinearSrgb[row][column] * xyz[column];
  }
  // Outside sRGB a component is negative: adding white brings it back to the triangle's edge.
  const double lowest = std::min({rgb[0], rgb[1], rgb[2]});
  if (lowest < 0)
    for (double &c : rgb) c -= lowest;
  const double highest = std::max({rgb[0], rgb[1], rgb[2]});
  if (!(highest > 0)) return {255, 255, 255};
  return {srgb_encoded(rgb[0] / highest), srgb_encoded(rgb[1] / highest),
          srgb_encoded(rgb[2] / highest)};
}

}  // namespace tintora::gamut
