// The key commands over the user's and the system's database.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

// Drives the key commands through run() against two JSON databases, the user's and the system's,
// and checks exit codes, output and the files left behind. SetUp writes the same pair of files
// before each test, and tests that need other contents overwrite them. Reads look through both
// files unless a scope or --db-file narrows them, while writes go to one file. Tests of refusals
// take a file's text beforehand and compare it afterwards, so a command that fails but still
// writes is caught.
class Keys : public CliTest {
 protected:
  // intent stands in both files with different values, gamma only in the user's and black_point
  // only in the system's. The answer to a get therefore tells which file it came from:
  // "perceptual" is the user's, "saturation" the system's.
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(R"({"org": {"zephyrane": {"tintora": {"settings": {"intent": "perceptual",
                     "gamma": 2.2}}}}})");
    write_file(system_db(),
               R"({"org": {"zephyrane": {"tintora": {"settings": {"intent": "saturation",
                     "black_point": "on"}}}}})");
  }
  // Names an object, not a value, so it also serves as the path that list accepts and that get,
  // set and delete refuse.
  static constexpr const char *kSettings = "org/zephyrane/tintora/settings";
  // key("intent") gives "org/zephyrane/tintora/settings/intent".
  std::string key(const char *name) const { return std::string(kSettings) + "/" + name; }
};

// Without a scope, the user's value wins and the system's fills the gaps: intent is "perceptual",
// but black_point, which the user's file lacks, is "on". The global --system and the command's
// --scope system must agree. With --scope user there is no falling through, so black_point fails.
TEST_F(Keys, GetReadsTheUsersDatabaseBeforeTheSystems) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
  };
  const Case cases[] = {
      {{"key", "get", key("intent")}, 0, "perceptual\n"},
      {{"key", "get", key("black_point")}, 0, "on\n"},
      {{"key", "get", key("gamma")}, 0, "2.2\n"},
      {{"key", "get", key("intent"), "--scope", "system"}, 0, "saturation\n"},
      {{"--system", "key", "get", key("intent")}, 0, "saturation\n"},
      {{"key", "get", key("black_point"), "--scope", "user"}, 1, ""},
      {{"key", "get", key("nothing")}, 1, ""},
      {{"key", "get", kSettings}, 1, ""},  // an object holds no text
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // Failing cases expect an empty output, so an error text must not reach the stream that
    // scripts read values from.
    EXPECT_EQ(result.out, c.out);
  }
}

// The user's keys come first in their file's order, then those that only the system has. intent is
// in both files but is listed once, which gives intent, gamma, black_point.
TEST_F(Keys, ListMergesTheScopes) {
  const RunResult all = run({"key", "list", kSettings});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(all.out, key("intent") + "\n" + key("gamma") + "\n" + key("black_point") + "\n");
  const RunResult user = run({"key", "list", kSettings, "--scope=user"});
  EXPECT_EQ(user.out, key("intent") + "\n" + key("gamma") + "\n");
  // With no path the list starts below org, which is not printed itself. Depth 2 gives zephyrane
  // and tintora and stops before settings.
  const RunResult shallow = run({"key", "list", "--depth", "2"});
  EXPECT_EQ(shallow.out, "org/zephyrane\norg/zephyrane/tintora\n");
  // A path found in neither file is a failure, not an empty list.
  EXPECT_EQ(run({"key", "list", "org/none"}).exit_code, 1);
}

