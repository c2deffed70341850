// Key queries by path on a configuration object, and the install path table.
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config_test_support.hh"

namespace tintora::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char *kDevicePath = "org/zephyrane/tintora/device";

std::vector<std::string> list_texts(char **list) {
  std::vector<std::string> texts;
  for (size_t i = 0; list && list[i]; ++i) texts.push_back(list[i]);
  return texts;
}

class KeyQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.reset(tintoraConfig_FromMem(
        tintora::test::device_document("\"monitor\":[{\"model\":\"M1\",\"gamma\":2.20},"
                                       "{\"model\":\"M2\"}],"
                                       "\"printer\":[{\"model\":\"P1\"}]")
            .c_str()));
    ASSERT_NE(config_, nullptr);
  }
  // Key names with malloc; the list is released here and its texts returned.
  std::vector<std::string> names(const char *xpath, int levels, int *n, int *status,
                                 tintoraConfig_s *config) {
    char **list = nullptr;
    *status = tintoraConfig_GetKeyNames(config, xpath, levels, nullptr, &list, n);
    EXPECT_NE(list, nullptr);
    std::vector<std::string> texts = list_texts(list);
    tintoraStringListRelease(&list, static_cast<int>(texts.size()), nullptr);
    return texts;
  }
  std::vector<std::string> names(const char *xpath, int levels, int *n, int *status) {
    return names(xpath, levels, n, status, config_.get());
  }
  unique_config config_;
};

