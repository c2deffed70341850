// The base-directory search: search lists built from the XDG variables, read and write mode,
// the error codes. Every case sets its own environment (restored afterwards) and works in a
// scratch directory, which is also the current directory for relative results.
#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basedir_search/search.hh"
#include "tintora.h"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kVariables = {"HOME",           "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                             "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                                             "SUDO_UID",       "SUDO_GID"};
constexpr const char *kDatabase = "color/settings/tintora.json";

struct SearchOutcome {
  int count = 0;
  int error = xdg_err_ok;
  std::vector<std::string> paths;
};

SearchOutcome run_search(int kind, int mode, int scope, const char *name) {
  SearchOutcome outcome;
  char **paths = nullptr;
  outcome.count = basedir_search(&outcome.error, &paths, static_cast<xdg_kind>(kind),
                                 static_cast<xdg_mode>(mode), static_cast<xdg_scope>(scope), name);
  for (int i = 0; i < outcome.count; ++i) outcome.paths.emplace_back(paths[i]);
  if (outcome.count == 0) {
    EXPECT_EQ(paths, nullptr);
  }
  xdg_free(paths, outcome.count);
  return outcome;
}

// A clean environment (every variable the search reads unset) in a scratch directory that
// is also the current directory; everything is restored afterwards.
class BasedirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    saved_cwd_ = fs::current_path();
    fs::current_path(scratch_.path());
    for (const char *dir : {"home", "user", "sys1", "sys2"}) fs::create_directory(scratch_ / dir);
  }
  void TearDown() override { fs::current_path(saved_cwd_); }

  // Replaces every "$S" with the scratch directory.
  std::string expand(std::string text) const {
    for (size_t at = text.find("$S"); at != std::string::npos; at = text.find("$S", at))
      text.replace(at, 2, scratch_.path());
    return text;
  }
  void set(const std::string &name, const std::optional<std::string> &value) {
    environment_.set(name, value ? std::optional<std::string>(expand(*value)) : std::nullopt);
  }

  ScratchDir scratch_;
  ScopedEnvironment environment_{kVariables};
  fs::path saved_cwd_;
};

struct SearchCase {
  const char *title;
  std::vector<std::pair<std::string, std::string>> environment;  // "$S": the scratch directory
  int kind;
  int mode;
  int scope;
  const char *name;
  std::vector<std::string> files;     // made below the scratch directory first
  std::vector<std::string> expected;  // in order; empty when the search must fail
  int error = xdg_err_ok;
  bool any_order = false;  // glob hands out the matches of one pattern unsorted
};

constexpr int kConfig = xdg_kind_config;
constexpr int kRead = xdg_mode_read;
constexpr int kWrite = xdg_mode_write;
constexpr int kUser = xdg_scope_user;
constexpr int kSystem = xdg_scope_system;

