// Finding the profile file a device's profile_name names: the ICC folders of each scope in
// their order, two levels of subfolders in byte order, only regular files, and the names
// that would reach outside the folders refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/child_exit.hh"
#include "tintora.h"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

std::string taken(char *text) {
  if (!text) return "NULL";
  std::string copy(text);
  std::free(text);
  return copy;
}

std::string found(const char *name, int scope = tintoraSCOPE_ALL) {
  return taken(tintoraProfilePath(name, scope, nullptr));
}

class ProfilePath : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.set("HOME", home());
    environment_.set("XDG_DATA_HOME", data_home());
    environment_.set("XDG_DATA_DIRS", share(1) + ":" + share(2));
  }
  std::string home() const { return dir_ / "home"; }
  std::string data_home() const { return dir_ / "data"; }
  std::string share(int n) const { return dir_ / ("share" + std::to_string(n)); }
  // Makes a file (and its folders) and returns its path.
  std::string put(const std::string &path) const {
    write_file(path, "profile");
    return path;
  }

  ScratchDir dir_;
  ScopedEnvironment environment_{{"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}};
};

TEST_F(ProfilePath, FoldersAreSearchedInTheirOrderWithinTheScope) {
  // From the last folder searched to the first: each new file hides the ones before it.
  const std::vector<std::string> files = {
      share(2) + "/color/icc/p.icc", share(1) + "/color/icc/p.icc", home() + "/.color/icc/p.icc",
      data_home() + "/icc/p.icc", data_home() + "/color/icc/p.icc"};
  const bool first_of_the_users[] = {false, false, true, true, true};
  EXPECT_EQ(found("p.icc"), "NULL");
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    put(files[i]);
    EXPECT_EQ(found("p.icc"), files[i]);
    EXPECT_EQ(found("p.icc", tintoraSCOPE_USER), first_of_the_users[i] ? files[i] : "NULL");
    EXPECT_EQ(found("p.icc", tintoraSCOPE_SYSTEM), i < 2 ? files[i] : files[1]);
  }
  EXPECT_EQ(found("p.icc", tintoraSCOPE_TINTORA), "NULL");
}

TEST_F(ProfilePath, SubfoldersAreSearchedTwoLevelsDeepInByteOrder) {
  const std::string icc = data_home() + "/color/icc";
  put(icc + "/a/b/c/deep.icc");
  EXPECT_EQ(found("deep.icc"), "NULL");

  put(icc + "/z/x/two.icc");
  put(icc + "/b/x/two.icc");
  EXPECT_EQ(found("two.icc"), icc + "/b/x/two.icc");
  // A shallower file wins over a deeper one, the folder itself over every subfolder.
  put(icc + "/y/two.icc");
  EXPECT_EQ(found("two.icc"), icc + "/y/two.icc");
  put(icc + "/two.icc");
  EXPECT_EQ(found("two.icc"), icc + "/two.icc");

  // Byte order: upper case before lower case, ASCII before UTF-8 (bytes above 0x7F count
  // as large, not negative).
  put(icc + "/\xC3\xA9t\xC3\xA9/order.icc");
  put(icc + "/zeta/order.icc");
  put(icc + "/Zeta/order.icc");
  EXPECT_EQ(found("order.icc"), icc + "/Zeta/order.icc");
  fs::remove(icc + "/Zeta/order.icc");
  EXPECT_EQ(found("order.icc"), icc + "/zeta/order.icc");

  // A linked folder is searched as a folder; the second level is the last one searched.
  put(dir_ / "elsewhere/linked.icc");
  fs::create_directory_symlink(dir_ / "elsewhere", icc + "/devices");
  EXPECT_EQ(found("linked.icc"), icc + "/devices/linked.icc");
}

