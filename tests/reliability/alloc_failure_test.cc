// Allocation failure: every exported function that takes an allocation function is called
// again and again with an allocator that fails its 1st, 2nd, ... k-th request, until a call
// gets through without meeting the failure. Each call must give its documented failure result
// (or a complete success), never crash, and leave no block of the caller's allocator behind
// once the caller has released what it was handed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "reliability_support.hh"
#include "tintora.h"

namespace tintora::test {
namespace {

// The caller's allocator: counts requests, fails the chosen one, and knows every live block,
// so that a leak or a block released with the wrong function shows.
struct FailingAllocator {
  int requests = 0;
  int fail_at = 0;  // 0: never fail
  bool failed = false;
  std::set<void *> live;
  int foreign_releases = 0;
};

FailingAllocator allocator;

void *failing_alloc(size_t size) {
  ++allocator.requests;
  if (allocator.requests == allocator.fail_at) {
    allocator.failed = true;
    return nullptr;
  }
  void *block = std::malloc(size ? size : 1);
  allocator.live.insert(block);
  return block;
}

void tracking_dealloc(void *block) {
  if (!block) return;
  if (allocator.live.erase(block) == 0) {
    ++allocator.foreign_releases;  // not ours: do not free what we cannot vouch for
    return;
  }
  std::free(block);
}

char *tracked_copy(const char *text) {
  char *copy = static_cast<char *>(failing_alloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// A tracked list of texts, as a caller would build it with the same allocator.
char **tracked_list(std::initializer_list<const char *> texts) {
  char **list = static_cast<char **>(failing_alloc((texts.size() + 1) * sizeof(char *)));
  size_t i = 0;
  for (const char *text : texts) list[i++] = tracked_copy(text);
  list[i] = nullptr;
  return list;
}

void release_list(char **list, int count) {
  if (!list) return;
  for (int i = 0; i < count; ++i) tracking_dealloc(list[i]);
  tracking_dealloc(list);
}

struct Scenario {
  const char *name;
  // Calls the function with failing_alloc / tracking_dealloc, checks the result against the
  // documented failure or success, and releases what the call handed out.
  std::function<void()> run;
  // False where the function is given no deallocation function and may have to leave the
  // blocks it made before the failure (its interface gives it no way to return them).
  bool leak_free = true;
};

class AllocationFailure : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    home_ = std::make_unique<ScratchHome>();
    write_file(home_->user_db(), example_database());
    allocator = FailingAllocator{};
  }
  void TearDown() override { home_.reset(); }
  // Every failure is reported; the results are checked here.
  const MessageHooks hooks_{ignore_message};
  std::unique_ptr<ScratchHome> home_;
};

TEST_P(AllocationFailure, EveryFailingRequestGivesTheDocumentedResult) {
  const Scenario &scenario = GetParam();
  int failures_met = 0;
  for (int k = 1; k < 400; ++k) {
    SCOPED_TRACE("failing request " + std::to_string(k));
    allocator = FailingAllocator{};
    allocator.fail_at = k;
    scenario.run();
    EXPECT_EQ(allocator.foreign_releases, 0) << "released blocks the allocator never gave";
    if (scenario.leak_free) {
      EXPECT_TRUE(allocator.live.empty()) << allocator.live.size() << " blocks left";
    }
    for (void *block : allocator.live) std::free(block);
    if (!allocator.failed) break;  // the call made fewer than k requests: all were covered
    ++failures_met;
  }
  EXPECT_GT(failures_met, 0) << "the function never asked the caller's allocator";
}

const char *const kDevicePath = "org/zephyrane/tintora/device";

tintoraConfig_s *example_config() {
  return tintoraConfig_FromMem(example_database().c_str());
}

const Scenario kScenarios[] = {
    {"StringSplit",
     [] {
       int count = -7;
       char **fields = tintoraStringSplit("a,b,,c", ',', &count, failing_alloc);
       if (!fields) {
         EXPECT_EQ(count, -7);
         return;
       }
       ASSERT_EQ(count, 4);
       EXPECT_STREQ(fields[3], "c");
       EXPECT_EQ(fields[4], nullptr);
       release_list(fields, count);
     },
     false},
    {"StringCopy",
     [] {
       char *copy = tintoraStringCopy("colour", failing_alloc);
       if (copy) {
         EXPECT_STREQ(copy, "colour");
       }
       tracking_dealloc(copy);
     }},
    {"StringAddPrintf",
     [] {
       char *text = nullptr;
       allocator.fail_at += 1;  // the caller's own first block never fails
       text = tracked_copy("xy");
       const int rc =
           tintoraStringAddPrintf(&text, failing_alloc, tracking_dealloc, "%s-%d", "ab", 5);
       EXPECT_STREQ(text, rc == 0 ? "xyab-5" : "xy");
       EXPECT_TRUE(rc == 0 || rc == 1);
       tracking_dealloc(text);
     }},
    {"StringListCat",
     [] {
       const char *first[] = {"a", "b", "c"};
       const char *second[] = {"d", "e"};
       int count = -7;
       char **list = tintoraStringListCat(const_cast<char **>(first), 3,
                                          const_cast<char **>(second), 2, &count, failing_alloc);
       if (!list) {
         EXPECT_EQ(count, -7);
         return;
       }
       ASSERT_EQ(count, 5);
       EXPECT_EQ(list[5], nullptr);
       const char *expected[] = {"a", "b", "c", "d", "e"};
       for (int i = 0; i < 5; ++i)
         if (list[i]) {
           EXPECT_STREQ(list[i], expected[i]);  // a failed copy leaves NULL
         }
       release_list(list, count);
     }},
    {"StringListAddStaticString",
     [] {
       allocator.fail_at += 3;  // the caller's list takes three requests
       char **list = tracked_list({"a", "b"});
       int count = 2;
       tintoraStringListAddStaticString(&list, &count, "new", failing_alloc, tracking_dealloc);
       ASSERT_TRUE(count == 2 || count == 3);
       ASSERT_NE(list, nullptr);
       if (list[0]) {
         EXPECT_STREQ(list[0], "a");
       }
       if (count == 3 && list[2]) {
         EXPECT_STREQ(list[2], "new");
       }
       release_list(list, count);
     }},
    {"StringListAdd",
     [] {
       allocator.fail_at += 2;
       char **list = tracked_list({"a"});
       int count = 1;
       const char *append[] = {"b", "c"};
       tintoraStringListAdd(&list, &count, const_cast<char **>(append), 2, failing_alloc,
                            tracking_dealloc);
       ASSERT_TRUE(count == 1 || count == 3);
       ASSERT_NE(list, nullptr);
       if (count == 3 && list[2]) {
         EXPECT_STREQ(list[2], "c");
       }
       release_list(list, count);
     }},
    {"JValueText",
     [] {
       tintoraJValue *root = tintoraJTreeParse("{\"a\":\"text\",\"b\":2.5}", nullptr, 0);
       ASSERT_NE(root, nullptr);
       char *text = tintoraJValueText(tintoraJTreeGetValue(root, 0, "a"), failing_alloc);
       if (text) {
         EXPECT_STREQ(text, "text");
       }
       tracking_dealloc(text);
       char *number = tintoraJValueText(tintoraJTreeGetValue(root, 0, "b"), failing_alloc);
       if (number) {
         EXPECT_STREQ(number, "2.5");
       }
       tracking_dealloc(number);
       tintoraJTreeFree(root);
     }},
    {"ConfigDeviceClassGet",
     [] {
       tintoraConfig_s *config = example_config();
       char *name = tintoraConfig_DeviceClassGet(config, failing_alloc);
       if (name) {
         EXPECT_STREQ(name, "monitor");
       }
       tracking_dealloc(name);
       tintoraConfig_Release(&config);
     }},
    {"ConfigDeviceGet",
     [] {
       tintoraConfig_s *config = example_config();
       char **keys = nullptr, **values = nullptr;
       const char *device_class =
           tintoraConfig_DeviceGet(config, nullptr, 2, &keys, &values, failing_alloc);
       EXPECT_STREQ(device_class, "printer");
       // On a failure the record is handed out as far as it was made (an array, or a slot
       // whose copy failed, stays NULL), so that the caller can release all of it. The
       // printer has six members.
       for (char **array : {keys, values}) {
         if (!array) continue;
         for (int j = 0; j < 6; ++j) tracking_dealloc(array[j]);
         EXPECT_EQ(array[6], nullptr);
         tracking_dealloc(array);
       }
       tintoraConfig_Release(&config);
     }},
    {"ConfigDeviceGetJSON",
     [] {
       tintoraConfig_s *config = example_config();
       char *json = nullptr;
       const char *device_class =
           tintoraConfig_DeviceGetJSON(config, nullptr, 1, 0, nullptr, &json, failing_alloc);
       if (!device_class) {
         EXPECT_EQ(json, nullptr) << "json written although the call failed";
       } else {
         ASSERT_NE(json, nullptr);
         EXPECT_STREQ(device_class, "scanner");
         EXPECT_NE(device_summary(json), "<unparsable>") << json;
       }
       tracking_dealloc(json);
       tintoraConfig_Release(&config);
     }},
    {"ConfigGetKeyNames",
     [] {
       tintoraConfig_s *config = example_config();
       char **names = nullptr;
       int n = -7;
       const int rc = tintoraConfig_GetKeyNames(config, kDevicePath, 1, failing_alloc, &names, &n);
       if (rc == 1) {
         EXPECT_TRUE(names == nullptr);
       } else {
         EXPECT_EQ(rc, 0);
         ASSERT_EQ(n, 4);
         ASSERT_NE(names, nullptr);
         EXPECT_EQ(names[n], nullptr);
       }
       release_list(names, n > 0 ? n : 0);
       tintoraConfig_Release(&config);
     }},
    {"ConfigGetStrings",
     [] {
       tintoraConfig_s *config = example_config();
       const char *paths[] = {"org/zephyrane/tintora/device/monitor/[0]/EDID_model",
                              "org/zephyrane/tintora/device/scanner/[0]/model", nullptr};
       char **values = nullptr;
       int n = -7;
       const int rc =
           tintoraConfig_GetStrings(config, const_cast<char **>(paths), failing_alloc, &values, &n);
       if (rc == 1) {
         EXPECT_EQ(values, nullptr);
         EXPECT_EQ(n, 0);
       } else {
         EXPECT_EQ(rc, 0);
         ASSERT_NE(values, nullptr);
         EXPECT_LE(n, 2);
       }
       release_list(values, n > 0 ? n : 0);
       tintoraConfig_Release(&config);
     }},
    {"GetInstallPath",
     [] {
       char *path = tintoraGetInstallPath(tintoraPATH_MODULE, tintoraSCOPE_USER, failing_alloc);
       if (path) {
         EXPECT_NE(std::strstr(path, "color/modules"), nullptr) << path;
       }
       tracking_dealloc(path);
     }},
    {"DBGetKeyNames",
     [] {
       tintoraDB_s *db = tintoraDB_NewFrom(kDevicePath, tintoraSCOPE_USER);
       ASSERT_NE(db, nullptr);
       char **names = nullptr;
       int count = -7;
       const int rc = tintoraDB_GetKeyNames(db, kDevicePath, 1, failing_alloc, tracking_dealloc,
                                            &names, &count);
       EXPECT_TRUE(rc == 0 || rc == 1) << rc;
       ASSERT_GE(count, 0);
       EXPECT_LE(count, 4);
       for (int i = 0; i < count; ++i)
         if (names[i]) {
           EXPECT_NE(std::strlen(names[i]), 0u);
         }
       release_list(names, count);
       tintoraDB_Release(&db);
     }},
};

INSTANTIATE_TEST_SUITE_P(Functions, AllocationFailure, ::testing::ValuesIn(kScenarios),
                         [](const auto &row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tintora::test
