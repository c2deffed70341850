#include "x11/apply_x.hh"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <vector>

#include "display_profile.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "profiles.hh"
#include "table.hh"
#include "x11/x_display.hh"

// The root window's atoms follow OpenICC's "ICC Profiles in X", version 0.4 (Kai-Uwe
// Behrmann, 2010-03-26, on the OpenICC wiki): _ICC_PROFILE holds the first monitor's
// profile and _ICC_PROFILE_n the n-th one's (there is no _ICC_PROFILE_0), type CARDINAL in
// 8-bit elements, monitors counted as Xinerama counts them, which RandR follows with the
// primary monitor first; _ICC_PROFILE_IN_X_VERSION (a STRING) names the version the setter
// follows. The per-output _ICC_PROFILE property is the RandR 1.2 form of the same, read by
// the programs that colour-manage per output.

namespace tintora::cli::x11 {
namespace {

constexpr const char *kRootAtom = "_ICC_PROFILE";
constexpr const char *kVersionAtom = "_ICC_PROFILE_IN_X_VERSION";
constexpr const char *kVersion = "0.4";

// One connected output and what apply puts on it.
struct OutputPlan {
  XOutput output;
  DisplayProfile profile;
  std::optional<std::string> bytes;        // the profile file
  std::optional<Calibration> calibration;  // its curves at the CRTC's ramp size
  bool selected = false;

