// Adding, changing and removing devices of a configuration object in place.
#include <climits>
#include <string>

#include "tintora_config/config_test_support.hh"
#include "tintora_config/device_document.hh"

namespace tintora::test {
namespace {

// The document of an object as compact JSON, numbers as they are spelled, so that a number
// that turned into a text (or the other way round) shows.
std::string compact(const tintoraConfig_s *config) {
  std::string out;
  tintora::config::append_json_value(out, config->quor);
  return out;
}

tintora::unique_config config_of(const std::string &text) {
  tintora::unique_config config(tintoraConfig_FromMem(text.c_str()));
  EXPECT_TRUE(config) << text;
  return config;
}

std::string devices(const std::string &classes) {
  return R"({"org":{"zephyrane":{"tintora":{"device":{)" + classes + "}}}}}";
}

// The value text DeviceGet gives the (first) member key of the device at position, or "(none)".
std::string member_text(tintoraConfig_s *config, const char **classes, int position,
                        const std::string &key) {
  char **keys = nullptr;
  char **values = nullptr;
  std::string found = "(none)";
  if (!tintoraConfig_DeviceGet(config, classes, position, &keys, &values, nullptr)) return found;
  for (int j = 0; values && values[j]; ++j)
    if (keys[j] && key == keys[j] && found == "(none)") found = values[j];
  for (int j = 0; values && values[j]; ++j) {
    std::free(keys[j]);
    std::free(values[j]);
  }
  std::free(keys);
  std::free(values);
  return found;
}

struct AddCase {
  const char *what;
  std::string document;
  const char *device_class;
  int expected_position;
  std::string expected_document;
};

const std::string kNew = R"({"id":"new","gamma":2.20})";

const AddCase kAddCases[] = {
    {"an empty document gets the chain and the class", "{}", "monitor", 0,
     devices(R"("monitor":[)" + kNew + "]")},
    {"the missing part of a chain is made below what is there",
     R"({"a":1,"org":{"b":[],"zephyrane":{}}})", "printer", 0,
     R"({"a":1,"org":{"b":[],"zephyrane":{"tintora":{"device":{"printer":[)" + kNew + "]}}}}}"},
    {"a missing class is added last in the device node, numbered by the class list",
     devices(R"("camera":[{"id":"c"}],"monitor":[{"id":"m"}])"), "scanner", 1,
     devices(R"("camera":[{"id":"c"}],"monitor":[{"id":"m"}],"scanner":[)" + kNew + "]")},
    {"a device is appended to its class",
     devices(R"("monitor":[{"id":"m0"},{"id":"m1"}],"printer":[{"id":"p"}])"), "monitor", 2,
     devices(R"("monitor":[{"id":"m0"},{"id":"m1"},)" + kNew + R"(],"printer":[{"id":"p"}])")},
    {"the devices of the classes listed before count",
     devices(R"("monitor":[{"id":"m0"},{"id":"m1"}],"printer":[{"id":"p"}])"), "printer", 3,
     devices(R"("monitor":[{"id":"m0"},{"id":"m1"}],"printer":[{"id":"p"},)" + kNew + "]")},
    {"an empty class array takes it", devices(R"("scanner":[],"monitor":[{"id":"m"}])"), "scanner",
     1, devices(R"("scanner":[)" + kNew + R"(],"monitor":[{"id":"m"}])")},
    {"a class member that is not an array in another class does not count",
     devices(R"("monitor":{"not":"an array"},"camera":[])"), "camera", 0,
     devices(R"("monitor":{"not":"an array"},"camera":[)" + kNew + "]")},
    {"where the chain repeats a key, the first member counts",
     R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[]}}}},"org":"second"})", "monitor", 0,
     R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)" + kNew +
         R"(]}}}},"org":"second"})"},
};

