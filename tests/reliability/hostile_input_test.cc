// Hostile input: documents, key paths, environments and database files made to break the
// library. Each group takes one kind of input through every function that meets it (parser,
// configuration object, database, tool). Each input must give its documented failure or a
// sound result: no crash, no hang, no leak (the sanitizer build checks the last), and whatever
// is accepted must write back as JSON that parses again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/child_exit.hh"
#include "common/message_text.hh"
#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "internal/jtree_limits.hh"
#include "reliability_support.hh"
#include "tintora.h"

namespace tintora::reliability {
namespace {

using tintora::test::DumpJTree;
using tintora::test::JTreeEqual;

// --- the count of hostile inputs, shown once the binary has run --------------------------

size_t &inputs_tried() {
  static size_t count = 0;
  return count;
}

class CountReporter : public ::testing::Environment {
 public:
  void TearDown() override {
    if (inputs_tried()) std::printf("[ hostile  ] %zu hostile inputs tried\n", inputs_tried());
  }
};

[[maybe_unused]] ::testing::Environment *const count_reporter =
    ::testing::AddGlobalTestEnvironment(new CountReporter);

void tried(size_t count = 1) {
  inputs_tried() += count;
}

// --- captured messages of both hooks -----------------------------------------------------

std::vector<std::string> &messages() {
  static std::vector<std::string> captured;
  return captured;
}

int capture(int, const void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  messages().push_back(tintora_test::formatted_text(format, args));
  va_end(args);
  return 0;
}

std::string first_message() {
  return messages().empty() ? std::string() : messages().front();
}

bool reported(const std::string &part) {
  return std::any_of(messages().begin(), messages().end(), [&](const std::string &message) {
    return message.find(part) != std::string::npos;
  });
}

// Every test runs with its own home and with the library's messages captured.
class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    message_hook_ = tintoraMessage_p;
    quor_hook_ = quor_message_p;
    tintoraMessageFuncSet(capture);
    quor_message_func_set(capture);
    messages().clear();
  }
  void TearDown() override {
    tintoraMessageFuncSet(message_hook_);
    quor_message_func_set(quor_hook_);
    messages().clear();
  }

  fs::path system_db() const {
    return home_.dir() / "system" / "color" / "settings" / "tintora.json";
  }

  ScratchHome home_;

 private:
  tintoraMessage_f message_hook_ = nullptr;
  quor_message_f quor_hook_ = nullptr;
};

// --- shared checks -----------------------------------------------------------------------

struct Parsed {
  unique_jtree root;
  std::string error;
};

Parsed parse(const std::string &text) {
  char error[512] = {};
  Parsed parsed{unique_jtree(tintoraJTreeParse(text.c_str(), error, sizeof error)), {}};
  parsed.error = error;
  return parsed;
}

std::string written_json(tintoraJValue *node) {
  int level = 0;
  char *text = nullptr;
  tintoraJTreeToJson(node, &level, &text);
  const std::string written = text ? text : "";
  std::free(text);
  return written;
}

// A tree the library accepted must write back as JSON that parses again and then writes
// the same text (numbers may change their spelling once, as the writer's number form does).
::testing::AssertionResult writes_back_the_same(tintoraJValue *root) {
  const std::string json = written_json(root);
  const Parsed again = parse(json);
  if (!again.root)
    return ::testing::AssertionFailure() << "written form does not parse: " << again.error << "\n"
                                         << json.substr(0, 400);
  if (written_json(again.root.get()) != json)
    return ::testing::AssertionFailure() << "written form changes when read back:\n"
                                         << json.substr(0, 400);
  return ::testing::AssertionSuccess();
}

unique_config config_of(const std::string &text) {
  return unique_config(tintoraConfig_FromMem(text.c_str()));
}

std::string database_of(const std::string &class_name, const std::string &devices) {
  return R"({"org":{"zephyrane":{"tintora":{"device":{")" + class_name + "\":[" + devices +
         "]}}}}}";
}

// One device record, as tintoraConfig_DeviceGet hands it out.
struct Record {
  const char *device_class = nullptr;
  std::vector<std::string> keys;
  std::vector<std::string> values;
};

