// tintora gamut: what a display can show, as a chromaticity diagram (SVG) with its
// triangle over the reference spaces, and its coverage figures.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "colorants.hh"
#include "commands.hh"
#include "devices.hh"
#include "display_subject.hh"
#include "figures.hh"
#include "output_file.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/profile_names.hh"
#include "profiles.hh"
#include "svg.hh"
#include "table.hh"

namespace tintora::cli {
namespace {

using gamut::Gamut;
using gamut::Point;

// The device's chromaticities, or why it has none to draw.
struct DeviceChromaticities {
  std::optional<Gamut> gamut;
  std::string unusable;  // the first member present that holds no usable coordinate, as said
};

// The device's own triangle from its chromaticity members; none when one is missing or out of
// range, or the three primaries span no area (an EDID that leaves them zero).
DeviceChromaticities device_gamut(const DeviceView &view) {
  DeviceChromaticities found;
  Gamut gamut;
  bool complete = true;
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<Point> primary =
        chromaticity(view, static_cast<Colorant>(i), found.unusable);
    if (primary) gamut.primaries[i] = *primary;
    complete = complete && primary;
  }
  if (!complete || gamut::area(gamut.primaries) < 1e-9) return found;
  std::string white_unusable;
  gamut.white = chromaticity(view, Colorant::kWhite, white_unusable);
  if (!white_unusable.empty())
    note(format_text(_("warning: %s; the white point is left out"), white_unusable.c_str()));
  found.gamut = gamut;
  return found;
}

// The name the picture gives the device: its manufacturer and model, else fallback.
std::string device_name(const DeviceView &view, const std::string &fallback) {
  std::string name;
  for (const char *member : {"manufacturer", "model"}) {
    const std::string text = view.text(member);
    if (text.empty()) continue;
    if (!name.empty()) name += ' ';
    name += text;
  }
  return name.empty() ? fallback : name;
}

// The triangle of the profile the device names, when the ICC directories hold it and it has
// colorant tags; the label shown beside it goes to label.
std::optional<Gamut> named_profile_gamut(const Run &run, const DeviceView &view,
                                         std::string &label) {
  const std::string name = view.text(kProfileMember);
  if (name.empty()) return std::nullopt;
  const ProfileLookup lookup = find_profile(run, name);
  if (!lookup.found) {
    if (run.options().verbose)
      note(format_text(_("the profile %s is in none of the ICC directories"), name.c_str()));
    return std::nullopt;
  }
  const ProfileFile &file = *lookup.found;
  std::optional<Gamut> gamut = file.check.info ? gamut::profile_gamut(file.bytes) : std::nullopt;
  if (!gamut) {
    if (run.options().verbose)
      note(format_text(_("the profile %s has no RGB colorants to draw"), file.path.c_str()));
    return std::nullopt;
  }
  const std::string &description = file.check.info->description;
  label = description.empty() ? name : description;
  return gamut;
}

}  // namespace

int gamut_command(Run &run, const Arguments &arguments) {
  Database *database = run.database();
  if (!database) return kExitFailure;
  std::optional<Subject> subject = choose_subject(run, *database, arguments);
  if (!subject) return kExitFailure;
  const DeviceView view(subject->node);

  gamut::Diagram diagram;
  diagram.plane = arguments.has("--xy") ? gamut::Plane::kXy1931 : gamut::Plane::kUv1976;
  diagram.device_name = device_name(view, subject->what);
  const DeviceChromaticities chromaticities = device_gamut(view);
  diagram.device = chromaticities.gamut;
  if (const std::string name = view.text(kProfileMember); !name.empty() && !is_profile_name(name))
    return fail(not_a_profile_name(name));
  diagram.profile = named_profile_gamut(run, view, diagram.profile_name);
  if (!diagram.device && !chromaticities.unusable.empty()) {
    const std::string problem = format_text(_("%s has no usable chromaticities: %s"),
                                            subject->what.c_str(), chromaticities.unusable.c_str());
    if (!diagram.profile) return fail(problem);
    note(format_text(_("warning: %s; only its profile is drawn"), problem.c_str()));
  }
  if (!diagram.device && !diagram.profile)
    return fail(format_text(_("%s has no chromaticity data"), subject->what.c_str()));
  const Gamut &measured = diagram.device ? *diagram.device : *diagram.profile;
  diagram.figures = gamut::compute_figures(measured.primaries, diagram.plane);

  const std::optional<std::string_view> output =
      arguments.has("-o") ? arguments.value("-o") : arguments.value("--output");
  const bool json = arguments.has("--json");
  if (output || !json) {
    const std::string svg = gamut::diagram_svg(diagram);
    if (output && *output != "-") {
      const std::string path(*output);
      std::string reason;
      if (!write_file(path, svg, reason))
        return fail(format_text(_("cannot write %s: %s"), path.c_str(), reason.c_str()));
    } else if (!print(stdout, svg)) {
      return output_failed(errno);
    }
  }
  if (json) {
    if (!print(stdout, gamut::figures_json(diagram.figures))) return output_failed(errno);
  } else {
    print(stderr, gamut::figures_text(diagram.figures));
  }
  return kExitOk;
}

}  // namespace tintora::cli
