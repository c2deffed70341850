// tintora gamut: what a display can show, as a chromaticity diagram (SVG) with its
// triangle over the reference spaces, and its coverage figures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "colorants.hh"
#include "commands.hh"
#include "devices.hh"
#include "displays.hh"
#include "figures.hh"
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

struct TreeFree {
  void operator()(tintoraJValue *tree) const { tintoraJTreeFree(tree); }
};
using OwnedTree = std::unique_ptr<tintoraJValue, TreeFree>;

// The members that hold a display's chromaticities (read through the device's prefix, so
// "red_x" names "EDID_red_x"), red, green, blue and white, x before y.
constexpr const char *kChromaticityMembers[4][2] = {
    {"red_x", "red_y"}, {"green_x", "green_y"}, {"blue_x", "blue_y"}, {"white_x", "white_y"}};

// A coordinate from 0 to 1, as a JSON number or a string that spells one; none otherwise.
std::optional<double> coordinate(const tintoraJValue *value) {
  if (!value) return std::nullopt;
  double number = NAN;
  if (value->type == tintoraJTypeNumber) {
    number = (value->u.number.flags & tintoraJNumberDoubleValid) ? value->u.number.real
                                                                 : double(value->u.number.integer);
  } else if (value->type == tintoraJTypeString && value->u.text) {
    const std::string_view text(value->u.text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  }
  if (!std::isfinite(number) || number < 0 || number > 1) return std::nullopt;
  return number;
}

// The device's chromaticities, or why it has none to draw.
struct DeviceChromaticities {
  std::optional<Gamut> gamut;
  std::string unusable;  // the first member present that holds no usable coordinate, as said
};

// Why the member name of view, which holds value, holds no coordinate from 0 to 1. A text is
// shown in quotes, so that "abc" and a number read apart.
std::string unusable_member(const DeviceView &view, const char *name, const tintoraJValue &value) {
  std::string shown = printable(view.text(name));
  if (value.type == tintoraJTypeString) shown = '"' + shown + '"';
  return format_text(_("%s is %s, not a number from 0 to 1"), printable(view.key(name)).c_str(),
                     shown.c_str());
}

// The point of the members named, x before y; none when one is missing or unusable (the
// first unusable one is then named in unusable, unless an earlier one was).
std::optional<Point> chromaticity(const DeviceView &view, const char *const members[2],
                                  std::string &unusable) {
  std::optional<double> coordinates[2];
  for (int i = 0; i < 2; ++i) {
    const tintoraJValue *value = view.member(members[i]);
    coordinates[i] = coordinate(value);
    if (value && !coordinates[i] && unusable.empty())
      unusable = unusable_member(view, members[i], *value);
  }
  if (!coordinates[0] || !coordinates[1]) return std::nullopt;
  return Point{*coordinates[0], *coordinates[1]};
}

// The device's own triangle from its chromaticity members; none when one is missing or out of
// range, or the three primaries span no area (an EDID that leaves them zero).
DeviceChromaticities device_gamut(const DeviceView &view) {
  DeviceChromaticities found;
  Gamut gamut;
  bool complete = true;
  for (int i = 0; i < 3; ++i) {
    const std::optional<Point> primary =
        chromaticity(view, kChromaticityMembers[i], found.unusable);
    if (primary) gamut.primaries[i] = *primary;
    complete = complete && primary;
  }
  if (!complete || gamut::area(gamut.primaries) < 1e-9) return found;
  std::string white_unusable;
  gamut.white = chromaticity(view, kChromaticityMembers[3], white_unusable);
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

// What the picture shows of one device.
struct Subject {
  std::string name;
  std::string what;  // "device 3", or the EDID file or connector, for messages
  OwnedTree record;  // an unregistered display's record, which view then reads
  const tintoraJValue *node = nullptr;
};

// The device the command line names. --edid and --connector name a display: its registered
// device when there is one, else the record the library makes of its EDID, so that a display
// can be looked at before it is registered.
std::optional<Subject> choose_subject(Run &run, Database &database, const Arguments &arguments) {
  const std::optional<std::string_view> file = arguments.value(kEdidOption.name);
  const std::optional<std::string_view> connector = arguments.value(kConnectorOption.name);
  if (file || connector) {
    if (file && connector) throw UsageError{_("--edid and --connector exclude each other")};
    arguments.expect_operands(0, 0);
    const std::string shown(file ? *file : *connector);
    const std::optional<Display> display = named_display(arguments);
    if (!display) return std::nullopt;
    std::string problem = display->problem;
    const int position =
        problem.empty() ? shown_display_position(database, display->edid, display->connector) : -1;
    if (position >= 0)
      return Subject{
          {}, format_text(_("device %d"), position), nullptr, database.device(position)->node};
    std::optional<std::string> record;
    if (problem.empty()) record = edid_record(display->edid, problem);
    if (!record) {
      fail(format_text(_("the EDID of %s cannot be read: %s"), shown.c_str(), problem.c_str()));
      return std::nullopt;
    }
    Subject subject{{}, shown, OwnedTree(tintoraJTreeParse(record->c_str(), nullptr, 0)), nullptr};
    if (!subject.record) {
      fail(format_text(_("the EDID of %s cannot be read: %s"), shown.c_str(), record->c_str()));
      return std::nullopt;
    }
    subject.node = subject.record.get();
    return subject;
  }
  const std::optional<DeviceChoice> choice = choose_device(run, database, arguments);
  if (!choice) return std::nullopt;
  arguments.expect_operands(choice->operands_used, choice->operands_used);
  return Subject{{},
                 format_text(_("device %d"), choice->position),
                 nullptr,
                 database.device(choice->position)->node};
}

// Writes text to path through a temporary file beside it, so that a reader never sees half a
// picture and a failed run leaves what was there.
bool write_file(const std::string &path, const std::string &text, std::string &reason) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += size_t(n);
  }
  int error = written == text.size() ? 0 : errno ? errno : ENOSPC;
  // The picture is for people to open, as any file they write: mode 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (!error && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    reason = std::strerror(error);
    ::unlink(temporary.c_str());
  }
  return !error;
}

bool print(std::FILE *stream, const std::string &text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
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
