// Scopes, the pointer array and the loading of the user's and the system's database files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tintora.h"
#include "tintora_db/db_fixture.hh"

namespace tintora::test {
namespace {

// ---- text form of a scope --------------------------------------------------------------

struct ScopeTextCase {
  int scope;
  const char *text;
};

class ScopeText : public ::testing::TestWithParam<ScopeTextCase> {};

TEST_P(ScopeText, SpellsTheBitsOfTheScope) {
  EXPECT_STREQ(tintoraScopeGetString(GetParam().scope), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, ScopeText,
    ::testing::Values(ScopeTextCase{0, "all"}, ScopeTextCase{1, "user"}, ScopeTextCase{2, "system"},
                      ScopeTextCase{4, "tintora"}, ScopeTextCase{8, "machine"},
                      ScopeTextCase{3, "user system "}, ScopeTextCase{9, "user machine"},
                      ScopeTextCase{15, "user system tintora machine"}, ScopeTextCase{16, ""},
                      ScopeTextCase{-1, "user system tintora machine"}));

TEST(ScopeTextBuffer, IsOneSharedBufferHoldingTheLatestText) {
  const char *first = tintoraScopeGetString(tintoraSCOPE_USER);
  const char *second = tintoraScopeGetString(tintoraSCOPE_SYSTEM);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "system");
}

// ---- pointer array ---------------------------------------------------------------------

// An array of `reserved` slots holding `entries` dummy pointers.
class PointerArray : public ::testing::Test {
 protected:
  void make(int reserved, int entries) {
    std::free(array_.items);
    array_.items = static_cast<void **>(std::calloc(static_cast<size_t>(reserved), sizeof(void *)));
    array_.reserved = reserved;
    for (int i = 0; i < entries; ++i) array_.items[i] = &dummies_[i];
  }
  void TearDown() override { std::free(array_.items); }

  void expect_entries_kept(int entries) {
    for (int i = 0; i < entries; ++i) EXPECT_EQ(array_.items[i], &dummies_[i]) << i;
    for (int i = entries; i < array_.reserved; ++i) EXPECT_EQ(array_.items[i], nullptr) << i;
  }

  tintoraArray_s array_{nullptr, 0};
  int dummies_[64] = {};
};

TEST_F(PointerArray, CountIsTheIndexOfTheFirstNullSlot) {
  make(10, 0);
  EXPECT_EQ(tintoraArray_Count(&array_), 0);
  make(10, 7);
  EXPECT_EQ(tintoraArray_Count(&array_), 7);
  // A full array has no NULL slot: the count stops at the slots reserved, whatever follows.
  make(5, 5);
  array_.reserved = 4;
  EXPECT_EQ(tintoraArray_Count(&array_), 4);
}

struct GrowthCase {
  int reserved;
  int entries;
  int add;
  int reserved_after;
};

class PointerArrayGrowth : public PointerArray, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(PointerArrayGrowth, GrowsOnlyWhenTheNextEntryAndItsEndWouldNotFit) {
  const GrowthCase &c = GetParam();
  make(c.reserved, c.entries);
  ASSERT_EQ(tintoraArray_Add(&array_, c.add), 0);
  EXPECT_EQ(array_.reserved, c.reserved_after);
  EXPECT_GE(array_.reserved, c.entries + 2);
  expect_entries_kept(c.entries);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PointerArrayGrowth,
                         ::testing::Values(GrowthCase{10, 8, 0, 10}, GrowthCase{10, 8, 100, 10},
                                           GrowthCase{10, 9, 0, 50}, GrowthCase{10, 9, 1, 50},
                                           GrowthCase{10, 9, 2, 11}, GrowthCase{10, 9, 30, 39},
                                           GrowthCase{1, 0, 0, 5}));

TEST_F(PointerArray, PushGrowsFivefold) {
  make(10, 9);
  ASSERT_EQ(tintoraArray_Push(&array_), 0);
  EXPECT_EQ(array_.reserved, 50);
  expect_entries_kept(9);
}

TEST_F(PointerArray, AnArrayWithoutSlotsGetsRoomForAnEntry) {
  // Five times no slots would still be none; the caller would then write past the block.
  ASSERT_EQ(tintoraArray_Add(&array_, 0), 0);
  ASSERT_NE(array_.items, nullptr);
  EXPECT_GE(array_.reserved, 2);
  EXPECT_EQ(tintoraArray_Count(&array_), 0);
  EXPECT_EQ(tintoraArray_Push(nullptr), 1);
}

// ---- locating and loading --------------------------------------------------------------

class Loading : public tintora::test::ScratchDatabase {};

TEST_F(Loading, DatabasePathIsTheUsersUnlessTheScopeIsTheSystems) {
  for (int scope : {0, 1, 8}) {
    char *path = tintoraDBGetJSONFile(scope);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path, user_file().string()) << scope;
    std::free(path);
  }
  char *path = tintoraDBGetJSONFile(tintoraSCOPE_SYSTEM);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path, system_file().string());
  std::free(path);
  EXPECT_TRUE(std::filesystem::is_directory(system_file().parent_path()));
}

