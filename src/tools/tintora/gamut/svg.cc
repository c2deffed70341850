#include "svg.hh"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "locus.hh"

namespace tintora::gamut {
namespace {

// --- Layout ----------------------------------------------------------------------------------

constexpr double kFrameLeft = 76;    // px of the plot frame's left side
constexpr double kPlotBottom = 676;  // px of the horizontal axis
constexpr double kPlotHeight = 600;
constexpr double kLegendGap = 44;  // between the plot and the legend
constexpr double kLegendWidth = 300;
constexpr double kTitleBaseline = 36;

// The wavelengths whose place on the locus gets a tick and a label.
constexpr int kTickNanometres[] = {460, 480, 500, 520, 540, 560, 580, 600, 620};

// The stroke colours and dash patterns of the reference triangles, in the order of
// kReferenceSpaces; the patterns differ too, for readers who cannot tell the colours apart.
struct ReferenceStyle {
  const char *colour;
  const char *dashes;
};
constexpr ReferenceStyle kReferenceStyles[kDrawnReferenceCount] = {
    {"#202020", "9 5"},
    {"#c2185b", "3 3"},
    {"#e65100", "12 4 3 4"},
};
constexpr const char *kDeviceColour = "#000000";
constexpr const char *kProfileColour = "#1565c0";

// Where the plot sits and how far its axes reach, in the units of its plane. The frame starts
// a little left of the vertical axis, so that the wavelength labels near it stay inside.
struct Frame {
  Plane plane = Plane::kUv1976;
  double x_min = -0.06;
  double x_max = 0.65;
  double y_max = 0.69;
  double scale = kPlotHeight / 0.69;  // px per unit

