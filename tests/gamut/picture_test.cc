// The gamut picture: well-formed XML with a title and a description, the locus and the
// triangles where a reader of the diagram expects them, text escaped, and a rendering by
// librsvg of the size asked for that shows more than one colour.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_support.hh"
#include "independent.hh"
#include "svg.hh"

namespace {

// Text as libxml2 takes it, cast the C++ way rather than by its C-style macro.
const xmlChar *xml_text(const char *text) {
  return reinterpret_cast<const xmlChar *>(text);
}

using tintora::gamut::Diagram;
using tintora::gamut::Gamut;
using tintora::gamut::Plane;
using tintora::gamut::Point;
using tintora::gamut::Triangle;

// A fixture display: the primaries and white of a common office panel's EDID.
constexpr Triangle kPanel = {{{0.6523, 0.3359}, {0.3125, 0.6171}, {0.1513, 0.0585}}};
constexpr Point kPanelWhite = {0.3134, 0.3291};
using gamut_test::in;
using gamut_test::kAdobeRgb;
using gamut_test::kDisplayP3;
using gamut_test::kSrgb;

Diagram panel_diagram(Plane plane) {
  Diagram d;
  d.plane = plane;
  d.device_name = "Office Panel 24";
  d.device = Gamut{kPanel, kPanelWhite};
  d.figures = tintora::gamut::compute_figures(kPanel, plane);
  return d;
}

struct XmlDoc {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc{nullptr, xmlFreeDoc};
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> xpath{nullptr,
                                                                         xmlXPathFreeContext};

