// The command line of one command: the options it takes, and the words given to it read
// against them. Every command's options come from its own table, so its usage line and its
// reader cannot drift apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintora::cli {

struct OptionSpec {
  std::string_view name;  // "--json", or a letter such as "-o"
  bool takes_value;       // given as "--name VALUE" or "--name=VALUE"
};

class Arguments {
 public:
  // Reads words against options. "--help" and "-h" are known to every command; "--" ends
  // the options. Throws UsageError for an unknown option or a missing value.
  Arguments(std::span<const OptionSpec> options, std::span<char *const> words);

  bool help() const { return help_; }
  bool has(std::string_view name) const;
  // The value of the last occurrence of option name.
  std::optional<std::string_view> value(std::string_view name) const;
  const std::vector<std::string_view> &operands() const { return operands_; }

  // Throws UsageError when fewer than at_least operands were given or, with at_most set,
  // more than at_most.
  void expect_operands(size_t at_least, std::optional<size_t> at_most) const;

 private:
  struct Given {
    std::string_view name;
    std::string_view value;
  };
  std::vector<Given> given_;
  std::vector<std::string_view> operands_;
  bool help_ = false;
};

// Reads a whole non-negative decimal number (a device position, a depth); none for anything
// else.
std::optional<int> read_count(std::string_view text);

}  // namespace tintora::cli
