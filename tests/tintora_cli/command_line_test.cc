// The command line itself: usage errors end with 2, a one-line reason and the command's
// synopsis (never the whole manual); help and version; translated messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.hh"
#include "tintora.h"

namespace tintora::test::cli {
namespace {

int line_count(const std::string &text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CommandLine : public CliTest {
 protected:
  // The commands as the hidden --list-commands gives them from the command table, each split
  // into its words ({"list"}, {"key", "get"}).
  std::vector<std::vector<std::string>> table_commands() const {
    const RunResult listed = run({"--list-commands"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    std::vector<std::vector<std::string>> commands;
    std::istringstream lines(listed.out);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::vector<std::string> name;
      for (std::string word; words >> word;) name.push_back(word);
      commands.push_back(name);
    }
    EXPECT_FALSE(commands.empty());
    return commands;
  }
};

struct UsageCase {
  std::vector<std::string> args;
  std::string reason;  // what the first line names
  std::string synopsis;
};

TEST_F(CommandLine, WrongUsageEndsWithTwoAReasonAndTheSynopsis) {
  put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
  const UsageCase cases[] = {
      {{}, "no command given", "COMMAND"},
      {{"frob"}, "'frob' is not a tintora command", "COMMAND"},
      {{"--frob", "list"}, "unknown option '--frob'", "COMMAND"},
      {{"--db-file"}, "'--db-file' needs a value", "COMMAND"},
      {{"--db-file=", "list"}, "'--db-file' needs a file name", "COMMAND"},
      {{"--db-file", "x", "--system", "list"}, "exclude each other", "COMMAND"},
      {{"list", "--bogus"}, "unknown option '--bogus'", "tintora list"},
      {{"list", "extra"}, "unexpected argument 'extra'", "tintora list"},
      {{"list", "--class", "toaster"}, "unknown device class 'toaster'", "tintora list"},
      {{"list", "--json=yes"}, "takes no value", "tintora list"},
      {{"list", "--class"}, "'--class' needs a value", "tintora list"},
      {{"show"}, "no device given", "tintora show"},
      {{"show", "x"}, "'x' is not a device position", "tintora show"},
      {{"show", "-1"}, "'-1' is not a device position", "tintora show"},
      {{"show", "0", "1"}, "unexpected argument '1'", "tintora show"},
      {{"show", "--edid", "a", "--connector", "b"}, "exclude each other", "tintora show"},
      {{"find"}, "an argument is missing", "tintora find"},
      {{"find", "model"}, "'model' is neither KEY=TEXT nor KEY:=JSON", "tintora find"},
      {{"find", "hdr:=yes"}, "the value of 'hdr:=yes' is not a JSON value", "tintora find"},
      {{"set", "0"}, "nothing to set", "tintora set"},
      {{"set", "0", "model"}, "neither KEY=TEXT nor KEY:=JSON", "tintora set"},
      {{"set", "0", "=x"}, "neither KEY=TEXT nor KEY:=JSON", "tintora set"},
      {{"set", "0", "gamma:=2,2"}, "the value of 'gamma:=2,2' is not a JSON value", "tintora set"},
      {{"set", "0", "gamma:="}, "the value of 'gamma:=' is not a JSON value", "tintora set"},
      {{"unset", "0"}, "nothing to unset", "tintora unset"},
      {{"remove", "0", "1"}, "unexpected argument '1'", "tintora remove"},
      {{"profile", "0", "--path", "--json"}, "exclude each other", "tintora profile"},
      {{"assign", "0"}, "no profile given", "tintora assign"},
      {{"assign", "0", "a.icc", "--force"}, "--force goes with --install", "tintora assign"},
      {{"assign", "0", "../a.icc", "--install", "x"},
       "'../a.icc' is not a profile name for --install",
       "tintora assign"},
      {{"assign", "0", "/abs/a.icc", "--install", "x"},
       "'/abs/a.icc' is not a profile name for --install",
       "tintora assign"},
      {{"key"}, "'key' needs one of get, set, delete, list", "tintora key get|set|delete|list"},
      {{"key", "frob"},
       "'key' needs one of get, set, delete, list",
       "tintora key get|set|delete|list"},
      {{"key", "get"}, "an argument is missing", "tintora key get"},
      {{"key", "set", "a"}, "an argument is missing", "tintora key set"},
      {{"key", "set", "a", "b", "--scope", "all"},
       "--scope takes user or system",
       "tintora key set"},
      {{"key", "get", "a", "--scope", "everyone"},
       "--scope takes user, system or all",
       "tintora key get"},
      {{"key", "list", "--depth", "x"}, "--depth takes a number", "tintora key list"},
  };
  const std::string before = read_file(user_db());
  for (const UsageCase &c : cases) {
    const RunResult result = run(c.args);
    std::string shown;
    for (const std::string &arg : c.args) shown += " " + arg;
    SCOPED_TRACE("tintora" + shown);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(line_count(result.err), 2) << result.err;
    EXPECT_TRUE(result.err.starts_with("tintora: ")) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\nusage: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.synopsis), std::string::npos) << result.err;
  }
  EXPECT_EQ(read_file(user_db()), before);
}

std::string joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST_F(CommandLine, ListCommandsNamesEveryCommandOnceAVerbAfterItsCommand) {
  const RunResult listed = run({"--db-file", "x.json", "--list-commands"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  for (const char *command : {"list\n", "\ngamut\n", "\nkey get\n", "\nkey list\n"})
    EXPECT_NE(listed.out.find(command), std::string::npos) << command << listed.out;
  // A command made of verbs is not one to run by itself, and a name stands once.
  EXPECT_EQ(listed.out.find("\nkey\n"), std::string::npos) << listed.out;
  std::vector<std::vector<std::string>> commands = table_commands();
  std::sort(commands.begin(), commands.end());
  EXPECT_EQ(std::adjacent_find(commands.begin(), commands.end()), commands.end()) << listed.out;
  // It is for programs, not a command people look up.
  EXPECT_EQ(run({"--help"}).out.find("--list-commands"), std::string::npos);
}

// Every command of the table has its entry in the manual page: a tagged paragraph whose tag
// begins with the command's name (".TP", then ".B add\\-monitor ...").
TEST_F(CommandLine, TheManualPageDocumentsEveryCommand) {
  const std::string page = read_file(std::string(TINTORA_SOURCE_DIR) + "/man/tintora.1.in");
  ASSERT_FALSE(page.empty());
  for (const std::vector<std::string> &words : table_commands()) {
    std::string tag = ".TP\n.B ";
    for (const char c : joined(words)) tag += c == '-' ? std::string("\\-") : std::string(1, c);
    SCOPED_TRACE(tag);
    EXPECT_TRUE(page.find(tag + " ") != std::string::npos ||
                page.find(tag + "\n") != std::string::npos);
  }
}

// The hidden --list-options gives the completion the options of one command of the table.
TEST_F(CommandLine, ListOptionsNamesTheOptionsOfOneCommand) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
  } cases[] = {
      {{"--list-options", "key", "list"}, 0, "--scope\n--depth\n"},
      {{"--list-options", "profile"}, 0, "--edid\n--connector\n--path\n--json\n"},
      {{"--list-options", "add-monitor"}, 0, ""},
      {{"--list-options", "key"}, 2, ""},
      {{"--list-options", "key", "frob"}, 2, ""},
      {{"--list-options", "frob"}, 2, ""},
      {{"--list-options"}, 2, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(joined(c.args));
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(CommandLine, HelpListsEveryCommandAndEachCommandHasItsOwn) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const std::vector<std::string> &words : table_commands()) {
    const std::string command = joined(words);
    SCOPED_TRACE(command);
    EXPECT_NE(help.out.find("\n  " + command + " "), std::string::npos) << help.out;
    std::vector<std::string> asked = words;
    asked.push_back("--help");
    const RunResult usage = run(asked);
    EXPECT_EQ(usage.exit_code, 0) << usage.err;
    EXPECT_TRUE(usage.out.starts_with("usage: tintora " + command + " ") ||
                usage.out.starts_with("usage: tintora " + command + "\n"))
        << usage.out;
  }
  const RunResult show = run({"show", "--help"});
  EXPECT_EQ(show.exit_code, 0);
  EXPECT_TRUE(show.out.starts_with("usage: tintora show N|KEY=VALUE|--edid FILE|--connector NAME"))
      << show.out;
  EXPECT_EQ(run({"key", "list", "-h"}).exit_code, 0);
  // The group's own help shows the usage of each of its commands.
  for (const char *flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const RunResult key = run({"key", flag});
    EXPECT_EQ(key.exit_code, 0) << key.err;
    EXPECT_EQ(key.err, "");
    for (const char *usage : {"tintora key get KEY", "tintora key set KEY VALUE",
                              "tintora key delete KEY", "tintora key list [KEY]"})
      EXPECT_NE(key.out.find(usage), std::string::npos) << usage << "\n" << key.out;
  }
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "tintora " + std::to_string(tintoraVersion() / 10000) + "." +
                             std::to_string(tintoraVersion() / 100 % 100) + "." +
                             std::to_string(tintoraVersion() % 100) + "\n");
}

TEST_F(CommandLine, OptionValuesMayFollowAnEqualsSignAndDashesEndOptions) {
  put_user_db(database_text(R"("monitor": [{"model": "M"}], "printer": [{"model": "P"}])"));
  const RunResult joined = run({"list", "--class=printer"});
  EXPECT_EQ(joined.exit_code, 0);
  EXPECT_NE(joined.out.find("printer"), std::string::npos);
  EXPECT_EQ(joined.out.find("monitor"), std::string::npos);
  // After "--" a word that looks like an option is a value.
  EXPECT_EQ(run({"set", "0", "--", "--note=dash"}).exit_code, 0);
  EXPECT_STREQ(json_string_value(json_at(user_database().get(),
                                         "org/zephyrane/tintora/device/monitor/[0]/--note")),
               "dash");
}

TEST_F(CommandLine, MessagesAreTranslated) {
  language_ = "de_DE.UTF-8";
  const RunResult result = run({"show", "x"});
  if (result.err.find("no device position") != std::string::npos)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/test makes it)";
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("'x' ist keine Geräteposition"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Aufruf: tintora show"), std::string::npos) << result.err;
}

// A translated text that names a placeholder (DATEI) stands beside a usage line that names it
// the same way, so no usage line keeps the English placeholders.
TEST_F(CommandLine, TranslatedUsageLinesNameThePlaceholdersAsTheTextsDo) {
  const std::vector<std::vector<std::string>> commands = table_commands();
  ASSERT_FALSE(commands.empty());
  language_ = "de_DE.UTF-8";
  const RunResult help = run({"--help"});
  if (help.out.find("Commands:") != std::string::npos)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/test makes it)";
  EXPECT_NE(
      help.out.find("Aufruf: tintora [--db-file DATEI | --system] [--drop-comments] [-v] BEFEHL"),
      std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("  --db-file DATEI  mit DATEI statt"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("'tintora BEFEHL --help'"), std::string::npos) << help.out;
  const std::regex english(R"(\b(FILE|COMMAND|ARGUMENTS|KEY|CLASS|PROFILE|VALUE)\b)");
  EXPECT_FALSE(std::regex_search(help.out, english)) << help.out;
  for (std::vector<std::string> command : commands) {
    command.push_back("--help");
    const RunResult usage = run(command);
    EXPECT_EQ(usage.exit_code, 0) << command[0];
    EXPECT_TRUE(usage.out.starts_with("Aufruf: tintora " + command[0])) << usage.out;
    EXPECT_FALSE(std::regex_search(usage.out, english)) << usage.out;
  }
  // A command made of verbs shows the verbs' usage lines, translated as well.
  const RunResult verbs = run({"key", "--help"});
  EXPECT_NE(verbs.out.find("tintora key get SCHLÜSSEL"), std::string::npos) << verbs.out;
  EXPECT_FALSE(std::regex_search(verbs.out, english)) << verbs.out;
  for (const char *group : {"import", "export"}) {  // the other commands made of verbs
    const RunResult listed = run({group, "--help"});
    EXPECT_TRUE(listed.out.starts_with("Befehle:")) << listed.out;
    EXPECT_FALSE(std::regex_search(listed.out, english)) << listed.out;
  }
  const RunResult show = run({"show"});
  EXPECT_NE(show.err.find("--edid DATEI oder"), std::string::npos) << show.err;
  EXPECT_NE(show.err.find("Aufruf: tintora show N|SCHLÜSSEL=WERT|--edid DATEI|--connector NAME"),
            std::string::npos)
      << show.err;
}

}  // namespace
}  // namespace tintora::test::cli
