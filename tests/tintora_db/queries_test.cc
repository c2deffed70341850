// Key queries across the user's and the system's database, and the key path helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tintora.h"
#include "tintora_db/db_fixture.hh"

namespace tintora::test {
namespace {

const std::string kMonitor = tintora::test::kMonitorKey;

class Queries : public tintora::test::ScratchDatabase {
 protected:
  void write_both(const std::string &user_members, const std::string &system_members) {
    write_file(user_file(), monitor_document(user_members));
    write_file(system_file(), monitor_document(system_members));
  }
};

TEST_F(Queries, UsersValueWinsAndTheSystemsServesWhenTheUserLacksTheKey) {
  write_both("\"a\": \"user a\"", "\"a\": \"system a\", \"c\": \"system c\"");
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));

  const char *value = nullptr;
  EXPECT_EQ(tintoraDB_GetString(handle.db, (kMonitor + "/a").c_str(), &value), 0);
  EXPECT_STREQ(value, "user a");
  EXPECT_EQ(tintoraDB_GetString(handle.db, (kMonitor + "/c").c_str(), &value), 0);
  EXPECT_STREQ(value, "system c");
  EXPECT_EQ(tintoraDB_GetString(handle.db, (kMonitor + "/missing").c_str(), &value), -1);
  EXPECT_EQ(value, nullptr);
}

// A database that loaded no file has no key: a caller that did not set its variable first
// must not read what was in it before.
TEST_F(Queries, GetStringWithoutObjectsOrArguments) {
  const char *untouched = "kept";
  const char *value = untouched;
  DbHandle empty(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  EXPECT_EQ(tintoraDB_GetString(empty.db, "org", &value), -1);
  EXPECT_EQ(value, nullptr);
  value = untouched;
  EXPECT_EQ(tintoraDB_GetString(nullptr, "org", &value), 1);
  EXPECT_EQ(tintoraDB_GetString(empty.db, nullptr, &value), 1);
  EXPECT_EQ(value, untouched);
  EXPECT_EQ(tintoraDB_GetString(empty.db, "org", nullptr), -1);
}

// A node that holds no text is found, and the value says it has none.
TEST_F(Queries, GetStringOfAContainerIsFoundWithoutText) {
  write_both("\"list\": [1, 2], \"flag\": true", "\"a\": \"system a\"");
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));
  for (const std::string key : {"/list", "/flag", ""}) {
    const char *untouched = "kept";
    const char *value = untouched;
    EXPECT_EQ(tintoraDB_GetString(handle.db, (kMonitor + key).c_str(), &value), 0) << key;
    EXPECT_EQ(value, nullptr) << key;
  }
}

std::vector<std::string> take_names(char **names, int count) {
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.emplace_back(names[i]);
  if (names) {
    EXPECT_EQ(names[count], nullptr);
  }
  tintoraStringListRelease(&names, count, nullptr);
  return result;
}

TEST_F(Queries, KeyNamesAreMergedInPriorityOrderWithoutDoubles) {
  write_both("\"a\": \"1\", \"b\": \"2\"", "\"b\": \"3\", \"c\": \"4\"");
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));

  char **names = nullptr;
  int count = -1;
  EXPECT_EQ(tintoraDB_GetKeyNames(handle.db, kMonitor.c_str(), 1, nullptr, nullptr, &names, &count),
            0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(take_names(names, count),
            (std::vector<std::string>{kMonitor + "/a", kMonitor + "/b", kMonitor + "/c"}));
}

TEST_F(Queries, KeyNamesReportTheLastObjectsResult) {
  write_file(user_file(), monitor_document("\"a\": \"1\", \"b\": \"2\""));
  write_file(system_file(), "{\"other\": {}}");
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));

  char **names = nullptr;
  int count = -1;
  EXPECT_EQ(tintoraDB_GetKeyNames(handle.db, kMonitor.c_str(), 1, nullptr, nullptr, &names, &count),
            -1);
  EXPECT_EQ(take_names(names, count), (std::vector<std::string>{kMonitor + "/a", kMonitor + "/b"}));

  // Only the count asked for.
  count = -1;
  EXPECT_EQ(
      tintoraDB_GetKeyNames(handle.db, kMonitor.c_str(), 1, nullptr, nullptr, nullptr, &count), -1);
  EXPECT_EQ(count, 2);
}

// Counts the blocks of a caller's allocator that are still live.
int live_blocks = 0;
void *counting_alloc(size_t size) {
  ++live_blocks;
  return std::malloc(size);
}
void counting_free(void *block) {
  if (block) --live_blocks;
  std::free(block);
}

TEST_F(Queries, KeyNamesComeFromTheCallersAllocator) {
  write_both("\"a\": \"1\"", "\"a\": \"2\", \"b\": \"3\"");
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));
  live_blocks = 0;

  char **names = nullptr;
  int count = 0;
  ASSERT_EQ(tintoraDB_GetKeyNames(handle.db, kMonitor.c_str(), 1, counting_alloc, counting_free,
                                  &names, &count),
            0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(live_blocks, 3);  // the list and its two names
  tintoraStringListRelease(&names, count, counting_free);
  EXPECT_EQ(live_blocks, 0);
}