TEST(DeviceAdd, AppendsTheDeviceToItsClassAndMakesWhatIsMissing) {
  MessageRecorder messages;
  for (const AddCase &c : kAddCases) {
    SCOPED_TRACE(c.what);
    const tintora::unique_config config = config_of(c.document);
    EXPECT_EQ(tintoraConfig_DeviceAdd(config.get(), nullptr, c.device_class, kNew.c_str()),
              c.expected_position);
    EXPECT_EQ(compact(config.get()), c.expected_document);
    EXPECT_EQ(member_text(config.get(), nullptr, c.expected_position, "id"), "new");
  }
  EXPECT_TRUE(messages.messages().empty());
}

TEST(DeviceAdd, NumbersInTheCallersClassList) {
  const tintora::unique_config config =
      config_of(devices(R"("monitor":[{"id":"m"}],"lamp":[{"id":"l0"}])"));
  const char *lamps_first[] = {"lamp", "monitor", nullptr};
  EXPECT_EQ(tintoraConfig_DeviceAdd(config.get(), lamps_first, "lamp", R"({"id":"l1"})"), 1);
  EXPECT_EQ(tintoraConfig_DeviceAdd(config.get(), lamps_first, "monitor", R"({"id":"m1"})"), 3);
  EXPECT_EQ(member_text(config.get(), lamps_first, 1, "id"), "l1");
  EXPECT_EQ(member_text(config.get(), lamps_first, 3, "id"), "m1");
  EXPECT_EQ(tintoraConfig_DevicesCount(config.get(), lamps_first), 4);
}

struct RefusedAdd {
  const char *what;
  std::string document;
  const char *device_class;
  const char *device;
};

const RefusedAdd kRefusedAdds[] = {
    {"a device that is an array", "{}", "monitor", "[{}]"},
    {"a device that is a text", "{}", "monitor", R"("monitor")"},
    {"a device that is not JSON", "{}", "monitor", R"({"id":)"},
    {"an empty device text", "{}", "monitor", ""},
    {"a class the list does not name", "{}", "lamp", "{}"},
    {"a document whose top is an array", "[]", "monitor", "{}"},
    {"a chain member that is a text", R"({"org":{"zephyrane":"x"}})", "monitor", "{}"},
    {"a device node that is an array", R"({"org":{"zephyrane":{"tintora":{"device":[]}}}})",
     "monitor", "{}"},
    {"a class member that is an object", devices(R"("monitor":{})"), "monitor", "{}"},
    {"a class member that is a number", devices(R"("monitor":1)"), "monitor", "{}"},
    {"a repeated chain key whose first member is not an object",
     R"({"org":1,"org":{"zephyrane":{}}})", "monitor", "{}"},
};

TEST(DeviceAdd, RefusesWithAWarningAndLeavesTheDocument) {
  for (const RefusedAdd &c : kRefusedAdds) {
    SCOPED_TRACE(c.what);
    const tintora::unique_config config = config_of(c.document);
    const std::string before = compact(config.get());
    MessageRecorder messages;
    EXPECT_EQ(tintoraConfig_DeviceAdd(config.get(), nullptr, c.device_class, c.device), -1);
    EXPECT_EQ(compact(config.get()), before);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
  }
}

TEST(DeviceAdd, NullArgumentsAreWarnedAbout) {
  const tintora::unique_config config = config_of("{}");
  MessageRecorder messages;
  EXPECT_EQ(tintoraConfig_DeviceAdd(nullptr, nullptr, "monitor", "{}"), -1);
  EXPECT_EQ(tintoraConfig_DeviceAdd(config.get(), nullptr, nullptr, "{}"), -1);
  EXPECT_EQ(tintoraConfig_DeviceAdd(config.get(), nullptr, "monitor", nullptr), -1);
  EXPECT_EQ(messages.messages().size(), 3u);
  EXPECT_EQ(compact(config.get()), "{}");
}

// One device with a member of every kind; a repeated key k.
const std::string kSetDocument = devices(
    R"("scanner":[{"id":"s"}],)"
    R"("monitor":[{"a":"1","b":2.50,"c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null}},)"
    R"("only a text"])");

