#include "compositor_settings.hh"

namespace tintora::cli {
namespace {

// A word of sway's configuration: quoted when it holds a blank or a quote, as sway splits
// its commands at blanks and reads "..." with backslash escapes as one word.
std::string sway_word(const std::string &word) {
  if (word.find_first_of(" \t\"'\\") == std::string::npos) return word;
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A word for the POSIX shell, in single quotes.
std::string shell_word(const std::string &word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<Compositor> compositor_named(std::string_view name) {
  if (name == "sway") return Compositor::kSway;
  if (name == "weston") return Compositor::kWeston;
  if (name == "kwin") return Compositor::kKwin;
  if (name == "hyprland") return Compositor::kHyprland;
  return std::nullopt;
}

std::string compositor_setting(Compositor compositor, const std::string &output,
                               const std::string &path) {
  switch (compositor) {
    case Compositor::kSway:
      // sway-output(5), sway 1.10 and later: "output <name> color_profile icc <file>".
      return "output " + sway_word(output) + " color_profile icc " + sway_word(path) + "\n";
    case Compositor::kWeston:
      // weston.ini(5): an [output] section names the output by "name" and its profile by
      // "icc_profile" (read with the colour-management module enabled in [core]).
      return "[output]\nname=" + output + "\nicc_profile=" + path + "\n";
    case Compositor::kKwin:
      // kscreen-doctor takes settings as "output.<name>.<setting>.<value>" (its --help, in
      // libkscreen's src/doctor/main.cpp); Plasma 6's setting for the profile is iccprofile.
      return "kscreen-doctor " + shell_word("output." + output + ".iccprofile." + path) + "\n";
    case Compositor::kHyprland:
      // Hyprland's monitor rule (its wiki's "Monitors" page: name, mode, position, scale,
      // then pairs of further arguments) with the profile as the "icc" argument.
      return "monitor = " + output + ", preferred, auto, auto, icc, " + path + "\n";
  }
  return {};
}

}  // namespace tintora::cli