TEST_F(KeyQueries, KeyNamesOfOneLevelAreFullPaths) {
  int n = -1, status = 99;
  EXPECT_THAT(
      names(kDevicePath, 1, &n, &status),
      ElementsAre("org/zephyrane/tintora/device/monitor", "org/zephyrane/tintora/device/printer"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(status, 0);
}

TEST_F(KeyQueries, KeyNamesOfTwoLevelsFollowEachClass) {
  int n = -1, status = 99;
  EXPECT_THAT(names(kDevicePath, 2, &n, &status),
              ElementsAre("org/zephyrane/tintora/device/monitor",
                          "org/zephyrane/tintora/device/monitor/[0]",
                          "org/zephyrane/tintora/device/monitor/[1]",
                          "org/zephyrane/tintora/device/printer",
                          "org/zephyrane/tintora/device/printer/[0]"));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(names(kDevicePath, 0, &n, &status).size(), 9u);
}

TEST_F(KeyQueries, KeyNamesOfMissingPathsScalarsAndBadArguments) {
  struct Case {
    const char *xpath;
    bool with_config;
    int status;
  } cases[] = {
      {"org/nothing", true, -1},
      {"org/zephyrane/tintora/device/monitor/[0]/model", true, 0},
      {"org/zephyrane/tintora/device/monitor", false, 1},
      {nullptr, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xpath ? c.xpath : "NULL");
    int n = -1, status = 99;
    EXPECT_THAT(names(c.xpath, 1, &n, &status, c.with_config ? config_.get() : nullptr), IsEmpty());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(KeyQueries, KeyNamesWithoutCountOrWithoutList) {
  char **list = nullptr;
  EXPECT_EQ(tintoraConfig_GetKeyNames(config_.get(), kDevicePath, 1, nullptr, &list, nullptr), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[2], nullptr);
  EXPECT_THAT(list_texts(list), ElementsAre("org/zephyrane/tintora/device/monitor",
                                            "org/zephyrane/tintora/device/printer"));
  tintoraStringListRelease(&list, 2, nullptr);
  int n = -1;
  EXPECT_EQ(tintoraConfig_GetKeyNames(config_.get(), kDevicePath, 2, nullptr, nullptr, &n), 0);
  EXPECT_EQ(n, 5);
}

TEST_F(KeyQueries, KeyNamesComeFromTheCallersAllocator) {
  TestAllocator allocator;
  char **list = nullptr;
  int n = 0;
  EXPECT_EQ(
      tintoraConfig_GetKeyNames(config_.get(), kDevicePath, 2, TestAllocator::allocate, &list, &n),
      0);
  ASSERT_EQ(n, 5);
  ASSERT_TRUE(allocator.owns(list));
  EXPECT_EQ(allocator.slots(list), 6u);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(allocator.owns(list[i])) << i;
  EXPECT_EQ(list[n], nullptr);
  allocator.release_texts(list);
  EXPECT_EQ(allocator.live_blocks(), 0u);
}

TEST_F(KeyQueries, KeyNamesReportFailedListAllocation) {
  TestAllocator allocator(0);
  char **list = reinterpret_cast<char **>(&allocator);
  int n = -1;
  EXPECT_EQ(
      tintoraConfig_GetKeyNames(config_.get(), kDevicePath, 1, TestAllocator::allocate, &list, &n),
      1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(n, 0);
}

TEST_F(KeyQueries, GetStringGivesTextsIntoTheTree) {
  struct Case {
    const char *xpath;
    int status;
    const char *value;  // nullptr: none
  } cases[] = {
      {"org/zephyrane/tintora/device/monitor/[0]/model", 0, "M1"},
      {"org/zephyrane/tintora/device/monitor/[0]/gamma", 0, "2.20"},
      {"org/zephyrane/tintora/device/monitor/[1]", 0, nullptr},
      {"org/zephyrane/tintora/device/monitor/[2]", -1, nullptr},
      {"org/zephyrane/tintora/device/scanner", -1, nullptr},
      {"", -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xpath);
    const char *value = "stale";
    EXPECT_EQ(tintoraConfig_GetString(config_.get(), c.xpath, &value), c.status);
    if (c.value)
      EXPECT_STREQ(value, c.value);
    else
      EXPECT_EQ(value, nullptr);
  }
  const char *value = "stale";
  EXPECT_EQ(tintoraConfig_GetString(nullptr, kDevicePath, &value), 1);
  EXPECT_EQ(value, nullptr);
  value = "stale";
  EXPECT_EQ(tintoraConfig_GetString(config_.get(), nullptr, &value), 1);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(tintoraConfig_GetString(config_.get(), kDevicePath, nullptr), 0);
}

TEST_F(KeyQueries, GetStringfFindsWhatTheFinishedPathFinds) {
  const char *direct = nullptr;
  ASSERT_EQ(tintoraConfig_GetString(config_.get(), "org/zephyrane/tintora/device/monitor/[1]/model",
                                    &direct),
            0);
  const char *formatted = nullptr;
  // The finished path is far longer than twice the format.
  EXPECT_EQ(tintoraConfig_GetStringf(config_.get(), &formatted, "%s/%s/[%d]/%s", kDevicePath,
                                     "monitor", 1, "model"),
            0);
  EXPECT_EQ(formatted, direct);
  EXPECT_EQ(tintoraConfig_GetStringf(config_.get(), &formatted, "%s/printer/[%d]", kDevicePath, 4),
            -1);
  EXPECT_EQ(formatted, nullptr);
  formatted = "stale";
  EXPECT_EQ(tintoraConfig_GetStringf(nullptr, &formatted, "%s", kDevicePath), 1);
  EXPECT_EQ(formatted, nullptr);
}

TEST_F(KeyQueries, GetStringsCopiesTheTextsFoundWithoutGaps) {
  char *paths[] = {const_cast<char *>("org/zephyrane/tintora/device/monitor/[0]/gamma"),
                   const_cast<char *>("org/zephyrane/tintora/device/monitor/[5]/model"),
                   const_cast<char *>("org/zephyrane/tintora/device/monitor/[0]"),
                   const_cast<char *>("org/zephyrane/tintora/device/printer/[0]/model"), nullptr};
  TestAllocator allocator;
  char **values = nullptr;
  int n = -1;
  EXPECT_EQ(tintoraConfig_GetStrings(config_.get(), paths, TestAllocator::allocate, &values, &n),
            0);
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(allocator.owns(values));
  EXPECT_THAT(list_texts(values), ElementsAre("2.20", "P1"));
  EXPECT_TRUE(allocator.owns(values[0]));
  allocator.release_texts(values);

  // The status is that of the last path.
  char *last_missing[] = {paths[0], paths[1], nullptr};
  EXPECT_EQ(
      tintoraConfig_GetStrings(config_.get(), last_missing, TestAllocator::allocate, &values, &n),
      -1);
  EXPECT_EQ(n, 1);
  allocator.release_texts(values);
  EXPECT_EQ(allocator.live_blocks(), 0u);
}

TEST_F(KeyQueries, GetStringsWithoutPathsBadArgumentsOrMemory) {
  char *none[] = {nullptr};
  char *one[] = {const_cast<char *>("org/zephyrane/tintora/device/printer/[0]/model"), nullptr};
  char **values = one;
  int n = -1;
  EXPECT_EQ(tintoraConfig_GetStrings(config_.get(), none, nullptr, &values, &n), 0);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(n, 0);
  values = one;
  n = -1;
  EXPECT_EQ(tintoraConfig_GetStrings(nullptr, one, nullptr, &values, &n), 1);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tintoraConfig_GetStrings(config_.get(), nullptr, nullptr, &values, &n), 1);
  TestAllocator no_memory(0);
  values = one;
  EXPECT_EQ(tintoraConfig_GetStrings(config_.get(), one, TestAllocator::allocate, &values, &n), 1);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(n, 0);
  // Without a list to fill only the count comes back.
  EXPECT_EQ(tintoraConfig_GetStrings(config_.get(), one, TestAllocator::allocate, nullptr, &n), 0);
  EXPECT_EQ(n, 1);
}

TEST(InstallPath, Table) {
  struct Case {
    int kind;
    int scope;
    const char *path;  // nullptr: none
  } cases[] = {
      {tintoraPATH_ICC, tintoraSCOPE_USER, "~/.local/share/color/icc"},
      {tintoraPATH_ICC, tintoraSCOPE_SYSTEM, "/usr/share/color/icc"},
      {tintoraPATH_ICC, tintoraSCOPE_TINTORA, "/usr/local/share/color/icc"},
      {tintoraPATH_ICC, tintoraSCOPE_MACHINE, "/var/lib/color/icc"},
      {tintoraPATH_SETTINGS, tintoraSCOPE_USER, "~/.config/color/settings"},
      {tintoraPATH_SETTINGS, tintoraSCOPE_SYSTEM, "/usr/share/color/settings"},
      {tintoraPATH_SETTINGS, tintoraSCOPE_TINTORA, "/usr/local/share/color/settings"},
      {tintoraPATH_SETTINGS, tintoraSCOPE_MACHINE, "/var/lib/color/settings"},
      {tintoraPATH_MODULE, tintoraSCOPE_USER, "~/.local/lib/color/modules"},
      {tintoraPATH_MODULE, tintoraSCOPE_SYSTEM, nullptr},
      {tintoraPATH_MODULE, tintoraSCOPE_TINTORA, "/usr/local/lib/color/modules"},
      {tintoraPATH_MODULE, tintoraSCOPE_MACHINE, nullptr},
      {tintoraPATH_CACHE, tintoraSCOPE_USER, "~/.cache/color/tintora/device_link"},
      {tintoraPATH_CACHE, tintoraSCOPE_SYSTEM, "/var/cache/color/tintora/device_link"},
      {tintoraPATH_CACHE, tintoraSCOPE_TINTORA, nullptr},
      {tintoraPATH_CACHE, tintoraSCOPE_MACHINE, nullptr},
      {3, tintoraSCOPE_USER, nullptr},
      {0, tintoraSCOPE_USER, nullptr},
      {tintoraPATH_SETTINGS, 3, nullptr},
      {tintoraPATH_SETTINGS, tintoraSCOPE_ALL, nullptr},
      {tintoraPATH_SETTINGS, 16, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.scope);
    char *path = tintoraGetInstallPath(c.kind, c.scope, nullptr);
    if (c.path)
      EXPECT_STREQ(path, c.path);
    else
      EXPECT_EQ(path, nullptr);
    std::free(path);
  }
}

TEST(InstallPath, CopyComesFromTheCallersAllocator) {
  TestAllocator allocator;
  char *path = tintoraGetInstallPath(tintoraPATH_ICC, tintoraSCOPE_USER, TestAllocator::allocate);
  EXPECT_TRUE(allocator.owns(path));
  TestAllocator::deallocate(path);
  allocator.set_limit(0);
  EXPECT_EQ(tintoraGetInstallPath(tintoraPATH_ICC, tintoraSCOPE_USER, TestAllocator::allocate),
            nullptr);
}

}  // namespace
}  // namespace tintora::test