Record device_record(tintoraConfig_s *config, int position) {
  char **keys = nullptr, **values = nullptr;
  Record record;
  record.device_class =
      tintoraConfig_DeviceGet(config, nullptr, position, &keys, &values, std::malloc);
  if (keys && values) {
    for (size_t i = 0; keys[i]; ++i) {
      record.keys.emplace_back(keys[i]);
      record.values.emplace_back(values[i] ? values[i] : "<NULL>");
    }
    for (size_t i = 0; keys[i] || values[i]; ++i) {
      std::free(keys[i]);
      std::free(values[i]);
    }
  }
  std::free(keys);
  std::free(values);
  return record;
}

// The device as tintoraConfig_DeviceGetJSON writes it alone; must be a whole document.
std::string device_json(tintoraConfig_s *config, int position) {
  char *json = nullptr;
  const char *device_class =
      tintoraConfig_DeviceGetJSON(config, nullptr, position, 0, nullptr, &json, nullptr);
  const std::string text = device_class && json ? json : "";
  std::free(json);
  return text;
}

size_t configs_in(const tintoraDB_s *db) {
  size_t count = 0;
  while (db && db->configs.items && db->configs.items[count]) ++count;
  return count;
}

unique_db open_db(int scope) {
  return unique_db(tintoraDB_NewFrom(nullptr, scope));
}

// The leak check of the sanitizer build; absent (null) in other builds.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

constexpr int kChildLeaked = 99;

// Runs work in a child process that is killed after the limit, so that a call which blocks
// fails the test instead of holding up the suite. The result is the child's exit code,
// kChildLeaked when the sanitizer found a leak in it, or 128 + the signal that ended it
// (SIGALRM: the limit was reached).
int run_bounded(const std::function<int()> &work, unsigned limit_seconds) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(limit_seconds);
    const int result = work();
    // _exit skips the leak check at exit, so the child runs it itself.
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0)
      tintora_test::child_exit(kChildLeaked);
    tintora_test::child_exit(result);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exit_code_of(status);
}

constexpr int kKilledByAlarm = 128 + SIGALRM;

// =========================================================================================
// Truncated documents: every prefix of a small device database.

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
    const ToolRun run = run_tool({"--db-file", db.string(), "-l"}, home_.dir().path());
    EXPECT_EQ(run.exit_code, 1) << run.err;  // a reading run fails on a broken database
    EXPECT_EQ(run.out, "") << run.err;
    EXPECT_NE(run.err.find("no JSON document"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(db), document_.substr(0, length));  // a listing never writes
  }
}

// =========================================================================================
// Bytes the text format does not allow: NUL bytes and invalid UTF-8.

class HostileBytes : public HostileInput {};

// A NUL byte ends the text as the parser sees it: what comes before it decides.
TEST_F(HostileBytes, NulInsideTheTextEndsTheDocumentThere) {
  struct Case {
    std::string text;
    bool loads;
  };
  using namespace std::string_literals;
  const std::string whole = database_of("monitor", R"({"model":"M"})");
  const Case cases[] = {
      {whole + "\0"s, true},          {whole + "\0{garbage"s, true},
      {"\0"s + whole, false},         {whole.substr(0, 40) + "\0"s + whole.substr(40), false},
      {std::string(64, '\0'), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " bytes");
    tried();
    write_file(home_.user_db(), c.text);
    size_t length = 0;
    const unique_text block(tintoraOpenFile(home_.user_db().c_str(), &length));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, c.text.size());
    EXPECT_EQ(std::memcmp(block.get(), c.text.data(), length), 0);
    const unique_db db = open_db(tintoraSCOPE_USER);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(configs_in(db.get()), c.loads ? 1u : 0u);
  }
}

// An escaped NUL character cuts a string or a key there, and the cut text is what is shown
// and written.
TEST_F(HostileBytes, EscapedNulCutsStringsAndKeys) {
  tried(2);
  const unique_config config =
      config_of(database_of("monitor", R"({"mo\u0000del":"AD\u000027", "x":"\u0000"})"));
  ASSERT_NE(config, nullptr);
  const Record record = device_record(config.get(), 0);
  EXPECT_EQ(record.keys, (std::vector<std::string>{"mo", "x"}));
  EXPECT_EQ(record.values, (std::vector<std::string>{"AD", ""}));
  EXPECT_TRUE(writes_back_the_same(config->quor));
  EXPECT_NE(parse(device_json(config.get(), 0)).root, nullptr);
}