  bool usable() const { return bytes && calibration; }
  // Registered with a profile that is missing or cannot be read.
  bool broken() const {
    return profile.status == DisplayProfile::kNotFound ||
           ((profile.status == DisplayProfile::kFound || made()) && !usable());
  }
  bool made() const { return profile.status == DisplayProfile::kMade; }
  // The profile as messages name it: its file, or that it was made from the EDID.
  std::string shown() const { return made() ? _("the profile made from the EDID") : profile.path; }
};

struct Plan {
  std::vector<OutputPlan> outputs;
  int heads = 1;
  bool everything = true;  // no display was singled out
};

std::string head_atom(int head) {
  return head == 0 ? kRootAtom : std::string(kRootAtom) + "_" + std::to_string(head);
}

// n of a name _ICC_PROFILE_n; -1 for any other name.
int head_of_atom(const std::string &name) {
  const std::string prefix = std::string(kRootAtom) + "_";
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  int head = -1;
  const char *first = name.data() + prefix.size();
  const char *last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, head);
  return error == std::errc() && end == last && *first != '0' ? head : -1;
}

void load_profile(OutputPlan &plan) {
  if (plan.made())
    plan.bytes = plan.profile.made;
  else if (plan.profile.status == DisplayProfile::kFound)
    plan.bytes = read_profile_file(plan.profile.path).bytes;
  if (plan.bytes)
    plan.calibration =
        profile_calibration(*plan.bytes, plan.output.gamma_size ? plan.output.gamma_size : 256);
}

Plan make_plan(Run &run, XDisplay &display, const Selection &selection) {
  Plan plan;
  plan.heads = display.head_count();
  plan.everything = !selection.device && !selection.output;
  for (XOutput &output : display.outputs()) {
    OutputPlan entry{std::move(output), {}, {}, {}, false};
    entry.profile = display_profile(run, entry.output.edid, entry.output.name);
    entry.selected = plan.everything ||
                     (selection.device && entry.profile.device == *selection.device) ||
                     (selection.output && entry.output.name == *selection.output);
    if (entry.selected && selection.edid_profiles) make_missing_profile(run, entry.profile);
    if (entry.selected) load_profile(entry);
    plan.outputs.push_back(std::move(entry));
  }
  return plan;
}

// The root window's head atoms apply sets (a profile) or removes (NULL); heads apply leaves
// alone are not in the map: those of displays not selected, and those of broken profiles.
std::map<int, const std::string *> root_wanted(const Plan &plan) {
  std::map<int, const std::string *> wanted;
  if (plan.everything)
    for (int head = 0; head < plan.heads; ++head) wanted[head] = nullptr;
  for (const OutputPlan &entry : plan.outputs)
    if (entry.selected && entry.output.head >= 0) wanted.try_emplace(entry.output.head, nullptr);
  for (const OutputPlan &entry : plan.outputs) {
    const auto at = wanted.find(entry.output.head);
    if (at == wanted.end() || !entry.selected) continue;
    if (entry.broken())
      wanted.erase(at);
    else if (entry.usable() && !at->second)
      at->second = &*entry.bytes;
  }
  return wanted;
}

// The numbered atoms of heads the server no longer has (left by an earlier run with more
// heads).
std::vector<std::string> stale_atoms(XDisplay &display, const Plan &plan) {
  std::vector<std::string> stale;
  for (std::string &name : display.root_property_names(std::string(kRootAtom) + "_"))
    if (head_of_atom(name) >= plan.heads) stale.push_back(std::move(name));
  return stale;
}

// Whether the root window has the atom of any head (read by name, not by value).
bool any_head_atom(XDisplay &display) {
  for (const std::string &name : display.root_property_names(kRootAtom))
    if (name == kRootAtom || head_of_atom(name) > 0) return true;
  return false;
}

// Sets or removes the root window's atoms; false when the server refused one.
bool apply_root(XDisplay &display, const Plan &plan,
                const std::map<int, const std::string *> &wanted) {
  bool done = true;
  for (const auto &[head, bytes] : wanted)
    done &= display.set_root_property(head_atom(head),
                                      bytes ? std::optional<std::string>(*bytes) : std::nullopt);
  for (const std::string &name : stale_atoms(display, plan))
    done &= display.set_root_property(name, std::nullopt);
  const bool any = any_head_atom(display);
  done &= display.set_root_property(
      kVersionAtom, any ? std::optional<std::string>(kVersion) : std::nullopt, true);
  return done;
}

void note_skipped(Run &run, const OutputPlan &entry) {
  // Asked for, but refused: said even without -v, as the display stays without a profile.
  if (!entry.profile.refusal.empty()) {
    note(format_text(_("warning: %s: %s; skipped"), entry.output.name.c_str(),
                     entry.profile.refusal.c_str()));
    return;
  }
  if (!run.options().verbose) return;
  if (entry.output.edid.empty())
    note(format_text(_("%s: the output has no EDID; skipped"), entry.output.name.c_str()));
  else if (entry.profile.status == DisplayProfile::kNotRegistered)
    note(format_text(_("%s: the display is not registered; skipped"), entry.output.name.c_str()));
  else
    note(format_text(_("%s: device %d names no profile; skipped"), entry.output.name.c_str(),
                     entry.profile.device));
}

// Under -v, what make-profile warns of a made profile.
void note_made(Run &run, const OutputPlan &entry) {
  if (run.options().verbose && entry.profile.srgb_declared_wrongly)
    note(format_text(_("warning: %s: the EDID declares sRGB its colour space, but its primaries "
                       "are not sRGB's; the profile follows the primaries"),
                     entry.output.name.c_str()));
}

// Tells why a registered display's profile cannot be applied; returns kExitFailure.
int report_broken(const OutputPlan &entry) {
  const char *name = entry.output.name.c_str();
  if (entry.profile.status == DisplayProfile::kNotFound)
    return fail(format_text(_("%s: the profile %s of device %d is in no ICC directory"), name,
                            entry.profile.name.c_str(), entry.profile.device));
  if (!entry.bytes)
    return fail(format_text(_("%s: cannot read the profile %s"), name, entry.profile.path.c_str()));
  return fail(format_text(_("%s: %s is not an ICC profile with readable calibration curves"), name,
                          entry.shown().c_str()));
}

// Puts one output's profile on it; returns the exit code of that output.
int apply_output(XDisplay &display, const OutputPlan &entry) {
  const char *name = entry.output.name.c_str();
  if (!display.set_output_profile(entry.output.id, entry.bytes))
    return fail(
        format_text(_("%s: the X server refused the output's _ICC_PROFILE property"), name));
  const char *state = entry.calibration->from_profile ? _("calibration loaded")
                                                      : _("no calibration in the profile");
  if (!entry.output.crtc || !entry.output.gamma_size) {
    state = _("the output is off: no gamma ramps to load");
  } else if (!display.set_gamma(entry.output.crtc, entry.calibration->ramps)) {
    return fail(format_text(_("%s: the X server refused the gamma ramps"), name));
  }
  const std::string profile = entry.made() ? _("made from the EDID") : entry.profile.path;
  std::printf("%s\t%s\t%s\n", printable(entry.output.name).c_str(), printable(profile).c_str(),
              state);
  return kExitOk;
}

std::unique_ptr<XDisplay> connect_display(const Selection &selection) {
  std::string problem;
  std::unique_ptr<XDisplay> display = XDisplay::connect(selection.display, problem);
  const char *name = selection.display ? selection.display : std::getenv("DISPLAY");
  if (!display && problem == "randr")
    fail(format_text(_("the X display %s has no RandR 1.2 or later"), name ? name : ""));
  else if (!display)
    fail(format_text(_("cannot open the X display %s"),
                     name && *name ? name : _("(DISPLAY is not set)")));
  return display;
}

// Fails when the command line singled out displays and none is connected.
bool found_selection(const Plan &plan, const Selection &selection) {
  for (const OutputPlan &entry : plan.outputs)
    if (entry.selected) return true;
  if (selection.output)
    fail(format_text(_("no connected X output is named %s"), selection.output->c_str()));
  else
    fail(
        format_text(_("device %d is not a display connected to this X server"), *selection.device));
  return plan.everything;
}

int apply_plan(Run &run, XDisplay &display, const Plan &plan) {
  int exit_code = kExitOk;
  for (const OutputPlan &entry : plan.outputs) {
    if (!entry.selected) continue;
    if (entry.broken()) {
      exit_code = report_broken(entry);
    } else if (entry.usable()) {
      note_made(run, entry);
      if (apply_output(display, entry) != kExitOk) exit_code = kExitFailure;
    } else {
      note_skipped(run, entry);
      display.set_output_profile(entry.output.id, std::nullopt);
    }
  }
  if (!apply_root(display, plan, root_wanted(plan)))
    exit_code = fail(_("the X server refused a property of the root window"));
  return exit_code;
}

// The mismatches verify names.
struct Findings {
  int count = 0;
  void mismatch(const std::string &text) {
    ++count;
    std::printf("%s\n", printable(text).c_str());
  }
};

void verify_output(XDisplay &display, const OutputPlan &entry, Findings &findings) {
  const char *name = entry.output.name.c_str();
  const std::optional<std::string> live = display.output_profile(entry.output.id);
  if (!entry.usable()) {
    if (live)
      findings.mismatch(format_text(_("%s: the output has an _ICC_PROFILE property, but "
                                      "no profile is registered for it"),
                                    name));
    return;
  }
  if (!live)
    findings.mismatch(format_text(_("%s: the output has no _ICC_PROFILE property"), name));
  else if (*live != *entry.bytes)
    findings.mismatch(
        format_text(_("%s: the output's _ICC_PROFILE is not %s"), name, entry.shown().c_str()));
  if (!entry.output.crtc || !entry.output.gamma_size) return;
  const std::optional<GammaRamps> ramps = display.gamma(entry.output.crtc);
  const GammaRamps &wanted = entry.calibration->ramps;
  const size_t difference = ramps ? ramp_difference(*ramps, wanted) : SIZE_MAX;
  if (difference > ramp_tolerance(wanted.red.size()))
    findings.mismatch(format_text(
        entry.calibration->from_profile ? _("%s: the gamma ramps are not the calibration of %s "
                                            "(they differ by up to %zu of 65535)")
                                        : _("%s: the gamma ramps are not linear, as %s has no "
                                            "calibration (they differ by up to %zu of 65535)"),
        name, entry.shown().c_str(), difference == SIZE_MAX ? size_t{65535} : difference));
}

void verify_root(XDisplay &display, const Plan &plan, Findings &findings) {
  const std::map<int, const std::string *> wanted = root_wanted(plan);
  bool any = false;
  for (const auto &[head, bytes] : wanted) {
    const std::string atom = head_atom(head);
    const std::optional<std::string> live = display.root_property(atom);
    any |= bytes != nullptr;
    if (bytes && !live)
      findings.mismatch(format_text(_("the root window has no %s (head %d)"), atom.c_str(), head));
    else if (bytes && *live != *bytes)
      findings.mismatch(
          format_text(_("the root window's %s is not the profile of head %d"), atom.c_str(), head));
    else if (!bytes && live)
      findings.mismatch(format_text(_("the root window has %s, but head %d has no registered "
                                      "profile"),
                                    atom.c_str(), head));
  }
  for (const std::string &name : stale_atoms(display, plan))
    findings.mismatch(format_text(_("the root window has %s, for a head the server does not have"),
                                  name.c_str()));
  const std::optional<std::string> version = display.root_property(kVersionAtom);
  if (any && version != std::string(kVersion))
    findings.mismatch(format_text(_("the root window's %s is not \"%s\""), kVersionAtom, kVersion));
}

// SIGTERM and SIGINT end the watch between two rounds: they stay blocked while a round
// applies, and reach the process only while it waits, where they interrupt the wait.
void on_signal(int) {}

sigset_t block_ending_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigset_t ending, previous;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  sigdelset(&previous, SIGTERM);
  sigdelset(&previous, SIGINT);
  return previous;
}

