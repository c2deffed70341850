// Installing a profile with assign --install: the profile becomes a regular file of the ICC
// folder whatever stands at its name (a link is replaced, never written through), nothing
// outside the folder changes, a killed install's temporaries go, a failed write names its
// reason, and --system installs into the system's ICC folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

namespace fs = std::filesystem;

class Install : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
    profile_ = make_profile(scratch("in/TD24.icc"), "Test display");
    fs::create_directories(user_icc_dir());
  }
  std::string program() const override {
    return wrapper_.empty() ? CliTest::program() : wrapper_.front();
  }
  // The fixture's environment with the entries of extra_environment_ added or put in place.
  std::vector<std::string> environment() const override {
    std::vector<std::string> env = CliTest::environment();
    for (const std::string &extra : extra_environment_) {
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string &entry) { return entry.starts_with(name); });
      env.push_back(extra);
    }
    return env;
  }
  // Runs tintora through a program that sets its limits or user (wrapper, its arguments).
  RunResult run_through(std::vector<std::string> wrapper, const std::vector<std::string> &args) {
    if (!fs::exists(wrapper.front())) return {-2, "", wrapper.front() + " is missing"};
    wrapper_ = wrapper;
    std::vector<std::string> words(wrapper.begin() + 1, wrapper.end());
    words.push_back(TINTORA_CLI_PATH);
    words.insert(words.end(), args.begin(), args.end());
    RunResult result = run(words);
    wrapper_.clear();
    return result;
  }
  std::string installed() const { return user_icc_dir() + "/TD24.icc"; }
  std::vector<std::string> names_in_icc_dir() const {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(user_icc_dir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string assigned_profile() const {
    const Json db = user_database();
    const char *name = json_string_value(
        json_at(db.get(), "org/zephyrane/tintora/device/monitor/[0]/profile_name"));
    return name ? name : "";
  }

  std::string profile_;
  std::vector<std::string> wrapper_;
  std::vector<std::string> extra_environment_;
};

TEST_F(Install, ALinkAtTheNameIsReplacedOnlyWithForceAndNeverWrittenThrough) {
  const std::string victim = scratch("outside/victim.icc");
  write_file(victim, "victim");
  const std::string dangling = scratch("outside/made.icc");
  for (const std::string &pointed : {victim, dangling}) {
    SCOPED_TRACE(pointed);
    put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
    fs::remove(installed());
    fs::create_symlink(pointed, installed());
    const RunResult refused = run({"assign", "0", "--install", profile_});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find(installed() + " is a symbolic link; --force replaces the link"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::is_symlink(installed()));
    EXPECT_EQ(assigned_profile(), "");

    const RunResult forced = run({"assign", "0", "--install", profile_, "--force"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_NE(forced.err.find("installed " + profile_ + " as " + installed()), std::string::npos)
        << forced.err;
    EXPECT_FALSE(fs::is_symlink(installed()));
    EXPECT_TRUE(fs::is_regular_file(installed()));
    EXPECT_EQ(read_file(installed()), read_file(profile_));
    EXPECT_EQ(assigned_profile(), "TD24.icc");
    EXPECT_EQ(read_file(victim), "victim");
    EXPECT_FALSE(fs::exists(dangling));
    EXPECT_EQ(names_in_icc_dir(), std::vector<std::string>{"TD24.icc"});
  }
  // Neither is anything that is not a regular file replaced.
  fs::remove(installed());
  fs::create_directory(installed());
  put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
  const RunResult directory = run({"assign", "0", "--install", profile_, "--force"});
  EXPECT_EQ(directory.exit_code, 1);
  // The refusal is the whole story: nothing is tried after it.
  EXPECT_EQ(directory.err,
            "tintora: " + installed() + " is not a regular file; nothing was changed\n");
  EXPECT_TRUE(fs::is_directory(installed()));
  EXPECT_EQ(names_in_icc_dir(), std::vector<std::string>{"TD24.icc"});
  EXPECT_EQ(assigned_profile(), "");
}

TEST_F(Install, ReplacingAFileKeepsItsModeAndRemovesOrphanedTemporaries) {
  const std::string other = make_profile(scratch("other/TD24.icc"), "Other display");
  ASSERT_EQ(run({"assign", "0", "--install", other}).exit_code, 0);
  ::chmod(installed().c_str(), 0640);
  // A killed install's temporary (its process is gone: no process has a number that high)
  // and one of an install that still runs (this test's).
  const std::string orphan = user_icc_dir() + "/.TD24.icc.tmp.2147483000.0.1";
  const std::string running =
      user_icc_dir() + "/.TD24.icc.tmp." + std::to_string(::getpid()) + ".0.1";
  write_file(orphan, "half a profile");
  write_file(running, "half a profile");
  const RunResult forced = run({"assign", "0", "--install", profile_, "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(read_file(installed()), read_file(profile_));
  EXPECT_EQ(fs::status(installed()).permissions(), static_cast<fs::perms>(0640));
  EXPECT_FALSE(fs::exists(orphan));
  EXPECT_TRUE(fs::exists(running));
}

// A failed write names the system's reason and leaves the folder and the database as they were.
TEST_F(Install, AFailedWriteNamesItsReason) {
  const std::string before = read_file(user_db());
  const auto expect_failure = [&](const RunResult &result, const std::string &reason) {
    if (result.exit_code == -2) GTEST_SKIP() << result.err;
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.err.find("cannot install the profile as " + installed() + ": " + reason),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(names_in_icc_dir().empty());
    EXPECT_EQ(read_file(user_db()), before);
  };
  // Past the file size limit (prlimit counts bytes; the message fits below it): the write
  // fails, no signal kills the run. The soft limit alone: the hard one stays for what a
  // coverage build writes as the run ends.
  ASSERT_GT(read_file(profile_).size(), 400u);
  expect_failure(
      run_through({"/usr/bin/prlimit", "--fsize=300:"}, {"assign", "0", "--install", profile_}),
      "File too large");
#ifdef TINTORA_ENOSPC_SHIM_PATH
  std::string asan = "verify_asan_link_order=0";  // the preload library comes before ASan
  if (const char *options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
  extra_environment_ = {"LD_PRELOAD=" TINTORA_ENOSPC_SHIM_PATH,
                        "TINTORA_TEST_ENOSPC_DIR=" + fs::canonical(user_icc_dir()).string(),
                        "ASAN_OPTIONS=" + asan};
  expect_failure(run({"assign", "0", "--install", profile_}), "No space left on device");
  extra_environment_.clear();
#endif
  // A folder the user may not write to; root, who may, runs the command without the
  // capabilities that let it pass the permission checks.
  fs::permissions(user_icc_dir(), static_cast<fs::perms>(0555));
  if (running_as_root()) {
    const std::vector<std::string> as_a_user = {"/usr/bin/setpriv",
                                                "--bounding-set=-dac_override,-dac_read_search",
                                                "--inh-caps=-dac_override,-dac_read_search"};
    expect_failure(run_through(as_a_user, {"assign", "0", "--install", profile_}),
                   "Permission denied");
  } else {
    expect_failure(run({"assign", "0", "--install", profile_}), "Permission denied");
  }
  fs::permissions(user_icc_dir(), fs::perms::owner_all);
}

// The user's ICC folder by the XDG rules: an empty XDG_DATA_HOME counts as unset, a relative
// one is ignored with a warning, and without a usable HOME too the install is refused, saying
// why, before anything is written.
TEST_F(Install, TheUsersFolderFollowsTheXdgRules) {
  const std::string default_folder = scratch("home/.local/share/color/icc");
  struct Case {
    const char *name;
    std::vector<std::string> environment;
    int exit_code;
    const char *message;  // a part of standard error, or nullptr for none
  };
  const Case cases[] = {
      {"empty data home", {"XDG_DATA_HOME="}, 0, nullptr},
      {"relative data home",
       {"XDG_DATA_HOME=rel"},
       0,
       "XDG_DATA_HOME (rel) is not an absolute path and is ignored"},
      {"empty data home, empty HOME",
       {"XDG_DATA_HOME=", "HOME="},
       1,
       "cannot locate the user's ICC directory: HOME is empty"},
      {"relative data home, relative HOME",
       {"XDG_DATA_HOME=rel", "HOME=home"},
       1,
       "XDG_DATA_HOME (rel) is not an absolute path and is ignored, and HOME (home) is not an "
       "absolute path"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scratch("home/.local"));
    put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
    const std::string before = read_file(user_db());
    extra_environment_ = c.environment;
    const RunResult result = run({"assign", "0", "--install", profile_});
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    if (c.message) {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    }
    EXPECT_EQ(fs::exists(default_folder + "/TD24.icc"), c.exit_code == 0);
    EXPECT_FALSE(fs::exists(scratch("rel")));
    if (c.exit_code != 0) {
      EXPECT_EQ(read_file(user_db()), before);
      continue;
    }
    // Installed where the search looks first: profile finds it by the same rules.
    EXPECT_EQ(run({"profile", "0"}).out, default_folder + "/TD24.icc\tTest display\n");
  }
}

TEST_F(Install, WithSystemTheProfileGoesToTheSystemsFolderWhereEveryUserFindsIt) {
  write_file(system_db(), database_text(R"("monitor": [{"model": "Shared"}])"));
  const RunResult installed_for_all = run({"--system", "assign", "0", "--install", profile_});
  ASSERT_EQ(installed_for_all.exit_code, 0) << installed_for_all.err;
  const std::string system_copy = system_icc_dir() + "/TD24.icc";
  EXPECT_EQ(read_file(system_copy), read_file(profile_));
  EXPECT_TRUE(names_in_icc_dir().empty());
  EXPECT_EQ(run({"--system", "profile", "0"}).out, system_copy + "\tTest display\n");
  // A user's device naming the profile finds the system's copy; the system's scope does not
  // look at the user's folder.
  ASSERT_EQ(run({"assign", "0", "TD24.icc"}).exit_code, 0);
  EXPECT_EQ(run({"profile", "0"}).out, system_copy + "\tTest display\n");
  fs::remove(system_copy);
  make_profile(installed(), "User copy");
  EXPECT_EQ(run({"--system", "profile", "0"}).exit_code, 1);

  // A relative entry is ignored: the profile goes below the first absolute one. (With none
  // the list counts as unset, which the library's own tests show without writing there.)
  extra_environment_ = {"XDG_DATA_DIRS=rel:" + data_dirs_};
  const RunResult past_relative = run({"--system", "assign", "0", "--install", profile_});
  EXPECT_EQ(past_relative.exit_code, 0) << past_relative.err;
  EXPECT_EQ(read_file(system_copy), read_file(profile_));
  EXPECT_FALSE(fs::exists(scratch("rel")));
}

}  // namespace
}  // namespace tintora::test::cli