// A folder's own entries "." and ".." are not subfolders: the search never climbs out of an
// ICC folder to its parent, its parent's parent or a sibling of it.
TEST_F(ProfilePath, TheSearchStaysBelowEachFolder) {
  const std::string icc = data_home() + "/color/icc";
  put(icc + "/sub/inside.icc");
  for (const std::string &outside :
       {data_home() + "/color/above.icc", data_home() + "/above.icc",
        data_home() + "/color/sibling/above.icc", data_home() + "/sibling/above.icc"}) {
    SCOPED_TRACE(outside);
    put(outside);
    EXPECT_EQ(found("above.icc"), "NULL");
    fs::remove(outside);
  }
  EXPECT_EQ(found("inside.icc"), icc + "/sub/inside.icc");
}

// Descriptors are what the search needs most: with the one a folder gets being 0 (a program
// started with its standard input closed) the folder is still searched, and without one left
// for a subfolder the search gives up there (finding nothing) instead of reading no folder.
// Each case runs in a child, whose descriptors can be taken away.
TEST_F(ProfilePath, SearchesWithTheDescriptorsThereAre) {
  const std::string icc = data_home() + "/color/icc";
  const std::string top = put(icc + "/top.icc");
  put(icc + "/a/b/deep.icc");
  ASSERT_EQ(found("deep.icc"), icc + "/a/b/deep.icc");
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        child_exit(found("top.icc") == top ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        // The lowest free descriptor is the only one left below the limit.
        const int free_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(free_fd);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(free_fd) + 1;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        child_exit(found("top.icc") == top && found("deep.icc") == "NULL" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProfilePath, OnlyRegularFilesCount) {
  const std::string icc = data_home() + "/color/icc";
  const std::string system_file = put(share(1) + "/color/icc/kind.icc");
  fs::create_directories(icc);
  ASSERT_EQ(::mkfifo((icc + "/kind.icc").c_str(), 0600), 0);
  fs::create_directories(icc + "/sub/kind.icc");
  fs::create_symlink("/dev/zero", icc + "/sub2");
  fs::create_directories(icc + "/sub3");
  fs::create_symlink("/dev/zero", icc + "/sub3/kind.icc");
  EXPECT_EQ(found("kind.icc"), system_file);
  // A link to a regular file counts as that file.
  fs::create_symlink(system_file, icc + "/sub4");
  fs::create_directories(icc + "/sub5");
  fs::create_symlink(system_file, icc + "/sub5/kind.icc");
  EXPECT_EQ(found("kind.icc"), icc + "/sub5/kind.icc");

  // An absolute path names itself, when it is a regular file.
  EXPECT_EQ(found(system_file.c_str(), tintoraSCOPE_USER), system_file);
  for (const std::string &path :
       {icc + "/kind.icc", icc + "/sub", std::string("/dev/zero"), icc + "/missing.icc"})
    EXPECT_EQ(found(path.c_str()), "NULL") << path;
}

TEST_F(ProfilePath, NamesThatLeaveTheFoldersAreRefusedWithAWarning) {
  const std::string icc = data_home() + "/color/icc";
  put(icc + "/sub/p.icc");
  put(data_home() + "/color/p.icc");
  put(icc + "/p.icc");
  for (const char *name : {"sub/p.icc", "../p.icc", "./p.icc", ".", "..", ""}) {
    SCOPED_TRACE(name);
    const MessageRecorder messages;
    EXPECT_EQ(found(name), "NULL");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    EXPECT_NE(messages.messages()[0].text.find("is not a profile name"), std::string::npos)
        << messages.messages()[0].text;
  }
  const MessageRecorder messages;
  EXPECT_EQ(tintoraProfilePath(nullptr, tintoraSCOPE_ALL, nullptr), nullptr);
  EXPECT_EQ(found("p.icc"), icc + "/p.icc");
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ProfilePath, EmptyVariablesCountAsUnsetAndRelativeOnesAreIgnored) {
  const std::string default_home = put(home() + "/.local/share/color/icc/v.icc");
  const std::string relative_file = put(dir_ / "relative/color/icc/v.icc");
  const std::string system_file = put(share(1) + "/color/icc/v.icc");
  const fs::path working = fs::current_path();
  fs::current_path(dir_.path());
  const struct {
    const char *data_home;
    std::string data_dirs;
    int scope;
    std::string expected;
  } cases[] = {
      {"", "", tintoraSCOPE_USER, default_home},
      {"relative", "", tintoraSCOPE_USER, default_home},
      {"relative", "relative:" + share(1), tintoraSCOPE_SYSTEM, system_file},
      {"relative", "relative", tintoraSCOPE_SYSTEM, "NULL"},
      {"", "relative", tintoraSCOPE_ALL, default_home},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.data_home) + " | " + c.data_dirs);
    environment_.set("XDG_DATA_HOME", c.data_home);
    environment_.set("XDG_DATA_DIRS", c.data_dirs);
    EXPECT_EQ(found("v.icc", c.scope), c.expected);
  }
  // Without HOME the user has no ICC folders but those XDG_DATA_HOME names.
  environment_.set("HOME", std::nullopt);
  environment_.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(found("v.icc", tintoraSCOPE_USER), "NULL");
  environment_.set("HOME", "");
  EXPECT_EQ(found("v.icc", tintoraSCOPE_USER), "NULL");
  fs::current_path(working);
}