// The settling time of a burst of RandR notices.
constexpr int kSettleMs = 100;

}  // namespace

int apply(Run &run, const Selection &selection) {
  std::unique_ptr<XDisplay> display = connect_display(selection);
  if (!display) return kExitFailure;
  const Plan plan = make_plan(run, *display, selection);
  if (!found_selection(plan, selection)) return kExitFailure;
  return apply_plan(run, *display, plan);
}

int clear(Run &run, const Selection &selection) {
  std::unique_ptr<XDisplay> display = connect_display(selection);
  if (!display) return kExitFailure;
  Plan plan = make_plan(run, *display, selection);
  if (!found_selection(plan, selection)) return kExitFailure;
  int exit_code = kExitOk;
  for (OutputPlan &entry : plan.outputs) {
    if (!entry.selected) continue;
    bool done = display->set_output_profile(entry.output.id, std::nullopt);
    if (entry.output.crtc && entry.output.gamma_size)
      done &= display->set_gamma(entry.output.crtc, linear_ramps(entry.output.gamma_size));
    if (!done)
      exit_code =
          fail(format_text(_("%s: the X server refused the change"), entry.output.name.c_str()));
    else
      std::printf("%s\t%s\n", printable(entry.output.name).c_str(), _("cleared"));
    entry.bytes.reset();  // the root atoms of its head go too
    entry.profile.status = DisplayProfile::kNoProfile;
  }
  if (!apply_root(*display, plan, root_wanted(plan)))
    exit_code = fail(_("the X server refused a property of the root window"));
  return exit_code;
}

