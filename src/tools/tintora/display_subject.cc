#include "display_subject.hh"

#include <charconv>
#include <cmath>

#include "displays.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "table.hh"

namespace tintora::cli {
namespace {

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

// Why the member name of view, which holds value, holds no coordinate from 0 to 1. A text is
// shown in quotes, so that "abc" and a number read apart.
std::string unusable_member(const DeviceView &view, const char *name, const tintoraJValue &value) {
  std::string shown = printable(view.text(name));
  if (value.type == tintoraJTypeString) shown = '"' + shown + '"';
  return format_text(_("%s is %s, not a number from 0 to 1"), printable(view.key(name)).c_str(),
                     shown.c_str());
}

Subject registered(Database &database, int position) {
  return Subject{format_text(_("device %d"), position), nullptr, database.device(position)->node,
                 position};
}

}  // namespace

std::optional<gamut::Point> chromaticity(const DeviceView &view, Colorant colorant,
                                         std::string &unusable) {
  const char *const *members = kChromaticityMembers[static_cast<int>(colorant)];
  std::optional<double> coordinates[2];
  for (int i = 0; i < 2; ++i) {
    const tintoraJValue *value = view.member(members[i]);
    coordinates[i] = coordinate(value);
    if (value && !coordinates[i] && unusable.empty())
      unusable = unusable_member(view, members[i], *value);
  }
  if (!coordinates[0] || !coordinates[1]) return std::nullopt;
  return gamut::Point{*coordinates[0], *coordinates[1]};
}

std::optional<Subject> choose_subject(Run &run, Database &database, const Arguments &arguments) {
  const std::optional<std::string_view> file = arguments.value(kEdidOption.name);
  const std::optional<std::string_view> connector = arguments.value(kConnectorOption.name);
  if (!file && !connector) {
    const std::optional<DeviceChoice> choice = choose_device(run, database, arguments);
    if (!choice) return std::nullopt;
    arguments.expect_operands(choice->operands_used, choice->operands_used);
    return registered(database, choice->position);
  }
  if (file && connector) throw UsageError{_("--edid and --connector exclude each other")};
  arguments.expect_operands(0, 0);
  const std::string shown(file ? *file : *connector);
  const std::optional<Display> display = named_display(arguments);
  if (!display) return std::nullopt;
  std::string problem = display->problem;
  const int position =
      problem.empty() ? shown_display_position(database, display->edid, display->connector) : -1;
  if (position >= 0) return registered(database, position);
  std::optional<std::string> record;
  if (problem.empty()) record = edid_record(display->edid, problem);
  if (!record) {
    fail(format_text(_("the EDID of %s cannot be read: %s"), shown.c_str(), problem.c_str()));
    return std::nullopt;
  }
  Subject subject{shown, unique_jtree(tintoraJTreeParse(record->c_str(), nullptr, 0)), nullptr, -1};
  if (!subject.record) {
    fail(format_text(_("the EDID of %s cannot be read: %s"), shown.c_str(), record->c_str()));
    return std::nullopt;
  }
  subject.node = subject.record.get();
  return subject;
}

}  // namespace tintora::cli