  double origin_x() const { return kFrameLeft - x_min * scale; }
  Point px(Point p) const { return {origin_x() + p.x * scale, kPlotBottom - p.y * scale}; }
  Point px_of_xy(Point xy) const { return px(to_plane(xy, plane)); }
  double right() const { return origin_x() + x_max * scale; }
  double top() const { return kPlotBottom - y_max * scale; }
  double legend_left() const { return right() + kLegendGap; }
};

// The u'v' frame leaves room above the locus for the reference triangles' names; in xy there
// is room beside the locus's top.
Frame frame_for(Plane plane) {
  Frame frame;
  frame.plane = plane;
  if (plane == Plane::kXy1931) {
    frame.x_max = 0.8;
    frame.y_max = 0.9;
  }
  frame.scale = kPlotHeight / frame.y_max;
  return frame;
}

// --- Writing ---------------------------------------------------------------------------------

// A coordinate with at most two decimals and a full stop, whatever the locale says.
std::string num(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string hex_colour(Rgb8 c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
  return buffer;
}

// "M x y L x y ... Z" of a closed polygon given in px.
std::string closed_path(std::span<const Point> px) {
  std::string d;
  for (std::size_t i = 0; i < px.size(); ++i) {
    d += i ? " L" : "M";
    d += num(px[i].x) + " " + num(px[i].y);
  }
  return d + " Z";
}

std::string triangle_path(const Frame &frame, const Triangle &xy) {
  const Point px[] = {frame.px_of_xy(xy[0]), frame.px_of_xy(xy[1]), frame.px_of_xy(xy[2])};
  return closed_path(px);
}

// Text in a locale's own decimal point, such as the axes' "0.1".
std::string localised(std::string text) {
  const char *point = std::localeconv()->decimal_point;
  const std::size_t at = text.find('.');
  if (point && *point && at != std::string::npos) text.replace(at, 1, point);
  return text;
}

// The label of the axes' tick i: "0.0", "0.1" ...
std::string tick_text(int i) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d.%d", i / 10, i % 10);
  return buffer;
}

struct TextStyle {
  double size = 14;
  const char *anchor = "start";
  const char *weight = nullptr;
  const char *fill = "#202020";
  bool halo = false;  // a white outline, so that text stays readable over the coloured fill
};

void text(std::string &svg, Point at, std::string_view content, const TextStyle &style) {
  svg +=
      "<text x=\"" + num(at.x) + "\" y=\"" + num(at.y) + "\" font-size=\"" + num(style.size) + "\"";
  if (std::string_view(style.anchor) != "start")
    svg += std::string(" text-anchor=\"") + style.anchor + "\"";
  if (style.weight) svg += std::string(" font-weight=\"") + style.weight + "\"";
  if (std::string_view(style.fill) != "#202020") svg += std::string(" fill=\"") + style.fill + "\"";
  if (style.halo)
    svg +=
        " stroke=\"#ffffff\" stroke-width=\"3.5\" stroke-linejoin=\"round\" "
        "paint-order=\"stroke\"";
  svg += ">" + xml_escaped(content) + "</text>\n";
}

void line(std::string &svg, Point a, Point b, const char *stroke, double width,
          const char *dashes = nullptr) {
  svg += "<line x1=\"" + num(a.x) + "\" y1=\"" + num(a.y) + "\" x2=\"" + num(b.x) + "\" y2=\"" +
         num(b.y) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + num(width) + "\"";
  if (dashes) svg += std::string(" stroke-dasharray=\"") + dashes + "\"";
  svg += "/>\n";
}

// --- The locus -------------------------------------------------------------------------------

// The locus from 380 nm to 780 nm, in the plane's units.
std::vector<Point> locus_in_plane(Plane plane) {
  std::vector<Point> points;
  for (const LocusPoint &p : spectral_locus()) points.push_back(to_plane(p.xy, plane));
  return points;
}

// Points along the open polyline path at steps of about step (in its own units), its two ends
// included.
std::vector<Point> resampled(std::span<const Point> path, double step) {
  std::vector<Point> points = {path.front()};
  double since_last = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Point a = path[i - 1], b = path[i];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double along = step - since_last;  // where the next point falls on this edge
    for (; along < length; along += step) {
      const double t = along / length;
      points.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
    since_last = length - (along - step);
  }
  if (since_last > step / 4 || points.size() == 1)
    points.push_back(path.back());
  else
    points.back() = path.back();
  return points;
}

// The locus closed by the line of purples, with points about max_px apart on the canvas, so
// that the fill changes colour in steps too small to see.
std::vector<Point> fill_rim(const Frame &frame, double max_px) {
  const std::vector<Point> outline = locus_in_plane(frame.plane);
  std::vector<Point> rim = resampled(outline, max_px / frame.scale);
  const Point purples[] = {outline.back(), outline.front()};
  std::vector<Point> purple_line = resampled(purples, max_px / frame.scale);
  rim.insert(rim.end(), purple_line.begin() + 1, purple_line.end() - 1);
  return rim;
}

// a moved by distance px away from centre.
Point pushed_out(Point centre, Point a, double distance) {
  const double length = std::hypot(a.x - centre.x, a.y - centre.y);
  if (length < 1e-9) return a;
  return {a.x + (a.x - centre.x) / length * distance, a.y + (a.y - centre.y) / length * distance};
}

// The area inside the locus as a fan of thin triangles around D65, each shaded along its
// length by a gradient through the approximate colours of the chromaticities it spans. Each
// triangle is stroked with its own gradient too, so that no seam shows between neighbours, and
// reaches a little past the locus, where the locus's outline clips it.
void locus_fill(std::string &svg, const Frame &frame) {
  constexpr int kStops = 6;
  const Point centre = to_plane(kD65, frame.plane);
  const Point centre_px = frame.px(centre);
  const std::vector<Point> rim = fill_rim(frame, 7);
  std::string gradients, wedges;
  for (std::size_t i = 0; i < rim.size(); ++i) {
    const Point a = rim[i], b = rim[(i + 1) % rim.size()];
    const Point a_px = frame.px(a), b_px = frame.px(b);
    const double twice_area = std::fabs((a_px.x - centre_px.x) * (b_px.y - centre_px.y) -
                                        (b_px.x - centre_px.x) * (a_px.y - centre_px.y));
    if (twice_area < 0.5) continue;  // the locus's red end, where wavelengths crowd together
    const Point mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    const Point mid_px = frame.px(mid);
    const std::string id = "f" + std::to_string(i);
    gradients += "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
                 num(centre_px.x) + "\" y1=\"" + num(centre_px.y) + "\" x2=\"" + num(mid_px.x) +
                 "\" y2=\"" + num(mid_px.y) + "\">";
    for (int s = 0; s < kStops; ++s) {
      const double t = double(s) / (kStops - 1);
      const Point p = {centre.x + t * (mid.x - centre.x), centre.y + t * (mid.y - centre.y)};
      gradients += "<stop offset=\"" + num(t) + "\" stop-color=\"" +
                   hex_colour(display_colour(from_plane(p, frame.plane))) + "\"/>";
    }
    gradients += "</linearGradient>\n";
    const Point wedge[] = {centre_px, pushed_out(centre_px, a_px, 3),
                           pushed_out(centre_px, b_px, 3)};
    wedges += "<path d=\"" + closed_path(wedge) + "\" fill=\"url(#" + id + ")\" stroke=\"url(#" +
              id + ")\"/>\n";
  }
  std::vector<Point> outline_px;
  for (const Point &p : locus_in_plane(frame.plane)) outline_px.push_back(frame.px(p));
  svg += "<defs>\n<clipPath id=\"locus\"><path d=\"" + closed_path(outline_px) +
         "\"/></clipPath>\n" + gradients + "</defs>\n";
  svg +=
      "<g id=\"locus-fill\" clip-path=\"url(#locus)\" stroke-width=\"1\" "
      "stroke-linejoin=\"round\">\n" +
      wedges + "</g>\n";
  svg += "<path id=\"spectral-locus\" d=\"" + closed_path(outline_px) +
         "\" fill=\"none\" stroke=\"#303030\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n";
}

// Ticks across the locus at kTickNanometres, pointing away from the white, with labels.
void wavelength_ticks(std::string &svg, const Frame &frame) {
  const Point white = frame.px_of_xy(kD65);
  svg += "<g id=\"wavelengths\">\n";
  for (const int nm : kTickNanometres) {
    const Point at = frame.px_of_xy(locus_at(nm));
    const Point before = frame.px_of_xy(locus_at(nm - 2)), after = frame.px_of_xy(locus_at(nm + 2));
    Point normal = {before.y - after.y, after.x - before.x};
    const double length = std::hypot(normal.x, normal.y);
    normal = {normal.x / length, normal.y / length};
    if (normal.x * (at.x - white.x) + normal.y * (at.y - white.y) < 0)
      normal = {-normal.x, -normal.y};
    line(svg, at, {at.x + 7 * normal.x, at.y + 7 * normal.y}, "#303030", 1.5);
    TextStyle style;
    style.size = 12;
    style.anchor = normal.x > 0.35 ? "start" : normal.x < -0.35 ? "end" : "middle";
    const Point label = {at.x + 11 * normal.x, at.y + 11 * normal.y + 4 + 4 * normal.y};
    text(svg, label, std::to_string(nm), style);
  }
  svg += "</g>\n";
}

// --- Axes, triangles, legend ---------------------------------------------------------------

void axes(std::string &svg, const Frame &frame) {
  const bool uv = frame.plane == Plane::kUv1976;
  const double x0 = frame.origin_x();
  svg += "<g id=\"axes\">\n";
  svg += "<rect x=\"" + num(kFrameLeft) + "\" y=\"" + num(frame.top()) + "\" width=\"" +
         num(frame.right() - kFrameLeft) + "\" height=\"" + num(kPlotBottom - frame.top()) +
         "\" fill=\"#f7f7f7\" stroke=\"#a0a0a0\"/>\n";
  // Grid lines every 0.05, darker every 0.1.
  for (int i = 0; i * 0.05 < frame.x_max - 1e-9; ++i) {
    const double x = x0 + i * 0.05 * frame.scale;
    line(svg, {x, frame.top()}, {x, kPlotBottom}, i % 2 ? "#ebebeb" : "#d6d6d6", 1);
  }
  for (int i = 1; i * 0.05 < frame.y_max - 1e-9; ++i) {
    const double y = kPlotBottom - i * 0.05 * frame.scale;
    line(svg, {kFrameLeft, y}, {frame.right(), y}, i % 2 ? "#ebebeb" : "#d6d6d6", 1);
  }
  TextStyle label;
  label.size = 12;
  label.fill = "#404040";
  label.anchor = "middle";
  for (int i = 0; i * 0.1 < frame.x_max + 1e-9; ++i)
    text(svg, {x0 + i * 0.1 * frame.scale, kPlotBottom + 17}, localised(tick_text(i)), label);
  label.anchor = "end";
  for (int i = 0; i * 0.1 < frame.y_max + 1e-9; ++i)
    text(svg, {kFrameLeft - 6, kPlotBottom - i * 0.1 * frame.scale + 4}, localised(tick_text(i)),
         label);
  TextStyle name;
  name.size = 16;
  name.anchor = "middle";
  name.weight = "bold";
  text(svg, {(kFrameLeft + frame.right()) / 2, kPlotBottom + 40}, uv ? "u\u2032" : "x", name);
  text(svg, {kFrameLeft - 46, (frame.top() + kPlotBottom) / 2 + 5}, uv ? "v\u2032" : "y", name);
  svg += "</g>\n";
}

// A white line under a triangle, so that the triangle reads over any colour of the fill. The
// halos of all triangles go under all their lines, so that no halo hides another's line.
void triangle_halo(std::string &svg, const Frame &frame, const Triangle &xy, double width) {
  svg +=
      "<path d=\"" + triangle_path(frame, xy) + "\" stroke-width=\"" + num(width + 2.5) + "\"/>\n";
}

void triangle_line(std::string &svg, const Frame &frame, const Triangle &xy, const std::string &id,
                   const char *colour, double width, const char *dashes) {
  svg += "<path id=\"" + id + "\" d=\"" + triangle_path(frame, xy) + "\" fill=\"none\" stroke=\"" +
         colour + "\" stroke-width=\"" + num(width) + "\" stroke-linejoin=\"round\"";
  if (dashes) svg += std::string(" stroke-dasharray=\"") + dashes + "\"";
  svg += "/>\n";
}

constexpr double kReferenceWidth = 1.6;
constexpr double kDeviceWidth = 2.4;
constexpr double kProfileWidth = 2;

// Every triangle: halos first, then the solid lines of the display and its profile, then the
// dashed reference triangles over them, whose gaps let a solid line beneath them show.
void triangles(std::string &svg, const Frame &frame, const Diagram &diagram) {
  svg +=
      "<g id=\"halos\" fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.85\" "
      "stroke-linejoin=\"round\">\n";
  for (std::size_t i = 0; i < kDrawnReferenceCount; ++i)
    triangle_halo(svg, frame, kReferenceSpaces[i].primaries, kReferenceWidth);
  if (diagram.profile) triangle_halo(svg, frame, diagram.profile->primaries, kProfileWidth);
  if (diagram.device) triangle_halo(svg, frame, diagram.device->primaries, kDeviceWidth);
  svg += "</g>\n";
  if (diagram.profile)
    triangle_line(svg, frame, diagram.profile->primaries, "profile", kProfileColour, kProfileWidth,
                  nullptr);
  if (diagram.device)
    triangle_line(svg, frame, diagram.device->primaries, "device", kDeviceColour, kDeviceWidth,
                  nullptr);
  for (std::size_t i = 0; i < kDrawnReferenceCount; ++i)
    triangle_line(svg, frame, kReferenceSpaces[i].primaries, "reference-" + std::to_string(i),
                  kReferenceStyles[i].colour, kReferenceWidth, kReferenceStyles[i].dashes);
}

void white_marker(std::string &svg, Point px, const char *colour, bool cross) {
  if (cross) {
    svg += "<g stroke-linecap=\"round\">";
    line(svg, {px.x - 7, px.y}, {px.x + 7, px.y}, "#ffffff", 4.5);
    line(svg, {px.x, px.y - 7}, {px.x, px.y + 7}, "#ffffff", 4.5);
    line(svg, {px.x - 6, px.y}, {px.x + 6, px.y}, colour, 2);
    line(svg, {px.x, px.y - 6}, {px.x, px.y + 6}, colour, 2);
    svg += "</g>\n";
  } else {
    svg += "<circle cx=\"" + num(px.x) + "\" cy=\"" + num(px.y) +
           "\" r=\"4\" fill=\"#ffffff\" "
           "stroke=\"" +
           std::string(colour) + "\" stroke-width=\"1.5\"/>\n";
  }
}

// The reference triangles' names sit in rows near the frame's top, each joined to its
// triangle's green primary (where the three differ most) by a thin line. The leftmost primary
// gets the top row, so that no name crosses another triangle's line.
void reference_labels(std::string &svg, const Frame &frame) {
  constexpr double kRowBaselines[kDrawnReferenceCount] = {52, 35, 18};  // below the frame's top
  for (std::size_t i = 0; i < kDrawnReferenceCount; ++i) {
    const Point green = frame.px_of_xy(kReferenceSpaces[i].primaries[1]);
    const double baseline = frame.top() + kRowBaselines[i];
    svg += "<g stroke-linecap=\"round\">";
    line(svg, {green.x, green.y - 3}, {green.x, baseline + 3}, "#ffffff", 3);
    line(svg, {green.x, green.y - 3}, {green.x, baseline + 3}, kReferenceStyles[i].colour, 1);
    svg += "</g>\n";
    TextStyle style;
    style.size = 12;
    style.fill = kReferenceStyles[i].colour;
    style.weight = "bold";
    style.halo = true;
    text(svg, {green.x + 3, baseline}, kReferenceSpaces[i].name, style);
  }
  const Point d65 = frame.px_of_xy(kD65);
  white_marker(svg, d65, "#202020", false);
  TextStyle style;
  style.size = 12;
  style.halo = true;
  text(svg, {d65.x + 8, d65.y + 16}, "D65", style);
}

// The words of text in lines of at most width characters (counted in bytes; names are short).
std::vector<std::string> wrapped(std::string_view text, std::size_t width, std::size_t max_lines) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!current.empty() && current.size() + 1 + word.size() > width) {
      lines.push_back(current);
      current.clear();
    }
    if (!word.empty()) current += (current.empty() ? "" : " ") + std::string(word);
    start = end + 1;
  }
  if (!current.empty()) lines.push_back(current);
  if (lines.size() > max_lines) {
    lines.resize(max_lines);
    lines.back() += "\u2026";
  }
  return lines;
}

