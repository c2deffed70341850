// Size: deep nesting, huge strings and keys, huge objects, repeated keys.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

class HostileSizes : public HostileInput {
 protected:
  static std::string nested_arrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  }
  static std::string nested_objects(size_t depth) {
    std::string text;
    text.reserve(depth * 6 + 1);
    for (size_t i = 0; i < depth; ++i) text += "{\"k\":";
    text += '1';
    text.append(depth, '}');
    return text;
  }
};

// A million levels are refused by every reader with the parser's reason.
TEST_F(HostileSizes, MillionDeepNestingIsRefusedEverywhere) {
  const std::string cases[] = {nested_arrays(1000000), nested_objects(1000000),
                               database_of("monitor", nested_arrays(1000000))};
  for (const std::string &text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    tried();
    messages().clear();
    EXPECT_EQ(config_of(text), nullptr);
    EXPECT_TRUE(reported("Nesting")) << first_message();
    write_file(home_.user_db(), text);
    const unique_db db = open_db(tintoraSCOPE_USER);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(configs_in(db.get()), 0u);
    const fs::path file = home_.dir() / "deep.json";
    write_file(file, text);
    const ToolRun run = run_tool({"--db-file", file.string(), "-l"}, home_.dir());
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("Nesting"), std::string::npos) << run.err.substr(0, 400);
  }
}

// Trees at the deepest accepted nesting go through every walker without exhausting the stack.
TEST_F(HostileSizes, DeepestAcceptedTreesGoThroughEveryWalker) {
  const size_t depth = tintora::kJTreeMaxDepth - 7;  // the device chain takes seven levels
  const std::string cases[] = {
      database_of("monitor", "{\"k\":" + nested_arrays(depth) + "}"),
      database_of("monitor", "{\"k\":" + nested_objects(depth) + "}"),
  };
  for (const std::string &text : cases) {
    SCOPED_TRACE(text.substr(60, 20));
    tried();
    const unique_config config = config_of(text);
    ASSERT_NE(config, nullptr);
    // The written form opens every container once (its indentation grows with the depth, so
    // deep objects write some 200 MB: it is counted rather than parsed again).
    const std::string json = written_json(config->quor);
    EXPECT_EQ(static_cast<size_t>(std::count(json.begin(), json.end(), '{') +
                                  std::count(json.begin(), json.end(), '[')),
              tintora::kJTreeMaxDepth);
    char **names = nullptr;
    int count = 0;
    EXPECT_EQ(tintoraConfig_GetKeyNames(config.get(), "org", 0, nullptr, &names, &count), 0);
    EXPECT_GE(count, static_cast<int>(depth));
    tintoraStringListRelease(&names, count, std::free);
    const Record record = device_record(config.get(), 0);
    EXPECT_EQ(record.keys, std::vector<std::string>{"k"});
    EXPECT_NE(parse(device_json(config.get(), 0)).root, nullptr);
    // Removing the innermost node walks the whole path, and the emptied levels go with it.
    std::string path = "org/zephyrane/tintora/device/monitor/[0]/k";
    const std::string step = text.find("[[") != std::string::npos ? "/[0]" : "/k";
    for (size_t i = 1; i < depth; ++i) path += step;
    ASSERT_NE(tintoraJTreeGetValue(config->quor, 0, path.c_str()), nullptr);
    tintoraJTreeFreeNode(config->quor, path.c_str());
    EXPECT_EQ(tintoraJTreeGetValue(config->quor, 0, path.c_str()), nullptr);
    EXPECT_EQ(DumpJTree(config->quor), R"({"org":{}})");
  }
}

