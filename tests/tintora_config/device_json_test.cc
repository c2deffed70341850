// The device database JSON text of one device: exact pieces, chaining, and texts that always
// read back as the device they were made of.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/tree_equal.hh"
#include "config_test_support.hh"
#include "tintora_config/device_document.hh"

namespace tintora::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The text up to the first member: the root, four nested objects down to the device node, then the
// class array and its first device. The %s is no printf format; head() replaces it. The tests
// compare whole texts, so each space and newline counts.
constexpr const char *kHead =
    "{\n  \"org\": {\n    \"zephyrane\": {\n      \"tintora\": {\n        \"device\": {\n"
    "          \"%s\": [{\n";
// Closes in reverse what kHead opened: the device, the class array, then five objects. It starts
// with the text of kClose, so a finished document and one to be continued differ only after that
// brace.
constexpr const char *kTail = "            }\n          ]\n        }\n      }\n    }\n  }\n}\n";
// Ends the device alone, without a newline, because a following join text brings its own comma or
// line break.
constexpr const char *kClose = "            }";
// Follows kClose directly: the comma lands behind the closing brace, and the next device opens in
// the same class array.
constexpr const char *kSameClassJoin = ",\n            {\n";

// The name goes in as it is, without JSON escaping, so this serves only for plain names such as
// "monitor"; the escaping test spells out its own fragments.
std::string head(const std::string &class_name) {
  std::string text = kHead;
  text.replace(text.find("%s"), 2, class_name);
  return text;
}

// Ends the class array of the previous device and opens another in the same device node. Like
// kSameClassJoin it is placed behind kClose, hence the newline in front.
std::string new_class_join(const std::string &class_name) {
  return "\n          ],\n          \"" + class_name + "\": [{\n";
}

// The device JSON text of a position, made with malloc, and the class name returned.
struct DeviceJson {
  // Kept as the pointer the library returned, not as a string: chained calls pass it back as the
  // previous class, and that is compared by address.
  const char *class_name = nullptr;
  std::string text;
};

// With the defaults this asks for a complete document over the built-in classes. Flag 1 leaves out
// the head and flag 2 ends with kClose instead of kTail; a previous class matters only together
// with flag 1.
DeviceJson device_json(tintoraConfig_s *config, int pos, int flags = 0,
                       const char *previous = nullptr, const char **classes = nullptr) {
  char *json = nullptr;
  DeviceJson result;
  result.class_name =
      tintoraConfig_DeviceGetJSON(config, classes, pos, flags, previous, &json, std::malloc);
  // The pointer starts as null, so a call that writes nothing leaves an empty text here, and
  // std::free accepts the null.
  if (json) result.text = json;
  std::free(json);
  return result;
}

// Reports a failed parse with the parser's message and the whole text, but goes on, since a fatal
// assertion cannot be used in a function that returns a value. Callers must therefore check the
// tree for null before they use it.
unique_jtree parse(const std::string &text) {
  char error[256];
  unique_jtree tree(tintoraJTreeParse(text.c_str(), error, sizeof error));
  EXPECT_NE(tree, nullptr) << error << "\n" << text;
  return tree;
}

// Finds a device by class and by its index within that class, not by its position across classes.
// The result points into the tree and lives no longer than it. The cast is there only because the
// lookup takes a non-const root.
const tintoraJValue *device_in(const tintoraJValue *root, const std::string &class_name,
                               int index) {
  return tintoraJTreeGetValuef(const_cast<tintoraJValue *>(root), 0,
                               "org/zephyrane/tintora/device/%s/[%d]", class_name.c_str(), index);
}

// True for an empty array too, so [] is then compared as an array of zero strings. The caller must
// have checked that the node is an array, because the union is read without a look at its type.
bool all_texts(const tintoraJValue &array) {
  for (size_t i = 0; i < array.u.array.count; ++i) {
    const tintoraJValue *element = array.u.array.values[i];
    if (element->type != tintoraJTypeString && element->type != tintoraJTypeNumber) return false;
  }
  return true;
}

// Only for strings and numbers. A number gives its source spelling, so 1.0 is expected as "1.0"
// and not as "1".
const char *text_of(const tintoraJValue &node) {
  return node.type == tintoraJTypeString ? node.u.text : node.u.number.source;
}

