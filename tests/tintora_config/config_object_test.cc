// The configuration object: making, labelling and releasing it, the class table, counting
// devices and naming the first class.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config_test_support.hh"
#include "tintora_config/config_object.hh"

namespace tintora::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

TEST(ConfigFromMem, NullOrEmptyTextGivesNullWithoutMessage) {
  MessageRecorder recorder;
  EXPECT_EQ(tintoraConfig_FromMem(nullptr), nullptr);
  EXPECT_EQ(tintoraConfig_FromMem(""), nullptr);
  EXPECT_TRUE(recorder.messages().empty());
}

TEST(ConfigFromMem, KeepsTextTreeAndInitialInfo) {
  const char *text = "{\"a\": 1}";
  unique_config config(tintoraConfig_FromMem(text));
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->type, tintoraObjectConfig);
  ASSERT_NE(config->json_text, nullptr);
  EXPECT_STREQ(config->json_text, text);
  EXPECT_NE(config->json_text, text);
  ASSERT_NE(config->quor, nullptr);
  EXPECT_EQ(config->quor->type, tintoraJTypeObject);
  EXPECT_STREQ(config->info, "tintoraConfig_FromMem()");
}

TEST(ConfigFromMem, TextThatIsNoJsonWarnsWithParserTextThenReleaseWarning) {
  MessageRecorder recorder;
  EXPECT_EQ(tintoraConfig_FromMem("{\"a\": }"), nullptr);
  const auto &messages = recorder.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].level, tintoraLevelWarning);
  EXPECT_THAT(messages[0].text, MatchesRegex("tintora_config:[0-9]+ tintoraConfig_FromMem\\(\\) "
                                             "(.|\n)+\n"));
  EXPECT_EQ(messages[1].level, tintoraLevelWarning);
  EXPECT_THAT(messages[1].text, MatchesRegex("tintora_config:[0-9]+ tintoraConfig_Release\\(\\) "
                                             "expected tintoraConfig_s::quor"));
  // Both name the object being made, not "no object".
  EXPECT_NE(messages[0].object, nullptr);
  EXPECT_EQ(messages[0].object, messages[1].object);
}

// A file's text is kept as it is read, without the byte-order mark it may start with.
TEST(ConfigFromFileText, KeepsTheTextWithoutItsByteOrderMark) {
  tintora::unique_text text(strdup("\xEF\xBB\xBF{\"a\":\"1\"}"));
  ASSERT_TRUE(text);
  const tintora::unique_config config(tintora::config::make_config_keeping(text));
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(text, nullptr);
  EXPECT_STREQ(config->json_text, "{\"a\":\"1\"}");
  const char *value = nullptr;
  EXPECT_EQ(tintoraConfig_GetString(config.get(), "a", &value), 0);
  EXPECT_STREQ(value, "1");
}

TEST(ConfigRelease, NullAddressOrNullObjectDoesNothing) {
  tintoraConfig_Release(nullptr);
  tintoraConfig_s *config = nullptr;
  tintoraConfig_Release(&config);
  EXPECT_EQ(config, nullptr);
}

TEST(ConfigRelease, ClearsCallerPointer) {
  tintoraConfig_s *config = tintoraConfig_FromMem("{}");
  ASSERT_NE(config, nullptr);
  tintoraConfig_Release(&config);
  EXPECT_EQ(config, nullptr);
}

TEST(ConfigRelease, WarnsAboutEachMissingFieldInOrder) {
  auto *config = static_cast<tintoraConfig_s *>(std::calloc(1, sizeof(tintoraConfig_s)));
  ASSERT_NE(config, nullptr);
  config->type = tintoraObjectConfig;
  config->info = strdup("half made");
  MessageRecorder recorder;
  tintoraConfig_Release(&config);
  EXPECT_EQ(config, nullptr);
  const auto &messages = recorder.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_THAT(messages[0].text, HasSubstr("tintoraConfig_Release() expected "
                                          "tintoraConfig_s::json_text"));
  EXPECT_THAT(messages[1].text, HasSubstr("tintoraConfig_Release() expected "
                                          "tintoraConfig_s::quor"));
}

TEST(ConfigSetInfo, ReplacesInfoAndNamesItInLaterMessages) {
  unique_config config(tintoraConfig_FromMem("{}"));
  ASSERT_NE(config, nullptr);
  tintoraConfig_SetInfo(config.get(), "/tmp/devices.json");
  tintoraConfig_SetInfo(config.get(), nullptr);  // keeps the old info
  tintoraConfig_SetInfo(nullptr, "nowhere");
  EXPECT_STREQ(config->info, "/tmp/devices.json");
  MessageRecorder recorder;
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 0);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_THAT(recorder.messages()[0].text,
              MatchesRegex("tintora_config:[0-9]+ tintoraConfig_DevicesCount\\(\\) could not find "
                           "org/zephyrane/tintora/device /tmp/devices.json"));
  EXPECT_EQ(recorder.messages()[0].object, config.get());
}