// The steps build on one another: the later checks rely on intent having been deleted from the
// user's file while the system's copy is still there.
TEST_F(Keys, SetAndDeleteWriteTheUsersDatabaseAndKeepTheRest) {
  ASSERT_EQ(run({"key", "set", key("intent"), "relative"}).exit_code, 0);
  // settings has no member "new" yet, so set has to make the object in between before it can store
  // deep.
  ASSERT_EQ(run({"key", "set", key("new/deep"), "x"}).exit_code, 0);
  Json db = user_database();
  EXPECT_STREQ(json_string_value(json_at(db.get(), key("intent"))), "relative");
  EXPECT_STREQ(json_string_value(json_at(db.get(), key("new/deep"))), "x");
  EXPECT_DOUBLE_EQ(json_real_value(json_at(db.get(), key("gamma"))), 2.2);
  // The parsed system file is a temporary that lives until the end of this comparison, so the
  // string is read while its document still exists.
  EXPECT_STREQ(json_string_value(json_at(parse_json(read_file(system_db())).get(), key("intent"))),
               "saturation");

  ASSERT_EQ(run({"key", "delete", key("intent")}).exit_code, 0);
  EXPECT_EQ(json_at(user_database().get(), key("intent")), nullptr);
  // The system's value shows through now.
  EXPECT_EQ(run({"key", "get", key("intent")}).out, "saturation\n");
  // The user's intent is gone by now, yet a plain get still finds the system's. A second delete
  // must fail all the same, as delete does not fall through to the other file, and it must leave
  // the user's file byte for byte as it was.
  const std::string before = read_file(user_db());
  const RunResult missing = run({"key", "delete", key("intent")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("no key " + key("intent")), std::string::npos) << missing.err;
  EXPECT_EQ(read_file(user_db()), before);

  // The user's file has no black_point that could hide the new value, so the get without a scope
  // proves that the system's file was written.
  ASSERT_EQ(run({"key", "set", key("black_point"), "off", "--scope", "system"}).exit_code, 0);
  EXPECT_EQ(run({"key", "get", key("black_point")}).out, "off\n");
}

// What each key command answers, with --db-file and with the located files, in each scope:
// the exact output, message and exit code.
TEST_F(Keys, EveryKeyCommandAnswersExactlyInEveryWay) {
  const std::string user = user_db(), system = system_db();
  const std::string named = scratch("named.json"), blank = scratch("blank.json");
  // A file of white space alone counts as a database without keys: the cases below expect "no key"
  // for it, not a complaint about its syntax.
  write_file(blank, " \n");
  // deep is an object, for the "holds no string or number" answer and for the depth limit. empty
  // is an object without members: listing it succeeds and prints nothing, whereas listing a
  // missing key fails.
  write_file(named, R"({"settings": {"only": "named", "deep": {"a": "1"}}, "empty": {}})");
  // Messages name a located database by these words, but a --db-file by its path.
  const std::string users = "the user's database", systems = "the system's database";
  const std::string both = "the user's and the system's database";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    // err is the message without the leading "tintora: " and the closing newline. It is compared
    // only for exit code 1; the cases with exit code 2 leave it empty.
    std::string out, err;
  };
  // A --db-file stands alone: intent is in both located files, yet asking named for it answers "no
  // key". A delete without a scope looks only in the user's file, so black_point, which only the
  // system has, is reported missing there.
  const Case cases[] = {
      {{"--db-file", named, "key", "get", "settings/only"}, 0, "named\n", ""},
      {{"--db-file", named, "key", "get", key("intent")},
       1,
       "",
       "no key " + key("intent") + " in " + named},
      {{"--db-file", named, "key", "get", "settings/deep"},
       1,
       "",
       "settings/deep holds no string or number (tintora key list settings/deep shows what is "
       "below it)"},
      {{"--db-file", blank, "key", "get", "settings/only"},
       1,
       "",
       "no key settings/only in " + blank},
      {{"--db-file", named, "key", "list", "settings"},
       0,
       "settings/only\nsettings/deep\nsettings/deep/a\n",
       ""},
      {{"--db-file", named, "key", "list", "settings", "--depth", "1"},
       0,
       "settings/only\nsettings/deep\n",
       ""},
      {{"--db-file", named, "key", "list", "empty"}, 0, "", ""},
      {{"--db-file", named, "key", "list", "nothing"}, 1, "", "no key nothing in " + named},
      {{"--db-file", blank, "key", "list"}, 1, "", "no key org in " + blank},
      {{"--db-file", named, "key", "delete", "settings/gone"},
       1,
       "",
       "no key settings/gone in " + named},
      {{"key", "get", key("black_point"), "--scope", "user"},
       1,
       "",
       "no key " + key("black_point") + " in " + users},
      {{"--system", "key", "get", key("gamma")},
       1,
       "",
       "no key " + key("gamma") + " in " + systems},
      {{"key", "get", key("none")}, 1, "", "no key " + key("none") + " in " + both},
      {{"key", "get", kSettings},
       1,
       "",
       std::string(kSettings) + " holds no string or number (tintora key list " + kSettings +
           " shows what is below it)"},
      {{"--system", "key", "list", kSettings},
       0,
       key("intent") + "\n" + key("black_point") + "\n",
       ""},
      {{"key", "list", "org/nothing", "--scope", "system"},
       1,
       "",
       "no key org/nothing in " + systems},
      {{"key", "delete", key("black_point")},
       1,
       "",
       "no key " + key("black_point") + " in " + users},
      {{"key", "delete", key("gamma"), "--scope", "system"},
       1,
       "",
       "no key " + key("gamma") + " in " + systems},
      {{"key", "set", key("x"), "1", "--scope", "all"}, 2, "", ""},
      {{"key", "get", key("x"), "--scope", "everyone"}, 2, "", ""},
      {{"key", "list", "--depth", "-1"}, 2, "", ""},
  };
  // No case in the table is a write that succeeds, so all three files must come out unchanged.
  const std::string user_before = read_file(user), system_before = read_file(system);
  const std::string named_before = read_file(named);
  for (const Case &c : cases) {
    std::string words;
    for (const std::string &arg : c.args) words += arg + " ";
    SCOPED_TRACE(words);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.exit_code == 1) {
      EXPECT_EQ(result.err, "tintora: " + c.err + "\n");
    } else if (c.exit_code == 2) {
      // Exit code 2 here comes from a bad value of --scope or --depth, and the message opens with
      // the option's name. Only that beginning is checked.
      EXPECT_TRUE(result.err.starts_with("tintora: --")) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
  }
  EXPECT_EQ(read_file(user), user_before);
  EXPECT_EQ(read_file(system), system_before);
  EXPECT_EQ(read_file(named), named_before);
}