  explicit XmlDoc(const std::string &text) {
    doc.reset(xmlReadMemory(text.data(), int(text.size()), "gamut.svg", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return;
    xpath.reset(xmlXPathNewContext(doc.get()));
    xmlXPathRegisterNs(xpath.get(), xml_text("s"), xml_text("http://www.w3.org/2000/svg"));
  }

  // The nodes an XPath expression selects.
  std::vector<xmlNodePtr> select(const char *expression) const {
    std::vector<xmlNodePtr> nodes;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(xml_text(expression), xpath.get());
    if (result && result->nodesetval)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i)
        nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return nodes;
  }

  std::string attribute(const char *expression, const char *name) const {
    const auto nodes = select(expression);
    if (nodes.empty()) return {};
    xmlChar *value = xmlGetProp(nodes.front(), xml_text(name));
    std::string text = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
  }

  std::string content(const char *expression) const {
    const auto nodes = select(expression);
    if (nodes.empty()) return {};
    xmlChar *value = xmlNodeGetContent(nodes.front());
    std::string text = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
  }
};

std::string text_attribute(xmlNodePtr node, const char *name, const char *absent);

// The vertices of a path made of M, L and Z commands.
std::vector<Point> path_points(const std::string &d) {
  std::vector<Point> points;
  std::istringstream in(d);
  std::string token;
  while (in >> token) {
    if (token == "Z") break;
    if (token[0] == 'M' || token[0] == 'L') token.erase(0, 1);
    Point p;
    p.x = std::stod(token);
    in >> p.y;
    points.push_back(p);
  }
  return points;
}

// The canvas position of plane points, found from the drawn sRGB triangle alone: the diagram's
// axes are square and upright, so the red and blue primaries fix the scale and the origin.
struct CanvasMap {
  double scale, x0, y0;
  Point operator()(Point p) const { return {x0 + scale * p.x, y0 - scale * p.y}; }
};

CanvasMap map_from_srgb(const std::vector<Point> &srgb_px, Plane plane) {
  const Point red = in(kSrgb[0], plane), blue = in(kSrgb[2], plane);
  const double scale = (srgb_px[0].x - srgb_px[2].x) / (red.x - blue.x);
  return {scale, srgb_px[0].x - scale * red.x, srgb_px[0].y + scale * red.y};
}

void expect_triangle_at(const std::vector<Point> &px, const Triangle &xy, const CanvasMap &map,
                        Plane plane) {
  ASSERT_EQ(px.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Point expected = map(in(xy[i], plane));
    EXPECT_NEAR(px[i].x, expected.x, 0.02) << "vertex " << i;
    EXPECT_NEAR(px[i].y, expected.y, 0.02) << "vertex " << i;
  }
}

TEST(GamutPicture, HoldsTheLocusTheTrianglesAndTheDeviceWhereExpected) {
  for (const Plane plane : {Plane::kUv1976, Plane::kXy1931}) {
    SCOPED_TRACE(plane == Plane::kUv1976 ? "u'v'" : "xy");
    const XmlDoc svg(tintora::gamut::diagram_svg(panel_diagram(plane)));
    ASSERT_TRUE(svg.doc) << "not well-formed XML";
    EXPECT_FALSE(svg.content("/s:svg/s:title").empty());
    EXPECT_NE(svg.content("/s:svg/s:desc").find("Office Panel 24"), std::string::npos);
    EXPECT_FALSE(svg.attribute("/s:svg", "viewBox").empty());
    // Self-contained: nothing to run and nothing to fetch.
    EXPECT_TRUE(svg.select("//s:script | //s:image | //s:use | //*[@href] | //s:style").empty());

    const auto srgb = path_points(svg.attribute("//*[@id='reference-0']", "d"));
    ASSERT_EQ(srgb.size(), 3u);
    const CanvasMap map = map_from_srgb(srgb, plane);
    expect_triangle_at(srgb, kSrgb, map, plane);
    expect_triangle_at(path_points(svg.attribute("//*[@id='reference-1']", "d")), kDisplayP3, map,
                       plane);
    expect_triangle_at(path_points(svg.attribute("//*[@id='reference-2']", "d")), kAdobeRgb, map,
                       plane);
    expect_triangle_at(path_points(svg.attribute("//*[@id='device']", "d")), kPanel, map, plane);
    EXPECT_FALSE(svg.attribute("//*[@id='reference-1']", "stroke-dasharray").empty());
    EXPECT_TRUE(svg.attribute("//*[@id='device']", "stroke-dasharray").empty());

    // The locus passes through the CIE's tabulated chromaticities of 520 nm and 700 nm and
    // its ends sit at 380 nm and 780 nm.
    const auto locus = path_points(svg.attribute("//*[@id='spectral-locus']", "d"));
    ASSERT_GT(locus.size(), 80u);
    auto nearest = [&](Point xy) {
      const Point want = map(in(xy, plane));
      double best = 1e9;
      for (const Point &p : locus) best = std::min(best, std::hypot(p.x - want.x, p.y - want.y));
      return best;
    };
    EXPECT_LT(nearest({0.07430, 0.83380}), 0.3);  // 520 nm
    EXPECT_LT(nearest({0.73469, 0.26531}), 0.3);  // 700 nm
    const Point first = map(in(Point{0.17411, 0.00496}, plane));
    EXPECT_NEAR(locus.front().x, first.x, 0.3);
    EXPECT_NEAR(locus.front().y, first.y, 0.3);
    // Labelled wavelength ticks from 460 nm to 620 nm.
    for (const char *nm : {"460", "500", "540", "580", "620"})
      EXPECT_EQ(
          svg.select((std::string("//*[@id='wavelengths']/s:text[.='") + nm + "']").c_str()).size(),
          1u)
          << nm;
  }
}

// The fill: thin wedges around D65 that together go once round it, each reaching the locus
// over a few pixels at most, shaded by gradients of six stops from the white (offset 0) to the
// locus (offset 1).
TEST(GamutPicture, TheFillFansOnceRoundTheWhiteInSmallSteps) {
  for (const Plane plane : {Plane::kUv1976, Plane::kXy1931}) {
    SCOPED_TRACE(plane == Plane::kUv1976 ? "u'v'" : "xy");
    const XmlDoc svg(tintora::gamut::diagram_svg(panel_diagram(plane)));
    ASSERT_TRUE(svg.doc) << "not well-formed XML";
    const CanvasMap map =
        map_from_srgb(path_points(svg.attribute("//*[@id='reference-0']", "d")), plane);
    const Point white = map(in(Point{0.3127, 0.3290}, plane));  // D65
    const auto wedges = svg.select("//*[@id='locus-fill']/s:path");
    ASSERT_GT(wedges.size(), 100u);
    double turned = 0, longest = 0;
    for (const xmlNodePtr node : wedges) {
      const std::vector<Point> wedge = path_points(text_attribute(node, "d", ""));
      ASSERT_EQ(wedge.size(), 3u);
      EXPECT_NEAR(wedge[0].x, white.x, 0.05);
      EXPECT_NEAR(wedge[0].y, white.y, 0.05);
      const double a = std::atan2(wedge[1].y - white.y, wedge[1].x - white.x);
      const double b = std::atan2(wedge[2].y - white.y, wedge[2].x - white.x);
      turned += std::remainder(b - a, 2 * M_PI);
      longest = std::max(longest, std::hypot(wedge[2].x - wedge[1].x, wedge[2].y - wedge[1].y));
    }
    EXPECT_NEAR(std::fabs(turned), 2 * M_PI, 0.02);
    EXPECT_LT(longest, 10.0);
    const auto gradients = svg.select("//s:linearGradient");
    ASSERT_EQ(gradients.size(), wedges.size());
    for (const xmlNodePtr gradient : gradients) {
      std::vector<double> offsets;
      for (xmlNodePtr stop = gradient->children; stop; stop = stop->next)
        if (stop->type == XML_ELEMENT_NODE)
          offsets.push_back(std::stod(text_attribute(stop, "offset", "")));
      ASSERT_EQ(offsets.size(), 6u);
      for (std::size_t i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets[i], static_cast<double>(i) / 5, 1e-9);
    }
  }
}

TEST(GamutPicture, TheProfileTriangleAppearsOnlyWhenGiven) {
  Diagram d = panel_diagram(Plane::kUv1976);
  EXPECT_TRUE(XmlDoc(tintora::gamut::diagram_svg(d)).select("//*[@id='profile']").empty());
  d.profile = Gamut{kSrgb, std::nullopt};
  d.profile_name = "sRGB display.icc";
  const XmlDoc svg(tintora::gamut::diagram_svg(d));
  EXPECT_EQ(svg.select("//*[@id='profile']").size(), 1u);
  EXPECT_EQ(svg.select("//*[@id='legend']//s:text[.='sRGB display.icc']").size(), 1u);
  // A display known only from its profile has no EDID triangle.
  d.device.reset();
  EXPECT_TRUE(XmlDoc(tintora::gamut::diagram_svg(d)).select("//*[@id='device']").empty());
}

TEST(GamutPicture, EscapesAnyDeviceName) {
  Diagram d = panel_diagram(Plane::kXy1931);
  d.device_name = std::string("<A&B> \"Q\"\x01\xff\xc3\x28 M\xc3\xbcller");
  const XmlDoc svg(tintora::gamut::diagram_svg(d));
  ASSERT_TRUE(svg.doc) << "not well-formed XML";
  EXPECT_NE(
      svg.content("/s:svg/s:title").find("<A&B> \"Q\"\xef\xbf\xbd\xef\xbf\xbd( M\xc3\xbcller"),
      std::string::npos)
      << svg.content("/s:svg/s:title");
  EXPECT_EQ(tintora::gamut::xml_escaped("\xed\xa0\x80|\xf4\x90\x80\x80|\xc0\xaf"),
            "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd|\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd|"
            "\xef\xbf\xbd\xef\xbf\xbd");
}

// Each byte sequence at the edges of UTF-8: what is kept, what becomes U+FFFD (one for each
// byte of a sequence that is not a character), the markup characters escaped, the control
// characters dropped but for tab and line feed.
TEST(GamutPicture, EscapingKeepsExactlyTheValidUtf8) {
  const std::string bad = "\xef\xbf\xbd";
  const std::string bad2 = bad + bad, bad3 = bad2 + bad, bad4 = bad3 + bad;
  const struct {
    std::string in, out;
  } cases[] = {
      {" \x7f", " \x7f"},
      {"\t\n\r\x01\x1f", "\t\n"},
      {"&<>\"'", "&amp;&lt;&gt;&quot;'"},
      {"\x80", bad},
      {"\xbf", bad},
      {"\xc2\x80", "\xc2\x80"},                  // U+0080, the first of two bytes
      {"\xc1\xbf", bad2},                        // U+007F in two bytes
      {"\xdf\xbf", "\xdf\xbf"},                  // U+07FF
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},          // U+0800, the first of three bytes
      {"\xe0\x9f\xbf", bad3},                    // U+07FF in three bytes
      {"\xed\x9f\xbf", "\xed\x9f\xbf"},          // U+D7FF, before the surrogates
      {"\xed\xa0\x80", bad3},                    // U+D800
      {"\xed\xbf\xbf", bad3},                    // U+DFFF
      {"\xee\x80\x80", "\xee\x80\x80"},          // U+E000, after them
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},          // U+FFFD itself
      {"\xef\xbf\xbe", bad3},                    // U+FFFE
      {"\xef\xbf\xbf", bad3},                    // U+FFFF
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},  // U+10000, the first of four bytes
      {"\xf0\x8f\xbf\xbf", bad4},                // U+FFFF in four bytes
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF, the last
      {"\xf4\x90\x80\x80", bad4},                // past it
      {"\xf8\x88\x80\x80\x80", bad4 + bad},      // a five-byte form
      {"\xc3", bad},                             // cut short at the end
      {"\xe2\x82", bad2},
      {"\xf0\x9f\x98", bad3},
      {"\xc3\xa9", "\xc3\xa9"},  // a whole one at the end
      {"\xc3\xa9"
       "a\xe2\x82\xac",
       "\xc3\xa9"
       "a\xe2\x82\xac"},
      {"\xc3(", bad + "("},  // a continuation byte missing
      {"\xe2\x82(", bad2 + "("},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(tintora::gamut::xml_escaped(c.in), c.out);
  }
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<png_byte> rgba;
};

