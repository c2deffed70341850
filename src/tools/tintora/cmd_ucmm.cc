// The commands that share the displays' profiles with ArgyllCMS's ucmm store (color.jcnf):
// import ucmm registers its displays and assigns their profiles, export ucmm writes the
// connected displays' profiles there.
#include <cstdio>

#include "commands.hh"
#include "display_profile.hh"
#include "profiles.hh"
#include "displays.hh"
#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "table.hh"
#include "ucmm.hh"

namespace tintora::cli {
namespace {

// The whole text of a ucmm store, read as profiles are (a regular file of bounded size, opened
// without blocking); nothing when it cannot be read.
std::optional<std::string> read_store(const std::string &path) {
  return read_profile_file(path).bytes;
}

constexpr const char *kStoreName = "color.jcnf";

// The store's paths below the XDG configuration directories: the user's, for reading also
// the system's. Reading creates no directories.
std::vector<std::string> store_paths(xdg_mode mode) {
  std::vector<std::string> found;
  for (const xdg_scope scope : {xdg_scope_user, xdg_scope_system}) {
    char **paths = nullptr;
    const int count = basedir_search(nullptr, &paths, xdg_kind_config, mode, scope, kStoreName);
    for (int i = 0; i < count && paths; ++i) found.emplace_back(paths[i]);
    if (paths) xdg_free(paths, count);
    if (mode == xdg_mode_write) break;
  }
  return found;
}

// The display records of the stores named; false after a message when one cannot be read.
bool read_stores(const std::vector<std::string> &paths, bool missing_is_empty,
                 std::vector<UcmmDisplay> &displays) {
  for (const std::string &path : paths) {
    const std::optional<std::string> text = read_store(path);
    if (!text && missing_is_empty) continue;
    if (!text) {
      fail(format_text(_("cannot read the ucmm store %s"), path.c_str()));
      return false;
    }
    std::string problem;
    const std::optional<std::vector<UcmmDisplay>> found = read_ucmm(*text, problem);
    if (!found) {
      fail(format_text(_("%s is not a ucmm store: %s"), path.c_str(), problem.c_str()));
      return false;
    }
    displays.insert(displays.end(), found->begin(), found->end());
  }
  return true;
}

// Registers one display of the store (when it is not yet) and assigns its profile.
Edit import_display(Database &database, const UcmmDisplay &display, std::string &line) {
  int position = registered_position(database, display.edid);
  const bool known = position >= 0;
  if (!known) position = register_display(database, display.profile, display.edid);
  if (position < 0) return Edit::kFail;
  if (known &&
      DeviceView(database.device(position)->node).text(kProfileMember) == display.profile) {
    line =
        format_text(_("device %d has the profile %s already"), position, display.profile.c_str());
    return Edit::kKeep;
  }
  if (!set_profile_name(database, position, display.profile)) return Edit::kFail;
  line = format_text(known ? _("device %d: assigned %s") : _("device %d: registered, assigned %s"),
                     position, display.profile.c_str());
  return Edit::kWrite;
}

}  // namespace

int import_ucmm_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(0, 1);
  const bool named = !arguments.operands().empty();
  const std::vector<std::string> paths =
      named ? std::vector<std::string>{std::string(arguments.operands()[0])}
            : store_paths(xdg_mode_read);
  std::vector<UcmmDisplay> displays;
  if (!read_stores(paths, !named, displays)) return kExitFailure;
  if (displays.empty()) return fail(_("the ucmm store names no display by its EDID"));
  std::vector<std::string> lines;
  const int exit_code = edit_database(run, [&](Database &database) {
    lines.clear();
    Edit result = Edit::kKeep;
    std::vector<std::string> done;  // a display the user's store names wins over the system's
    for (const UcmmDisplay &display : displays) {
      if (std::find(done.begin(), done.end(), display.edid) != done.end()) continue;
      done.push_back(display.edid);
      std::string line;
      const Edit edit = import_display(database, display, line);
      if (edit == Edit::kFail) return Edit::kFail;
      if (edit == Edit::kWrite) result = Edit::kWrite;
      lines.push_back(std::move(line));
    }
    return result;
  });
  if (exit_code == kExitOk)
    for (const std::string &line : lines) std::printf("%s\n", printable(line).c_str());
  return exit_code;
}

int export_ucmm_command(Run &run, const Arguments &arguments) {
  arguments.expect_operands(0, 1);
  const std::vector<std::string> paths =
      arguments.operands().empty() ? store_paths(xdg_mode_write)
                                   : std::vector<std::string>{std::string(arguments.operands()[0])};
  if (paths.empty())
    return fail(_("cannot locate the ucmm store: neither XDG_CONFIG_HOME nor HOME is set"));
  const std::string &path = paths.front();
  std::vector<UcmmDisplay> displays;
  int exit_code = kExitOk;
  for (const Display &display : scan_displays().displays) {
    const DisplayProfile profile = display_profile(run, display.edid, display.connector);
    if (profile.status == DisplayProfile::kFound)
      displays.push_back({display.edid, profile.path});
    else if (profile.status == DisplayProfile::kNotFound)
      exit_code =
          fail(format_text(_("%s: the profile %s of device %d is in no ICC directory"),
                           display.connector.c_str(), profile.name.c_str(), profile.device));
  }
  // With nothing to give it, the store is left as it is, not rewritten or made empty.
  if (displays.empty())
    return exit_code != kExitOk ? exit_code
                                : fail(_("no connected display has a registered profile"));
  const std::string old = read_store(path).value_or("");
  std::string problem;
  const std::optional<std::string> text = merged_ucmm(old, displays, problem);
  if (!text)
    return fail(format_text(_("%s is not a ucmm store: %s; nothing was changed"), path.c_str(),
                            problem.c_str()));
  if (tintoraWriteFile(path.c_str(), text->data(), text->size()) != text->size())
    return fail(format_text(_("cannot write the ucmm store %s"), path.c_str()));
  for (const UcmmDisplay &display : displays)
    std::printf("%s\t%s\n", printable(path).c_str(), printable(display.profile).c_str());
  return exit_code;
}

}  // namespace tintora::cli
