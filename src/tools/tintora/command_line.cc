#include "command_line.hh"

#include <charconv>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "run.hh"

namespace tintora::cli {
namespace {

const OptionSpec *find_option(std::span<const OptionSpec> options, std::string_view name) {
  for (const OptionSpec &option : options)
    if (option.name == name) return &option;
  return nullptr;
}

// A word that begins with '-' and is still no option: "-" itself (standard input, by
// convention) and negative numbers, which a value may well be.
bool is_operand_word(std::string_view word) {
  return word.size() < 2 || (word[1] >= '0' && word[1] <= '9') || word[1] == '.';
}

}  // namespace

Arguments::Arguments(std::span<const OptionSpec> options, std::span<char *const> words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view word(words[i]);
    if (word == "--") {
      for (++i; i < words.size(); ++i) operands_.emplace_back(words[i]);
      break;
    }
    if (word.empty() || word[0] != '-' || is_operand_word(word)) {
      operands_.push_back(word);
      continue;
    }
    if (word == "-h" || word == "--help") {
      help_ = true;
      continue;
    }
    const size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const OptionSpec *option = find_option(options, name);
    if (!option) {
      const std::string text(name);
      throw UsageError{format_text(_("unknown option '%s'"), text.c_str())};
    }
    const std::string text(name);
    if (!option->takes_value) {
      if (equals != std::string_view::npos)
        throw UsageError{format_text(_("option '%s' takes no value"), text.c_str())};
      given_.push_back({option->name, {}});
    } else if (equals != std::string_view::npos) {
      given_.push_back({option->name, word.substr(equals + 1)});
    } else if (i + 1 < words.size()) {
      given_.push_back({option->name, words[++i]});
    } else {
      throw UsageError{format_text(_("option '%s' needs a value"), text.c_str())};
    }
  }
}

bool Arguments::has(std::string_view name) const {
  for (const Given &given : given_)
    if (given.name == name) return true;
  return false;
}

std::optional<std::string_view> Arguments::value(std::string_view name) const {
  std::optional<std::string_view> found;
  for (const Given &given : given_)
    if (given.name == name) found = given.value;
  return found;
}

void Arguments::expect_operands(size_t at_least, std::optional<size_t> at_most) const {
  if (operands_.size() < at_least) throw UsageError{_("an argument is missing")};
  if (at_most && operands_.size() > *at_most) {
    const std::string extra(operands_[*at_most]);
    throw UsageError{format_text(_("unexpected argument '%s'"), extra.c_str())};
  }
}

std::optional<int> read_count(std::string_view text) {
  int value = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tintora::cli