Pixels read_png(const std::string &path) {
  Pixels pixels;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGBA;
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  pixels.width = int(image.width);
  pixels.height = int(image.height);
  return pixels;
}

TEST(GamutPicture, RendersWithLibrsvgAtTheSizeAskedFor) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (Debian librsvg2-bin) is not installed";
  tintora::test::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string svg_path = dir.path() + "/gamut.svg", png_path = dir.path() + "/gamut.png";
  std::ofstream(svg_path) << tintora::gamut::diagram_svg(panel_diagram(Plane::kUv1976));
  const auto size = tintora::gamut::diagram_size(Plane::kUv1976);
  // Twice the size it names: it scales.
  const std::string command = "rsvg-convert --width=" + std::to_string(2 * size.width) +
                              " --height=" + std::to_string(2 * size.height) + " -o '" + png_path +
                              "' '" + svg_path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Pixels pixels = read_png(png_path);
  EXPECT_EQ(pixels.width, 2 * size.width);
  EXPECT_EQ(pixels.height, 2 * size.height);
  // Not blank: the fill alone holds thousands of colours, none of them transparent.
  std::set<std::uint32_t> colours;
  bool transparent = false;
  for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
    colours.insert(
        static_cast<unsigned>(pixels.rgba[i] << 16 | pixels.rgba[i + 1] << 8 | pixels.rgba[i + 2]));
    transparent |= pixels.rgba[i + 3] != 255;
  }
  EXPECT_GT(colours.size(), 2000u);
  EXPECT_FALSE(transparent);
}