// A get without a scope fails although the user's file alone could answer it, so a broken file is
// reported and not passed over. Naming the user's scope avoids the broken file. A set must not
// replace text that it cannot parse, so "{broken" stays.
TEST_F(Keys, ABrokenSystemDatabaseFailsTheReadsThatWouldUseIt) {
  write_file(system_db(), "{broken");
  const RunResult all = run({"key", "get", key("intent")});
  EXPECT_EQ(all.exit_code, 1);
  EXPECT_NE(all.err.find("cannot use the database " + system_db()), std::string::npos) << all.err;
  EXPECT_EQ(run({"key", "get", key("intent"), "--scope", "user"}).out, "perceptual\n");
  EXPECT_EQ(run({"key", "set", key("intent"), "x", "--scope", "system"}).exit_code, 1);
  EXPECT_EQ(read_file(system_db()), "{broken");
}

// Merged by position across the user's and the system's file, a device key would answer the
// user's first monitor with the system's first monitor's values; the device commands number
// the devices of one file.
TEST_F(Keys, KeyPathsIntoTheDeviceListPointToTheDeviceCommands) {
  // The user's monitor has only a serial and the system's only a profile_name. Merged by position,
  // [0]/profile_name would give the monitor U1 the profile system.icc.
  put_user_db(database_text(R"("monitor": [{"serial": "U1"}])"));
  write_file(system_db(), database_text(R"("monitor": [{"profile_name": "system.icc"}])"));
  const std::string user_before = read_file(user_db());
  const std::string system_before = read_file(system_db());
  const std::string monitor = "org/zephyrane/tintora/device/monitor/[0]";
  // The refusal covers the device node itself as well as paths below it, and it holds for a single
  // --db-file too, where nothing is merged.
  const std::vector<std::vector<std::string>> commands = {
      {"key", "get", monitor + "/profile_name"},
      {"key", "list", "org/zephyrane/tintora/device"},
      {"key", "set", monitor, "dell.icc"},
      {"key", "set", "org/zephyrane/tintora/device", "5"},
      {"key", "delete", monitor + "/serial"},
      {"--db-file", user_db(), "key", "get", monitor + "/serial"},
      {"--db-file", user_db(), "key", "set", monitor + "/profile_name", "dell.icc"},
  };
  for (const std::vector<std::string> &args : commands) {
    // The trace shows the verb: it is word 1 in "key get ...", but word 3 once --db-file and its
    // path stand in front.
    SCOPED_TRACE(args[args.size() > 4 && args[0] == "--db-file" ? 3 : 1]);
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("is in the device list"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("'tintora show', 'tintora set' and 'tintora unset'"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(read_file(user_db()), user_before);
  EXPECT_EQ(read_file(system_db()), system_before);
  // A member that only begins like the device node is an ordinary key.
  EXPECT_EQ(run({"key", "set", "org/zephyrane/tintora/devices", "x"}).exit_code, 0);
}

// A set may replace a string or number, but an object or array in its place, or a value of the
// wrong kind on the way to it, stops the write. Otherwise one mistyped path could wipe out a whole
// subtree.
TEST_F(Keys, AKeyWriteNeverReplacesAContainer) {
  struct Case {
    const char *document;  // the user's database; NULL: the fixture's
    std::vector<std::string> args;
    // Only a part of the message, searched for within the whole.
    std::string named;  // what the message says stands in the way
  };
  const std::string settings = kSettings;
  // Taken before the loop, because each round overwrites the user's file; the cases without a
  // document of their own put this text back.
  const std::string fixture = read_file(user_db());
  // A plain name in a path needs an object to step into, and [0] needs an array. So org/list/a
  // fails at the array org/list, settings/[0] at the object settings, and intent/name at a string.
  // The last document is an array at its root, which is refused before any path is followed.
  const Case cases[] = {
      {nullptr, {"key", "set", settings, "5"}, "the key " + settings + " holds an object"},
      {nullptr, {"key", "delete", "org/zephyrane/tintora"}, "holds an object"},
      {R"({"org": {"list": [{"a": "1"}]}})", {"key", "set", "org/list", "x"}, "holds an array"},
      {R"({"org": {"list": [{"a": "1"}]}})",
       {"key", "set", "org/list/a", "x"},
       "the key path org/list/a needs an object at org/list, but an array stands there"},
      {nullptr,
       {"key", "set", settings + "/[0]", "x"},
       "needs an array at " + settings + ", but an object stands there"},
      {nullptr,
       {"key", "set", key("intent") + "/name", "x"},
       "needs an object at " + key("intent") + ", but a string stands there"},
      {nullptr, {"key", "set", key("gamma") + "/x", "1"}, "but a number stands there"},
      {R"([{"org": {"k": "v"}}])", {"key", "set", "org/k", "x"}, "not a device database"},
  };
  for (const Case &c : cases) {
    // Each case runs on the same file twice, once located as the user's database and once named by
    // --db-file, as both ways of writing must refuse alike.
    for (const bool named_file : {false, true}) {
      SCOPED_TRACE(c.args[2] + (named_file ? " in --db-file" : " in the user's database"));
      put_user_db(c.document ? c.document : fixture);
      std::vector<std::string> args = c.args;
      // --db-file is an option of the program, so it goes before the word key.
      if (named_file) args.insert(args.begin(), {"--db-file", user_db()});
      const std::string before = read_file(user_db());
      const RunResult result = run(args);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(user_db()), std::string::npos) << result.err;
      EXPECT_EQ(read_file(user_db()), before);
    }
  }
}

// Without the lock, a concurrent writer's change would be lost: every writer refuses.
TEST_F(Keys, NoWriterWritesWithoutTheLock) {
  // The key and the monitor that the commands address exist, so a refusal comes from the lock and
  // not from a missing target.
  put_user_db(database_text(R"("monitor": [{"model": "M"}])", R"("s": {"k": "v"})"));
  const std::string before = read_file(user_db());
  // A directory in the lock file's place cannot be opened for writing, which fails with "Is a
  // directory". Unlike permission bits, this stops root as well.
  std::filesystem::create_directory(user_db() + ".lock");
  const std::vector<std::vector<std::string>> commands = {
      {"key", "set", "s/k", "x"},
      {"key", "delete", "s/k"},
      {"--db-file", user_db(), "key", "set", "s/k", "x"},
      {"--db-file", user_db(), "key", "delete", "s/k"},
      {"set", "0", "model=X"},
  };
  // Deletes, sets and the device command set are all tried, since a single writer that went on
  // without the lock would be enough to lose another's change.
  for (const std::vector<std::string> &args : commands) {
    SCOPED_TRACE(args[args[0] == "--db-file" ? 3 : 1]);
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("lock"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos) << result.err;
  }
  EXPECT_EQ(read_file(user_db()), before);
}

TEST_F(Keys, ListShowsControlCharactersOfKeysAsQuestionMarks) {
  // The raw string leaves the escapes to the JSON parser, so the keys really contain an escape
  // character, a newline and a delete character.
  put_user_db(R"({"org": {"a\u001b[2Jb": "1", "line\nbreak\u007f": "2"}})");
  const RunResult result = run({"key", "list", "org", "--scope", "user"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Each control character becomes one question mark and the printable rest stays, so "[2J" is
  // shown as plain text. A newline printed as it is would make one key look like two lines of the
  // list.
  EXPECT_EQ(result.out, "org/a?[2Jb\norg/line?break?\n");
}

// Wrong command lines are refused with the usage before any file is read or written.
TEST_F(Keys, WrongCommandLinesAreRefusedWithTheUsage) {
  // No database here has a key "a", so a command that got as far as looking it up would end with
  // 1. Exit code 2 shows that it stopped at its command line. The scope all is refused for delete
  // because a write needs one file to go to.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"key", "get"}, "an argument is missing"},
      {{"key", "get", "a", "b"}, "unexpected argument 'b'"},
      {{"key", "set", "a"}, "an argument is missing"},
      {{"key", "set", "a", "b", "c"}, "unexpected argument 'c'"},
      {{"key", "delete"}, "an argument is missing"},
      {{"key", "list", "a", "b"}, "unexpected argument 'b'"},
      {{"key", "get", "a", "--bogus"}, "unknown option '--bogus'"},
      {{"key", "get", "a", "--scope"}, "option '--scope' needs a value"},
      {{"key", "list", "--depth=x"}, "--depth takes a number (0: every level)"},
      {{"key", "delete", "a", "--scope", "all"}, "--scope takes user or system here, not 'all'"},
  };
  const std::string user_before = read_file(user_db());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.message);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    // The complaint fills the first line, and the usage that follows is that of the verb itself:
    // "key get" without a path gives "tintora: an argument is missing", then "usage: tintora key
    // get ".
    EXPECT_TRUE(
        result.err.starts_with("tintora: " + c.message + "\nusage: tintora key " + c.args[1] + " "))
        << result.err;
  }
  EXPECT_EQ(read_file(user_db()), user_before);
}

// A writing key command leaves a user's database with comments alone unless told to drop
// them; a --db-file that cannot be read fails each command with the file's name.
TEST_F(Keys, CommentsAndUnreadableNamedFilesStopTheKeyCommands) {
  const std::string commented = R"({"org": {"a": "b"} // kept
})";
  put_user_db(commented);
  // The first element spells out its type so that the braced list has one; the second is then
  // converted to it.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"key", "set", "org/x", "y"}, {"key", "delete", "org/a"}}) {
    SCOPED_TRACE(args[1]);
    const RunResult refused = run(args);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "tintora: cannot use the database " + user_db() +
                  ": line 1 holds a comment, which writing the file drops (--drop-comments "
                  "writes it without them)\n");
    EXPECT_EQ(read_file(user_db()), commented);
  }
  EXPECT_EQ(run({"key", "get", "org/a"}).out, "b\n");  // reading minds no comment
  // The option lets the same set through, and only the comment is lost: a is still there beside
  // the new x.
  const RunResult dropped = run({"--drop-comments", "key", "set", "org/x", "y"});
  EXPECT_EQ(dropped.exit_code, 0) << dropped.err;
  EXPECT_EQ(json_eval(user_db(), "d['org']"), "{'a': 'b', 'x': 'y'}");

  const std::string missing = scratch("none.json"), folder = scratch("");
  // A writer takes a missing file for an empty one, which it would make.
  const struct {
    std::string file;
    std::vector<std::string> args;
    // The message without "tintora: " and the newline. The same missing file gives two answers: a
    // read cannot open it, while delete finds no key in what it takes for an empty database.
    std::string err;
  } cases[] = {
      {missing,
       {"key", "get", "org/a"},
       "cannot use the database " + missing + ": No such file or directory"},
      {missing,
       {"key", "list"},
       "cannot use the database " + missing + ": No such file or directory"},
      {missing, {"key", "delete", "org/a"}, "no key org/a in " + missing},
      {folder, {"key", "get", "org/a"}, "cannot use the database " + folder + ": Is a directory"},
      {folder, {"key", "list"}, "cannot use the database " + folder + ": Is a directory"},
      {folder,
       {"key", "delete", "org/a"},
       "the database is left as it was: " + folder + ": Is a directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file + " " + c.args[1]);
    std::vector<std::string> words{"--db-file", c.file};
    words.insert(words.end(), c.args.begin(), c.args.end());
    const RunResult result = run(words);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tintora: " + c.err + "\n");
  }
  // The delete found nothing to remove, so it must not leave a new file behind either.
  EXPECT_FALSE(file_exists(missing));
}

}  // namespace
}  // namespace tintora::test::cli