// The folder installs go into is the first one the scope's search looks in, by the same rules;
// when there is none, a warning says why.
TEST_F(ProfilePath, TheInstallFolderIsTheFirstFolderOfTheScopesSearch) {
  struct Case {
    const char *name;
    std::optional<std::string> home, data_home, data_dirs;
    int scope;
    std::string expected;
    const char *warning;  // a part of the one warning, or nullptr for none
  };
  const std::string user_default = home() + "/.local/share/color/icc";
  const Case cases[] = {
      {"data home", home(), data_home(), share(1), tintoraSCOPE_USER, data_home() + "/color/icc",
       nullptr},
      {"empty data home", home(), "", share(1), tintoraSCOPE_USER, user_default, nullptr},
      {"relative data home", home(), "rel", share(1), tintoraSCOPE_USER, user_default,
       "XDG_DATA_HOME (rel) is not an absolute path and is ignored"},
      {"data home without HOME", std::nullopt, data_home(), share(1), tintoraSCOPE_USER,
       data_home() + "/color/icc", nullptr},
      {"no HOME", std::nullopt, std::nullopt, share(1), tintoraSCOPE_USER, "NULL",
       "cannot locate the user's ICC directory: HOME is not set"},
      {"empty HOME", "", "", share(1), tintoraSCOPE_USER, "NULL",
       "cannot locate the user's ICC directory: HOME is empty"},
      {"relative HOME", "rel", "rel", share(1), tintoraSCOPE_USER, "NULL",
       "XDG_DATA_HOME (rel) is not an absolute path and is ignored, and HOME (rel) is not an "
       "absolute path"},
      {"data dirs", home(), data_home(), share(1) + ":" + share(2), tintoraSCOPE_SYSTEM,
       share(1) + "/color/icc", nullptr},
      {"relative entry first", home(), data_home(), "rel::" + share(2), tintoraSCOPE_SYSTEM,
       share(2) + "/color/icc", nullptr},
      {"no absolute entry", home(), data_home(), "rel:rel2", tintoraSCOPE_SYSTEM,
       "/usr/local/share/color/icc", nullptr},
      {"empty data dirs", std::nullopt, std::nullopt, "", tintoraSCOPE_SYSTEM,
       "/usr/local/share/color/icc", nullptr},
      {"unset data dirs", home(), data_home(), std::nullopt, tintoraSCOPE_SYSTEM,
       "/usr/local/share/color/icc", nullptr},
      {"all", home(), data_home(), share(1), tintoraSCOPE_ALL, "NULL",
       "installed for the user or the system, not for the scope 0"},
      {"tintora's own", home(), data_home(), share(1), tintoraSCOPE_TINTORA, "NULL",
       "not for the scope 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    environment_.set("HOME", c.home);
    environment_.set("XDG_DATA_HOME", c.data_home);
    environment_.set("XDG_DATA_DIRS", c.data_dirs);
    const MessageRecorder messages;
    EXPECT_EQ(taken(tintoraProfileInstallFolder(c.scope, nullptr)), c.expected);
    ASSERT_EQ(messages.messages().size(), c.warning ? 1u : 0u);
    if (!c.warning) continue;
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    EXPECT_NE(messages.messages()[0].text.find(c.warning), std::string::npos)
        << messages.messages()[0].text;
  }
  // Nothing was made on the way.
  EXPECT_FALSE(fs::exists(data_home()));
  EXPECT_FALSE(fs::exists(share(1)));
  EXPECT_FALSE(fs::exists(dir_ / "rel"));

  // A profile put into it is found first, in the scope and in all.
  environment_.set("HOME", home());
  environment_.set("XDG_DATA_HOME", data_home());
  environment_.set("XDG_DATA_DIRS", share(1));
  put(share(1) + "/color/icc/first.icc");
  put(home() + "/.color/icc/first.icc");
  for (const int scope : {tintoraSCOPE_USER, tintoraSCOPE_SYSTEM}) {
    const std::string folder = taken(tintoraProfileInstallFolder(scope, nullptr));
    put(folder + "/first.icc");
    EXPECT_EQ(found("first.icc", scope), folder + "/first.icc");
  }
  EXPECT_EQ(found("first.icc"), data_home() + "/color/icc/first.icc");
}

// The folders of tintoraProfileFolders(), a list of NUL-ended texts ended by an empty one.
std::vector<std::string> listed_folders(int scope, tintoraAlloc_f alloc = nullptr) {
  char *list = tintoraProfileFolders(scope, alloc);
  std::vector<std::string> folders;
  if (!list) return {"NULL"};
  for (const char *folder = list; *folder; folder += std::strlen(folder) + 1)
    folders.emplace_back(folder);
  std::free(list);
  return folders;
}

TEST_F(ProfilePath, TheFoldersListedAreTheOnesSearchedInTheirOrder) {
  const std::vector<std::string> user = {data_home() + "/color/icc", data_home() + "/icc",
                                         home() + "/.color/icc"};
  const std::vector<std::string> system = {share(1) + "/color/icc", share(2) + "/color/icc",
                                           "/var/lib/colord/icc"};
  std::vector<std::string> all = user;
  all.insert(all.end(), system.begin(), system.end());
  EXPECT_EQ(listed_folders(tintoraSCOPE_USER), user);
  EXPECT_EQ(listed_folders(tintoraSCOPE_SYSTEM), system);
  EXPECT_EQ(listed_folders(tintoraSCOPE_ALL), all);
  EXPECT_EQ(listed_folders(tintoraSCOPE_TINTORA), std::vector<std::string>{});
  // Each folder's file is the one the search finds, once the folders before it hold none.
  for (auto folder = all.rbegin(); folder != all.rend(); ++folder) {
    if (folder->starts_with("/var/")) continue;  // colord's store is not the test's
    SCOPED_TRACE(*folder);
    EXPECT_EQ(found(put(*folder + "/listed.icc").substr(folder->size() + 1).c_str()),
              *folder + "/listed.icc");
  }
  const auto failing = [](size_t) -> void * { return nullptr; };
  EXPECT_EQ(tintoraProfileFolders(tintoraSCOPE_ALL, failing), nullptr);
}

TEST_F(ProfilePath, TheCopyComesFromTheCallersAllocator) {
  static int calls = 0;
  const auto counting = [](size_t size) {
    ++calls;
    return std::malloc(size);
  };
  const std::string file = put(data_home() + "/color/icc/a.icc");
  EXPECT_EQ(taken(tintoraProfilePath("a.icc", tintoraSCOPE_USER, counting)), file);
  EXPECT_EQ(calls, 1);
  const auto failing = [](size_t) -> void * { return nullptr; };
  EXPECT_EQ(tintoraProfilePath("a.icc", tintoraSCOPE_USER, failing), nullptr);
  calls = 0;
  EXPECT_EQ(taken(tintoraProfileInstallFolder(tintoraSCOPE_USER, counting)),
            data_home() + "/color/icc");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(tintoraProfileInstallFolder(tintoraSCOPE_USER, failing), nullptr);
}

}  // namespace
}  // namespace tintora::test