TEST_F(Loading, NoDatabasePathIsReported) {
  tintora::test::ScopedEnv no_config_home("XDG_CONFIG_HOME", std::nullopt);
  tintora::test::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(tintoraDBGetJSONFile(tintoraSCOPE_USER), nullptr);
  EXPECT_TRUE(reported(tintoraLevelError, "Could not find config 1"));
  EXPECT_TRUE(reported(tintoraLevelWarning, "cannot locate the user's database: HOME is not set"));

  DbHandle handle(tintoraDB_NewFrom("key", tintoraSCOPE_ALL));
  ASSERT_NE(handle.db, nullptr);
  EXPECT_EQ(handle.configs(), 0);
  EXPECT_TRUE(reported(tintoraLevelError, "Could not setup db objetc: key 0"));
}

// ---- the database path by the XDG rules ------------------------------------------------

struct DatabasePathCase {
  const char *name;
  int scope;
  std::optional<std::string> home, config_home, config_dirs;  // "$S" stands for the scratch dir
  std::optional<std::string> path;                            // none: NULL
  const char *warning;  // a part of the warning, or nullptr for none
};

class DatabasePath : public tintora::test::ScratchDatabase {
 protected:
  std::optional<std::string> expand(const std::optional<std::string> &text) const {
    if (!text) return std::nullopt;
    std::string value = *text;
    for (size_t at = value.find("$S"); at != std::string::npos; at = value.find("$S", at))
      value.replace(at, 2, root_.string());
    return value;
  }
};

TEST_F(DatabasePath, FollowsTheXdgRulesAndCreatesNothing) {
  const std::string db = "/color/settings/tintora.json";
  const DatabasePathCase cases[] = {
      {"config home", 1, "$S/h", "$S/c", "$S/d", "$S/c" + db, nullptr},
      {"empty config home is unset", 1, "$S/h", "", "$S/d", "$S/h/.config" + db, nullptr},
      {"unset config home", 1, "$S/h", std::nullopt, "$S/d", "$S/h/.config" + db, nullptr},
      {"relative config home is ignored", 1, "$S/h", "rel", "$S/d", "$S/h/.config" + db,
       "XDG_CONFIG_HOME (rel) is not an absolute path and is ignored"},
      {"no HOME", 1, std::nullopt, std::nullopt, "$S/d", std::nullopt,
       "cannot locate the user's database: HOME is not set"},
      {"empty HOME", 1, "", "", "$S/d", std::nullopt,
       "cannot locate the user's database: HOME is empty"},
      {"relative HOME", 1, "rel", std::nullopt, "$S/d", std::nullopt,
       "HOME (rel) is not an absolute path"},
      {"relative config home, no HOME", 1, std::nullopt, "rel", "$S/d", std::nullopt,
       "database: XDG_CONFIG_HOME (rel) is not an absolute path and is ignored, and HOME is not "
       "set"},
      {"config dirs", 2, std::nullopt, std::nullopt, "$S/d:$S/e", "$S/d" + db, nullptr},
      {"relative config dirs entry", 2, "$S/h", "$S/c", "rel::$S/e", "$S/e" + db, nullptr},
      {"empty config dirs", 2, "$S/h", "$S/c", "", "/etc/xdg" + db, nullptr},
      {"unset config dirs", 2, "$S/h", "$S/c", std::nullopt, "/etc/xdg" + db, nullptr},
      {"all", 0, "$S/h", "$S/c", "$S/d", std::nullopt, "the user's or the system's"},
      {"tintora's own", 4, "$S/h", "$S/c", "$S/d", std::nullopt, "the user's or the system's"},
  };
  for (const DatabasePathCase &c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv home("HOME", expand(c.home));
    const ScopedEnv config_home("XDG_CONFIG_HOME", expand(c.config_home));
    const ScopedEnv config_dirs("XDG_CONFIG_DIRS", expand(c.config_dirs));
    clear_messages();
    char *path = tintoraDatabasePath(c.scope, nullptr);
    EXPECT_EQ(path ? std::optional<std::string>(path) : std::nullopt, expand(c.path));
    std::free(path);
    if (c.warning)
      EXPECT_TRUE(reported(tintoraLevelWarning, c.warning)) << messages().size();
    else
      EXPECT_TRUE(messages().empty()) << messages().front().text;
  }
  // Nothing of any path was made.
  for (const char *made : {"h", "c", "d", "e"})
    EXPECT_FALSE(std::filesystem::exists(root_ / made)) << made;
}

