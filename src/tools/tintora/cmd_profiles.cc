// The commands about a device's colour profile: profile (where its file is) and assign (give
// it one, installing the file on request).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/json_text.hh"
#include "internal/profile_names.hh"
#include "internal/replace_in_folder.hh"
#include "json_writer.hh"
#include "profile_identity.hh"
#include "profiles.hh"

namespace tintora::cli {
namespace {

// The device's position and class as the read database has them.
struct NamedDevice {
  DeviceChoice choice;
  const char *device_class;
};

std::optional<NamedDevice> named_device(Run &run, const Arguments &arguments,
                                        std::optional<size_t> operands_after = std::nullopt) {
  Database *database = run.database();
  if (!database) return std::nullopt;
  const std::optional<DeviceChoice> choice =
      choose_device(run, *database, arguments, operands_after);
  if (!choice) return std::nullopt;
  return NamedDevice{*choice, database->device(choice->position)->device_class};
}

// Warns when a profile's class does not fit the device (a printer profile for a monitor).
void check_profile_class(const std::string &shown, const ProfileInfo &info,
                         const NamedDevice &device) {
  const unsigned expected = expected_profile_class(device.device_class);
  if (!expected || info.device_class == expected) return;
  note(format_text(_("warning: %s is a profile of class %s, but device %d is a %s"), shown.c_str(),
                   profile_class_name(info.device_class).c_str(), device.choice.position,
                   device.device_class));
}

std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The profile file to install, read and checked; none after a message.
std::optional<std::string> profile_to_install(const std::string &file, const NamedDevice &device) {
  ProfileBytes read = read_profile_file(file);
  if (!read.bytes) {
    fail(format_text(_("cannot read the profile %s: %s"), file.c_str(), read.problem.c_str()));
    return std::nullopt;
  }
  const ProfileCheck check = check_profile(*read.bytes);
  if (!check.info) {
    fail(format_text(_("%s is not a valid ICC profile (%s); nothing was changed"), file.c_str(),
                     check.problem.c_str()));
    return std::nullopt;
  }
  check_profile_class(file, *check.info, device);
  return std::move(read.bytes);
}

// The ICC folder profiles of the run's scope are installed into (the system's with --system),
// made when missing and opened; -1 after a message.
int open_install_folder(const Run &run, std::string &folder) {
  // The library says why when there is no folder (HOME unset, say).
  const unique_text located(tintoraProfileInstallFolder(
      run.options().system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, nullptr));
  if (!located) {
    fail(_("cannot install the profile: there is no ICC directory to install into"));
    return -1;
  }
  folder = located.get();
  int fd = -1;
  if (tintoraMakeDir_((folder + "/").c_str()) == 0)
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    fail(format_text(_("cannot use the ICC directory %s: %s"), folder.c_str(),
                     std::strerror(errno)));
  return fd;
}

// Whether the profile may go in as name, given what stands there (lstat'ed as existing): an
// identical file is kept (kept is set), a different file or a symbolic link is replaced only
// with --force, anything else never. False after a message.
bool may_install_over(int folder_fd, const std::string &name, const std::string &target,
                      const struct stat &existing, const std::string &bytes, bool force,
                      bool &kept) {
  if (S_ISLNK(existing.st_mode)) {
    if (force) return true;
    fail(format_text(_("%s is a symbolic link; --force replaces the link with the profile"),
                     target.c_str()));
    return false;
  }
  if (!S_ISREG(existing.st_mode)) {
    fail(format_text(_("%s is not a regular file; nothing was changed"), target.c_str()));
    return false;
  }
  const std::optional<std::string> installed = read_profile_at(folder_fd, name, O_NOFOLLOW).bytes;
  if (installed && *installed == bytes) {
    note(format_text(_("the same profile is installed as %s already"), target.c_str()));
    kept = true;
    return true;
  }
  if (force) return true;
  fail(format_text(_("a different profile is installed as %s; --force replaces it"),
                   target.c_str()));
  return false;
}

// Copies the profile file into the ICC folder of the run's scope under name, as a regular file
// of that folder. False after a message.
bool install_profile(const Run &run, const std::string &file, const std::string &name, bool force,
                     const NamedDevice &device) {
  const std::optional<std::string> bytes = profile_to_install(file, device);
  if (!bytes) return false;
  std::string folder;
  const int folder_fd = open_install_folder(run, folder);
  if (folder_fd < 0) return false;
  const Descriptor folder_closer(folder_fd);
  const std::string target = folder + "/" + name;
  struct stat existing;
  const bool exists = ::fstatat(folder_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  bool kept = false;
  if (exists && !may_install_over(folder_fd, name, target, existing, *bytes, force, kept))
    return false;
  if (kept) return true;
  const bool keeps_attributes = exists && S_ISREG(existing.st_mode);
  if (const int error =
          replace_in_folder(folder_fd, name, *bytes, keeps_attributes ? &existing : nullptr)) {
    fail(format_text(_("cannot install the profile as %s: %s"), target.c_str(),
                     std::strerror(error)));
    return false;
  }
  note(format_text(_("installed %s as %s"), file.c_str(), target.c_str()));
  return true;
}

// Checks a profile that is assigned without installing: it should be found, and fit.
void check_assigned_profile(const Run &run, const std::string &name, const NamedDevice &device) {
  const ProfileLookup lookup = find_profile(run, name);
  if (!lookup.found) {
    note(format_text(_("warning: %s is in no ICC directory yet"), name.c_str()));
    return;
  }
  const ProfileFile &file = *lookup.found;
  if (!file.check.info)
    note(format_text(_("warning: %s is not a valid ICC profile (%s)"), file.path.c_str(),
                     file.check.problem.c_str()));
  else
    check_profile_class(file.path, *file.check.info, device);
}

// What tintora profile prints: the path and the description, only the path, or a JSON object.
enum class ProfileForm { kLine, kPath, kJson };

ProfileForm profile_form(const Arguments &arguments) {
  const bool path = arguments.has("--path");
  const bool json = arguments.has("--json");
  if (path && json) throw UsageError{_("--path and --json exclude each other")};
  return path ? ProfileForm::kPath : json ? ProfileForm::kJson : ProfileForm::kLine;
}

// The profile file that name, the profile_name of the device at position, stands for; none
// after a message when there is none.
std::optional<ProfileFile> named_profile_file(const Run &run, int position,
                                              const std::string &name) {
  if (name.empty()) {
    fail(format_text(_("device %d names no profile (tintora assign gives it one)"), position));
    return std::nullopt;
  }
  ProfileLookup lookup = find_profile(run, name);
  if (!lookup.is_name)
    fail(format_text(_("device %d: %s"), position, not_a_profile_name(name).c_str()));
  else if (!lookup.found && name.front() == '/')
    fail(format_text(_("the profile %s of device %d is not a regular file"), name.c_str(),
                     position));
  else if (!lookup.found)
    fail(format_text(_("the profile %s of device %d is in no ICC directory (tintora(1) names "
                       "them)"),
                     name.c_str(), position));
  return std::move(lookup.found);
}

// A profile class as the four characters of its ICC signature ("mntr", "prtr"), a byte that is
// not printable ASCII shown as '?'.
std::string profile_class_signature(unsigned profile_class) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((profile_class >> shift) & 0xFF);
    text += c >= ' ' && c <= '~' ? c : '?';
  }
  return text;
}

// tintora profile --json: the device, what it names and the file found, with the profile's
// class and description when the file is a valid profile (else null).
std::string profile_record(const NamedDevice &device, const std::string &name,
                           const ProfileFile &file) {
  JsonRecord record;
  record.add_number("position", device.choice.position);
  record.add_text("class", device.device_class);
  record.add_text("profile_name", name);
  record.add_text("path", file.path);
  const std::optional<ProfileInfo> &info = file.check.info;
  if (info)
    record.add_text("profile_class", profile_class_signature(info->device_class));
  else
    record.add_null("profile_class");
  if (info && !info->description.empty())
    record.add_text("description", info->description);
  else
    record.add_null("description");
  return record.text(0);
}

// Prints the profile file found for the device in form; the exit code.
int print_profile(ProfileForm form, const NamedDevice &device, const std::string &name,
                  const ProfileFile &file) {
  const std::optional<ProfileInfo> &info = file.check.info;
  if (form == ProfileForm::kJson) {
    if (!info)
      note(format_text(_("warning: the profile %s of device %d is not a valid ICC profile: %s"),
                       file.path.c_str(), device.choice.position, file.check.problem.c_str()));
    std::printf("%s\n", profile_record(device, name, file).c_str());
    return kExitOk;
  }
  if (!info)
    return fail(format_text(_("the profile %s of device %d is not a valid ICC profile: %s"),
                            file.path.c_str(), device.choice.position, file.check.problem.c_str()));
  if (form == ProfileForm::kPath) {
    std::printf("%s\n", file.path.c_str());
    return kExitOk;
  }
  std::printf("%s\t%s\n", file.path.c_str(),
              info->description.empty() ? _("no description") : info->description.c_str());
  return kExitOk;
}

}  // namespace

