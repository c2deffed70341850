// The profile of a connected display: the user's and the system's database asked in turn for
// the display's device, on a fake HOME and system tree with real EDIDs (../shared/edid).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tintora.h"
#include "tintora_edid/edid_test_support.hh"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *kDell = "1e91b15f4322.bin";     // a real serial, 2RK1Y43P2TJL
constexpr const char *kToshiba = "0b549ce33cf8.bin";  // serial number 0x01010101
constexpr const char *kAcer = "036192c87d78.bin";

// A device of one display: its EDID's record with the members given (JSON member texts).
struct Registered {
  std::string edid;
  std::string members;
};

class DisplayProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *name : {kDell, kToshiba, kAcer})
      if (!fs::exists(std::string(TINTORA_EDID_DIR) + "/" + name))
        GTEST_SKIP() << "the shared EDIDs are not at " << TINTORA_EDID_DIR;
    environment_.set("HOME", dir_ / "home");
    environment_.set("XDG_CONFIG_HOME", dir_ / "config");
    environment_.set("XDG_CONFIG_DIRS", dir_ / "xdg");
    environment_.set("XDG_DATA_HOME", dir_ / "data");
    environment_.set("XDG_DATA_DIRS", dir_ / "share");
  }

  static std::string edid(const char *name) {
    return read_file(std::string(TINTORA_EDID_DIR) + "/" + name);
  }
  // The same EDID with another gamma: another panel of the same model and serial.
  static std::string other_panel(std::string bytes) {
    bytes[23] = static_cast<char>(bytes[23] + 1);
    bytes[127] = static_cast<char>(bytes[127] - 1);  // the base block still adds up to 0
    return bytes;
  }

  std::string user_db() const { return dir_ / "config/color/settings/tintora.json"; }
  std::string system_db() const { return dir_ / "xdg/color/settings/tintora.json"; }
  // A profile file in the user's (or the system's) first ICC folder; returns its path.
  std::string user_profile(const std::string &name) const {
    return put(dir_ / ("data/color/icc/" + name));
  }
  std::string system_profile(const std::string &name) const {
    return put(dir_ / ("share/color/icc/" + name));
  }
  static std::string put(const std::string &path) {
    write_file(path, "profile");
    return path;
  }

  // Writes a database of monitors to path.
  static void register_monitors(const std::string &path, const std::vector<Registered> &devices) {
    std::string monitors;
    for (const Registered &device : devices) {
      const Decoded decoded = decode_edid(device.edid.data(), device.edid.size());
      ASSERT_TRUE(decoded.json) << decoded.reason;
      std::string record = decoded.json->substr(0, decoded.json->size() - 1);
      if (!device.members.empty()) record += "," + device.members;
      monitors += (monitors.empty() ? "" : ",") + record + "}";
    }
    write_file(path,
               R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)" + monitors + "]}}}}}");
  }

  static std::string found(const std::string &bytes, const char *connector = nullptr,
                           int scope = tintoraSCOPE_ALL) {
    char *path = tintoraDisplayProfilePath(bytes.data(), bytes.size(), connector, scope, nullptr);
    const std::string text = path ? path : "NULL";
    std::free(path);
    return text;
  }

  ScratchDir dir_;
  ScopedEnvironment environment_{
      {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}};
};

TEST_F(DisplayProfile, TheUsersDeviceThatNamesAProfileWins) {
  const std::string dell = edid(kDell);
  const std::string mine = user_profile("mine.icc");
  const std::string admins = system_profile("admins.icc");
  register_monitors(user_db(), {{dell, R"("profile_name":"mine.icc")"}});
  register_monitors(system_db(), {{dell, R"("profile_name":"admins.icc")"}});
  const MessageRecorder messages;
  EXPECT_EQ(found(dell), mine);
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_USER), mine);
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_SYSTEM), admins);
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_USER | tintoraSCOPE_SYSTEM), mine);
  // The name is resolved in the scope asked: the system's search does not see the user's
  // folders, the user's does not see the system's.
  register_monitors(system_db(), {{dell, R"("profile_name":"mine.icc")"}});
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_SYSTEM), "NULL");
  register_monitors(user_db(), {{dell, R"("profile_name":"admins.icc")"}});
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_USER), "NULL");
  EXPECT_EQ(found(dell), admins);
  // A display nobody registered.
  EXPECT_EQ(found(edid(kAcer)), "NULL");
  EXPECT_TRUE(messages.messages().empty());
}