TEST_F(DatabasePath, IsMadeWithTheCallersAllocator) {
  static int allocations = 0;
  const tintoraAlloc_f alloc = [](size_t size) {
    ++allocations;
    return std::malloc(size);
  };
  char *path = tintoraDatabasePath(tintoraSCOPE_USER, alloc);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path, user_file().string());
  EXPECT_EQ(allocations, 1);
  std::free(path);
  EXPECT_EQ(tintoraDatabasePath(tintoraSCOPE_USER, [](size_t) -> void * { return nullptr; }),
            nullptr);
}

// The library's own functions locate by the same rules: an empty XDG_CONFIG_HOME counts as
// unset, and no path is located below the current folder for an empty HOME.
TEST_F(DatabasePath, TheLibrarysOwnLocatingFollowsTheSameRules) {
  {
    const ScopedEnv config_home("XDG_CONFIG_HOME", "");
    char *path = tintoraDBGetJSONFile(tintoraSCOPE_USER);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path, (root_ / "home" / ".config" / "color" / "settings" / "tintora.json").string());
    std::free(path);
  }
  const ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt);
  const ScopedEnv home("HOME", "");
  EXPECT_EQ(tintoraDBGetJSONFile(tintoraSCOPE_USER), nullptr);
  EXPECT_TRUE(reported(tintoraLevelWarning, "HOME is empty"));
}

TEST_F(Loading, UsersFileComesBeforeTheSystems) {
  write_file(user_file(), monitor_document("\"a\": \"user\""));
  write_file(system_file(), monitor_document("\"a\": \"system\""));

  DbHandle handle(tintoraDB_NewFrom("org", tintoraSCOPE_ALL));
  ASSERT_NE(handle.db, nullptr);
  EXPECT_EQ(handle.db->type, tintoraObjectDB);
  EXPECT_EQ(handle.db->scope, tintoraSCOPE_ALL);
  EXPECT_STREQ(handle.db->key_name, "org");
  ASSERT_EQ(handle.configs(), 2);
  EXPECT_EQ(handle.config(0)->info, user_file().string());
  EXPECT_EQ(handle.config(1)->info, system_file().string());
}

TEST_F(Loading, EachScopeLoadsOnlyItsOwnFile) {
  write_file(user_file(), monitor_document("\"a\": \"user\""));
  write_file(system_file(), monitor_document("\"a\": \"system\""));

  DbHandle user(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  ASSERT_EQ(user.configs(), 1);
  EXPECT_EQ(user.config(0)->info, user_file().string());
  EXPECT_EQ(user.db->key_name, nullptr);

  DbHandle system(tintoraDB_NewFrom(nullptr, tintoraSCOPE_SYSTEM));
  ASSERT_EQ(system.configs(), 1);
  EXPECT_EQ(system.config(0)->info, system_file().string());

  for (int scope : {3, 4, 8}) {
    DbHandle other(tintoraDB_NewFrom(nullptr, scope));
    ASSERT_NE(other.db, nullptr);
    EXPECT_EQ(other.configs(), 0) << scope;
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(Loading, OnlyTheUsersFileMakesADatabaseOfOne) {
  write_file(user_file(), monitor_document("\"a\": \"user\""));
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));
  ASSERT_EQ(handle.configs(), 1);
  EXPECT_EQ(handle.config(0)->info, user_file().string());
}

TEST_F(Loading, NoFileGivesAnEmptyDatabaseAndMakesTheDirectories) {
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  ASSERT_NE(handle.db, nullptr);
  EXPECT_EQ(handle.configs(), 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(std::filesystem::is_directory(config_home() / "color" / "settings"));
  EXPECT_FALSE(std::filesystem::exists(user_file()));
}

TEST_F(Loading, DebugLevelListsThePathsSearched) {
  const int saved_debug = tintora_debug;
  tintora_debug = 1;
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  tintora_debug = saved_debug;
  EXPECT_TRUE(reported(tintoraLevelDebug, "tintoraDB_AddScope() Paths:"));
  EXPECT_TRUE(reported(tintoraLevelDebug, user_file().string()));
}

TEST_F(Loading, AFileThatIsNotJsonIsAsIfAbsent) {
  write_file(user_file(), "{\"org\": {\"zephyrane\": ");
  write_file(system_file(), monitor_document("\"a\": \"system\""));

  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));
  ASSERT_EQ(handle.configs(), 1);
  EXPECT_EQ(handle.config(0)->info, system_file().string());
  EXPECT_EQ(tintora::test::read_file(user_file()), "{\"org\": {\"zephyrane\": ");
}