struct SetCase {
  const char *what;
  const char *key;
  const char *value;
  std::string expected_monitor;
};

const SetCase kSetCases[] = {
    {"a text replaces a number in its place", "b", R"("2.2")",
     R"({"a":"1","b":"2.2","c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null}})"},
    {"a number replaces a text and stays a number", "a", "1.0",
     R"({"a":1.0,"b":2.50,"c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null}})"},
    {"true, with blanks around it", "a", " true ",
     R"({"a":true,"b":2.50,"c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null}})"},
    {"a new member goes last", "new", R"({"x":[false,null,-0.5e3]})",
     R"({"a":"1","b":2.50,"c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null},)"
     R"("new":{"x":[false,null,-0.5e3]}})"},
    {"a repeated key: the first member takes the value", "k", "null",
     R"({"a":"1","b":2.50,"c":true,"k":null,"d":[1,"x"],"k":"second","e":{"f":null}})"},
    {"a removal takes one member out", "d", nullptr,
     R"({"a":"1","b":2.50,"c":true,"k":"first","k":"second","e":{"f":null}})"},
    {"a removal of a repeated key takes every member of it out", "k", nullptr,
     R"({"a":"1","b":2.50,"c":true,"d":[1,"x"],"e":{"f":null}})"},
    {"an empty key is a key", "", "[]",
     R"({"a":"1","b":2.50,"c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null},"":[]})"},
};

TEST(DeviceSet, SetsOneMemberAndKeepsEveryOtherAsItWas) {
  MessageRecorder messages;
  for (const SetCase &c : kSetCases) {
    SCOPED_TRACE(c.what);
    const tintora::unique_config config = config_of(kSetDocument);
    const std::string before = compact(config.get());
    EXPECT_EQ(tintoraConfig_DeviceSet(config.get(), nullptr, 0, c.key, c.value), 0);
    std::string expected = before;
    const std::string old_monitor =
        R"({"a":"1","b":2.50,"c":true,"k":"first","d":[1,"x"],"k":"second","e":{"f":null}})";
    expected.replace(expected.find(old_monitor), old_monitor.size(), c.expected_monitor);
    EXPECT_EQ(compact(config.get()), expected);
  }
  EXPECT_TRUE(messages.messages().empty());
}

TEST(DeviceSet, TheObjectsQueriesSeeTheChange) {
  const tintora::unique_config config = config_of(kSetDocument);
  ASSERT_EQ(tintoraConfig_DeviceSet(config.get(), nullptr, 0, "k", "7"), 0);
  ASSERT_EQ(tintoraConfig_DeviceSet(config.get(), nullptr, 2, "id", R"("s2")"), 0);
  EXPECT_EQ(member_text(config.get(), nullptr, 0, "k"), "7");
  EXPECT_EQ(tintoraConfig_DeviceFind(config.get(), nullptr, 0, R"({"k":7})"), 0);
  EXPECT_EQ(tintoraConfig_DeviceFind(config.get(), nullptr, 0, R"({"id":"s2"})"), 2);
  const char *value = nullptr;
  EXPECT_EQ(
      tintoraConfig_GetString(config.get(), "org/zephyrane/tintora/device/monitor/[0]/k", &value),
      0);
  EXPECT_STREQ(value, "7");
}

struct RefusedSet {
  const char *what;
  int position;
  const char *key;
  const char *value;
  size_t warnings;
};

const RefusedSet kRefusedSets[] = {
    {"no device at a negative position", -1, "a", "1", 0},
    {"no device behind the last", 3, "a", "1", 0},
    {"no device far behind the last", INT_MAX, "a", "1", 0},
    {"a device that is not an object", 1, "a", "1", 1},
    {"a value that is not JSON", 0, "a", "x", 1},
    {"a text without quotes", 0, "a", "\"x", 1},
    {"two values", 0, "a", "1 2", 1},
    {"an empty value text", 0, "a", "", 1},
    {"a blank value text", 0, "a", "  ", 1},
    {"a removal of a member that is not there", 0, "z", nullptr, 0},
    {"a NULL key", 0, nullptr, "1", 1},
};