// The written device must be the source device as its JSON text shows it: strings and numbers
// as strings of their text, arrays of those as arrays of such strings, everything else as it
// was; every member, one with an empty key too.
void expect_written_as(const tintoraJValue *source, const tintoraJValue *written) {
  // The written node may be null when the lookup failed, and that ends the comparison here. The
  // source is dereferenced unchecked, so callers must name a device that exists.
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->type, tintoraJTypeObject);
  // A device that is, say, a plain string has no members to write and must come out as an empty
  // object.
  if (source->type != tintoraJTypeObject) {
    EXPECT_EQ(written->u.object.count, 0u);
    return;
  }
  const size_t count = source->u.object.count;
  // Has to be fatal: the loop below indexes both objects with the same j. Comparing by index also
  // makes the member order part of the check.
  ASSERT_EQ(written->u.object.count, count);
  for (size_t j = 0; j < count; ++j) {
    const char *key = source->u.object.keys[j];
    SCOPED_TRACE(key);
    EXPECT_STREQ(written->u.object.keys[j], key);
    const tintoraJValue &value = *source->u.object.values[j];
    const tintoraJValue &copy = *written->u.object.values[j];
    if (value.type == tintoraJTypeString || value.type == tintoraJTypeNumber) {
      ASSERT_EQ(copy.type, tintoraJTypeString);
      EXPECT_STREQ(copy.u.text, text_of(value));
    } else if (value.type == tintoraJTypeArray && all_texts(value)) {
      // An array such as ["p",2,"q"] must come back as ["p","2","q"]: same length and order, with
      // the number turned into a string.
      ASSERT_EQ(copy.type, tintoraJTypeArray);
      ASSERT_EQ(copy.u.array.count, value.u.array.count);
      for (size_t i = 0; i < value.u.array.count; ++i) {
        ASSERT_EQ(copy.u.array.values[i]->type, tintoraJTypeString);
        EXPECT_STREQ(copy.u.array.values[i]->u.text, text_of(*value.u.array.values[i]));
      }
    } else {
      // Booleans, null, objects and arrays holding any of these keep their JSON types, so the 2 in
      // a mixed array stays a number instead of becoming "2".
      EXPECT_TRUE(tintora::test::JTreeEqual(&value, &copy, {.number_source = true}));
    }
  }
}

TEST(DeviceJson, OneDeviceIsACompleteDocumentInTheFixedLayout) {
  unique_config config(tintoraConfig_FromMem(
      device_document("\"monitor\":[{\"a\":\"x\",\"n\":1.0,\"arr\":[\"p\",2,\"q\"]}]").c_str()));
  ASSERT_NE(config, nullptr);
  const DeviceJson json = device_json(config.get(), 0);
  EXPECT_STREQ(json.class_name, "monitor");
  // Pins the layout: members are indented by 14 spaces, a colon is followed by one space, array
  // elements have no space between them, and the last member has no comma before the tail.
  EXPECT_EQ(json.text, head("monitor") +
                           "              \"a\": \"x\",\n"
                           "              \"n\": \"1.0\",\n"
                           "              \"arr\": [\"p\",\"2\",\"q\"]\n" +
                           kTail);
}

// One monitor at position 0 and one printer at position 1, the smallest document that has both a
// device to join and a change of class.
class DeviceJsonJoins : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.reset(tintoraConfig_FromMem(
        device_document("\"monitor\":[{\"k\":\"v\"}],\"printer\":[{\"a\":\"1\",\"b\":\"2\"}]")
            .c_str()));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the config
    // without checking it again.
    ASSERT_NE(config_, nullptr);
    // Taken from the built-in class table because the join depends on this very address; a literal
    // "monitor" could have another one.
    monitor_ = tintoraConfigGetDeviceClasses(nullptr, &count_)[0];
  }
  unique_config config_;
  const char *monitor_ = nullptr;
  int count_ = 0;
};

