#include "figures.hh"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "internal/format_text.hh"
#include "internal/i18n.hh"

namespace tintora::gamut {
namespace {

// value with one decimal and a full stop, whatever the locale says.
std::string one_decimal(double value) {
  if (!std::isfinite(value)) value = 0;
  // -0.04 rounds to "-0.0": a share of an area is never below zero.
  if (std::fabs(value) < 0.05) value = 0;
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : std::string("0.0");
}

}  // namespace

Figures compute_figures(const Triangle &primaries_xy, Plane plane) {
  Figures figures;
  figures.plane = plane;
  const Triangle device = to_plane(primaries_xy, plane);
  for (std::size_t i = 0; i < kReferenceCount; ++i)
    figures.coverage_percent[i] =
        100 * coverage(device, to_plane(kReferenceSpaces[i].primaries, plane));
  figures.area_percent_of_srgb =
      100 * area_ratio(device, to_plane(kReferenceSpaces[0].primaries, plane));
  return figures;
}

std::string_view plane_key(Plane plane) {
  return plane == Plane::kUv1976 ? "u'v'" : "xy";
}

std::string figures_json(const Figures &figures) {
  std::string json = "{\"space\": \"";
  json += plane_key(figures.plane);
  json += "\", \"coverage_percent\": {";
  for (std::size_t i = 0; i < kReferenceCount; ++i) {
    if (i) json += ", ";
    json += '"';
    json += kReferenceSpaces[i].name;
    json += "\": ";
    json += one_decimal(figures.coverage_percent[i]);
  }
  json += "}, \"area_percent_of_sRGB\": ";
  json += one_decimal(figures.area_percent_of_srgb);
  json += "}\n";
  return json;
}

std::string percent_text(double percent) {
  std::string text = one_decimal(percent);
  // localeconv() never gives a NULL decimal point, and a full stop may replace itself.
  const char *point = std::localeconv()->decimal_point;
  if (*point) text.replace(text.find('.'), 1, point);
  return text;
}

std::string figures_text(const Figures &figures) {
  std::string text;
  const char *space = figures.plane == Plane::kUv1976 ? "CIE 1976 u'v'" : "CIE 1931 xy";
  for (std::size_t i = 0; i < kReferenceCount; ++i) {
    const std::string name(kReferenceSpaces[i].name);
    // TRANSLATORS: a reference colour space's name and the share of it a display covers.
    text += format_text(_("%s: %s %% covered\n"), name.c_str(),
                        percent_text(figures.coverage_percent[i]).c_str());
  }
  // TRANSLATORS: the display's area relative to sRGB's, then the diagram's name.
  text += format_text(_("area: %s %% of sRGB (in %s)\n"),
                      percent_text(figures.area_percent_of_srgb).c_str(), space);
  return text;
}

}  // namespace tintora::gamut