// yajl checks that every byte of 0x80 and above starts or continues a sequence of the length
// its lead byte announces. Bytes that break that rule are refused; sequences that keep it
// (overlong forms, surrogates, code points above U+10FFFF) are kept byte for byte and must
// then write back unchanged.
TEST_F(HostileBytes, InvalidUtf8InStringsAndKeys) {
  struct Case {
    const char *name;
    std::string bytes;
    bool refused;
  };
  const Case cases[] = {
      {"0xff", "\xff", true},
      {"0xfe", "\xfe", true},
      {"0xf8 lead of a five-byte form", "\xf8\x88\x80\x80\x80", true},
      {"lone continuation byte", "\x80", true},
      {"two-byte lead at the end", "\xc3", true},
      {"three-byte sequence cut short", "\xe2\x82", true},
      {"four-byte sequence cut short", "\xf0\x9f\x98", true},
      {"lead followed by ASCII", "\xc3(", true},
      {"overlong NUL", "\xc0\x80", false},
      {"overlong slash", "\xe0\x80\xaf", false},
      {"high surrogate", "\xed\xa0\x80", false},
      {"low surrogate", "\xed\xbf\xbf", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
  };
  for (const Case &c : cases) {
    for (const bool in_key : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (in_key ? " in a key" : " in a value"));
      tried();
      const std::string text = "ab" + c.bytes + "cd";
      const std::string member = in_key ? "\"" + text + "\":\"v\"" : "\"k\":\"" + text + "\"";
      const std::string document = database_of("monitor", "{" + member + "}");
      const Parsed parsed = parse(document);
      messages().clear();
      const unique_config config = config_of(document);
      if (c.refused) {
        EXPECT_EQ(parsed.root, nullptr);
        EXPECT_NE(parsed.error.find("UTF8"), std::string::npos) << parsed.error;
        EXPECT_EQ(config, nullptr);
        EXPECT_TRUE(reported("UTF8"));
        continue;
      }
      ASSERT_NE(parsed.root, nullptr) << parsed.error;
      ASSERT_NE(config, nullptr);
      const Record record = device_record(config.get(), 0);
      ASSERT_EQ(record.keys.size(), 1u);
      EXPECT_EQ(in_key ? record.keys[0] : record.values[0], text);
      EXPECT_TRUE(writes_back_the_same(parsed.root.get()));
      const Parsed device = parse(device_json(config.get(), 0));
      ASSERT_NE(device.root, nullptr) << device.error;
    }
  }
}

// Escaped surrogates that pair with nothing still give texts that write back and parse.
TEST_F(HostileBytes, UnpairedEscapedSurrogatesWriteBack) {
  for (const char *escaped :
       {R"(\ud800)", R"(\udc00)", R"(\ud800\u0041)", R"(\udbff\udbff)", R"(\ud83d\ude00)"}) {
    SCOPED_TRACE(escaped);
    tried();
    const std::string document = "{\"" + std::string(escaped) + "\":\"" + escaped + "\"}";
    const Parsed parsed = parse(document);
    ASSERT_NE(parsed.root, nullptr) << parsed.error;
    EXPECT_TRUE(writes_back_the_same(parsed.root.get()));
  }
}

// =========================================================================================
// Numbers beyond the range of int64 and double.

class HostileNumbers : public HostileInput {};