// What a text element's attribute comes to, with the value SVG takes when it is left out.
std::string text_attribute(xmlNodePtr node, const char *name, const char *absent) {
  xmlChar *value = xmlGetProp(node, xml_text(name));
  std::string text = value ? reinterpret_cast<const char *>(value) : absent;
  xmlFree(value);
  return text;
}

std::string text_of(xmlNodePtr node) {
  xmlChar *value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char *>(value) : "";
  xmlFree(value);
  return text;
}

// The axis labels sit centred under their ticks or end left of them, the figures of the legend
// end at its right edge and its words start at their left; a text's own colour is kept.
TEST(GamutPicture, AnchorsAndColoursEachTextAsItsPlaceNeeds) {
  for (const Plane plane : {Plane::kUv1976, Plane::kXy1931}) {
    SCOPED_TRACE(plane == Plane::kUv1976 ? "u'v'" : "xy");
    const XmlDoc svg(tintora::gamut::diagram_svg(panel_diagram(plane)));
    ASSERT_TRUE(svg.doc) << "not well-formed XML";
    std::map<std::string, int> axis_anchors;
    for (const xmlNodePtr node : svg.select("//*[@id='axes']/s:text"))
      ++axis_anchors[text_attribute(node, "text-anchor", "start")];
    EXPECT_EQ(axis_anchors["start"], 0);
    EXPECT_GT(axis_anchors["middle"], 5);
    EXPECT_GT(axis_anchors["end"], 5);
    const auto legend = svg.select("//*[@id='legend']/s:text");
    ASSERT_FALSE(legend.empty());
    int figures = 0;
    for (const xmlNodePtr node : legend) {
      const std::string content = text_of(node);
      const bool figure = content.ends_with("\u00a0%");
      figures += figure;
      EXPECT_EQ(text_attribute(node, "text-anchor", "start"), figure ? "end" : "start") << content;
    }
    EXPECT_EQ(figures, 4);
    EXPECT_EQ(text_attribute(legend.front(), "fill", "black"), "#606060");  // the caption
    for (const xmlNodePtr node : svg.select("//*[@id='axes']/s:text[@font-size='12']"))
      EXPECT_EQ(text_attribute(node, "fill", "black"), "#404040") << text_of(node);
    // The axes are named by the plane's coordinates.
    std::vector<std::string> names;
    for (const xmlNodePtr node : svg.select("//*[@id='axes']/s:text[@font-size='16']"))
      names.push_back(text_of(node));
    const std::vector<std::string> expected = plane == Plane::kUv1976
                                                  ? std::vector<std::string>{"u\u2032", "v\u2032"}
                                                  : std::vector<std::string>{"x", "y"};
    EXPECT_EQ(names, expected);
  }
}