int verify(Run &run, const Selection &selection) {
  std::unique_ptr<XDisplay> display = connect_display(selection);
  if (!display) return kExitFailure;
  const Plan plan = make_plan(run, *display, selection);
  if (!found_selection(plan, selection)) return kExitFailure;
  Findings findings;
  for (const OutputPlan &entry : plan.outputs) {
    if (!entry.selected) continue;
    if (entry.broken()) {
      report_broken(entry);
      ++findings.count;
    } else {
      verify_output(*display, entry, findings);
    }
  }
  verify_root(*display, plan, findings);
  return findings.count ? kExitFailure : kExitOk;
}

int watch(Run &run, const Selection &selection) {
  std::unique_ptr<XDisplay> display = connect_display(selection);
  if (!display) return kExitFailure;
  const sigset_t wait_mask = block_ending_signals();
  display->watch_changes();
  int exit_code = kExitOk;
  do {
    // Each round reads the database anew, so that a display registered meanwhile is found.
    Run round(run.options());
    const Plan plan = make_plan(round, *display, selection);
    exit_code = apply_plan(round, *display, plan);
    std::fflush(stdout);
    display->drop_notices();
  } while (display->wait_for_change(wait_mask, kSettleMs));
  return exit_code;
}

}  // namespace tintora::cli::x11