// One legend row: a short sample of a line and its text, and optionally a figure at the right.
void legend_row(std::string &svg, double left, double y, const char *colour, double width,
                const char *dashes, std::string_view label, std::string_view figure = {}) {
  line(svg, {left, y - 4}, {left + 34, y - 4}, colour, width, dashes);
  TextStyle style;
  text(svg, {left + 44, y}, label, style);
  if (!figure.empty()) {
    style.anchor = "end";
    text(svg, {left + kLegendWidth - 10, y}, figure, style);
  }
}

std::string percent(double value) {
  return percent_text(value) + "\u00a0%";
}

void legend(std::string &svg, const Frame &frame, const Diagram &diagram) {
  const double left = frame.legend_left();
  double y = frame.top() + 8;
  svg += "<g id=\"legend\">\n";
  TextStyle caption;
  caption.size = 12;
  caption.fill = "#606060";
  TextStyle heading;
  heading.size = 17;
  heading.weight = "bold";
  text(svg, {left, y}, _("Display"), caption);
  y += 22;
  for (const std::string &l : wrapped(diagram.device_name, 30, 3)) {
    text(svg, {left, y}, l, heading);
    y += 22;
  }
  y += 14;
  if (diagram.device) {
    legend_row(svg, left, y, kDeviceColour, kDeviceWidth, nullptr, _("its primaries (EDID)"));
    y += 24;
  }
  if (diagram.profile) {
    legend_row(svg, left, y, kProfileColour, kProfileWidth, nullptr, _("its profile"));
    y += 18;
    TextStyle small;
    small.size = 12;
    small.fill = "#606060";
    for (const std::string &l : wrapped(diagram.profile_name, 40, 2)) {
      text(svg, {left + 44, y}, l, small);
      y += 16;
    }
    y += 8;
  }
  y += 18;
  const bool uv = diagram.plane == Plane::kUv1976;
  text(svg, {left, y}, uv ? _("Coverage in CIE 1976 u′v′") : _("Coverage in CIE 1931 xy"), caption);
  y += 24;
  for (std::size_t i = 0; i < kDrawnReferenceCount; ++i) {
    legend_row(svg, left, y, kReferenceStyles[i].colour, 1.8, kReferenceStyles[i].dashes,
               kReferenceSpaces[i].name, percent(diagram.figures.coverage_percent[i]));
    y += 24;
  }
  y += 6;
  TextStyle plain;
  text(svg, {left + 44, y}, _("area relative to sRGB"), plain);
  plain.anchor = "end";
  plain.weight = "bold";
  text(svg, {left + kLegendWidth - 10, y}, percent(diagram.figures.area_percent_of_srgb), plain);
  y += 34;
  white_marker(svg, {left + 17, y - 4}, "#202020", false);
  text(svg, {left + 44, y}, _("D65 white point"), TextStyle{});
  if (diagram.device && diagram.device->white) {
    y += 24;
    white_marker(svg, {left + 17, y - 4}, kDeviceColour, true);
    text(svg, {left + 44, y}, _("the display's white point"), TextStyle{});
  }
  y += 34;
  TextStyle note;
  note.size = 12;
  note.fill = "#606060";
  text(svg, {left, y}, _("Numbers on the locus: wavelengths in nm"), note);
  svg += "</g>\n";
}