TEST_F(HostileSizes, TenMegabyteKeysStringsAndNumbers) {
  constexpr size_t kBig = 10 * 1024 * 1024;
  const std::string letters(kBig, 'x'), digits(kBig, '7');
  struct Case {
    const char *name;
    std::string key;
    std::string value;  // as written in the document
    size_t value_size;  // of its text
  };
  const Case cases[] = {
      {"10 MB key", letters, "\"v\"", 1},
      {"10 MB string", "k", "\"" + letters + "\"", kBig},
      {"10 MB number", "k", digits, kBig},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const unique_config config =
        config_of(database_of("monitor", "{\"" + c.key + "\":" + c.value + "}"));
    ASSERT_NE(config, nullptr);
    const std::string path = "org/zephyrane/tintora/device/monitor/[0]/" + c.key;
    const char *value = nullptr;
    EXPECT_EQ(tintoraConfig_GetString(config.get(), path.c_str(), &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::strlen(value), c.value_size);
    const Record record = device_record(config.get(), 0);
    ASSERT_EQ(record.keys.size(), 1u);
    EXPECT_EQ(record.keys[0], c.key);
    EXPECT_EQ(record.values[0].size(), c.value_size);
    const std::string json = device_json(config.get(), 0);
    EXPECT_GT(json.size(), kBig);
    EXPECT_NE(parse(json).root, nullptr);
    EXPECT_TRUE(writes_back_the_same(config->quor));
  }
}

TEST_F(HostileSizes, HundredThousandMembersInOneDevice) {
  tried();
  constexpr int kMembers = 100000;
  std::string members;
  for (int i = 0; i < kMembers; ++i)
    members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"" + std::to_string(i) + "\"";
  const unique_config config = config_of(database_of("monitor", "{" + members + "}"));
  ASSERT_NE(config, nullptr);
  const Record record = device_record(config.get(), 0);
  ASSERT_EQ(record.keys.size(), static_cast<size_t>(kMembers));
  EXPECT_EQ(record.keys.back(), "k99999");
  EXPECT_EQ(record.values.back(), "99999");
  const Parsed device = parse(device_json(config.get(), 0));
  ASSERT_NE(device.root, nullptr);
  EXPECT_TRUE(JTreeEqual(config->quor, device.root.get()));
  char **names = nullptr;
  int count = 0;
  EXPECT_EQ(tintoraConfig_GetKeyNames(config.get(), "org/zephyrane/tintora/device/monitor/[0]", 1,
                                      nullptr, &names, &count),
            0);
  EXPECT_EQ(count, kMembers);
  tintoraStringListRelease(&names, count, std::free);
  const char *value = nullptr;
  EXPECT_EQ(tintoraConfig_GetString(config.get(), "org/zephyrane/tintora/device/monitor/[0]/k99999",
                                    &value),
            0);
  EXPECT_STREQ(value, "99999");
  tintoraJTreeFreeNode(config->quor, "org/zephyrane/tintora/device/monitor/[0]/k0");
  EXPECT_EQ(tintoraJValueCount(
                tintoraJTreeGetValue(config->quor, 0, "org/zephyrane/tintora/device/monitor/[0]")),
            kMembers - 1);
}

// Repeated keys keep both members: lookups find the first, devices show both, and creation
// never adds a third.
TEST_F(HostileSizes, RepeatedKeysKeepEveryMember) {
  tried();
  const unique_config config =
      config_of(database_of("monitor", R"({"model":"first","model":"second"})"));
  ASSERT_NE(config, nullptr);
  const char *value = nullptr;
  const char *path = "org/zephyrane/tintora/device/monitor/[0]/model";
  EXPECT_EQ(tintoraConfig_GetString(config.get(), path, &value), 0);
  EXPECT_STREQ(value, "first");
  const Record record = device_record(config.get(), 0);
  EXPECT_EQ(record.keys, (std::vector<std::string>{"model", "model"}));
  EXPECT_EQ(record.values, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(tintoraJTreeGetValue(config->quor, tintoraJFlagCreate, path),
            tintoraJTreeGetValue(config->quor, 0, path));
  EXPECT_EQ(device_record(config.get(), 0).keys.size(), 2u);
  const Parsed device = parse(device_json(config.get(), 0));
  ASSERT_NE(device.root, nullptr);
  EXPECT_TRUE(JTreeEqual(config->quor, device.root.get()));
}

}  // namespace
}  // namespace tintora::test::hostile