int profile_command(Run &run, const Arguments &arguments) {
  const ProfileForm form = profile_form(arguments);
  const std::optional<NamedDevice> device = named_device(run, arguments, 0);
  if (!device) return kExitFailure;
  const int position = device->choice.position;
  const std::string name = DeviceView(run.database()->device(position)->node).text(kProfileMember);
  const std::optional<ProfileFile> file = named_profile_file(run, position, name);
  if (!file) return kExitFailure;
  return print_profile(form, *device, name, *file);
}

int assign_command(Run &run, const Arguments &arguments) {
  if (arguments.has("--match")) return assign_matching(run, arguments);
  const std::optional<NamedDevice> device = named_device(run, arguments);
  if (!device) return kExitFailure;
  const size_t first = device->choice.operands_used;
  arguments.expect_operands(first, first + 1);
  const std::optional<std::string_view> install = arguments.value("--install");
  if (arguments.has("--force") && !install) throw UsageError{_("--force goes with --install")};
  if (arguments.operands().size() == first && !install)
    throw UsageError{_("no profile given: name it, or give --install FILE")};
  const std::string name(arguments.operands().size() > first ? arguments.operands()[first]
                                                             : base_name(*install));
  if (install && !is_bare_profile_name(name))
    throw UsageError{
        format_text(_("'%s' is not a profile name for --install: give a file name"), name.c_str())};
  if (!is_profile_name(name)) throw UsageError{not_a_profile_name(name)};
  if (install) {
    check_profile_identity(std::string(*install), *run.database(), device->choice.position);
    if (!install_profile(run, std::string(*install), name, arguments.has("--force"), *device))
      return kExitFailure;
  } else {
    check_assigned_profile(run, name, *device);
  }
  return edit_database(run, [&](Database &database) {
    const std::optional<DeviceChoice> choice = choose_device(run, database, arguments);
    if (!choice || !set_profile_name(database, choice->position, name)) return Edit::kFail;
    return Edit::kWrite;
  });
}

}  // namespace tintora::cli