const SearchCase kSearchCases[] = {
    {"user file goes below HOME/.config",
     {{"HOME", "$S/home"}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {"$S/home/.config/color/settings/tintora.json"}},
    {"HOME ending in a slash gets no second one",
     {{"HOME", "$S/home/"}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {"$S/home/.config/color/settings/tintora.json"}},
    {"empty HOME gives a relative path",
     {{"HOME", ""}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {".config/color/settings/tintora.json"}},
    {"data and cache have their own HOME defaults",
     {{"HOME", "$S/home"}},
     xdg_kind_data,
     kWrite,
     kUser,
     "x/y",
     {},
     {"$S/home/.local/share/x/y"}},
    {"cache default below HOME",
     {{"HOME", "$S/home"}},
     xdg_kind_cache,
     kWrite,
     kUser,
     "x/y",
     {},
     {"$S/home/.cache/x/y"}},
    {"XDG_CONFIG_HOME set: HOME is not needed",
     {{"XDG_CONFIG_HOME", "$S/user"}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {"$S/user/color/settings/tintora.json"}},
    {"empty XDG_CONFIG_HOME leaves nothing to write to",
     {{"XDG_CONFIG_HOME", ""}, {"HOME", "$S/home"}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {},
     xdg_err_nopath},
    {"empty XDG_CONFIG_HOME: read searches the system only",
     {{"XDG_CONFIG_HOME", ""}, {"HOME", "$S/home"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "x.json",
     {"home/.config/x.json", "sys1/x.json"},
     {"$S/sys1/x.json"}},
    {"no HOME and no XDG_CONFIG_HOME fails also in read mode",
     {{"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "x.json",
     {"sys1/x.json"},
     {},
     xdg_err_nohome},
    {"system file goes into the first XDG_CONFIG_DIRS entry",
     {{"XDG_CONFIG_DIRS", "$S/sys1:$S/sys2"}},
     kConfig,
     kWrite,
     kSystem,
     kDatabase,
     {},
     {"$S/sys1/color/settings/tintora.json"}},
    {"the system has no cache directory",
     {{"XDG_CACHE_HOME", "$S/user"}},
     xdg_kind_cache,
     kWrite,
     kSystem,
     kDatabase,
     {},
     {},
     xdg_err_nopath},
    {"an unknown kind has no directories", {}, 7, kRead, kUser, "x.json", {}, {}, xdg_err_nopath},
    {"an unknown scope selects no directory in write mode",
     {{"HOME", "$S/home"}},
     kConfig,
     kWrite,
     5,
     kDatabase,
     {},
     {},
     xdg_err_nopath},
    {"any mode but read is write mode",
     {{"HOME", "$S/home"}},
     kConfig,
     2,
     kUser,
     "x/y",
     {},
     {"$S/home/.config/x/y"}},
    {"name beginning with ':' is malformed",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     ":x.json",
     {"sys1/x.json"},
     {},
     xdg_err_malformed},
    {"name with '::' is malformed and discards what was found",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "x.json::y.json",
     {"sys1/x.json"},
     {},
     xdg_err_malformed},
    {"one ':' at the end of the name only ends it",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "x.json:",
     {"sys1/x.json"},
     {"$S/sys1/x.json"}},
    {"empty name finds nothing",
     {{"XDG_CONFIG_HOME", "$S/user"}},
     kConfig,
     kRead,
     kUser,
     "",
     {"user/x.json"},
     {},
     xdg_err_nopath},
    {"XDG_DATA_DIRS beginning with ':' is malformed",
     {{"XDG_DATA_HOME", "$S/user"}, {"XDG_DATA_DIRS", ":$S/sys1"}},
     xdg_kind_data,
     kRead,
     kUser,
     "x.json",
     {"user/x.json"},
     {},
     xdg_err_malformed},
    {"separators only are malformed",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "::::::"}},
     kConfig,
     kRead,
     kUser,
     "x.json",
     {"user/x.json"},
     {},
     xdg_err_malformed},
    {"the user's file hides the system's",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     kDatabase,
     {"user/color/settings/tintora.json", "sys1/color/settings/tintora.json"},
     {"$S/user/color/settings/tintora.json"}},
    {"an earlier alternative hides a later one of the same final name",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "a/x.json:b/x.json",
     {"sys1/a/x.json", "sys1/b/x.json"},
     {"$S/sys1/a/x.json"}},
    {"results run in priority order",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1:$S/sys2"}},
     kConfig,
     kRead,
     kUser,
     "p.json:q.json:r.json",
     {"sys2/p.json", "sys1/q.json", "user/r.json", "sys2/r.json"},
     {"$S/user/r.json", "$S/sys1/q.json", "$S/sys2/p.json"}},
    {"wildcards in the name",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "w/*.json",
     {"sys1/w/one.json", "sys1/w/two.json", "sys1/w/no.txt"},
     {"$S/sys1/w/one.json", "$S/sys1/w/two.json"},
     xdg_err_ok,
     true},
    {"wildcards in a variable's entry",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys?"}},
     kConfig,
     kRead,
     kUser,
     "k.json:m.json",
     {"sys1/k.json", "sys2/m.json"},
     {"$S/sys1/k.json", "$S/sys2/m.json"}},
    {"directories match like files",
     {{"XDG_CONFIG_HOME", "$S/user"}},
     kConfig,
     kRead,
     kUser,
     "color",
     {"user/color/x"},
     {"$S/user/color"}},
    {"nothing found",
     {{"XDG_CONFIG_HOME", "$S/user"}, {"XDG_CONFIG_DIRS", "$S/sys1"}},
     kConfig,
     kRead,
     kUser,
     "missing.json",
     {},
     {},
     xdg_err_nopath},
    {"relative entries of the XDG variables are ignored",
     {{"XDG_CONFIG_HOME", "rel"}, {"XDG_CONFIG_DIRS", "rel2:$S/sys1:rel3"}},
     kConfig,
     kRead,
     kUser,
     "x.json",
     {"rel/x.json", "rel2/x.json", "rel3/x.json", "sys1/x.json"},
     {"$S/sys1/x.json"}},
    {"a relative XDG_CONFIG_HOME is no place to write",
     {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "$S/home"}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {},
     xdg_err_nopath},
    {"write mode skips a relative first system entry",
     {{"XDG_CONFIG_DIRS", "rel:$S/sys2"}},
     kConfig,
     kWrite,
     kSystem,
     kDatabase,
     {},
     {"$S/sys2/color/settings/tintora.json"}},
    {"repeated slashes are kept as they are",
     {{"XDG_CONFIG_HOME", "$S/user////"}},
     kConfig,
     kWrite,
     kUser,
     kDatabase,
     {},
     {"$S/user////color/settings/tintora.json"}},
};

class SearchTable : public BasedirTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTable, GivesTheExpectedPathsOrError) {
  const SearchCase &c = GetParam();
  for (const auto &[name, value] : c.environment) set(name, value);
  for (const std::string &file : c.files) write_file(scratch_ / file, "{}");

  SearchOutcome outcome = run_search(c.kind, c.mode, c.scope, c.name);

  std::vector<std::string> expected;
  for (const std::string &path : c.expected) expected.push_back(expand(path));
  if (c.any_order) {
    std::sort(outcome.paths.begin(), outcome.paths.end());
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(outcome.paths, expected);
  EXPECT_EQ(outcome.count, static_cast<int>(expected.size()));
  EXPECT_EQ(outcome.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Environments, SearchTable, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase> &row) {
                           std::string name;
                           for (const char ch : std::string(row.param.title))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The joining rules and defaults, checked on the list itself so no real system directory is
// touched.
TEST_F(BasedirTest, DirectoryListJoinsHomeAndDefaults) {
  using tintora::basedir::directory_list;
  const struct {
    std::optional<std::string> home, config_home;
    std::string expected;
  } cases[] = {
      {"/home/u", std::nullopt, "/home/u/.config:/etc/xdg"},
      {"/", std::nullopt, "/.config:/etc/xdg"},
      {"a", std::nullopt, "a/.config:/etc/xdg"},
      {std::nullopt, "/", "/:/etc/xdg"},  // a one-character entry keeps its separator
      {std::nullopt, "", "/etc/xdg"},
  };
  for (const auto &c : cases) {
    set("HOME", c.home);
    set("XDG_CONFIG_HOME", c.config_home);
    EXPECT_EQ(directory_list(xdg_kind_config, true, true).text, c.expected);
  }
  set("XDG_CONFIG_HOME", "/c");
  EXPECT_EQ(directory_list(xdg_kind_data, true, true).error, xdg_err_nohome);
  set("HOME", "/h");
  EXPECT_EQ(directory_list(xdg_kind_data, true, true).text,
            "/h/.local/share:/usr/local/share:/usr/share");
  EXPECT_EQ(directory_list(xdg_kind_cache, true, true).text, "/h/.cache");
}

TEST_F(BasedirTest, WriteModeCreatesTheDirectoriesButNotTheFile) {
  ScopedUmask umask(0);
  fs::permissions(scratch_ / "home", static_cast<fs::perms>(0751));
  set("HOME", "$S/home");
  const SearchOutcome outcome = run_search(kConfig, kWrite, kUser, kDatabase);
  ASSERT_EQ(outcome.count, 1);
  for (const char *dir : {"home/.config", "home/.config/color", "home/.config/color/settings"}) {
    SCOPED_TRACE(dir);
    EXPECT_TRUE(fs::is_directory(scratch_ / dir));
    EXPECT_EQ(permission_bits(scratch_ / dir), 0751u);  // from the deepest existing directory
  }
  EXPECT_FALSE(fs::exists(outcome.paths[0]));
}

TEST_F(BasedirTest, NewDirectoriesOfTheUserAreOwnerOnlyWhenNothingExisted) {
  ScopedUmask umask(0);
  set("HOME", "");  // relative to the current directory, where nothing exists yet
  ASSERT_EQ(run_search(kConfig, kWrite, kUser, "color/x.json").count, 1);
  EXPECT_EQ(permission_bits(scratch_ / ".config"), 0700u);
  EXPECT_EQ(permission_bits(scratch_ / ".config/color"), 0700u);
}

TEST_F(BasedirTest, NameEndingInSlashCreatesItsLastDirectoryToo) {
  set("XDG_CONFIG_HOME", "$S/user");
  ASSERT_EQ(run_search(kConfig, kWrite, kUser, "a/b/").count, 1);
  EXPECT_TRUE(fs::is_directory(scratch_ / "user/a/b"));
}

TEST_F(BasedirTest, WriteModeStillGivesThePathWhenADirectoryCannotBeMade) {
  write_file(scratch_ / "user/color", "a file in the way");
  set("XDG_CONFIG_HOME", "$S/user");
  const SearchOutcome outcome = run_search(kConfig, kWrite, kUser, kDatabase);
  EXPECT_EQ(outcome.paths, std::vector<std::string>{expand("$S/user/color/settings/tintora.json")});
  EXPECT_EQ(tintora::test::read_file(scratch_ / "user/color"), "a file in the way");
}

// Writers that prepare the same new path at once all find every directory made when their
// search returns: a directory that another writer made in the meantime is as good as one made
// here, and the walk goes on below it. Repeated, as the writers meet at random.
TEST_F(BasedirTest, ConcurrentWritersAllFindTheirDirectoriesMade) {
  constexpr int kRounds = 40;
  constexpr int kWriters = 8;
  const std::string name = "a/b/c/d/e/f/g/h/file.json";
  for (int round = 0; round < kRounds; ++round) {
    set("XDG_CONFIG_HOME", "$S/user/" + std::to_string(round));
    std::atomic<int> waiting{kWriters};
    std::atomic<int> missing{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
      writers.emplace_back([&] {
        for (--waiting; waiting > 0;) std::this_thread::yield();
        const SearchOutcome outcome = run_search(kConfig, kWrite, kUser, name.c_str());
        if (outcome.count != 1 || !fs::is_directory(fs::path(outcome.paths[0]).parent_path()))
          ++missing;
      });
    for (std::thread &writer : writers) writer.join();
    ASSERT_EQ(missing, 0) << "in round " << round;
  }
}

TEST_F(BasedirTest, HundredKilobyteVariablesAreHandled) {
  write_file(scratch_ / "sys1/x.json", "{}");
  set("XDG_CONFIG_HOME", "$S/user");
  set("XDG_CONFIG_DIRS", std::string(100000, '/') + ":$S/sys1:" + std::string(100000, ':'));
  EXPECT_EQ(run_search(kConfig, kRead, kUser, "x.json").error, xdg_err_malformed);

  set("XDG_CONFIG_DIRS", std::string(100000, '/') + ":$S/sys1");
  EXPECT_EQ(run_search(kConfig, kRead, kUser, "x.json").paths,
            std::vector<std::string>{expand("$S/sys1/x.json")});

  // Deeper than the system allows: the directories are made as far as they can be.
  std::string deep = "$S/user";
  for (int i = 0; i < 50000; ++i) deep += "/d";
  set("XDG_CONFIG_HOME", deep);
  const SearchOutcome outcome = run_search(kConfig, kWrite, kUser, kDatabase);
  ASSERT_EQ(outcome.count, 1);
  EXPECT_EQ(outcome.paths[0], expand(deep) + "/" + kDatabase);
  EXPECT_TRUE(fs::is_directory(scratch_ / "user/d/d/d"));
}

TEST_F(BasedirTest, SuccessLeavesTheErrorVariableAlone) {
  set("XDG_CONFIG_HOME", "$S/user");
  int error = 12345;
  char **paths = nullptr;
  const int count =
      basedir_search(&error, &paths, xdg_kind_config, xdg_mode_write, xdg_scope_user, kDatabase);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(error, 12345);
  xdg_free(paths, count);
}

TEST_F(BasedirTest, MissingArgumentsFailCleanly) {
  set("XDG_CONFIG_HOME", "$S/user");
  int error = xdg_err_ok;
  EXPECT_EQ(basedir_search(&error, nullptr, xdg_kind_config, xdg_mode_read, xdg_scope_user, "x"),
            0);
  EXPECT_EQ(error, xdg_err_nopath);

  char *sentinel = nullptr;
  char **paths = &sentinel;
  error = xdg_err_ok;
  EXPECT_EQ(basedir_search(&error, &paths, xdg_kind_config, xdg_mode_read, xdg_scope_user, nullptr),
            0);
  EXPECT_EQ(paths, nullptr);
  EXPECT_EQ(error, xdg_err_nopath);

  // The error variable itself is optional.
  EXPECT_EQ(basedir_search(nullptr, &paths, xdg_kind_config, xdg_mode_read, xdg_scope_user, ""), 0);
}

// Under sudo, root makes the user's directories as the invoking user, and a system-scope call
// takes the process back to root. Changes the process's ids, so it runs in a child.
TEST_F(BasedirTest, SudoRuleSwitchesTheEffectiveIds) {
  if (!tintora::test::running_as_root() || ::getuid() != 0) GTEST_SKIP() << "needs to run as root";
  constexpr uid_t kUid = 65534;
  constexpr gid_t kGid = 65534;
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown((scratch_ / "home").c_str(), kUid, kGid), 0);
  set("HOME", "$S/home");
  set("XDG_CONFIG_DIRS", "$S/sys1");
  set("SUDO_UID", std::to_string(kUid) + "garbage after the number");
  set("SUDO_GID", std::to_string(kGid));
  const std::string settings = scratch_ / "home/.config/color/settings";

  const int status = run_in_child([&] {
    if (run_search(kConfig, kWrite, kUser, kDatabase).count != 1) return 1;
    if (::geteuid() != kUid || ::getegid() != kGid) return 2;
    struct stat info {};
    if (::stat(settings.c_str(), &info) != 0) return 3;
    if (info.st_uid != kUid || info.st_gid != kGid) return 4;
    if (run_search(kConfig, kWrite, kSystem, kDatabase).count != 1) return 5;
    if (::geteuid() != 0 || ::getegid() != 0) return 6;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A process that is not root keeps its ids whatever SUDO_UID and SUDO_GID say and whatever the
// scope, also where it could switch: a set-group-id program runs with its own group as the
// effective one and may take its user's real group. Set up by root in a child that then gives
// root up.
TEST_F(BasedirTest, WithoutRootTheSudoVariablesChangeNoIds) {
  if (!tintora::test::running_as_root() || ::getuid() != 0) GTEST_SKIP() << "needs to run as root";
  constexpr uid_t kUid = 65534;
  constexpr gid_t kGid = 65534;
  constexpr gid_t kProgramGid = 23456;
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chown((scratch_ / "home").c_str(), kUid, kGid), 0);
  set("HOME", "$S/home");
  set("XDG_CONFIG_DIRS", "$S/sys1");
  set("SUDO_UID", std::to_string(kUid));
  set("SUDO_GID", std::to_string(kGid));
  const int status = run_in_child([&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kGid, kProgramGid, kProgramGid) != 0 ||
        ::setresuid(kUid, kUid, kUid) != 0)
      return 10;
    for (const int scope : {kUser, kSystem}) {
      if (run_search(kConfig, kWrite, scope, kDatabase).count != 1) return 1;
      uid_t ruid, euid, suid;
      gid_t rgid, egid, sgid;
      if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0) return 2;
      if (ruid != kUid || euid != kUid || suid != kUid) return 3;
      if (rgid != kGid || egid != kProgramGid || sgid != kProgramGid) return 4;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(BasedirErrors, TextsOfTheCodes) {
  const std::pair<int, const char *> texts[] = {
      {0, "OK"},
      {1, "memory allocation failed"},
      {2, "There is no $HOME"},
      {3, "Theres no $ALLUSERSPROFILE is no $ALLUSERSPROFILE"},
      {4, "There is no resulting path"},
      {5, "Malformed path fount"},
      {6, "unknown"},
      {-1, "unknown"},
      {INT_MIN, "unknown"},
  };
  for (const auto &[code, text] : texts) EXPECT_STREQ(xdg_errstr(code), text) << code;
}

TEST(BasedirErrors, FreeToleratesNullListAndNullEntries) {
  xdg_free(nullptr, 3);
  auto **list = static_cast<char **>(std::malloc(3 * sizeof(char *)));
  list[0] = strdup("a");
  list[1] = nullptr;
  list[2] = strdup("c");
  xdg_free(list, 3);  // leak-checked under the sanitizers
}

}  // namespace
}  // namespace tintora::test
