// The commands that put the registered profiles on the displays: apply (with --clear and
// --watch) and verify on an X server, and apply --print for the Wayland compositors. With
// --edid-profiles, apply and verify use the profile made from the EDID for a registered
// display that has none.
#include <cstdio>
#include <cstdlib>

#include "commands.hh"
#include "compositor_settings.hh"
#include "display_profile.hh"
#include "displays.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "table.hh"
#ifdef TINTORA_WITH_X
#include "x11/apply_x.hh"
#endif

namespace tintora::cli {
namespace {

// The displays a command line names: all, those of device N, or one output.
struct Chosen {
  std::optional<int> device;
  std::optional<std::string> output;
  std::optional<std::string> display;  // --display
  bool edid_profiles = false;          // --edid-profiles
};

Chosen chosen_displays(const Arguments &arguments) {
  arguments.expect_operands(0, 1);
  Chosen chosen;
  if (!arguments.operands().empty()) {
    chosen.device = read_count(arguments.operands()[0]);
    if (!chosen.device)
      throw UsageError{format_text(_("'%s' is not a device number"),
                                   std::string(arguments.operands()[0]).c_str())};
  }
  if (const auto output = arguments.value("--connector")) {
    if (chosen.device) throw UsageError{_("name the display by N or by --connector, not both")};
    chosen.output = std::string(*output);
  }
  if (const auto display = arguments.value("--display")) chosen.display = std::string(*display);
  chosen.edid_profiles = arguments.has("--edid-profiles");
  return chosen;
}

// Prints the compositor's setting for each connected display (as the kernel lists them)
// whose registered profile is found.
int print_settings(Run &run, const Chosen &chosen, Compositor compositor) {
  const DisplayScan scan = scan_displays();
  if (!scan.available)
    return fail(format_text(_("no display connectors are listed here (%s does not exist)"),
                            scan.directory.c_str()));
  int exit_code = kExitOk;
  bool named = false;
  std::string text;
  for (const Display &display : scan.displays) {
    if (chosen.output && display.connector != *chosen.output) continue;
    const DisplayProfile profile = display_profile(run, display.edid, display.connector);
    if (chosen.device && profile.device != *chosen.device) continue;
    named = true;
    if (profile.status == DisplayProfile::kFound) {
      if (!text.empty() && compositor == Compositor::kWeston) text += "\n";
      text += compositor_setting(compositor, printable(display.connector), printable(profile.path));
    } else if (profile.status == DisplayProfile::kNotFound) {
      exit_code =
          fail(format_text(_("%s: the profile %s of device %d is in no ICC directory"),
                           display.connector.c_str(), profile.name.c_str(), profile.device));
    } else if (run.options().verbose) {
      note(format_text(_("%s: the display has no registered profile; skipped"),
                       display.connector.c_str()));
    }
  }
  std::fputs(text.c_str(), stdout);
  if (!named && chosen.output)
    return fail(format_text(_("no display is connected at %s"), chosen.output->c_str()));
  if (!named && chosen.device)
    return fail(format_text(_("device %d is not a connected display"), *chosen.device));
  return exit_code;
}

#ifdef TINTORA_WITH_X
x11::Selection x_selection(const Chosen &chosen) {
  return {chosen.device, chosen.output, chosen.display ? chosen.display->c_str() : nullptr,
          chosen.edid_profiles};
}
#endif

// Fails unless the run can reach an X server.
bool check_display(const Chosen &chosen) {
#ifdef TINTORA_WITH_X
  const char *display = std::getenv("DISPLAY");
  if (chosen.display || (display && *display)) return true;
  fail(
      _("DISPLAY is not set: give --display, or print a Wayland compositor's settings with "
        "--print sway|weston|kwin|hyprland"));
#else
  static_cast<void>(chosen);
  fail(
      _("this tintora was built without X support; --print sway|weston|kwin|hyprland prints "
        "a Wayland compositor's settings"));
#endif
  return false;
}

}  // namespace

int apply_command(Run &run, const Arguments &arguments) {
  const int modes = arguments.has("--clear") + arguments.has("--watch") + arguments.has("--print");
  if (modes > 1) throw UsageError{_("--clear, --watch and --print exclude each other")};
  const Chosen chosen = chosen_displays(arguments);
  if (const auto name = arguments.value("--print")) {
    const std::optional<Compositor> compositor = compositor_named(*name);
    if (!compositor)
      throw UsageError{format_text(_("'%s' is not a compositor tintora knows (sway, weston, "
                                     "kwin, hyprland)"),
                                   std::string(*name).c_str())};
    // A compositor reads a profile from a file, and a made profile has none: one in a cache
    // may be gone when the compositor next starts, and the ICC folders take only the profiles
    // the user installs.
    if (chosen.edid_profiles)
      throw UsageError{
          _("--print gives files, and a profile made from the EDID has none: "
            "write it with tintora make-profile -o FILE, or install and assign "
            "it with make-profile --assign")};
    return print_settings(run, chosen, *compositor);
  }
  if (!check_display(chosen)) return kExitFailure;
#ifdef TINTORA_WITH_X
  if (arguments.has("--clear")) return x11::clear(run, x_selection(chosen));
  if (arguments.has("--watch")) return x11::watch(run, x_selection(chosen));
  return x11::apply(run, x_selection(chosen));
#else
  return kExitFailure;
#endif
}

int verify_command(Run &run, const Arguments &arguments) {
  const Chosen chosen = chosen_displays(arguments);
  if (!check_display(chosen)) return kExitFailure;
#ifdef TINTORA_WITH_X
  return x11::verify(run, x_selection(chosen));
#else
  static_cast<void>(run);
  return kExitFailure;
#endif
}

}  // namespace tintora::cli