// Whatever the user's side holds for the display short of a device that names a profile, the
// system's device for it answers; only with the user's scope alone there is then none.
TEST_F(DisplayProfile, TheSystemsDeviceAnswersWhenTheUsersNamesNoProfile) {
  const std::string dell = edid(kDell);
  const std::string admins = system_profile("admins.icc");
  user_profile("mine.icc");
  register_monitors(system_db(), {{edid(kAcer), R"("profile_name":"mine.icc")"},
                                  {dell, R"("profile_name":"admins.icc")"}});
  const struct {
    const char *what;
    std::function<void()> make;
  } cases[] = {
      {"no database file", [] {}},
      {"a folder in its place", [&] { fs::create_directories(user_db()); }},
      {"a blank file", [&] { write_file(user_db(), ""); }},
      {"no JSON", [&] { write_file(user_db(), "{\"org\":"); }},
      {"no device node", [&] { write_file(user_db(), R"({"org":{"zephyrane":{}}})"); }},
      {"only another monitor",
       [&] {
         register_monitors(user_db(), {{edid(kAcer), R"("profile_name":"mine.icc")"}});
       }},
      {"the device without a profile",
       [&] {
         register_monitors(user_db(), {{dell, ""}});
       }},
      {"an empty profile name",
       [&] {
         register_monitors(user_db(), {{dell, R"("profile_name":"")"}});
       }},
      {"a profile name that is not a text",
       [&] {
         register_monitors(user_db(), {{dell, R"("profile_name":7)"}});
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const MessageRecorder quiet;  // the broken file's warnings
    fs::remove_all(dir_ / "config");
    c.make();
    EXPECT_EQ(found(dell), admins);
    EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_USER), "NULL");
  }
  // Likewise the other way round: no system's file leaves the user's answer.
  fs::remove(system_db());
  register_monitors(user_db(), {{dell, R"("profile_name":"mine.icc")"}});
  EXPECT_EQ(found(dell), dir_ / "data/color/icc/mine.icc");
}

TEST_F(DisplayProfile, IdenticalPanelsAreToldApartByTheirConnector) {
  const std::string dell = edid(kDell);
  const std::string left = user_profile("left.icc");
  const std::string right = user_profile("right.icc");
  register_monitors(user_db(), {{dell, R"("connector":"DP-1","profile_name":"left.icc")"},
                                {dell, R"("connector":"DP-2","profile_name":"right.icc")"}});
  EXPECT_EQ(found(dell, "DP-1"), left);
  EXPECT_EQ(found(dell, "DP-2"), right);
  // Another connector, or none: the first device of the panel (a moved monitor).
  EXPECT_EQ(found(dell, "HDMI-A-1"), left);
  EXPECT_EQ(found(dell), left);

  // The user's device at DP-1 names no profile: the system's device at the same connector
  // answers, not the system's first one.
  const std::string admins_right = system_profile("admins-right.icc");
  register_monitors(system_db(),
                    {{dell, R"("connector":"DP-1","profile_name":"left.icc")"},
                     {dell, R"("connector":"DP-2","profile_name":"admins-right.icc")"}});
  register_monitors(user_db(), {{dell, R"("connector":"DP-1")"}});
  EXPECT_EQ(found(dell, "DP-2"), admins_right);
}