// The legend's lines of a name, as the legend shows them: the texts between two of its own.
std::vector<std::string> legend_lines(const std::string &svg_text, const std::string &after,
                                      const std::string &before) {
  const XmlDoc svg(svg_text);
  std::vector<std::string> lines;
  bool inside = false;
  for (const xmlNodePtr node : svg.select("//*[@id='legend']/s:text")) {
    const std::string content = text_of(node);
    if (content == before) break;
    if (inside) lines.push_back(content);
    inside = inside || content == after;
  }
  return lines;
}

// A display's name wraps at 30 characters on at most three lines, a profile's at 40 on at most
// two; a line may hold exactly its width, and what does not fit ends in an ellipsis.
TEST(GamutPicture, WrapsLongNamesAtWordsWithinTheirWidth) {
  using Lines = std::vector<std::string>;
  const std::string ten = "abcdefghij", thirty = ten + ten + ten, forty = thirty + ten;
  struct Case {
    std::string name;
    std::size_t width;
    Lines lines;
  };
  const Case cases[] = {
      {"Panel", 30, {"Panel"}},
      {ten + " " + ten + " abcdefgh", 30, {ten + " " + ten + " abcdefgh"}},  // exactly 30
      {ten + " " + ten + " abcdefghi", 30, {ten + " " + ten, "abcdefghi"}},  // 31
      {thirty + " " + thirty, 30, {thirty, thirty}},
      {"a  b", 30, {"a b"}},
      {"x " + thirty + " " + thirty + " " + thirty, 30, {"x", thirty, thirty + "\u2026"}},
      {forty + " b", 40, {forty, "b"}},
      {ten + " " + ten + " " + ten + " abcdefg",
       40,
       {ten + " " + ten + " " + ten + " abcdefg"}},  // 40
      {"a " + forty + " " + forty, 40, {"a", forty + "\u2026"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Diagram d = panel_diagram(Plane::kUv1976);
    if (c.width == 30) {
      d.device_name = c.name;
      EXPECT_EQ(legend_lines(tintora::gamut::diagram_svg(d), "Display", "its primaries (EDID)"),
                c.lines);
    } else {
      d.profile = Gamut{kSrgb, std::nullopt};
      d.profile_name = c.name;
      EXPECT_EQ(legend_lines(tintora::gamut::diagram_svg(d), "its profile",
                             "Coverage in CIE 1976 u\u2032v\u2032"),
                c.lines);
    }
  }
}

}  // namespace
