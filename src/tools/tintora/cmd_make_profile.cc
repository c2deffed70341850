// tintora make-profile: an ICC display profile made of a monitor's EDID, for the many
// monitors that nobody has calibrated, written to a file or installed and assigned on request
// (never without being asked: a profile from an EDID is only as good as the EDID).
#include <unistd.h>

#include <cstdlib>

#include "commands.hh"
#include "display_made_profile.hh"
#include "display_subject.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "meta_tag.hh"
#include "output_file.hh"
#include "profile_identity.hh"
#include "profiles.hh"

namespace tintora::cli {
namespace {

using edid_profile::DisplayIdentity;

constexpr std::string_view kProfileMember = "profile_name";

// Whether the profile installed as name was made by make-profile for this display.
bool is_made_profile_of(const Run &run, const std::string &name, const DisplayIdentity &identity) {
  const ProfileLookup lookup = find_profile(run, name);
  const std::optional<edid_profile::MetaEntries> meta =
      lookup.found ? edid_profile::read_meta(lookup.found->bytes) : std::nullopt;
  return meta && edid_profile::meta_says_made_from_edid(*meta) &&
         edid_profile::meta_names_display(*meta, identity);
}

// The made profile as a file of its installed name in a directory of its own, for assign
// --install to copy; both go when this does.
class StagedProfile {
 public:
  StagedProfile(const std::string &bytes, const std::string &name) {
    const char *tmp = std::getenv("TMPDIR");
    std::string directory = std::string(tmp && *tmp ? tmp : "/tmp") + "/tintora-XXXXXX";
    if (!::mkdtemp(directory.data())) {
      reason_ = error_text(errno);
      return;
    }
    directory_ = directory;
    if (write_file(directory + "/" + name, bytes, reason_)) path_ = directory + "/" + name;
  }
  ~StagedProfile() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!directory_.empty()) ::rmdir(directory_.c_str());
  }
  StagedProfile(const StagedProfile &) = delete;
  StagedProfile &operator=(const StagedProfile &) = delete;

  const std::string &path() const { return path_; }  // empty when it could not be written
  const std::string &reason() const { return reason_; }

 private:
  std::string directory_, path_, reason_;
};

// Runs "assign POSITION NAME --install FILE [--force]", so that the made profile is
// installed and assigned exactly as a profile the user installs.
int assign_installing(Run &run, int position, const std::string &name, const std::string &file,
                      bool force) {
  std::vector<std::string> words = {std::to_string(position), name, "--install", file};
  if (force) words.emplace_back("--force");
  return run_command(run, "assign", std::move(words));
}

// Installs the made profile as edid-<EDID_md5>.icc and assigns it to the registered device:
// an earlier made profile of the display is replaced, a profile the user gave it only with
// force.
int assign_made_profile(Run &run, const Subject &subject, const DisplayIdentity &identity,
                        const std::string &bytes, bool force) {
  if (subject.position < 0)
    return fail(format_text(_("%s is not a registered device (tintora add-monitor registers "
                              "it); the profile was not assigned"),
                            subject.what.c_str()));
  if (identity.md5.empty())
    return fail(format_text(_("%s has no EDID_md5 to name the profile by"), subject.what.c_str()));
  const std::string name = edid_profile::made_profile_file_name(identity);
  const std::string current = DeviceView(subject.node).text(kProfileMember);
  if (!force && !current.empty() && current != name && !is_made_profile_of(run, current, identity))
    return fail(format_text(_("%s has the profile %s, which was not made from its EDID; --force "
                              "replaces it"),
                            subject.what.c_str(), current.c_str()));
  const StagedProfile staged(bytes, name);
  if (staged.path().empty())
    return fail(format_text(_("cannot write the profile to a temporary file: %s"),
                            staged.reason().c_str()));
  return assign_installing(run, subject.position, name, staged.path(),
                           force || is_made_profile_of(run, name, identity));
}

int write_profile(std::string_view output, const std::string &bytes) {
  if (output == "-") return print(stdout, bytes) ? kExitOk : output_failed(errno);
  const std::string path(output);
  std::string reason;
  if (!write_file(path, bytes, reason))
    return fail(format_text(_("cannot write %s: %s"), path.c_str(), reason.c_str()));
  return kExitOk;
}

}  // namespace

int make_profile_command(Run &run, const Arguments &arguments) {
  const std::optional<std::string_view> output =
      arguments.has("-o") ? arguments.value("-o") : arguments.value("--output");
  const bool assign = arguments.has("--assign");
  if (!output && !assign) throw UsageError{_("say where the profile goes: -o FILE or --assign")};
  if (arguments.has("--force") && !assign) throw UsageError{_("--force goes with --assign")};
  Database *database = run.database();
  if (!database) return kExitFailure;
  const std::optional<Subject> subject = choose_subject(run, *database, arguments);
  if (!subject) return kExitFailure;
  const DeviceView view(subject->node);
  const MadeProfile made = make_profile_of(view, arguments.has("--v2"));
  if (made.srgb_declared_wrongly)
    note(format_text(_("warning: the EDID of %s declares sRGB its colour space, but its "
                       "primaries are not sRGB's; the profile follows the primaries"),
                     subject->what.c_str()));
  if (!made.bytes) return fail(refusal_text(made, subject->what));
  const std::string &bytes = *made.bytes;
  const DisplayIdentity identity = device_identity(view);
  if (output)
    if (const int written = write_profile(*output, bytes); written != kExitOk) return written;
  if (!assign) return kExitOk;
  return assign_made_profile(run, *subject, identity, bytes, arguments.has("--force"));
}

}  // namespace tintora::cli