TEST(ConfigDeviceClasses, NullGivesBuiltinTable) {
  int count = -1;
  const char **classes = tintoraConfigGetDeviceClasses(nullptr, &count);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(classes[0], "monitor");
  EXPECT_STREQ(classes[1], "scanner");
  EXPECT_STREQ(classes[2], "printer");
  EXPECT_STREQ(classes[3], "camera");
  EXPECT_EQ(classes[4], nullptr);
  EXPECT_EQ(tintoraConfigGetDeviceClasses(nullptr, &count), classes);
}

TEST(ConfigDeviceClasses, CallerListIsReturnedWithItsCount) {
  const char *list[] = {"printer", "plotter", nullptr};
  int count = -1;
  EXPECT_EQ(tintoraConfigGetDeviceClasses(list, &count), list);
  EXPECT_EQ(count, 2);
}

// One document, its device count with the built-in classes, its first class and whether
// counting warns about a missing device node.
struct DocumentCase {
  const char *name;
  std::string text;
  int devices;
  const char *first_class;  // nullptr: none
  bool warns;
};

class ConfigDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ConfigDocuments, CountAndFirstClass) {
  const DocumentCase &c = GetParam();
  unique_config config(tintoraConfig_FromMem(c.text.c_str()));
  ASSERT_NE(config, nullptr);
  MessageRecorder recorder;
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), c.devices);
  char *first_class = tintoraConfig_DeviceClassGet(config.get(), nullptr);
  if (c.first_class)
    EXPECT_STREQ(first_class, c.first_class);
  else
    EXPECT_EQ(first_class, nullptr);
  std::free(first_class);
  if (c.warns) {
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_THAT(recorder.messages()[0].text, HasSubstr("tintoraConfig_DevicesCount() could not "
                                                       "find org/zephyrane/tintora/device "
                                                       "tintoraConfig_FromMem()"));
    EXPECT_THAT(recorder.messages()[1].text, HasSubstr("tintoraConfig_DeviceClassGet() could "
                                                       "not find org/zephyrane/tintora/device "
                                                       "tintoraConfig_FromMem()"));
    EXPECT_EQ(recorder.messages()[1].level, tintoraLevelWarning);
  } else {
    EXPECT_TRUE(recorder.messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ConfigDocuments,
    ::testing::Values(
        DocumentCase{"EmptyObject", "{}", 0, nullptr, true},
        DocumentCase{"RootArray", "[1, 2]", 0, nullptr, true},
        DocumentCase{"RootString", "\"monitor\"", 0, nullptr, true},
        DocumentCase{"RootNumber", "5", 0, nullptr, true},
        DocumentCase{"ChainBrokenByArray", "{\"org\":{\"zephyrane\":[{\"tintora\":{}}]}}", 0,
                     nullptr, true},
        DocumentCase{"DeviceNotObject", "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":[1]}}}}",
                     0, nullptr, true},
        DocumentCase{"EmptyDeviceNode", device_document(""), 0, nullptr, false},
        DocumentCase{"ClassNotArray", device_document("\"monitor\":{\"a\":\"b\"}"), 0, "monitor",
                     false},
        DocumentCase{"StringElementCounts", device_document("\"printer\":[\"x\"]"), 1, "printer",
                     false},
        DocumentCase{"ClassOutsideTable", device_document("\"plotter\":[{},{}]"), 0, "plotter",
                     false},
        DocumentCase{"EmptyFirstKey", device_document("\"\":[{}],\"monitor\":[{}]"), 1, nullptr,
                     false},
        DocumentCase{"EveryKindCounts", device_document("\"monitor\":[{},1,null,[],true]"), 5,
                     "monitor", false}),
    [](const auto &row) { return row.param.name; });

TEST(ConfigDevicesCount, NullObjectGivesZeroSilently) {
  MessageRecorder recorder;
  EXPECT_EQ(tintoraConfig_DevicesCount(nullptr, nullptr), 0);
  EXPECT_EQ(tintoraConfig_DeviceClassGet(nullptr, nullptr), nullptr);
  EXPECT_TRUE(recorder.messages().empty());
}

TEST(ConfigDevicesCount, FollowsTheClassList) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  const char *plotter[] = {"plotter", nullptr};
  const char *scanner[] = {"scanner", nullptr};
  const char *camera_monitor[] = {"camera", "monitor", nullptr};
  const char *none[] = {nullptr};
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 6);
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), plotter), 1);
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), scanner), 0);
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), camera_monitor), 4);
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), none), 0);
}

TEST(ConfigDeviceClassGet, CopiesWithCallerAllocator) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  char *first_class = tintoraConfig_DeviceClassGet(config.get(), std::malloc);
  EXPECT_STREQ(first_class, "monitor");
  std::free(first_class);
  tintora::test::TestAllocator no_memory(0);
  EXPECT_EQ(tintoraConfig_DeviceClassGet(config.get(), tintora::test::TestAllocator::allocate),
            nullptr);
}

}  // namespace
}  // namespace tintora::test