// The flags add up: 3 means no head and no tail. With flag 1 but no previous class there is
// neither head nor join, so the text starts right at the first member.
TEST_F(DeviceJsonJoins, FlagsChooseHeadOrJoinAndCloseOrTail) {
  const std::string member = "              \"k\": \"v\"\n";
  // An array of its own, since the compiler may merge equal string literals but never gives this
  // array the address of another object.
  char monitor_copy[] = "monitor";
  struct Case {
    int flags;
    const char *previous;
    std::string expected;
  } cases[] = {
      {0, nullptr, head("monitor") + member + kTail},
      {2, nullptr, head("monitor") + member + kClose},
      {0, monitor_, head("monitor") + member + kTail},  // no join without flag 1
      {1, nullptr, member + kTail},
      {3, nullptr, member + kClose},
      {3, monitor_, kSameClassJoin + member + kClose},
      {1, monitor_, kSameClassJoin + member + kTail},
      // Classes compare by pointer: the same name elsewhere starts a new class array.
      {3, monitor_copy, new_class_join("monitor") + member + kClose},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "flags " << c.flags << " previous " << (c.previous ? c.previous : "none"));
    const DeviceJson json = device_json(config_.get(), 0, c.flags, c.previous);
    // Compares addresses, not characters: the returned class must be the table entry itself, or it
    // could not serve as the previous class of the next call.
    EXPECT_EQ(json.class_name, monitor_);
    EXPECT_EQ(json.text, c.expected);
  }
}

TEST_F(DeviceJsonJoins, LastMemberLineHasNoComma) {
  // Position 1 is the printer. Its class differs from monitor_, so the text starts with a new
  // class array instead of a comma and a brace.
  const DeviceJson json = device_json(config_.get(), 1, 3, monitor_);
  EXPECT_EQ(json.text, new_class_join("printer") +
                           "              \"a\": \"1\",\n"
                           "              \"b\": \"2\"\n" +
                           kClose);
}

// The calling order for several devices: flag 2 for the first (head, left open), 3 for those
// between (join, left open) and 1 for the last (join and tail). Each call gets the class returned
// by the one before it, which decides between extending the array and starting another.
TEST(DeviceJson, ChainedDevicesMakeOneValidDocument) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  const DeviceJson first = device_json(config.get(), 0, 2);
  const DeviceJson second = device_json(config.get(), 1, 3, first.class_name);
  // Position 2 is skipped on purpose: it is the printer entry that is no object. The chain thus
  // goes from monitor to printer at position 3.
  const DeviceJson third = device_json(config.get(), 3, 1, second.class_name);
  const unique_jtree tree = parse(first.text + second.text + third.text);
  ASSERT_NE(tree, nullptr);
  const tintoraJValue *device_node =
      tintoraJTreeGetValue(tree.get(), 0, "org/zephyrane/tintora/device");
  ASSERT_NE(device_node, nullptr);
  ASSERT_EQ(device_node->u.object.count, 2u);
  EXPECT_STREQ(device_node->u.object.keys[0], "monitor");
  EXPECT_EQ(device_node->u.object.values[0]->u.array.count, 2u);
  EXPECT_STREQ(device_node->u.object.keys[1], "printer");
  EXPECT_EQ(device_node->u.object.values[1]->u.array.count, 1u);
  expect_written_as(device_in(config->quor, "monitor", 1), device_in(tree.get(), "monitor", 1));
  // The indexes differ because the skipped entry was never written: the second printer of the
  // source is the first in the new document.
  expect_written_as(device_in(config->quor, "printer", 1), device_in(tree.get(), "printer", 0));
}

TEST(DeviceJson, EveryFixtureDeviceReadsBackAsItself) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  // Adds "plotter" to the other classes. The fixture has 2 monitors, no scanner, 2 printers, 2
  // cameras and 1 plotter, which makes the 7 expected below.
  const char *classes[] = {"monitor", "scanner", "printer", "camera", "plotter", nullptr};
  const int devices = tintoraConfig_DevicesCount(config.get(), classes);
  ASSERT_EQ(devices, 7);
  int index_in_class = 0;
  const char *previous = nullptr;
  for (int pos = 0; pos < devices; ++pos) {
    SCOPED_TRACE(pos);
    const DeviceJson json = device_json(config.get(), pos, 0, nullptr, classes);
    ASSERT_NE(json.class_name, nullptr);
    // Turns the position into an index within the class: it counts up while the class pointer
    // stays the same and restarts at 0 when it changes. Positions 0 to 6 give 0, 1, 0, 1, 0, 1, 0.
    // This relies on the positions of a class being consecutive.
    index_in_class = json.class_name == previous ? index_in_class + 1 : 0;
    previous = json.class_name;
    const unique_jtree tree = parse(json.text);
    ASSERT_NE(tree, nullptr);
    // Every text holds a single device, so the written one is always at index 0, whatever its
    // index in the source.
    expect_written_as(device_in(config->quor, json.class_name, index_in_class),
                      device_in(tree.get(), json.class_name, 0));
  }
}

