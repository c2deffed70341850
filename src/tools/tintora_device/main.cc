// tintora_device: shows the devices of a colour-device database file and edits it.
// A run reads its options, chooses the database file, loads it, runs one command over it and
// ends with its exit code.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "commands.hh"
#include "database.hh"
#include "internal/descriptors.hh"
#include "internal/device_database.hh"
#include "internal/file_lock.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/tool_heap.hh"
#include "options.hh"
#include "report_text.hh"
#include "write_back.hh"

namespace tintora::device {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNoDatabasePath = 7;

struct DatabaseChoice {
  std::optional<std::string> path;
  int exit_code = kExitOk;  // when there is no path
};

// The --db-file path, or the user's (with -s the system's) database path as the library
// locates it; nothing is created here (a run that writes makes the missing directories). Without
// a path the library has said why on standard error.
DatabaseChoice choose_database(const Options &options) {
  if (options.db_file) return {std::string(*options.db_file)};
  const unique_text located(
      tintoraDatabasePath(options.system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_USER, nullptr));
  if (!located) return {std::nullopt, kExitNoDatabasePath};
  DatabaseChoice choice{std::string(located.get())};
  if (options.show_path) {
    if (options.verbose) std::fprintf(stderr, "%s\n", _("Paths:"));
    std::printf("%s\n", located.get());
  }
  return choice;
}

// A command runs when there is something to show or write, or a device to erase.
bool has_command(const Options &options, const LoadedFile &database, const LoadedFile *additions) {
  return (database.devices > 0 && options.json) || options.list || options.erase ||
         (additions && additions->devices > 0);
}

// A database named on the command line that is not there, or any that is there but could not
// be read or is not a JSON document, fails a run that only reads it, so that a script can tell
// it from an empty database. (A run that adds devices makes or rebuilds the file.)
bool read_fails(const Options &options, const LoadedFile &database) {
  if (options.add) return false;
  return database.unusable() || (options.db_file && !database.exists);
}

// -e with a position that names none of the database's devices.
int report_nothing_erased(const Options &options, const std::string &path) {
  if (options.write)
    TN_TOOL_WARN(_("Can not write file %s: no device at position %d, it is left as it was"),
                 path.c_str(), options.position);
  else
    TN_TOOL_WARN(_("no device at position %d, nothing is erased"), options.position);
  return kExitFailure;
}

// A document or listing that did not reach standard output whole (on a full disk, say)
// fails the run, so that a cut-off export is never taken for a complete one.
int finish_output(int exit_code) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exit_code;
  TN_TOOL_WARN(_("Could not write the standard output: %s"), std::strerror(errno));
  return kExitFailure;
}

// A run that only reads ends here once its output is out: the process ends without releasing
// the loaded documents, which the system takes back at once (builds that check for leaks
// release them as usual, by returning).
int end_reading_run(const Options &options, int exit_code) {
  if (tool::kReleaseBeforeExit || options.write) return exit_code;
  std::exit(finish_output(exit_code));
}

int run(int argc, char **argv) {
  const char *program = argc > 0 ? argv[0] : nullptr;
  if (argc < 2) {
    print_usage(stderr, program);
    return kExitOk;
  }
  Options options;
  const ParseResult parsed = parse_options(argc, argv, options);
  tintora_debug += options.verbose;
  if (parsed.outcome == ParseOutcome::kWrong)
    tintoraMessage_p(tintoraLevelWarning, nullptr, "%s %s", _("wrong argument to option:"),
                     parsed.wrong_option.c_str());
  if (parsed.outcome != ParseOutcome::kRun) {
    print_usage(stderr, program);
    return parsed.outcome == ParseOutcome::kWrong ? kExitFailure : kExitOk;
  }

  const DatabaseChoice choice = choose_database(options);
  if (!choice.path) return choice.exit_code;
  const std::string &path = *choice.path;
  std::fprintf(stderr, "using DB: %s\n", path.c_str());

  // The devices to add are read before the lock is taken, so a slow standard input never
  // holds up other writers of the database.
  std::optional<LoadedFile> additions;
  if (options.add) additions = read_add_source(options);

  // With -w the database is read, rebuilt and written under the lock its other writers take.
  std::optional<FileLock> lock;
  if (options.write) {
    tintoraMakeDir_(path.c_str());
    lock.emplace(path);
    // Unlocked, a concurrent writer's change would be lost: the file is not written then.
    if (!lock->locked()) {
      TN_TOOL_WARN(_("Could not write file %s (it is left as it was): cannot lock %s: %s"),
                   path.c_str(), lock->path().c_str(), std::strerror(lock->error()));
      return kExitFailure;
    }
  }
  ClassList classes(options.device_class);
  tool::prepare_heap_for(path.c_str());
  LoadedFile database = load_database(path, classes, options.db_file.has_value(), options.write);
  const bool additions_failed = additions && !load_add_source(*additions, classes);
  const LoadedFile *usable_additions = additions && !additions_failed ? &*additions : nullptr;

  int exit_code = additions_failed || read_fails(options, database) ? kExitFailure : kExitOk;
  if (!has_command(options, database, usable_additions)) return end_reading_run(options, exit_code);

  const RunData data{options, classes, database, usable_additions};
  if (!options.json) {
    list_devices(data);
    return end_reading_run(options, exit_code);
  }
  if (!options.write) {
    const DeviceDocument document = stream_document(data, stdout);
    if (options.erase && !document.erased()) exit_code = report_nothing_erased(options, path);
    return end_reading_run(options, exit_code);
  }
  const DeviceDocument document = build_document(data);
  if (!document.text.empty()) std::fwrite(document.text.data(), 1, document.text.size(), stdout);
  if (options.erase && !document.erased()) return report_nothing_erased(options, path);
  std::fflush(stdout);
  // The document is made: the database is no longer read, and the rewrite edits it in place.
  const int written =
      write_back(data, document, additions_failed ? &*additions : nullptr, database.config.get());
  return written != kExitOk ? written : exit_code;
}

}  // namespace
}  // namespace tintora::device

int main(int argc, char **argv) {
  // Before anything opens a file: a closed standard descriptor would give its number to the
  // database's lock or temporary, and the document or messages would land there.
  if (!tintora::open_missing_standard_descriptors()) return 1;
  std::setlocale(LC_ALL, "");
  tintoraInit();
  try {
    return tintora::device::finish_output(tintora::device::run(argc, argv));
  } catch (const std::bad_alloc &) {
    TN_REPORT_AS(tintoraLevelError, nullptr, "main", "%s", _("out of memory"));
  } catch (...) {
    TN_REPORT_AS(tintoraLevelError, nullptr, "main", "%s", _("unexpected failure"));
  }
  return 1;
}