// The names copied before the caller's allocator failed go back to it, and its deallocator is
// given nothing but blocks it handed out.
int allocations_left = 0;
int null_releases = 0;
void *failing_alloc(size_t size) {
  return allocations_left-- > 0 ? counting_alloc(size) : nullptr;
}
void strict_free(void *block) {
  if (!block) ++null_releases;
  counting_free(block);
}

TEST_F(Queries, KeyNamesGiveEveryBlockBackWhenTheCallersAllocatorFails) {
  write_both("\"a\": \"1\"", "\"a\": \"2\", \"b\": \"3\", \"c\": \"4\"");
  DbHandle handle(tintoraDB_NewFrom(nullptr, tintoraSCOPE_ALL));
  for (int succeeding = 0; succeeding < 4; ++succeeding) {
    SCOPED_TRACE(succeeding);
    live_blocks = null_releases = 0;
    allocations_left = succeeding;
    char **names = reinterpret_cast<char **>(&live_blocks);
    int count = -1;
    EXPECT_EQ(tintoraDB_GetKeyNames(handle.db, kMonitor.c_str(), 1, failing_alloc, strict_free,
                                    &names, &count),
              1);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(live_blocks, 0);
    EXPECT_EQ(null_releases, 0);
  }
}

TEST_F(Queries, KeyNamesWithoutObjectsOrArguments) {
  DbHandle empty(tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER));
  char **names = nullptr;
  int count = -1;
  EXPECT_EQ(tintoraDB_GetKeyNames(empty.db, "org", 0, nullptr, nullptr, &names, &count), 0);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tintoraDB_GetKeyNames(nullptr, "org", 0, nullptr, nullptr, &names, &count), 1);
  EXPECT_EQ(tintoraDB_GetKeyNames(empty.db, nullptr, 0, nullptr, nullptr, &names, &count), 1);
}

struct ShortKeyCase {
  const char *key_path;
  const char *short_key;
  bool in_temporary;
};

class ShortKey : public ::testing::TestWithParam<ShortKeyCase> {};

TEST_P(ShortKey, TakesTheLastSegmentUpToItsFirstDot) {
  const ShortKeyCase &c = GetParam();
  char *temporary = reinterpret_cast<char *>(1);
  const char *key = tintoraGetShortKeyFromFullKeyPath(c.key_path, &temporary);
  EXPECT_STREQ(key, c.short_key);
  if (c.in_temporary) {
    EXPECT_EQ(key, temporary);
  } else {
    EXPECT_EQ(temporary, nullptr);
    EXPECT_GE(key, c.key_path);
    EXPECT_LT(key, c.key_path + std::char_traits<char>::length(c.key_path) + 1);
  }
  std::free(temporary);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShortKey,
                         ::testing::Values(ShortKeyCase{"org/a/b/key.sub.x", "key", true},
                                           ShortKeyCase{"key.sub", "key", true},
                                           ShortKeyCase{"org/a/b/key", "key", false},
                                           ShortKeyCase{"a/b", "b", false},
                                           ShortKeyCase{"a.b/c", "c", false},
                                           ShortKeyCase{"a/", "", false},
                                           ShortKeyCase{"a/.x", "", true}));

TEST(ShortKeyArguments, NullKeyPathGivesNull) {
  char *temporary = nullptr;
  EXPECT_EQ(tintoraGetShortKeyFromFullKeyPath(nullptr, &temporary), nullptr);
  EXPECT_EQ(temporary, nullptr);
}

class EmptyKeyname : public Queries {
 protected:
  std::string search(const char *parent, int scope = tintoraSCOPE_ALL) {
    char *key = tintoraDBSearchEmptyKeyname(parent, scope);
    std::string result = key ? key : "<null>";
    std::free(key);
    return result;
  }
};

TEST_F(EmptyKeyname, FollowsTheLastElementOfTheFirstFileThatHasTheParent) {
  const std::string devices = "org/zephyrane/tintora/device";
  write_file(user_file(),
             "{\"org\": {\"zephyrane\": {\"tintora\": {\"device\": {\"camera\": [{}, {}], "
             "\"printer\": [], \"monitor\": {}}}}}}");
  write_file(system_file(),
             "{\"org\": {\"zephyrane\": {\"tintora\": {\"device\": {\"camera\": [{}, {}, {}, "
             "{}], \"scanner\": [{}]}}}}}");

  EXPECT_EQ(search((devices + "/camera").c_str()), devices + "/camera/[2]");
  EXPECT_EQ(search((devices + "/camera").c_str(), tintoraSCOPE_SYSTEM), devices + "/camera/[4]");
  EXPECT_EQ(search((devices + "/scanner").c_str()), devices + "/scanner/[1]");
  EXPECT_EQ(search((devices + "/printer").c_str()), devices + "/printer/[0]");
  EXPECT_EQ(search((devices + "/none").c_str()), devices + "/none/[0]");
  EXPECT_EQ(search((devices + "/monitor").c_str()), "<null>");
  EXPECT_EQ(search(nullptr), "<null>");
}

}  // namespace
}  // namespace tintora::test