TEST(DeviceSet, RefusesAndLeavesTheDocument) {
  for (const RefusedSet &c : kRefusedSets) {
    SCOPED_TRACE(c.what);
    const tintora::unique_config config = config_of(kSetDocument);
    const std::string before = compact(config.get());
    MessageRecorder messages;
    EXPECT_EQ(tintoraConfig_DeviceSet(config.get(), nullptr, c.position, c.key, c.value), 1);
    EXPECT_EQ(compact(config.get()), before);
    EXPECT_EQ(messages.messages().size(), c.warnings);
  }
  MessageRecorder messages;
  EXPECT_EQ(tintoraConfig_DeviceSet(nullptr, nullptr, 0, "a", "1"), 1);
  EXPECT_EQ(messages.messages().size(), 1u);
}

TEST(DeviceRemove, RemovesTheDeviceAndTheLaterOnesMoveUp) {
  const tintora::unique_config config = config_of(kSetDocument);
  const char *scanners_first[] = {"scanner", "monitor", nullptr};
  EXPECT_EQ(tintoraConfig_DeviceRemove(config.get(), scanners_first, 1), 0);
  EXPECT_EQ(compact(config.get()), devices(R"("scanner":[{"id":"s"}],"monitor":["only a text"])"));
  EXPECT_EQ(tintoraConfig_DeviceRemove(config.get(), nullptr, 0), 0);  // not an object: removed
  EXPECT_EQ(tintoraConfig_DeviceRemove(config.get(), nullptr, 0), 0);
  // The class arrays stay, empty.
  EXPECT_EQ(compact(config.get()), devices(R"("scanner":[],"monitor":[])"));

  MessageRecorder messages;
  EXPECT_EQ(tintoraConfig_DeviceRemove(config.get(), nullptr, 0), 1);
  EXPECT_EQ(tintoraConfig_DeviceRemove(config.get(), nullptr, -1), 1);
  EXPECT_EQ(tintoraConfig_DeviceRemove(nullptr, nullptr, 0), 1);
  const tintora::unique_config without_devices = config_of(R"({"a":[1]})");
  EXPECT_EQ(tintoraConfig_DeviceRemove(without_devices.get(), nullptr, 0), 1);
  EXPECT_EQ(compact(without_devices.get()), R"({"a":[1]})");
  EXPECT_TRUE(messages.messages().empty());
}

TEST(DeviceEdits, AddSetAndRemoveTogetherKeepTheNumberingOfDeviceGet) {
  const tintora::unique_config config = config_of("{}");
  for (const char *device_class : {"printer", "monitor", "camera", "monitor"})
    ASSERT_GE(
        tintoraConfig_DeviceAdd(config.get(), nullptr, device_class,
                                (std::string(R"({"class":")") + device_class + "\"}").c_str()),
        0);
  ASSERT_EQ(tintoraConfig_DevicesCount(config.get(), nullptr), 4);
  const char *expected[] = {"monitor", "monitor", "printer", "camera"};
  for (int position = 0; position < 4; ++position) {
    ASSERT_EQ(tintoraConfig_DeviceSet(config.get(), nullptr, position, "n",
                                      std::to_string(position).c_str()),
              0);
    EXPECT_STREQ(
        tintoraConfig_DeviceGet(config.get(), nullptr, position, nullptr, nullptr, nullptr),
        expected[position]);
  }
  ASSERT_EQ(tintoraConfig_DeviceRemove(config.get(), nullptr, 1), 0);
  EXPECT_EQ(member_text(config.get(), nullptr, 1, "n"), "2");
  EXPECT_EQ(member_text(config.get(), nullptr, 2, "class"), "camera");
}

}  // namespace
}  // namespace tintora::test