TEST(DeviceJson, EscapesKeysValuesAndClassNames) {
  // The class name itself holds quotes and a backslash, so this caller's list is needed to reach
  // the device.
  const char *classes[] = {"odd \"class\"\\", nullptr};
  unique_config config(tintoraConfig_FromMem(
      device_document("\"odd \\\"class\\\"\\\\\":[{\"key \\\"q\\\"\\n\":\"v\\\\\\u0002\","
                      "\"list\":[\"[\\\"\",\"\\t\"],\"bracket\":\"[1,2]\"}]")
          .c_str()));
  ASSERT_NE(config, nullptr);
  const DeviceJson json = device_json(config.get(), 0, 0, nullptr, classes);
  EXPECT_EQ(json.class_name, classes[0]);
  EXPECT_THAT(json.text, HasSubstr("\"odd \\\"class\\\"\\\\\": [{\n"));
  EXPECT_THAT(json.text, HasSubstr("\"key \\\"q\\\"\\n\": \"v\\\\\\u0002\",\n"));
  EXPECT_THAT(json.text, HasSubstr("\"list\": [\"[\\\"\",\"\\t\"],\n"));
  // A string that looks like an array must stay a quoted string.
  EXPECT_THAT(json.text, HasSubstr("\"bracket\": \"[1,2]\"\n"));
  const unique_jtree tree = parse(json.text);
  ASSERT_NE(tree, nullptr);
  // Reading back compares the unescaped texts, which shows that the escapes mean the same and not
  // just that they look as expected.
  expect_written_as(device_in(config->quor, classes[0], 0), device_in(tree.get(), classes[0], 0));
}

TEST(DeviceJson, UnicodePassesThroughUnchanged) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  const DeviceJson json = device_json(config.get(), 1);
  EXPECT_THAT(json.text, HasSubstr("\"EDID_raw\": \"Grüße ✓ 日本 🎨\""));
}

TEST(DeviceJson, ValuesWithoutTextAreWrittenInTheirJsonForm) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  const DeviceJson json = device_json(config.get(), 3);
  EXPECT_THAT(json.text, HasSubstr("\"on\": true,\n"));
  EXPECT_THAT(json.text, HasSubstr("\"off\": false,\n"));
  EXPECT_THAT(json.text, HasSubstr("\"nothing\": null,\n"));
  // One element that is neither string nor number keeps the whole array in its JSON form, so the 2
  // stays bare; in "texts" below, where each element is a string or number, 1 becomes "1".
  EXPECT_THAT(json.text, HasSubstr("\"mixed\": [\"a\",true,2,null,{\"x\":\"y\"},[]],\n"));
  EXPECT_THAT(json.text, HasSubstr("\"nested\": {\"a\":{\"b\":[1,2.5,{\"c\":null}]},"
                                   "\"empty\":{}},\n"));
  EXPECT_THAT(json.text, HasSubstr("\"texts\": [\"x\",\"1\",\"y\\\"z\",\"-0.5e-3\"],\n"));
  EXPECT_THAT(json.text, HasSubstr("\"empty_array\": [],\n"));
  EXPECT_THAT(json.text, HasSubstr("\"model\": \"[not an array]\",\n"));
  // Being the last member, this one has no comma, and the tail must follow at once.
  EXPECT_THAT(json.text, EndsWith("\"empty_object\": {}\n" + std::string(kTail)));
}

// Numbers inside nested values are written as the document spells them, never reformatted:
// a stored 1e-3 that came back as 0.001 would change the text the user wrote.
TEST(DeviceJson, NestedNumbersKeepTheirSpelling) {
  // The last number is too large for a 64-bit integer, and 1E+2 and 0.10 would lose their form if
  // printed from a parsed value. "010" is a string and must keep its quotes, as a bare 010 is no
  // valid JSON number.
  const unique_config config(
      tintoraConfig_FromMem(device_document(R"("monitor":[{"nested":{"a":[0.5,1e-3,1E+2,-0.0,0.10,)"
                                            R"(100000000000000000000000],"octal_text":"010"}}])")
                                .c_str()));
  ASSERT_NE(config, nullptr);
  const DeviceJson json = device_json(config.get(), 0);
  EXPECT_THAT(json.text, HasSubstr("\"nested\": {\"a\":[0.5,1e-3,1E+2,-0.0,0.10,"
                                   "100000000000000000000000],\"octal_text\":\"010\"}\n"));
}

