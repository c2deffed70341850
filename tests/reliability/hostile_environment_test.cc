// The environment of the base-directory search: empty, relative and 100 KB long values.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

class HostileEnvironment : public HostileInput {
 protected:
  void SetUp() override {
    HostileInput::SetUp();
    previous_dir_ = fs::current_path();
    fs::current_path(home_.dir());  // relative results land in the scratch directory
  }
  void TearDown() override {
    fs::current_path(previous_dir_);
    HostileInput::TearDown();
  }

 private:
  fs::path previous_dir_;
};

TEST_F(HostileEnvironment, OddVariablesGiveAPathOrAnErrorAndTheDatabaseStillOpens) {
  const std::string long_dir = (home_.dir() / std::string(100 * 1024, 'd')).string();
  std::string long_list;
  while (long_list.size() < 100 * 1024) long_list += (home_.dir() / "s:").string();
  struct Case {
    const char *name;
    const char *variable;
    std::optional<std::string> value;
    int scope;
    std::optional<std::string> path;  // tintoraDBGetJSONFile; relative to the scratch dir
  };
  const std::string db = "color/settings/tintora.json";
  // Set but empty, or without an absolute entry, the system's list counts as unset.
  const std::string system_default = "/etc/xdg/" + db;
  const Case cases[] = {
      {"empty config home", "XDG_CONFIG_HOME", "", tintoraSCOPE_USER, std::nullopt},
      {"relative config home", "XDG_CONFIG_HOME", "rel", tintoraSCOPE_USER, std::nullopt},
      {"100 KB config home", "XDG_CONFIG_HOME", long_dir, tintoraSCOPE_USER, long_dir + "/" + db},
      // An empty HOME is refused rather than locating the database below the current folder.
      {"unset config home, empty HOME", "XDG_CONFIG_HOME", std::nullopt, tintoraSCOPE_USER,
       std::nullopt},
      {"empty config dirs", "XDG_CONFIG_DIRS", "", tintoraSCOPE_SYSTEM, system_default},
      {"config dirs of colons", "XDG_CONFIG_DIRS", ":::", tintoraSCOPE_SYSTEM, system_default},
      {"relative config dirs", "XDG_CONFIG_DIRS", "rel:rel2", tintoraSCOPE_SYSTEM, system_default},
      {"100 KB config dirs", "XDG_CONFIG_DIRS", long_list, tintoraSCOPE_SYSTEM,
       (home_.dir() / "s" / db).string()},
      {"100 KB config dirs entry", "XDG_CONFIG_DIRS", long_dir, tintoraSCOPE_SYSTEM,
       long_dir + "/" + db},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const ScopedEnv home("HOME", std::string());
    const ScopedEnv variable(c.variable, c.value);
    messages().clear();
    const unique_text located(tintoraDatabasePath(c.scope, nullptr));
    EXPECT_EQ(located ? std::optional<std::string>(located.get()) : std::nullopt, c.path);
    // The functions below create the directories of the path and write: never below /etc.
    if (c.path == system_default) continue;
    const unique_text path(tintoraDBGetJSONFile(c.scope));
    EXPECT_EQ(path ? std::optional<std::string>(path.get()) : std::nullopt, c.path);
    EXPECT_EQ(reported("Could not find config"), !c.path);
    const unique_db database = open_db(c.scope);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(configs_in(database.get()), 0u);
    // Writing a key: into the file when there is a place for it, else refused.
    const int result = tintoraDBSetString("org/k", c.scope, "v", nullptr);
    const bool writable = c.path && c.path->size() < PATH_MAX;
    EXPECT_EQ(result, writable ? 0 : 1);
    if (writable) {
      const unique_db reread = open_db(c.scope);
      const char *value = nullptr;
      EXPECT_EQ(tintoraDB_GetString(reread.get(), "org/k", &value), 0);
      EXPECT_STREQ(value, "v");
    }
  }
}

TEST_F(HostileEnvironment, HomeAndDataVariablesThroughTheSearch) {
  const std::string long_dir = (home_.dir() / std::string(100 * 1024, 'h')).string();
  struct Case {
    const char *variable;
    std::string value;
    xdg_kind kind;
    xdg_mode mode;
    int count;  // 0: an error
  };
  const Case cases[] = {
      {"HOME", "", xdg_kind_data, xdg_mode_write, 1},
      {"HOME", "rel", xdg_kind_data, xdg_mode_write, 1},
      {"HOME", long_dir, xdg_kind_data, xdg_mode_write, 1},
      {"HOME", long_dir, xdg_kind_config, xdg_mode_read, 0},
      {"XDG_DATA_HOME", "", xdg_kind_data, xdg_mode_write, 0},
      {"XDG_DATA_HOME", "rel", xdg_kind_data, xdg_mode_write, 0},
      {"XDG_DATA_HOME", long_dir, xdg_kind_data, xdg_mode_write, 1},
      {"XDG_DATA_HOME", long_dir, xdg_kind_data, xdg_mode_read, 0},
      {"XDG_DATA_DIRS", "", xdg_kind_data, xdg_mode_read, 0},
      {"XDG_DATA_DIRS", ":", xdg_kind_data, xdg_mode_read, 0},
      {"XDG_DATA_DIRS", long_dir + ":" + long_dir, xdg_kind_data, xdg_mode_read, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value.substr(0, 40));
    tried();
    const ScopedEnv data_home("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv variable(c.variable, c.value);
    int error = xdg_err_ok;
    char **paths = nullptr;
    const int count = basedir_search(&error, &paths, c.kind, c.mode, xdg_scope_user, "x/y.json");
    EXPECT_EQ(count, c.count) << xdg_errstr(error);
    EXPECT_EQ(paths == nullptr, count == 0);
    EXPECT_EQ(error == xdg_err_ok, count > 0);
    xdg_free(paths, count);
  }
}

TEST_F(HostileEnvironment, ToolWithOddVariables) {
  struct Case {
    const char *name;
    std::string value;
    int exit_code;
  };
  const Case cases[] = {
      // Empty counts as unset and a relative path is ignored: HOME's .config serves.
      {"empty", "", 0},
      {"relative", "rel", 0},
      {"100 KB", (home_.dir() / std::string(100 * 1024, 'd')).string(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const ScopedEnv variable("XDG_CONFIG_HOME", c.value);
    const ToolRun run = run_tool({"-l"}, home_.dir());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err.substr(0, 400);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace tintora::test::hostile
