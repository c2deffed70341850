// tintora: the everyday jobs on the colour-device database from the shell. A run reads the
// global options, picks the command by its name, reads the command's own options and runs it.

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.hh"
#include "internal/descriptors.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "tintora_build_config.h"

namespace tintora::cli {
namespace {

// The usage lines name their placeholders (FILE, COMMAND) in the language of the texts that
// refer to them, so they are translated too.
// TRANSLATORS: translate only the placeholders in capitals (FILE, COMMAND, ARGUMENTS).
constexpr const char *kGlobalSynopsis =
    N_("[--db-file FILE | --system] [-v] COMMAND [ARGUMENTS...]");

void print_help(std::FILE *out) {
  std::fprintf(out, "%s: tintora %s\n\n", _("usage"), _(kGlobalSynopsis));
  std::fprintf(out, "%s\n\n",
               _("Keeps the colour settings of monitors, scanners, printers and "
                 "cameras in the device database."));
  std::fprintf(out, "%s\n", _("Commands:"));
  for (const Command &command : command_table()) {
    const std::string name(command.name);
    std::fprintf(out, "  %-12s %s\n", name.c_str(), _(command.summary));
  }
  std::fprintf(out, "\n%s\n", _("Global options:"));
  // The option column is as wide as its widest entry, whose placeholder may be translated.
  const std::pair<const char *, const char *> global_options[] = {
      {_("--db-file FILE"), _("work on FILE instead of the user's database")},
      {"--system", _("work on the system's database")},
      {"-v, --verbose", _("name the database in use, show debug messages")},
      {"-h, --help", _("show this help")},
      {"--version", _("print the version")},
  };
  int width = 0;
  for (const auto &[option, text] : global_options)
    width = std::max(width, static_cast<int>(std::strlen(option)));
  for (const auto &[option, text] : global_options)
    std::fprintf(out, "  %-*s  %s\n", width, option, text);
  std::fprintf(out, "\n%s\n", _("'tintora COMMAND --help' shows the usage of a command."));
}

int usage_error(const std::string &reason, const char *synopsis) {
  std::fprintf(stderr, "tintora: %s\n", reason.c_str());
  std::fprintf(stderr, "%s: tintora %s\n", _("usage"), _(synopsis));
  return kExitUsage;
}

const Command *find_command(std::string_view name) {
  for (const Command &command : command_table())
    if (command.name == name) return &command;
  return nullptr;
}

// Where the global options end and the command's name begins; argv[*next] is that name.
int read_global_options(int argc, char **argv, GlobalOptions &options, int &next) {
  for (next = 1; next < argc; ++next) {
    const std::string_view word(argv[next]);
    if (word == "--db-file" || word.starts_with("--db-file=")) {
      const bool joined = word != "--db-file";
      if (!joined && next + 1 >= argc)
        return usage_error(_("option '--db-file' needs a value"), kGlobalSynopsis);
      options.db_file = joined ? std::string(word.substr(10)) : std::string(argv[++next]);
      if (options.db_file->empty())
        return usage_error(_("option '--db-file' needs a file name"), kGlobalSynopsis);
    } else if (word == "--system") {
      options.system = true;
    } else if (word == "-v" || word == "--verbose") {
      ++options.verbose;
    } else if (word == "-h" || word == "--help") {
      print_help(stdout);
      return kExitOk;
    } else if (word == "--version") {
      std::printf("tintora %s\n", TINTORA_VERSION_TEXT);
      return kExitOk;
    } else if (word.starts_with('-')) {
      const std::string text(word);
      return usage_error(format_text(_("unknown option '%s'"), text.c_str()), kGlobalSynopsis);
    } else {
      break;
    }
  }
  if (options.db_file && options.system)
    return usage_error(_("--db-file and --system exclude each other"), kGlobalSynopsis);
  if (next >= argc) return usage_error(_("no command given"), kGlobalSynopsis);
  return -1;
}

// The commands of a group: those whose name is the group's word, a blank and one more word
// ("key get" of "key").
std::vector<const Command *> group_commands(std::string_view group) {
  std::vector<const Command *> members;
  for (const Command &command : command_table())
    if (command.name.size() > group.size() && command.name.starts_with(group) &&
        command.name[group.size()] == ' ')
      members.push_back(&command);
  return members;
}

// The group's name without one of its commands after it: with --help the list of its
// commands, else a usage error naming them.
int group_without_command(std::string_view group, std::string_view next_word) {
  const std::vector<const Command *> members = group_commands(group);
  if (next_word == "-h" || next_word == "--help") {
    std::printf("%s\n", _("Commands:"));
    for (const Command *command : members)
      std::printf("  tintora %s\n      %s\n", _(command->synopsis), _(command->summary));
    return kExitOk;
  }
  std::string names;
  std::string synopsis(group);
  for (const Command *command : members) {
    const std::string_view word = command->name.substr(group.size() + 1);
    names += std::string(names.empty() ? "" : ", ") + std::string(word);
    synopsis += std::string(command == members.front() ? " " : "|") + std::string(word);
  }
  synopsis += " ...";
  const std::string name(group);
  return usage_error(format_text(_("'%s' needs one of %s"), name.c_str(), names.c_str()),
                     synopsis.c_str());
}

// The command named at argv[*next], whose words begin after its name.
const Command *pick_command(int argc, char **argv, int &next) {
  std::string name(argv[next++]);
  if (!group_commands(name).empty() && next < argc) name += std::string(" ") + argv[next++];
  return find_command(name);
}

int run(int argc, char **argv) {
  GlobalOptions options;
  int next = 0;
  if (const int ended = read_global_options(argc, argv, options, next); ended >= 0) return ended;
  const std::string given(argv[next]);
  const std::string_view second_word = next + 1 < argc ? argv[next + 1] : "";
  const Command *command = pick_command(argc, argv, next);
  if (!command && !group_commands(given).empty()) return group_without_command(given, second_word);
  if (!command)
    return usage_error(
        format_text(_("'%s' is not a tintora command; 'tintora --help' lists them"), given.c_str()),
        kGlobalSynopsis);
  try {
    const Arguments arguments(
        command->options, std::span<char *const>(argv + next, static_cast<size_t>(argc - next)));
    if (arguments.help()) {
      std::printf("%s: tintora %s\n\n  %s\n", _("usage"), _(command->synopsis),
                  _(command->summary));
      return kExitOk;
    }
    tintora_debug += options.verbose;
    Run run(std::move(options));
    return command->run(run, arguments);
  } catch (const UsageError &error) {
    return usage_error(error.reason, command->synopsis);
  }
}

// Output that did not reach standard output whole (on a full disk, say) fails the run.
int finish_output(int exit_code) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exit_code;
  return output_failed(errno);
}

}  // namespace

int fail(const std::string &text) {
  note(text);
  return kExitFailure;
}

void note(const std::string &text) {
  std::fprintf(stderr, "tintora: %s\n", text.c_str());
}

}  // namespace tintora::cli

int main(int argc, char **argv) {
  // Before anything opens a file: a closed standard descriptor would give its number to the
  // database's lock or temporary, and output or messages would land there.
  // A closed standard output stays one for what the command prints, so that a run whose output
  // is lost fails instead of passing for one that printed it.
  const bool output_closed = tintora::is_closed_descriptor(STDOUT_FILENO);
  if (!tintora::open_missing_standard_descriptors(true)) return tintora::cli::kExitFailure;
  if (output_closed) tintora::cli::remember_closed_output();
  std::setlocale(LC_ALL, "");
  tintoraInit();
  tintora::cli::install_message_hooks();
  try {
    return tintora::cli::finish_output(tintora::cli::run(argc, argv));
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "tintora: %s\n", _("out of memory"));
  } catch (...) {
    std::fprintf(stderr, "tintora: %s\n", _("unexpected failure"));
  }
  return tintora::cli::kExitFailure;
}
