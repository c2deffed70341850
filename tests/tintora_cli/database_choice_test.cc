// Every command works on the database it is pointed at: the located user's one (with the
// system's devices after it), the system's with --system, or the one file --db-file names.
// Each of the three files holds the same monitor with a mark of its own, so that what a
// command prints or changes tells which file it read or wrote.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

constexpr const char *kMark = "{M}";

std::string words(const std::vector<std::string> &args) {
  std::string text;
  for (const std::string &arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

std::string marked(std::string text, const std::string &mark) {
  for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at))
    text.replace(at, 3, mark);
  return text;
}

// The project's fictional monitor as add-monitor registers it, with a profile and a setting
// named after the mark.
std::string marked_database(const std::string &mark) {
  return marked(database_text(R"("monitor": [{
      "prefix": "EDID_", "EDID_mnft": "TNR", "EDID_manufacturer": "TNR", "EDID_model_id": 9217,
      "EDID_model": "Tintora TD24", "EDID_serial": "TD24-000042", "EDID_week": 12,
      "EDID_year": 2026, "EDID_red_x": 0.6796875, "EDID_red_y": 0.3203125,
      "EDID_green_x": 0.2646484375, "EDID_green_y": 0.6904296875, "EDID_blue_x": 0.150390625,
      "EDID_blue_y": 0.0595703125, "EDID_white_x": 0.3125, "EDID_white_y": 0.3291015625,
      "EDID_md5": "298601b880b28053581abaf9bd37e86e", "profile_name": "{M}.icc"}])",
                              R"("settings": {"{M}": "{M}"})"),
                mark);
}

struct Way {
  const char *name;
  std::string mark;                // the mark of the file the command must use
  std::vector<std::string> front;  // the options before the command
  std::string file;                // the file it must use
};

class DatabaseChoice : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    named_file_ = scratch("named/other.json");
    texts_ = {{user_db(), marked_database("UserM")},
              {system_db(), marked_database("SysM")},
              {named_file_, marked_database("FileM")}};
    put_files();
    for (const char *mark : {"UserM", "SysM", "FileM"})
      make_profile(system_icc_dir() + "/" + mark + ".icc", std::string(mark) + " display");
    edid_ = scratch("td24.edid");
    write_file(edid_, demo_edid());
    connect_display("card0-DP-1", demo_edid());
  }

  void put_files() const {
    for (const auto &[path, text] : texts_) write_file(path, text);
  }

  std::vector<Way> ways() const {
    return {{"located", "UserM", {}, user_db()},
            {"--system", "SysM", {"--system"}, system_db()},
            {"--db-file", "FileM", {"--db-file", named_file_}, named_file_}};
  }

  static std::vector<std::string> command(const Way &way, const std::vector<std::string> &args) {
    std::vector<std::string> all = way.front;
    for (const std::string &arg : args) all.push_back(marked(arg, way.mark));
    return all;
  }

  // Whether a command pointed that way shows the other file's mark beside its own: the named
  // file and the system's stand alone, the user's shows the system's settings beside its own
  // (its monitor is the user's, so the system's copy is not shown).
  static bool shown_beside(const Way &way, const std::string &other, const std::string &command) {
    return way.mark == "UserM" && other == "SysM" && command == "key";
  }

  std::string named_file_;
  std::string edid_;
  std::map<std::string, std::string> texts_;
};

