// Truncated documents: every prefix of a small device database.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

class HostileTruncated : public HostileInput {
 protected:
  const std::string document_ = example_database();
  // The shortest prefix that holds the whole document (only white space follows it).
  const size_t complete_ = document_.find_last_not_of(" \t\r\n") + 1;
};

TEST_F(HostileTruncated, EveryPrefixParsesWholeOrIsRefusedWithAReason) {
  ASSERT_GT(document_.size(), 1000u);
  const Parsed whole = parse(document_);
  ASSERT_NE(whole.root, nullptr);
  for (size_t length = 0; length <= document_.size(); ++length, tried()) {
    SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
    const std::string prefix = document_.substr(0, length);
    const Parsed parsed = parse(prefix);
    const unique_config config = config_of(prefix);
    if (length >= complete_) {
      ASSERT_NE(parsed.root, nullptr) << parsed.error;
      EXPECT_TRUE(JTreeEqual(whole.root.get(), parsed.root.get()));
      ASSERT_NE(config, nullptr);
      EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 4);
    } else {
      ASSERT_EQ(parsed.root, nullptr);
      EXPECT_FALSE(parsed.error.empty());
      EXPECT_EQ(config, nullptr);
    }
  }
}

// A truncated user file is skipped with a warning; the system's file is still loaded.
TEST_F(HostileTruncated, EveryPrefixOnDiskIsSkippedAndTheNextFileStillLoads) {
  write_file(system_db(), database_of("camera", R"({"EXIF_model":"system"})"));
  for (size_t length = 0; length <= document_.size(); ++length, tried()) {
    SCOPED_TRACE("user file of " + std::to_string(length) + " bytes");
    write_file(home_.user_db(), document_.substr(0, length));
    messages().clear();
    const unique_db db = open_db(tintoraSCOPE_ALL);
    ASSERT_NE(db, nullptr);
    const bool whole = length >= complete_;
    ASSERT_EQ(configs_in(db.get()), whole ? 2u : 1u);
    const auto *last = static_cast<tintoraConfig_s *>(db->configs.items[whole ? 1 : 0]);
    EXPECT_EQ(std::string(last->info), system_db().string());
    // An empty file is no document and says nothing; a broken one is named in a warning.
    EXPECT_EQ(messages().empty(), whole || length == 0) << first_message();
    const char *value = nullptr;
    EXPECT_EQ(
        tintoraDB_GetString(db.get(), "org/zephyrane/tintora/device/camera/[0]/EXIF_model", &value),
        0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, whole ? "LX-5" : "system");
  }
}

TEST_F(HostileTruncated, ToolListsNoDevicesFromABrokenDatabase) {
  for (const size_t length : {size_t{1}, size_t{2}, size_t{100}, size_t{700}, complete_ - 1}) {
    SCOPED_TRACE("database of " + std::to_string(length) + " bytes");
    tried();
    const fs::path db = home_.dir() / "truncated.json";
    write_file(db, document_.substr(0, length));
    const ToolRun run = run_tool({"--db-file", db.string(), "-l"}, home_.dir());
    EXPECT_EQ(run.exit_code, 1) << run.err;  // a reading run fails on a broken database
    EXPECT_EQ(run.out, "") << run.err;
    EXPECT_NE(run.err.find(" is not usable: line "), std::string::npos) << run.err;
    EXPECT_EQ(read_file(db), document_.substr(0, length));  // a listing never writes
  }
}

}  // namespace
}  // namespace tintora::test::hostile