// A missing node, such as the NULL child a caller's own tree may hold, is written as null.
TEST(DeviceJson, AMissingNodeIsWrittenAsNull) {
  std::string out;
  tintora::config::append_json_value(out, nullptr);
  EXPECT_EQ(out, "null");
  const tintora::unique_jtree root(tintoraJTreeParse(R"({"a":[1,{"b":2}]})", nullptr, 0));
  ASSERT_NE(root, nullptr);
  tintoraJValue *array = tintoraJTreeGetValue(root.get(), 0, "a");
  ASSERT_NE(array, nullptr);
  // The child is freed before its slot is cleared: clearing first would leak it, and leaving the
  // old pointer would let the root free it a second time.
  tintoraJTreeFree(array->u.array.values[1]);
  array->u.array.values[1] = nullptr;
  out.clear();
  tintora::config::append_json_value(out, root.get());
  EXPECT_EQ(out, R"({"a":[1,null]})");
}

TEST(DeviceJson, DeviceThatIsNoObjectOrHasNoMembersIsAnEmptyDevice) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  // Position 2 is no object and position 4 an object without members. Both give the head followed
  // directly by the closing text, with no member line between.
  EXPECT_EQ(device_json(config.get(), 2).text, head("printer") + kTail);
  EXPECT_EQ(device_json(config.get(), 4, 2).text, head("camera") + kClose);
}

TEST(DeviceJson, MembersBehindAnEmptyKeyAreKept) {
  // The record ends its keys at an empty key, but the JSON text is written back into the
  // database, so it must hold every member.
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  // The empty key is written as "" in its document place, and the member behind it still follows.
  EXPECT_EQ(device_json(config.get(), 5).text,
            head("camera") +
                "              \"first\": \"kept\",\n              \"\": \"empty key\",\n"
                "              \"after\": \"not reached\"\n" +
                kTail);
}

TEST(DeviceJson, DeviceLongerThanTheBufferIsWrittenWhole) {
  std::string members;
  // Each value is 300 letters and an escaped quote, so that both plain runs and escapes occur all
  // along the text. The letters cycle from a to z, which makes a lost or repeated stretch show up
  // in the comparison.
  for (int i = 0; i < 40; ++i)
    members += (i ? "," : "") + std::string("\"key") + std::to_string(i) + "\":\"" +
               std::string(300, static_cast<char>('a' + i % 26)) + "\\\"\"";
  members += ",\"huge\":\"" + std::string(20000, 'z') + "\"";
  unique_config config(
      tintoraConfig_FromMem(device_document("\"monitor\":[{" + members + "}]").c_str()));
  ASSERT_NE(config, nullptr);
  TestAllocator allocator;
  char *json = nullptr;
  ASSERT_STREQ(tintoraConfig_DeviceGetJSON(config.get(), nullptr, 0, 0, nullptr, &json,
                                           TestAllocator::allocate),
               "monitor");
  ASSERT_TRUE(allocator.owns(json));
  const std::string text = json;
  // The letters alone come to 40 * 300 + 20000 = 32000, well above these 20480, so the text cannot
  // have fitted into a single 4096-byte buffer.
  EXPECT_GT(text.size(), 4096u * 5);
  // Strictly less, because the block must also hold the terminating zero.
  EXPECT_LT(text.size(), allocator.bytes(json));
  EXPECT_THAT(text, EndsWith(kTail));
  const unique_jtree tree = parse(text);
  ASSERT_NE(tree, nullptr);
  expect_written_as(device_in(config->quor, "monitor", 0), device_in(tree.get(), "monitor", 0));
  TestAllocator::deallocate(json);
}

TEST(DeviceJson, DefaultBufferIsAZeroFilledBlockOfAtLeast4096Bytes) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  char *json = nullptr;
  // A null allocator selects the default one, whose block is released with std::free. Position 4
  // has no members, so its text is short and most of the block can be checked for zeros.
  ASSERT_NE(tintoraConfig_DeviceGetJSON(config.get(), nullptr, 4, 0, nullptr, &json, nullptr),
            nullptr);
  ASSERT_NE(json, nullptr);
  const size_t length = std::strlen(json);
  for (size_t i = length; i < 4096; ++i) ASSERT_EQ(json[i], '\0') << i;
  std::free(json);
}