// A placeholder serial is shared by many panels: only the whole EDID tells them apart, while a
// real serial is the monitor's identity whatever else its EDID says.
TEST_F(DisplayProfile, APlaceholderSerialLeavesTheIdentityToTheWholeEdid) {
  const std::string toshiba = edid(kToshiba);
  const std::string dell = edid(kDell);
  const std::string profile = user_profile("p.icc");
  register_monitors(user_db(),
                    {{toshiba, R"("profile_name":"p.icc")"}, {dell, R"("profile_name":"p.icc")"}});
  EXPECT_EQ(found(toshiba), profile);
  EXPECT_EQ(found(other_panel(toshiba)), "NULL");
  EXPECT_EQ(found(other_panel(dell)), profile);
}

TEST_F(DisplayProfile, AMissingProfileFileGivesNull) {
  const std::string dell = edid(kDell);
  system_profile("gone.icc");
  const std::string elsewhere = put(dir_ / "elsewhere/abs.icc");
  // The user's device names a profile, so it decides, though its file is not there.
  register_monitors(user_db(), {{dell, R"("profile_name":"gone.icc")"}});
  register_monitors(system_db(), {{dell, R"("profile_name":"gone.icc")"}});
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_USER), "NULL");
  EXPECT_EQ(found(dell, nullptr, tintoraSCOPE_SYSTEM), dir_ / "share/color/icc/gone.icc");
  fs::remove(dir_ / "share/color/icc/gone.icc");
  EXPECT_EQ(found(dell), "NULL");
  // An absolute path names itself.
  register_monitors(user_db(), {{dell, R"("profile_name":")" + elsewhere + "\""}});
  EXPECT_EQ(found(dell), elsewhere);
  fs::remove(elsewhere);
  EXPECT_EQ(found(dell), "NULL");
}

TEST_F(DisplayProfile, RefusesMissingArgumentsBrokenEdidsAndNamesOutsideTheFolders) {
  const std::string dell = edid(kDell);
  user_profile("p.icc");
  register_monitors(user_db(), {{dell, R"("profile_name":"p.icc")"}});
  const std::string broken(128, '\0');
  const struct {
    const char *what;
    const void *edid;
    size_t size;
    int scope;
    const char *warning;  // nullptr: none
  } cases[] = {
      {"no EDID", nullptr, 128, tintoraSCOPE_ALL, nullptr},
      {"no EDID and no size", nullptr, 0, tintoraSCOPE_ALL, nullptr},
      {"too short", dell.data(), 127, tintoraSCOPE_ALL, "tintoraDisplayProfilePath()"},
      {"no header", broken.data(), broken.size(), tintoraSCOPE_ALL, "tintoraDisplayProfilePath()"},
      {"a scope without a database", dell.data(), dell.size(), tintoraSCOPE_TINTORA, nullptr},
      {"a negative scope", dell.data(), dell.size(), -8, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const MessageRecorder messages;
    EXPECT_EQ(tintoraDisplayProfilePath(c.edid, c.size, "DP-1", c.scope, nullptr), nullptr);
    if (!c.warning) {
      EXPECT_TRUE(messages.messages().empty());
      continue;
    }
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    EXPECT_NE(messages.messages()[0].text.find(c.warning), std::string::npos)
        << messages.messages()[0].text;
  }
  // A name that would reach outside the ICC folders.
  put(dir_ / "data/color/p.icc");
  register_monitors(user_db(), {{dell, R"("profile_name":"../p.icc")"}});
  const MessageRecorder messages;
  EXPECT_EQ(found(dell), "NULL");
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_NE(messages.messages()[0].text.find("is not a profile name"), std::string::npos);
}

// The path is made with the caller's allocation function.
TEST_F(DisplayProfile, AllocatesThePathWithTheCallersFunction) {
  const std::string dell = edid(kDell);
  const std::string profile = user_profile("p.icc");
  register_monitors(user_db(), {{dell, R"("profile_name":"p.icc")"}});
  static int calls;
  calls = 0;
  const tintoraAlloc_f counting = [](size_t size) {
    ++calls;
    return std::malloc(size);
  };
  char *path =
      tintoraDisplayProfilePath(dell.data(), dell.size(), nullptr, tintoraSCOPE_ALL, counting);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path, profile);
  EXPECT_EQ(calls, 1);
  std::free(path);
}

}  // namespace
}  // namespace tintora::test
