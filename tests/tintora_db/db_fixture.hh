// A scratch home for database tests: HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS point into a
// fresh temporary directory for each test and get their old values back afterwards, so no
// test ever touches the real home or /etc. Messages of the library are captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_recorder.hh"
#include "common/scoped_env.hh"
#include "common/test_support.hh"
#include "tintora.h"

namespace tintora::test {

// A device database document with one monitor holding the given key/value members, given as
// JSON member text such as "\"a\": \"1\"".
inline std::string monitor_document(const std::string &members) {
  return "{\"org\": {\"zephyrane\": {\"tintora\": {\"device\": {\"monitor\": [{" + members +
         "}]}}}}}";
}

inline constexpr const char kMonitorKey[] = "org/zephyrane/tintora/device/monitor/[0]";

class ScratchDatabase : public ::testing::Test {
 protected:
  ScratchDatabase()
      : root_(scratch_.path()),
        home_("HOME", (root_ / "home").string()),
        config_home_("XDG_CONFIG_HOME", (root_ / "home" / ".config").string()),
        config_dirs_("XDG_CONFIG_DIRS", (root_ / "etc" / "xdg").string()) {}

  std::filesystem::path config_home() const { return root_ / "home" / ".config"; }
  std::filesystem::path user_file() const {
    return config_home() / "color" / "settings" / "tintora.json";
  }
  std::filesystem::path system_file() const {
    return root_ / "etc" / "xdg" / "color" / "settings" / "tintora.json";
  }

  const std::vector<MessageRecorder::Message> &messages() const { return recorder_.messages(); }
  void clear_messages() { recorder_.clear(); }
  bool reported(int level, const std::string &part) const {
    for (const MessageRecorder::Message &message : recorder_.messages())
      if (message.level == level && message.text.find(part) != std::string::npos) return true;
    return false;
  }

  ScratchDir scratch_;
  std::filesystem::path root_;

 private:
  ScopedEnv home_;
  ScopedEnv config_home_;
  ScopedEnv config_dirs_;
  MessageRecorder recorder_;
};

// Owns a database object made by the library.
struct DbHandle {
  explicit DbHandle(tintoraDB_s *made) : db(made) {}
  ~DbHandle() { tintoraDB_Release(&db); }
  DbHandle(const DbHandle &) = delete;
  DbHandle &operator=(const DbHandle &) = delete;
  int configs() { return tintoraArray_Count(&db->configs); }
  tintoraConfig_s *config(int i) { return static_cast<tintoraConfig_s *>(db->configs.items[i]); }
  tintoraDB_s *db;
};

// The value of a key in a scope's database as a string ("<none>" when it has none).
inline std::string lookup(const char *key_path, int scope = tintoraSCOPE_ALL) {
  DbHandle handle(tintoraDB_NewFrom(nullptr, scope));
  const char *value = nullptr;
  if (!handle.db || tintoraDB_GetString(handle.db, key_path, &value) != 0 || !value)
    return "<none>";
  return value;
}

}  // namespace tintora::test