std::string description(const Diagram &diagram) {
  const Figures &f = diagram.figures;
  // TRANSLATORS: the picture's description for screen readers: the display's name, the
  // diagram's name, its coverage of sRGB, Display P3 and Adobe RGB (1998) and its area
  // relative to sRGB.
  return format_text(
      _("The colours %s can show, as a triangle in the %s chromaticity diagram, over the "
        "spectral locus and the triangles of sRGB, Display P3 and Adobe RGB (1998). It covers "
        "%s %% of sRGB, %s %% of Display P3 and %s %% of Adobe RGB (1998); its area is %s %% "
        "of sRGB's."),
      diagram.device_name.c_str(),
      diagram.plane == Plane::kUv1976 ? "CIE 1976 u'v'" : "CIE 1931 xy",
      percent_text(f.coverage_percent[0]).c_str(), percent_text(f.coverage_percent[1]).c_str(),
      percent_text(f.coverage_percent[2]).c_str(), percent_text(f.area_percent_of_srgb).c_str());
}

}  // namespace

Size diagram_size(Plane plane) {
  const Frame frame = frame_for(plane);
  return {static_cast<int>(std::lround(frame.legend_left() + kLegendWidth + 16)),
          static_cast<int>(kPlotBottom + 64)};
}

std::string xml_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF are no valid UTF-8 either.
      unsigned code = c & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) code = code << 6 | (text[i + k] & 0x3F);
      static constexpr unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
              code != 0xFFFE && code != 0xFFFF;
    }
    if (!valid) {
      out += "\uFFFD";
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c >= 0x20 || c == '\t' || c == '\n') out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string diagram_svg(const Diagram &diagram) {
  const Frame frame = frame_for(diagram.plane);
  const Size size = diagram_size(diagram.plane);
  const bool uv = diagram.plane == Plane::kUv1976;
  std::string svg;
  svg.reserve(160 * 1024);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(size.width) + "\" height=\"" + std::to_string(size.height) +
         "\" viewBox=\"0 0 " + std::to_string(size.width) + " " + std::to_string(size.height) +
         "\" role=\"img\" aria-labelledby=\"title desc\" "
         "font-family=\"DejaVu Sans, Verdana, Helvetica, Arial, sans-serif\">\n";
  svg += "<title id=\"title\">" +
         xml_escaped(format_text(_("Gamut of %s"), diagram.device_name.c_str())) + "</title>\n";
  svg += "<desc id=\"desc\">" + xml_escaped(description(diagram)) + "</desc>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  TextStyle heading;
  heading.size = 20;
  heading.weight = "bold";
  text(svg, {kFrameLeft, kTitleBaseline},
       uv ? _("CIE 1976 u′v′ chromaticity diagram") : _("CIE 1931 xy chromaticity diagram"),
       heading);
  axes(svg, frame);
  locus_fill(svg, frame);
  wavelength_ticks(svg, frame);
  // A display's or profile's triangle may reach past the plot (any coordinates from 0 to 1
  // can be stored): the plot's frame clips it, so that it never runs over the legend.
  svg += "<clipPath id=\"plot\"><rect x=\"" + num(kFrameLeft) + "\" y=\"" + num(frame.top()) +
         "\" width=\"" + num(frame.right() - kFrameLeft) + "\" height=\"" +
         num(kPlotBottom - frame.top()) + "\"/></clipPath>\n<g clip-path=\"url(#plot)\">\n";
  triangles(svg, frame, diagram);
  if (diagram.device && diagram.device->white)
    white_marker(svg, frame.px_of_xy(*diagram.device->white), kDeviceColour, true);
  svg += "</g>\n";
  reference_labels(svg, frame);
  legend(svg, frame, diagram);
  svg += "</svg>\n";
  return svg;
}

}  // namespace tintora::gamut
