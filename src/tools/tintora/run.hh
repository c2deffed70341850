// One run of tintora: its global options, its exit codes, its messages, and the database the
// command works on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "database.hh"

namespace tintora::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // failed, or nothing found
inline constexpr int kExitUsage = 2;    // wrong command line

// The options given before the command.
struct GlobalOptions {
  std::optional<std::string> db_file;  // none: the located database
  bool system = false;                 // locate the system's database instead of the user's
  bool drop_comments = false;          // let writers drop the comments of the file
  int verbose = 0;
};

// A wrong command line. The dispatcher prints the reason and the command's synopsis and ends
// the run with kExitUsage.
struct UsageError {
  std::string reason;
};

// Prints "tintora: TEXT" on standard error and returns kExitFailure, so a command can end
// with `return fail(...)`.
int fail(const std::string &text);
// Prints "tintora: TEXT" on standard error.
void note(const std::string &text);

// The system's text for errno value error; for 0 (a failure that left no errno), a note that
// the reason is not known.
const char *error_text(int error);

// Makes the library's reports (and those of its JSON layer) reach the user as tintora's own
// messages, "tintora: warning: TEXT"; debug reports only while tintora_debug is raised (-v).
void install_message_hooks();

// Records that the process started with its standard output closed (main keeps the number
// taken by a descriptor that fails every write).
void remember_closed_output();
// Reports that standard output could not be written, error being the errno of the failed
// write, and returns kExitFailure: a closed standard output is named as such, as the reason
// of a failed write on it would only be "Bad file descriptor". Reports once a run.
int output_failed(int error);

class Run {
 public:
  explicit Run(GlobalOptions options) : options_(std::move(options)) {}
  // The run ends the process: outside the builds that check for leaks, the loaded database is
  // left to the end of the process, which takes the heap back faster than freeing its tree.
  ~Run();

  const GlobalOptions &options() const { return options_; }

  // The database file the run works on: --db-file, else the user's (with --system the
  // system's) database path as the library locates it; nothing is created (a writer makes the
  // missing directories). NULL, after a message, when no path can be located.
  const std::string *database_path();

  // The database, loaded on first use for reading. NULL, after a message naming the file and
  // the reason, when it exists but cannot be read or parsed (or, named with --db-file, does
  // not exist); a located database that does not exist yet is empty.
  Database *database();
  // The database as database() gives it, for a look-up of the devices that hold every member
  // of match_json: the file read keeping only those in full where that shows the same
  // (tintoraConfig_FromFileMatching), that is unless system's devices are shown beside the
  // file's, as which of them are shown depends on every device of the file. Only before
  // database() was asked.
  Database *database_matching(const std::string &match_json);
  // The same for choosing the device of a display of that EDID: the file read keeping only the
  // devices of its identity (tintoraConfig_FromFileDisplay).
  Database *database_of_display(const std::string &edid);

  // Whether a missing database file is simply empty: it is for the located database (the
  // first run), not for a file the user named.
  bool missing_is_empty() const { return !options_.db_file; }

  // Whether the system's devices are shown after the user's: not with --db-file, which names
  // exactly one file, nor with --system, which works on the system's file itself.
  bool shows_system() const { return !options_.db_file && !options_.system; }

  // The system's database for an edit of the user's file, whose devices are shown there to be
  // named but not changed; NULL when shows_system() is false, and NULL after a warning when the
  // system's file cannot be used, as the user's own file can be changed all the same.
  const Database *system_database_for_edits();

 private:
  // The system's database, read once (a missing file is empty, nothing is created); NULL with
  // the reason in system_problem_ when it cannot be used (or located: the library said why).
  const Database *system_database();
  // The database read keeping only the devices keep names, where that shows the same.
  Database *database_keeping(const Database::Kept &kept);

  GlobalOptions options_;
  std::optional<std::string> path_;
  std::unique_ptr<Database> database_;
  bool system_read_ = false;
  std::unique_ptr<Database> system_database_;
  std::string system_problem_;
};

}  // namespace tintora::cli