TEST_F(DatabaseChoice, ReadingCommandsReadTheFileTheyArePointedAt) {
  const struct {
    std::vector<std::string> args;
    const char *expected;  // a part of the output, with the mark of the file read
  } cases[] = {
      {{"list"}, "{M}.icc"},
      {{"list", "--json"}, "\"{M}.icc\""},
      {{"list", "--class", "monitor"}, "{M}.icc"},
      {{"show", "0"}, "{M}.icc"},
      {{"show", "0", "--json"}, "\"{M}.icc\""},
      {{"show", "--edid", edid_}, "{M}.icc"},
      {{"show", "--connector", "DP-1"}, "{M}.icc"},
      {{"show", "profile_name={M}.icc"}, "{M}.icc"},
      {{"find", "EDID_serial=TD24-000042", "--json"}, "\"{M}.icc\""},
      {{"find", "EDID_model_id:=9217"}, "{M}.icc"},
      {{"profile", "0", "--path"}, "/{M}.icc\n"},
      {{"profile", "--connector", "DP-1", "--json"}, "{M}.icc"},
      {{"profile", "--edid", edid_}, "{M}.icc"},
      {{"gamut", "0", "-o", "-"}, "{M} display"},
      {{"key", "get", "settings/{M}"}, "{M}\n"},
      {{"key", "list", "settings"}, "settings/{M}\n"},
  };
  for (const Way &way : ways()) {
    for (const auto &c : cases) {
      const std::vector<std::string> args = command(way, c.args);
      SCOPED_TRACE(std::string(way.name) + ": " + words(c.args));
      const RunResult result = run(args);
      ASSERT_EQ(result.exit_code, 0) << result.err;
      EXPECT_NE(result.out.find(marked(c.expected, way.mark)), std::string::npos) << result.out;
      for (const char *other : {"UserM", "SysM", "FileM"}) {
        if (other != way.mark && !shown_beside(way, other, c.args[0])) {
          EXPECT_EQ(result.out.find(other), std::string::npos) << other << " in " << result.out;
        }
      }
    }
  }
}

TEST_F(DatabaseChoice, WritingCommandsChangeOnlyTheFileTheyArePointedAt) {
  const std::string acer = shared_edid("036192c87d78.bin");
  const std::string acer_file = scratch("acer.edid");
  if (!acer.empty()) write_file(acer_file, acer);
  constexpr const char *kMonitor = "d['org']['zephyrane']['tintora']['device']['monitor']";
  const struct {
    std::vector<std::string> args;
    std::string check;  // a Python expression over the changed file, true when it is right
  } cases[] = {
      {{"set", "0", "note={M}", "level:=3"},
       std::string(kMonitor) + "[0]['note'] == '{M}' and " + kMonitor + "[0]['level'] == 3"},
      {{"set", "--connector", "DP-1", "note=by connector"},
       std::string(kMonitor) + "[0]['note'] == 'by connector'"},
      {{"unset", "0", "EDID_week"}, std::string("'EDID_week' not in ") + kMonitor + "[0]"},
      {{"unset", "--edid", edid_, "EDID_year"},
       std::string("'EDID_year' not in ") + kMonitor + "[0]"},
      {{"remove", "0"}, std::string("len(") + kMonitor + ") == 0"},
      {{"add", "printer", "model={M}P"},
       "d['org']['zephyrane']['tintora']['device']['printer'][0]['model'] == '{M}P'"},
      {{"assign", "0", "{M}2.icc"}, std::string(kMonitor) + "[0]['profile_name'] == '{M}2.icc'"},
      {{"make-profile", "0", "--assign", "--force"},
       std::string(kMonitor) + "[0]['profile_name'].startswith('edid-')"},
      {{"key", "set", "settings/{M}", "new"}, "d['settings']['{M}'] == 'new'"},
      {{"key", "set", "settings/added", "{M}"},
       "d['settings']['added'] == '{M}' and d['settings']['{M}'] == '{M}'"},
      {{"key", "delete", "settings/{M}"}, "'{M}' not in d['settings']"},
      {{"add-monitor", acer_file}, "len(" + std::string(kMonitor) + ") == 2"},
  };
  for (const Way &way : ways()) {
    for (const auto &c : cases) {
      if (c.args[0] == "add-monitor" && acer.empty()) continue;  // the shared EDIDs are missing
      const std::vector<std::string> args = command(way, c.args);
      SCOPED_TRACE(std::string(way.name) + ": " + words(c.args));
      put_files();
      const RunResult result = run(args);
      ASSERT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(json_eval(way.file, marked(c.check, way.mark)), "True") << read_file(way.file);
      for (const auto &[path, text] : texts_)
        if (path != way.file) {
          EXPECT_EQ(read_file(path), text) << path << " changed";
        }
    }
  }
}

}  // namespace
}  // namespace tintora::test::cli