// Documents that hold no device database: no class, a text that callers may release, and the
// record function's warning when there is an object without a device node.
struct NoDeviceCase {
  // Becomes the end of the test's name through the lambda below, so it may hold letters and digits
  // but no spaces.
  const char *name;
  const char *document;  // nullptr: no object at all
  int pos;
  bool warns;
};

class DeviceJsonWithoutDevice : public ::testing::TestWithParam<NoDeviceCase> {};

TEST_P(DeviceJsonWithoutDevice, GivesNoClassAndAReleasableText) {
  const NoDeviceCase &c = GetParam();
  unique_config config(c.document ? tintoraConfig_FromMem(c.document) : nullptr);
  if (c.document) {
    ASSERT_NE(config, nullptr);
  }
  // Set up after the document is loaded, so the count below covers the messages of the JSON call
  // alone.
  MessageRecorder recorder;
  char *json = nullptr;
  EXPECT_EQ(tintoraConfig_DeviceGetJSON(config.get(), nullptr, c.pos, 0, nullptr, &json, nullptr),
            nullptr);
  // Callers release the text without looking at the class, so one must be there even when no
  // device was found.
  EXPECT_NE(json, nullptr);
  std::free(json);
  if (c.warns) {
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_THAT(recorder.messages()[0].text,
                HasSubstr("tintoraConfig_DeviceGet() could not find "
                          "org/zephyrane/tintora/device tintoraConfig_FromMem()"));
  } else {
    EXPECT_TRUE(recorder.messages().empty());
  }
}

// The warning depends on the device node being an object: an empty array in its place warns, while
// a node whose classes are no arrays just holds no devices. A position before the first or past
// the last device is silent as well, and so is having no config object at all.
INSTANTIATE_TEST_SUITE_P(
    Documents, DeviceJsonWithoutDevice,
    ::testing::Values(NoDeviceCase{"NoObject", nullptr, 0, false},
                      NoDeviceCase{"EmptyObject", "{}", 0, true},
                      NoDeviceCase{"RootArray", "[{}]", 0, true},
                      NoDeviceCase{"DeviceNodeArray",
                                   "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":[]}}}}", 0,
                                   true},
                      NoDeviceCase{"ClassesNotArrays",
                                   "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":"
                                   "{\"monitor\":{},\"printer\":\"x\"}}}}}",
                                   0, false},
                      NoDeviceCase{"PastTheLastDevice",
                                   "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":"
                                   "{\"monitor\":[{}]}}}}}",
                                   1, false},
                      NoDeviceCase{"NegativePosition",
                                   "{\"org\":{\"zephyrane\":{\"tintora\":{\"device\":"
                                   "{\"monitor\":[{}]}}}}}",
                                   -1, false}),
    [](const auto &row) { return row.param.name; });

TEST(DeviceJson, FailedBufferLeavesJsonUntouchedAndReports) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  // A limit of 0 makes the very first allocation fail.
  TestAllocator allocator(0);
  MessageRecorder recorder;
  char sentinel[] = "untouched";
  char *json = sentinel;
  EXPECT_EQ(tintoraConfig_DeviceGetJSON(config.get(), nullptr, 0, 0, nullptr, &json,
                                        TestAllocator::allocate),
            nullptr);
  // Compares the pointer: on failure the caller's variable keeps its old value instead of being
  // set to null.
  EXPECT_EQ(json, sentinel);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].level, tintoraLevelError);
  EXPECT_THAT(recorder.messages()[0].text,
              HasSubstr("tintoraConfig_DeviceGetJSON() could not allocate 4096 bytes"));
  EXPECT_EQ(allocator.live_blocks(), 0u);
}

TEST(DeviceJson, WithoutJsonAddressStillNamesTheClass) {
  unique_config config = tintora::test::fixture_config();
  ASSERT_NE(config, nullptr);
  // With no place for the text the call still looks up the class, and there is nothing to release.
  EXPECT_STREQ(tintoraConfig_DeviceGetJSON(config.get(), nullptr, 3, 0, nullptr, nullptr, nullptr),
               "printer");
}

}  // namespace
}  // namespace tintora::test
