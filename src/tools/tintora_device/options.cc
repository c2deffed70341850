// The option table of tintora_device. One table drives the argument reader, the option lines
// of the usage text and the echo of values in verbose mode, so the three cannot drift apart.
#include "options.hh"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>

#include "internal/i18n.hh"
#include "tintora_build_config.h"

namespace tintora::device {
namespace {

enum class Setting {
  kAdd,
  kDeviceClass,
  kListPos,
  kDevicePos,
  kErase,
  kAddFile,
  kHelp,
  kJson,
  kList,
  kLongListing,
  kSystem,
  kShowPath,
  kVerbose,
  kWrite,
  kDbFile,
};

struct OptionSpec {
  char letter;                 // '\0': long form only
  std::string_view long_name;  // empty: letter only
  bool takes_value;
  std::string_view name;  // echo "name=value"; a wrong value reports "-name"
  Setting setting;
  const char *usage_line;   // the option's line in the usage text ("%s": description)
  const char *description;  // translated when printed
};

constexpr std::array kOptions{
    OptionSpec{'a', "", false, "", Setting::kAdd, nullptr, nullptr},
    OptionSpec{'c', "", true, "device_class", Setting::kDeviceClass, nullptr, nullptr},
    OptionSpec{'d', "", true, "list_pos", Setting::kListPos,
               "        -d NUMBER | --device NUMBER\n                        %s\n",
               N_("select device by position")},
    OptionSpec{'\0', "device", true, "device", Setting::kDevicePos, nullptr, nullptr},
    OptionSpec{'e', "", false, "", Setting::kErase, "                        %s\n",
               N_("implies --json option")},
    OptionSpec{'f', "", true, "file_name", Setting::kAddFile, nullptr, nullptr},
    OptionSpec{'h', "", false, "", Setting::kHelp, nullptr, nullptr},
    OptionSpec{'j', "json", false, "", Setting::kJson, "        -j | --json     %s\n",
               N_("dump raw JSON")},
    OptionSpec{'l', "", false, "", Setting::kList, nullptr, nullptr},
    OptionSpec{'\0', "long", false, "", Setting::kLongListing, "        --long          %s\n",
               N_("listing all key/values pairs")},
    OptionSpec{'s', "", false, "", Setting::kSystem, "        -s              %s\n",
               N_("list system DB (default is user DB)")},
    OptionSpec{'\0', "show-path", false, "", Setting::kShowPath, "        --show-path [-s]   %s\n",
               N_("locate DB")},
    OptionSpec{'v', "verbose", false, "", Setting::kVerbose, "        -v              %s\n",
               N_("verbose")},
    OptionSpec{'w', "", false, "", Setting::kWrite, "        -w              %s\n",
               N_("write to selected DB file")},
    OptionSpec{'\0', "db-file", true, "db-file", Setting::kDbFile,
               "        --db-file FILE_NAME  %s\n", N_("specify DB file")},
};

const OptionSpec *find_letter(char letter) {
  for (const OptionSpec &option : kOptions)
    if (option.letter != '\0' && option.letter == letter) return &option;
  return nullptr;
}

const OptionSpec &find_setting(Setting setting) {
  for (const OptionSpec &option : kOptions)
    if (option.setting == setting) return option;
  return kOptions.front();  // every setting has an entry; not reached
}

// The long option named at the start of text: flags must match the whole text, value options
// only its beginning (what follows the name is then "=value" or makes the option wrong).
const OptionSpec *find_long(std::string_view text) {
  for (const OptionSpec &option : kOptions) {
    if (option.long_name.empty()) continue;
    if (option.takes_value ? text.starts_with(option.long_name) : text == option.long_name)
      return &option;
  }
  return nullptr;
}

// A device position read like atoi: optional blanks and sign, then decimal digits; nothing
// readable gives 0. Values outside the int range have no position and come back empty.
std::optional<int> read_position(const char *text) {
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// Reads one argument vector, option by option.
class Reader {
 public:
  Reader(int argc, const char *const *argv, Options &options, std::FILE *echo)
      : argc_(argc), argv_(argv), options_(options), echo_(echo) {}

  ParseResult run() {
    for (index_ = 1; index_ < argc_; ++index_) {
      const char *argument = argv_[index_];
      if (!argument || argument[0] != '-') return {ParseOutcome::kUsage, {}};
      const std::string_view text(argument);
      const ParseOutcome outcome =
          text.starts_with("--") ? read_long(text.substr(2)) : read_letters(text);
      if (outcome == ParseOutcome::kUsage) return {outcome, {}};
      if (!wrong_.empty()) return {ParseOutcome::kWrong, "-" + wrong_};
    }
    if (options_.erase && !options_.position_given()) return {ParseOutcome::kUsage, {}};
    return {};
  }

 private:
  ParseOutcome read_long(std::string_view rest) {
    const OptionSpec *option = find_long(rest);
    if (!option) return ParseOutcome::kUsage;
    if (!option->takes_value) {
      set_flag(*option);
      return ParseOutcome::kRun;
    }
    const std::string_view after = rest.substr(option->long_name.size());
    if (after.empty() && index_ + 1 < argc_)
      set_value(*option, argv_[++index_]);
    else if (after.starts_with('='))
      set_value(*option, after.data() + 1);
    else
      mark_wrong(*option);
    return ParseOutcome::kRun;
  }

  ParseOutcome read_letters(std::string_view group) {
    for (size_t at = 1; at < group.size(); ++at) {
      const OptionSpec *option = find_letter(group[at]);
      if (!option || option->setting == Setting::kHelp) return ParseOutcome::kUsage;
      if (!option->takes_value) {
        set_flag(*option);
        continue;
      }
      const bool last = at + 1 == group.size();
      if (last && index_ + 1 < argc_) {
        set_value(*option, argv_[++index_]);
        return ParseOutcome::kRun;
      }
      if (!last && group[at + 1] == '=') {
        set_value(*option, group.data() + at + 2);
        return ParseOutcome::kRun;
      }
      mark_wrong(*option);
    }
    return ParseOutcome::kRun;
  }

  void set_flag(const OptionSpec &option) {
    switch (option.setting) {
      case Setting::kAdd:
        options_.add = options_.json = true;
        break;
      case Setting::kErase:
        options_.erase = options_.json = true;
        break;
      case Setting::kJson:
        options_.json = true;
        break;
      case Setting::kList:
        options_.list = true;
        break;
      case Setting::kLongListing:
        options_.long_listing = true;
        break;
      case Setting::kSystem:
        options_.system = true;
        break;
      case Setting::kShowPath:
        options_.show_path = true;
        break;
      case Setting::kVerbose:
        ++options_.verbose;
        break;
      case Setting::kWrite:
        options_.write = true;
        break;
      default:
        break;
    }
  }

  void set_value(const OptionSpec &option, const char *value) {
    switch (option.setting) {
      case Setting::kAddFile:
        options_.add_file = value;
        break;
      case Setting::kDeviceClass:
        options_.device_class = value;
        break;
      case Setting::kDbFile:
        // An empty name names no file; it would put the lock file in the working directory.
        if (!*value) {
          mark_wrong(option);
          return;
        }
        options_.db_file = value;
        break;
      case Setting::kListPos: {
        // Only "0" itself may name position 0: a text atoi reads as 0 is not a number at all.
        const std::optional<int> position = read_position(value);
        if (position && (*position != 0 || std::string_view(value) == "0")) {
          options_.position = *position;
        } else {
          if (position && *position == 0) options_.position = 0;
          mark_wrong(option);
          return;
        }
        break;
      }
      case Setting::kDevicePos: {
        const std::optional<int> position = read_position(value);
        if (!position) {
          mark_wrong(option);
          return;
        }
        options_.position = *position;
        break;
      }
      default:
        break;
    }
    echo_value(option);
  }

  void mark_wrong(const OptionSpec &option) {
    wrong_ = option.name;
    echo_value(option);
  }

  // With verbose already on, shows what a value option holds now.
  void echo_value(const OptionSpec &option) const {
    if (!echo_ || options_.verbose == 0) return;
    const std::string name(option.name);
    switch (option.setting) {
      case Setting::kListPos:
      case Setting::kDevicePos:
        std::fprintf(echo_, "%s=%d\n", name.c_str(), options_.position);
        break;
      default: {
        const std::optional<std::string_view> &value =
            option.setting == Setting::kAddFile  ? options_.add_file
            : option.setting == Setting::kDbFile ? options_.db_file
                                                 : options_.device_class;
        const std::string text(value.value_or(""));
        std::fprintf(echo_, "%s=%s\n", name.c_str(), text.c_str());
      }
    }
  }

  int argc_;
  const char *const *argv_;
  Options &options_;
  std::FILE *echo_;
  int index_ = 1;
  std::string wrong_;  // name of a wrong option in the current argument
};

// One group of the usage text: a heading, its synopsis lines (with "%s" for the program) and
// the options whose lines follow.
struct UsageSection {
  const char *heading;
  std::initializer_list<const char *> synopsis;
  std::initializer_list<Setting> options;
};

// Prints a line of the usage text with its "%s" replaced by text. The lines are not handed to
// printf as formats, so that nothing in them is read as a conversion.
void print_filled(std::FILE *out, std::string_view line, const char *text) {
  const size_t at = line.find("%s");
  std::string filled(line.substr(0, at));
  if (at != std::string_view::npos) filled.append(text).append(line.substr(at + 2));
  std::fputs(filled.c_str(), out);
}

}  // namespace

ParseResult parse_options(int argc, const char *const *argv, Options &options, std::FILE *echo) {
  if (argc < 1 || !argv) return {};
  return Reader(argc, argv, options, echo).run();
}

void print_usage(std::FILE *out, const char *program) {
  if (!program) program = "tintora_device";
  const UsageSection sections[] = {
      {N_("List devices:"),
       {"      %s -l [-v] [--db-file FILE_NAME] [--long]\n",
        "                        [-d NUMBER|--device NUMBER] [-j]\n"},
       {Setting::kDbFile, Setting::kLongListing, Setting::kListPos, Setting::kJson}},
      {N_("Print a help text:"), {"      %s -h\n"}, {}},
      {N_("Add device:"),
       {"      %s -a [-f FILE_NAME] [-v] [--db-file FILE_NAME] \n"},
       {Setting::kWrite}},
      {N_("Erase device:"),
       {"      %s -e [-d NUMBER|--device NUMBER] [-v] [--db-file FILE_NAME] \n"},
       {Setting::kErase, Setting::kWrite}},
      {N_("Show DB path:"), {}, {Setting::kShowPath, Setting::kSystem}},
      {N_("General options:"), {}, {Setting::kVerbose}},
  };
  std::fprintf(out, "\n");
  std::fprintf(out, "%s %s\n", program, _("is a color management data base tool"));
  std::fprintf(out, "  v%s\n", TINTORA_VERSION_TEXT);
  std::fprintf(out, "\n");
  std::fprintf(out, "%s\n", _("Usage"));
  for (const UsageSection &section : sections) {
    std::fprintf(out, "  %s\n", _(section.heading));
    for (const char *line : section.synopsis) print_filled(out, line, program);
    for (const Setting setting : section.options) {
      const OptionSpec &option = find_setting(setting);
      print_filled(out, option.usage_line, _(option.description));
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\n");
}

}  // namespace tintora::device