TEST_F(HostileNumbers, OutOfRangeNumbersKeepTheirTextAndDocumentedForms) {
  struct Case {
    const char *text;
    int64_t integer;
    double real;
    uint32_t flags;
    const char *value_text;  // tintoraJValueText
  };
  const double huge = HUGE_VAL;
  const Case cases[] = {
      {"1e400", 1, huge, tintoraJNumberIntValid, "1"},
      {"-1e400", -1, -huge, tintoraJNumberIntValid, "-1"},
      {"99999999999999999999999", INT64_MAX, 1e23, tintoraJNumberDoubleValid, "1e+23"},
      {"-9223372036854775809", INT64_MIN, -9223372036854775808.0, tintoraJNumberDoubleValid,
       "-9.22337e+18"},
      {"-99999999999999999999999e99999", INT64_MIN, -huge, 0, "-9223372036854775808"},
      {"1e-400", 1, 0.0, tintoraJNumberIntValid, "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    tried();
    const std::string document =
        database_of("monitor", "{\"n\":" + std::string(c.text) + ",\"a\":[" + c.text + "]}");
    const unique_config config = config_of(document);
    ASSERT_NE(config, nullptr);
    tintoraJValue *number =
        tintoraJTreeGetValue(config->quor, 0, "org/zephyrane/tintora/device/monitor/[0]/n");
    ASSERT_NE(number, nullptr);
    ASSERT_EQ(number->type, tintoraJTypeNumber);
    EXPECT_STREQ(number->u.number.source, c.text);
    EXPECT_EQ(number->u.number.integer, c.integer);
    EXPECT_EQ(number->u.number.real, c.real);
    EXPECT_EQ(number->u.number.flags, c.flags);
    const unique_text value_text(tintoraJValueText(number, nullptr));
    ASSERT_NE(value_text, nullptr);
    EXPECT_STREQ(value_text.get(), c.value_text);
    // Devices show numbers as the document spells them.
    const Record record = device_record(config.get(), 0);
    EXPECT_EQ(record.values,
              (std::vector<std::string>{c.text, "[\"" + std::string(c.text) + "\"]"}));
    EXPECT_TRUE(writes_back_the_same(config->quor));
    const Parsed device = parse(device_json(config.get(), 0));
    ASSERT_NE(device.root, nullptr) << device.error;
  }
}

// =========================================================================================
// Size: deep nesting, huge strings and keys, huge objects, repeated keys.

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
    const ToolRun run = run_tool({"--db-file", file.string(), "-l"}, home_.dir().path());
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

// =========================================================================================
// Key paths: empty segments, "..", and positions beyond any array.

class HostileKeyPaths : public HostileInput {};

TEST_F(HostileKeyPaths, OddSegmentsFindOrCreateWhatTheSyntaxSays) {
  struct Case {
    const char *path;
    const char *found;         // DumpJTree of the node found without creation
    const char *after_create;  // DumpJTree of the whole tree after a lookup with creation
  };
  // The document: {"a":{"b":1}, "arr":[10,20]}
  // Positions out of the int range are clamped to it, so they lie beyond every array (and
  // never wrap round to a small index); creation at a position always appends.
  const Case cases[] = {
      {"a//b", "(null node)", R"({"a":{"b":1,"":{"b":null}},"arr":[10,20]})"},
      {"/a", "(null node)", R"({"a":{"b":1},"arr":[10,20],"":{"a":null}})"},
      {"a/", "(null node)", R"({"a":{"b":1,"":null},"arr":[10,20]})"},
      {"//", "(null node)", R"({"a":{"b":1},"arr":[10,20],"":{"":{"":null}}})"},
      {"..", "(null node)", R"({"a":{"b":1},"arr":[10,20],"..":null})"},
      {"a/../b", "(null node)", R"({"a":{"b":1,"..":{"b":null}},"arr":[10,20]})"},
      {"arr/[-1]", "(null node)", R"({"a":{"b":1},"arr":{"[-1]":null}})"},
      {"arr/[1]", "20", R"({"a":{"b":1},"arr":[10,20]})"},
      {"arr/[2147483647]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[2147483648]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[4294967296]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[4294967297]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[-2147483649]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[-4294967295]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[99999999999999999999]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"a/[0]", "1", R"({"a":{"b":1},"arr":[10,20]})"},
      {"a/[9]", "(null node)", R"({"a":[null],"arr":[10,20]})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    tried(2);
    const Parsed parsed = parse(R"({"a":{"b":1}, "arr":[10,20]})");
    ASSERT_NE(parsed.root, nullptr);
    EXPECT_EQ(DumpJTree(tintoraJTreeGetValue(parsed.root.get(), 0, c.path)), c.found);
    tintoraJValue *made = tintoraJTreeGetValue(parsed.root.get(), tintoraJFlagCreate, c.path);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(DumpJTree(parsed.root.get()), c.after_create);
    if (!std::strchr(c.path, '[')) {
      EXPECT_EQ(tintoraJTreeGetValue(parsed.root.get(), tintoraJFlagCreate, c.path), made)
          << "a second creation must find the member made by the first";
    }
    EXPECT_TRUE(writes_back_the_same(parsed.root.get()));
  }
}

// The same paths against the database writer and its readers.
TEST_F(HostileKeyPaths, DatabaseFunctionsTakeOddPaths) {
  struct Case {
    const char *path;
    bool sets;  // false: refused, and no file is made
  };
  const Case cases[] = {
      {"a//b", true},
      {"/a", true},
      {"a/", true},
      {"//", true},
      {"/", true},
      {"..", true},
      {"../../x", true},
      {"arr/[-1]", true},
      {"[2147483648]", true},
      {"a/[99999999999999999999]", true},
      {"a/[]/[]", true},
      {"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    tried();
    fs::remove(home_.user_db());
    const int result = tintoraDBSetString(c.path, tintoraSCOPE_USER, "v", nullptr);
    const std::string written = read_file(home_.user_db());
    if (!c.sets) {
      EXPECT_EQ(result, 1);
      EXPECT_FALSE(fs::exists(home_.user_db()));
      continue;
    }
    ASSERT_EQ(result, 0);
    const Parsed parsed = parse(written);
    ASSERT_NE(parsed.root, nullptr) << written;
    // A key path finds what it set; positions append, so they find nothing again.
    if (!std::strchr(c.path, '[') || std::strstr(c.path, "[-1]")) {
      const unique_db db = open_db(tintoraSCOPE_USER);
      const char *value = nullptr;
      EXPECT_EQ(tintoraDB_GetString(db.get(), c.path, &value), 0);
      EXPECT_STREQ(value, "v");
      char *next = tintoraDBSearchEmptyKeyname(c.path, tintoraSCOPE_USER);
      EXPECT_EQ(next, nullptr) << "a string is no array: " << next;
      std::free(next);
    }
    EXPECT_EQ(tintoraDBSetString(c.path, tintoraSCOPE_USER, nullptr, "delete"), 0);
    EXPECT_NE(parse(read_file(home_.user_db())).root, nullptr);
  }
}

// A key path that nests deeper than the parser reads is refused: the file it would write
// could never be read again, and every other key in it would be lost with it.
TEST_F(HostileKeyPaths, DatabaseRefusesAKeyItCouldNotReadBack) {
  ASSERT_EQ(tintoraDBSetString("keep/me", tintoraSCOPE_USER, "1", nullptr), 0);
  // Arrays below one member: written without indentation, so the files stay small.
  const auto deep_path = [](size_t segments) {
    std::string path = "deep";
    for (size_t i = 1; i < segments; ++i) path += "/[0]";
    return path;
  };
  const std::string at_limit = deep_path(tintora::kJTreeMaxDepth);
  const std::string beyond = deep_path(tintora::kJTreeMaxDepth + 1);
  tried(2);
  EXPECT_EQ(tintoraDBSetString(at_limit.c_str(), tintoraSCOPE_USER, "v", nullptr), 0);
  const std::string before = read_file(home_.user_db());
  messages().clear();
  EXPECT_EQ(tintoraDBSetString(beyond.c_str(), tintoraSCOPE_USER, "v", nullptr), 1);
  EXPECT_TRUE(reported("Could not obtain JSON node for"));
  EXPECT_EQ(read_file(home_.user_db()), before);
  const unique_db db = open_db(tintoraSCOPE_USER);
  const char *value = nullptr;
  EXPECT_EQ(tintoraDB_GetString(db.get(), "keep/me", &value), 0);
  EXPECT_STREQ(value, "1");
  EXPECT_EQ(tintoraDB_GetString(db.get(), at_limit.c_str(), &value), 0);
  EXPECT_STREQ(value, "v");
  // Deleting never nests deeper, so it is not refused, however long the path (the levels
  // it makes on the way are taken out again in one walk).
  tried();
  const std::string million = deep_path(1000000);
  EXPECT_EQ(tintoraDBSetString(million.c_str(), tintoraSCOPE_USER, nullptr, "delete"), 0);
  const Parsed after = parse(read_file(home_.user_db()));
  ASSERT_NE(after.root, nullptr);
  EXPECT_NE(tintoraJTreeGetValue(after.root.get(), 0, "keep/me"), nullptr);
}

// =========================================================================================
// The environment of the base-directory search: empty, relative and 100 KB long values.

class HostileEnvironment : public HostileInput {
 protected:
  void SetUp() override {
    HostileInput::SetUp();
    previous_dir_ = fs::current_path();
    fs::current_path(home_.dir().path());  // relative results land in the scratch directory
  }
  void TearDown() override {
    fs::current_path(previous_dir_);
    HostileInput::TearDown();
  }

 private:
  fs::path previous_dir_;
};

TEST_F(HostileEnvironment, OddVariablesGiveAPathOrAnErrorAndTheDatabaseStillOpens) {
  const std::string long_dir = (home_.dir() / std::string(100 * 1024, 'd')).string();
  std::string long_list;
  while (long_list.size() < 100 * 1024) long_list += (home_.dir() / "s:").string();
  struct Case {
    const char *name;
    const char *variable;
    std::optional<std::string> value;
    int scope;
    std::optional<std::string> path;  // tintoraDBGetJSONFile; relative to the scratch dir
  };
  const std::string db = "color/settings/tintora.json";
  const Case cases[] = {
      {"empty config home", "XDG_CONFIG_HOME", "", tintoraSCOPE_USER, std::nullopt},
      {"relative config home", "XDG_CONFIG_HOME", "rel", tintoraSCOPE_USER, std::nullopt},
      {"100 KB config home", "XDG_CONFIG_HOME", long_dir, tintoraSCOPE_USER, long_dir + "/" + db},
      {"unset config home, empty HOME", "XDG_CONFIG_HOME", std::nullopt, tintoraSCOPE_USER,
       ".config/" + db},
      {"empty config dirs", "XDG_CONFIG_DIRS", "", tintoraSCOPE_SYSTEM, std::nullopt},
      {"config dirs of colons", "XDG_CONFIG_DIRS", ":::", tintoraSCOPE_SYSTEM, std::nullopt},
      {"relative config dirs", "XDG_CONFIG_DIRS", "rel:rel2", tintoraSCOPE_SYSTEM, std::nullopt},
      {"100 KB config dirs", "XDG_CONFIG_DIRS", long_list, tintoraSCOPE_SYSTEM,
       (home_.dir() / "s" / db).string()},
      {"100 KB config dirs entry", "XDG_CONFIG_DIRS", long_dir, tintoraSCOPE_SYSTEM,
       long_dir + "/" + db},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const ScopedEnv home("HOME", std::string());
    const ScopedEnv variable(c.variable, c.value);
    messages().clear();
    const unique_text path(tintoraDBGetJSONFile(c.scope));
    EXPECT_EQ(path ? std::optional<std::string>(path.get()) : std::nullopt, c.path);
    EXPECT_EQ(reported("Could not find config"), !c.path);
    const unique_db database = open_db(c.scope);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(configs_in(database.get()), 0u);
    // Writing a key: into the file when there is a place for it, else refused.
    const int result = tintoraDBSetString("org/k", c.scope, "v", nullptr);
    const bool writable = c.path && c.path->size() < PATH_MAX;
    EXPECT_EQ(result, writable ? 0 : 1);
    if (writable) {
      const unique_db reread = open_db(c.scope);
      const char *value = nullptr;
      EXPECT_EQ(tintoraDB_GetString(reread.get(), "org/k", &value), 0);
      EXPECT_STREQ(value, "v");
    }
  }
}

TEST_F(HostileEnvironment, HomeAndDataVariablesThroughTheSearch) {
  const std::string long_dir = (home_.dir() / std::string(100 * 1024, 'h')).string();
  struct Case {
    const char *variable;
    std::string value;
    xdg_kind kind;
    xdg_mode mode;
    int count;  // 0: an error
  };
  const Case cases[] = {
      {"HOME", "", xdg_kind_data, xdg_mode_write, 1},
      {"HOME", "rel", xdg_kind_data, xdg_mode_write, 1},
      {"HOME", long_dir, xdg_kind_data, xdg_mode_write, 1},
      {"HOME", long_dir, xdg_kind_config, xdg_mode_read, 0},
      {"XDG_DATA_HOME", "", xdg_kind_data, xdg_mode_write, 0},
      {"XDG_DATA_HOME", "rel", xdg_kind_data, xdg_mode_write, 0},
      {"XDG_DATA_HOME", long_dir, xdg_kind_data, xdg_mode_write, 1},
      {"XDG_DATA_HOME", long_dir, xdg_kind_data, xdg_mode_read, 0},
      {"XDG_DATA_DIRS", "", xdg_kind_data, xdg_mode_read, 0},
      {"XDG_DATA_DIRS", ":", xdg_kind_data, xdg_mode_read, 0},
      {"XDG_DATA_DIRS", long_dir + ":" + long_dir, xdg_kind_data, xdg_mode_read, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value.substr(0, 40));
    tried();
    const ScopedEnv data_home("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv variable(c.variable, c.value);
    int error = xdg_err_ok;
    char **paths = nullptr;
    const int count = basedir_search(&error, &paths, c.kind, c.mode, xdg_scope_user, "x/y.json");
    EXPECT_EQ(count, c.count) << xdg_errstr(error);
    EXPECT_EQ(paths == nullptr, count == 0);
    EXPECT_EQ(error == xdg_err_ok, count > 0);
    xdg_free(paths, count);
  }
}

TEST_F(HostileEnvironment, ToolWithOddVariables) {
  struct Case {
    const char *name;
    std::string value;
    int exit_code;
  };
  const Case cases[] = {
      {"empty", "", 7},
      {"relative", "rel", 7},
      {"100 KB", (home_.dir() / std::string(100 * 1024, 'd')).string(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const ScopedEnv variable("XDG_CONFIG_HOME", c.value);
    const ToolRun run = run_tool({"-l"}, home_.dir().path());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err.substr(0, 400);
    EXPECT_EQ(run.out, "");
  }
}

// =========================================================================================
// A database path that names no regular file: a directory, a FIFO, a dangling link.

class HostileFileKinds : public HostileInput {
 protected:
  enum class Kind { directory, fifo, dangling_link, link_loop, below_a_file };

  // Puts the kind of file at path (for below_a_file: a regular file where its directory
  // should be), after clearing whatever an earlier kind left there.
  static void make(Kind kind, const fs::path &path) {
    const fs::path directory = path.parent_path();
    if (fs::exists(directory) && !fs::is_directory(directory)) fs::remove(directory);
    fs::remove_all(path);
    fs::create_directories(directory);
    switch (kind) {
      case Kind::directory:
        fs::create_directory(path);
        break;
      case Kind::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Kind::dangling_link:
        fs::create_symlink(directory / "nowhere", path);
        break;
      case Kind::link_loop:
        fs::create_symlink(path.filename(), path);
        break;
      case Kind::below_a_file:
        fs::remove_all(directory);
        write_file(directory, "a file where a directory should be");
        break;
    }
  }
  static const char *name(Kind kind) {
    switch (kind) {
      case Kind::directory:
        return "directory";
      case Kind::fifo:
        return "FIFO";
      case Kind::dangling_link:
        return "dangling link";
      case Kind::link_loop:
        return "link to itself";
      case Kind::below_a_file:
        return "below a regular file";
    }
    return "";
  }
  // Whether the kind of file is still at path after a write to it. Only a dangling link gets
  // its target made, and stays a link.
  static bool left_in_place(Kind kind, const fs::path &path) {
    const fs::file_status status = fs::symlink_status(path);
    switch (kind) {
      case Kind::directory:
        return fs::is_directory(status);
      case Kind::fifo:
        return fs::is_fifo(status);
      case Kind::dangling_link:
      case Kind::link_loop:
        return fs::is_symlink(status);
      case Kind::below_a_file:
        return fs::is_regular_file(path.parent_path());
    }
    return false;
  }
  static constexpr Kind kKinds[] = {Kind::directory, Kind::fifo, Kind::dangling_link,
                                    Kind::link_loop, Kind::below_a_file};
  static constexpr unsigned kLimitSeconds = 20;
};

// Reading and loading refuse the path; none of them waits for a writer that never comes.
TEST_F(HostileFileKinds, ReadingAndLoadingRefuseThePath) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    tried();
    make(kind, home_.user_db());
    const std::string path = home_.user_db().string();
    const int outcome = run_bounded(
        [&] {
          size_t length = 1;
          char *block = tintoraOpenFile(path.c_str(), &length);
          const bool refused = block == nullptr && length == 0;
          std::free(block);
          tintoraDB_s *db = tintoraDB_NewFrom(nullptr, tintoraSCOPE_USER);
          const bool empty = db && configs_in(db) == 0;
          tintoraDB_Release(&db);
          return refused && empty && tintoraIsFileFull_(path.c_str(), "r") == 0 ? 0 : 1;
        },
        kLimitSeconds);
    EXPECT_EQ(outcome, 0) << (outcome == kKilledByAlarm ? "blocked" : "not refused");
  }
}

// Writing a key does not wait either; it either replaces the path with a file that holds the
// key, or fails and leaves the path as it was.
TEST_F(HostileFileKinds, WritingAKeyNeverBlocks) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    tried();
    make(kind, home_.user_db());
    const int outcome = run_bounded(
        [] { return tintoraDBSetString("org/k", tintoraSCOPE_USER, "v", nullptr); }, kLimitSeconds);
    ASSERT_NE(outcome, kKilledByAlarm) << "blocked";
    EXPECT_EQ(outcome, kind == Kind::dangling_link ? 0 : 1);
    EXPECT_TRUE(left_in_place(kind, home_.user_db()));
    if (kind == Kind::dangling_link) {
      EXPECT_NE(parse(read_file(home_.user_db())).root, nullptr);
    }
  }
}

// A pipe is read whenever a writer holds it open, however long the writer takes; a writer
// that leaves without writing leaves an empty text.
TEST_F(HostileFileKinds, PipesWithAWriterAreReadToTheirEnd) {
  struct Case {
    const char *name;
    std::chrono::milliseconds pause;  // of the writer, after opening
    std::string text;
  };
  const Case cases[] = {
      {"writer leaves at once", std::chrono::milliseconds(0), ""},
      {"writer longer silent than a reader waits for one", std::chrono::milliseconds(1300),
       R"({"a":1})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tried();
    const fs::path fifo = home_.dir() / "pipe";
    make(Kind::fifo, fifo);
    const int outcome = run_bounded(
        [&] {
          std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            std::this_thread::sleep_for(c.pause);
            const bool written =
                ::write(fd, c.text.data(), c.text.size()) == static_cast<ssize_t>(c.text.size());
            ::close(fd);
            if (!written) tintora_test::child_exit(2);
          });
          size_t length = 0;
          char *block = tintoraOpenFile(fifo.c_str(), &length);
          writer.join();
          const bool same = block && std::string(block, length) == c.text;
          std::free(block);
          return same ? 0 : 1;
        },
        kLimitSeconds);
    EXPECT_EQ(outcome, 0) << (outcome == kKilledByAlarm ? "blocked" : "read something else");
  }
}

TEST_F(HostileFileKinds, ToolRefusesThePathAndEnds) {
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    tried(2);
    const fs::path path = home_.dir() / "odd" / "db.json";
    make(kind, path);
    ToolLimits limits;
    limits.timeout_seconds = kLimitSeconds;
    const ToolRun run = run_tool({"--db-file", path.string(), "-l"}, home_.dir().path(), limits);
    ASSERT_NE(run.exit_code, kKilledByAlarm) << "blocked";
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the named database could not be read
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Could not open file"), std::string::npos) << run.err;

    // Adding devices writes the file back, which only the dangling link allows.
    const ToolRun add =
        run_tool({"--db-file", path.string(), "-a", "-f",
                  (fs::path(TINTORA_SOURCE_DIR) / "examples" / "devices.json"), "-w"},
                 home_.dir().path(), limits);
    ASSERT_NE(add.exit_code, kKilledByAlarm) << "blocked";
    EXPECT_EQ(add.exit_code, kind == Kind::dangling_link ? 0 : 1) << add.err;
    EXPECT_TRUE(left_in_place(kind, path));
    if (kind == Kind::dangling_link) {
      EXPECT_EQ(device_summary(read_file(path)), device_summary(example_database()));
    }
  }
}

}  // namespace
}  // namespace tintora::reliability