// The files are read by the one rule of what a database file is, but for what the callers of
// the database object rely on: a blank file is not loaded, a top level that is not an object
// is, and a NUL byte ends the text. What the rule refuses is not loaded and named in a warning.
TEST_F(Loading, FilesAreLoadedByTheRuleOfADatabaseFile) {
  struct Case {
    const char *what;
    std::string text;
    std::optional<tintoraJType> loaded;  // the top level, when the file is loaded
    const char *warning;                 // part of the one warning, when there is one
  };
  const Case cases[] = {
      {"no bytes", "", std::nullopt, nullptr},
      {"white space", " \n\t\n", std::nullopt, nullptr},
      {"a byte-order mark alone", "\xEF\xBB\xBF\n", std::nullopt, nullptr},
      {"an array", "[1, 2]", tintoraJTypeArray, nullptr},
      {"a text", "\"text\"", tintoraJTypeString, nullptr},
      {"a NUL byte at the end", std::string("{\"org\": {}}\0", 12), tintoraJTypeObject, nullptr},
      {"a NUL byte inside", std::string("{\"org\": {}}\0{\"x\": 1}", 20), tintoraJTypeObject,
       nullptr},
      {"cut JSON", "{\n  \"org\": ", std::nullopt, "line 2, column 10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_file(user_file(), c.text);
    clear_messages();
    DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
    ASSERT_NE(handle.db, nullptr);
    ASSERT_EQ(handle.configs(), c.loaded ? 1 : 0);
    if (c.loaded) {
      EXPECT_EQ(handle.config(0)->quor->type, *c.loaded);
      EXPECT_EQ(handle.config(0)->info, user_file().string());
    }
    if (!c.warning) {
      EXPECT_TRUE(messages().empty()) << messages().front().text;
      continue;
    }
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(reported(tintoraLevelWarning, c.warning)) << messages().front().text;
    EXPECT_TRUE(reported(tintoraLevelWarning, user_file().string()));
  }
}

TEST_F(Loading, ReleaseClearsTheCallersVariableAndToleratesNull) {
  tintoraDB_Release(nullptr);
  tintoraDB_s *db = nullptr;
  tintoraDB_Release(&db);
  EXPECT_EQ(db, nullptr);

  write_file(user_file(), monitor_document("\"a\": \"user\""));
  db = tintoraDB_NewFrom("key", tintoraSCOPE_USER);
  ASSERT_NE(db, nullptr);
  tintoraDB_Release(&db);
  EXPECT_EQ(db, nullptr);
}

TEST_F(Loading, AddScopeNeedsADatabase) {
  EXPECT_EQ(tintoraDB_AddScope(nullptr, nullptr, tintoraSCOPE_USER), 1);
}

TEST_F(Loading, AddScopeGrowsTheArrayBeyondItsFirstSlots) {
  write_file(user_file(), monitor_document("\"a\": \"user\""));
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_MACHINE));
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(tintoraDB_AddScope(handle.db, nullptr, tintoraSCOPE_USER), 0);
  EXPECT_EQ(handle.configs(), 12);
  EXPECT_EQ(handle.db->configs.reserved, 50);
}

}  // namespace
}  // namespace tintora::test
