#include "commands.hh"

namespace tintora::cli {

int run_command(Run &run, std::string_view name, std::vector<std::string> words) {
  std::vector<char *> pointers;
  pointers.reserve(words.size());
  for (std::string &word : words) pointers.push_back(word.data());
  for (const Command &command : command_table())
    if (command.name == name) return command.run(run, Arguments(command.options, pointers));
  return kExitFailure;
}

}  // namespace tintora::cli
