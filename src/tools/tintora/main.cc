// tintora: the everyday jobs on the colour-device database from the shell. A run reads the
// global options, picks the command by its name, reads the command's own options and runs it.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "commands.hh"
#include "internal/descriptors.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "tintora_build_config.h"

namespace tintora::cli {
namespace {

constexpr const char *kGlobalSynopsis =
    "[--db-file FILE | --system] [--drop-comments] [-v] COMMAND [ARGUMENTS...]";

void print_help(std::FILE *out) {
  std::fprintf(out, "%s: tintora %s\n\n", _("usage"), kGlobalSynopsis);
  std::fprintf(out, "%s\n\n",
               _("Keeps the colour settings of monitors, scanners, printers and "
                 "cameras in the device database."));
  std::fprintf(out, "%s\n", _("Commands:"));
  for (const Command &command : command_table()) {
    const std::string name(command.name);
    std::fprintf(out, "  %-12s %s\n", name.c_str(), _(command.summary));
  }
  std::fprintf(out, "\n%s\n", _("Global options:"));
  std::fprintf(out, "  --db-file FILE  %s\n", _("work on FILE instead of the user's database"));
  std::fprintf(out, "  --system        %s\n", _("work on the system's database"));
  std::fprintf(out, "  --drop-comments %s\n",
               _("let commands that change the database drop its comments"));
  std::fprintf(out, "  -v, --verbose   %s\n", _("name the database in use, show debug messages"));
  std::fprintf(out, "  -h, --help      %s\n", _("show this help"));
  std::fprintf(out, "  --version       %s\n", _("print the version"));
  std::fprintf(out, "\n%s\n", _("'tintora COMMAND --help' shows the usage of a command."));
}

int usage_error(const std::string &reason, const char *synopsis) {
  std::fprintf(stderr, "tintora: %s\n", reason.c_str());
  std::fprintf(stderr, "%s: tintora %s\n", _("usage"), synopsis);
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
    } else if (word == "--drop-comments") {
      options.drop_comments = true;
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

// The command named at argv[*next], whose words begin after its name.
const Command *pick_command(int argc, char **argv, int &next) {
  std::string name(argv[next++]);
  if (name == "key" && next < argc) name += std::string(" ") + argv[next++];
  return find_command(name);
}

int run(int argc, char **argv) {
  GlobalOptions options;
  int next = 0;
  if (const int ended = read_global_options(argc, argv, options, next); ended >= 0) return ended;
  const std::string given(argv[next]);
  const Command *command = pick_command(argc, argv, next);
  if (!command)
    return usage_error(
        format_text(_("'%s' is no tintora command; 'tintora --help' lists them"), given.c_str()),
        given == "key" ? "key get|set|delete|list ..." : kGlobalSynopsis);
  try {
    const Arguments arguments(
        command->options, std::span<char *const>(argv + next, static_cast<size_t>(argc - next)));
    if (arguments.help()) {
      std::printf("%s: tintora %s\n\n  %s\n", _("usage"), command->synopsis, _(command->summary));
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
  std::fprintf(stderr, "tintora: %s: %s\n", _("cannot write the standard output"),
               std::strerror(errno));
  return kExitFailure;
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
  if (!tintora::open_missing_standard_descriptors()) return tintora::cli::kExitFailure;
  std::setlocale(LC_ALL, "");
  tintoraInit();
  try {
    return tintora::cli::finish_output(tintora::cli::run(argc, argv));
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "tintora: %s\n", _("out of memory"));
  } catch (...) {
    std::fprintf(stderr, "tintora: %s\n", _("unexpected failure"));
  }
  return tintora::cli::kExitFailure;
}
