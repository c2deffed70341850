// The commands of tintora. To add one: write its function (int NAME(Run &, const Arguments &),
// returning the exit code; throw UsageError for a wrong command line), declare it below and
// give it a row in the table of command_table.cc (name, synopsis, one-line summary, options).
// A command made of verbs ("key get", "key set") has a row whose verbs member names a table
// of its own, one row per verb in the same form.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hh"
#include "devices.hh"
#include "run.hh"

namespace tintora::cli {

struct Command {
  std::string_view name;  // one word: the command's, or for a verb the verb's ("get")
  const char *synopsis;   // what follows "tintora " in the usage line
  const char *summary;    // one line for the command list (translated when printed)
  std::span<const OptionSpec> options;
  int (*run)(Run &run, const Arguments &arguments);
  // The verbs of a command made of verbs, which then has no synopsis, summary, options or run
  // of its own: the verb's word after the command's name picks the row that runs.
  std::span<const Command> verbs = {};
};

// Every command, in the order the help text lists them.
std::span<const Command> command_table();

// Runs the command name with words (what follows its name on a command line), as if the
// user had typed them: a command that builds on another one goes through all of its checks.
int run_command(Run &run, std::string_view name, std::vector<std::string> words);

int list_command(Run &run, const Arguments &arguments);
int show_command(Run &run, const Arguments &arguments);
int find_command(Run &run, const Arguments &arguments);
int set_command(Run &run, const Arguments &arguments);
int unset_command(Run &run, const Arguments &arguments);
int remove_command(Run &run, const Arguments &arguments);
int add_command(Run &run, const Arguments &arguments);
int monitors_command(Run &run, const Arguments &arguments);
int add_monitor_command(Run &run, const Arguments &arguments);
int profile_command(Run &run, const Arguments &arguments);
int assign_command(Run &run, const Arguments &arguments);
int key_get_command(Run &run, const Arguments &arguments);
int key_set_command(Run &run, const Arguments &arguments);
int key_delete_command(Run &run, const Arguments &arguments);
int key_list_command(Run &run, const Arguments &arguments);
int gamut_command(Run &run, const Arguments &arguments);
int apply_command(Run &run, const Arguments &arguments);
int verify_command(Run &run, const Arguments &arguments);
int import_ucmm_command(Run &run, const Arguments &arguments);
int export_ucmm_command(Run &run, const Arguments &arguments);
int make_profile_command(Run &run, const Arguments &arguments);
int profiles_command(Run &run, const Arguments &arguments);
// assign --match: the part of assign that finds the profile by the display's identity.
int assign_matching(Run &run, const Arguments &arguments);

}  // namespace tintora::cli
