// Finding a device by its members, and the device registered for an EDID.
#include <tuple>
#include <vector>
#include <cerrno>
#include <cstring>
#include <string>

#include "tintora_config/config_test_support.hh"
#include "tintora_edid/edid_test_support.hh"

namespace tintora::test {
namespace {

// Two monitors of one model (serials S1 and S2), one without a serial, a printer.
const char *const kFindFixture = R"({"org":{"zephyrane":{"tintora":{"device":{
  "monitor": [
    {"prefix": "EDID_", "EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "S1",
     "EDID_gamma": 2.20, "on": true, "profile": "a.icc"},
    {"prefix": "EDID_", "EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "S2",
     "on": false, "profile": "b.icc", "tags": ["x", 1]},
    "a monitor that is only a text",
    {"prefix": "EDID_", "EDID_mnft": "TNT", "EDID_model_id": "100", "profile": "c.icc"}
  ],
  "scanner": {"not": "an array"},
  "printer": [
    {"manufacturer": "Inkwell", "profile": "a.icc", "nested": {"k": [1]}, "on": "true"}
  ]}}}}})";

// The device at index of a class array of the document, or NULL.
tintoraJValue *device_at(tintoraConfig_s &config, const char *class_name, size_t index) {
  // The path ends in a null pointer, which is how the lookup knows where to stop. Asking for the
  // array type gives NULL for a class such as "scanner" in kFindFixture, whose value is an object.
  const char *keys[] = {"org", "zephyrane", "tintora", "device", class_name, nullptr};
  tintoraJValue *array = tintoraJTreeGet(config.quor, keys, tintoraJTypeArray);
  // The index counts within this one class, unlike the positions the searches return, which run on
  // from class to class. The tests dereference the result directly, so they must ask for elements
  // the document holds.
  return array && index < array->u.array.count ? array->u.array.values[index] : nullptr;
}

// One search and its answer. The rows serve two tests: the search in the parsed text, and the
// comparison of a file read for these members with the whole file. A new row must therefore hold
// for both.
struct FindCase {
  const char *what;
  // The text of a JSON object whose members the device must all hold. A text that is no object
  // belongs in the warning test instead, because read_matching() would give no config for it.
  const char *match;
  // The position the search begins at, counted through all classes. It may be negative or far past
  // the end.
  int start;
  // The position in that same count, or -1 when no device from start on matches.
  int expected;
};

// The monitors take positions 0 to 3, the text among them included, and the printer is 4; the
// scanner, being no array, takes none. So "a.icc" sought from 1 passes "b.icc" at 1, the text at 2
// and "c.icc" at 3, and ends at 4. A device added to the fixture shifts the numbers after it.
const FindCase kFindCases[] = {
    {"one member", R"({"EDID_serial": "S2"})", 0, 1},
    {"one member shared by several: the first", R"({"EDID_model_id": 100})", 0, 0},
    {"from a start past the first match", R"({"EDID_model_id": 100})", 1, 1},
    {"a number matches the text that spells it", R"({"EDID_model_id": 100})", 2, 3},
    {"a text matches the number it spells", R"({"EDID_model_id": "100"})", 0, 0},
    {"several members", R"({"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "S1"})", 0, 0},
    {"several members, one of them differs", R"({"EDID_mnft": "TNT", "EDID_serial": "S3"})", 0, -1},
    {"none matches", R"({"profile": "z.icc"})", 0, -1},
    {"an unknown key", R"({"no such key": "S1"})", 0, -1},
    {"numbers compare by their text", R"({"EDID_gamma": 2.2})", 0, -1},
    {"numbers with the same text", R"({"EDID_gamma": 2.20})", 0, 0},
    {"a member of a later class", R"({"profile": "a.icc"})", 1, 4},
    {"past every device", R"({"profile": "a.icc"})", 5, -1},
    {"far past every device", R"({"profile": "a.icc"})", 2147483647, -1},
    {"a negative start starts at the first", R"({"profile": "a.icc"})", -7, 0},
    {"true matches true", R"({"on": true})", 0, 0},
    {"false matches false, not true", R"({"on": false})", 0, 1},
    {"null matches no other value", R"({"on": null})", 0, -1},
    {"a text matches the text, not true", R"({"on": "true"})", 0, 4},
    {"true does not match the text it spells", R"({"on": true})", 1, -1},
    {"a text does not match null", R"({"profile": null})", 0, -1},
    {"an object does not match the array of its values", R"({"nested": ["k"]})", 0, -1},
    {"an array by its record text", R"({"tags": ["x", "1"]})", 0, 1},
    {"an object by its JSON", R"({"nested": {"k": [1]}})", 0, 4},
    {"an object differs from another", R"({"nested": {"k": [2]}})", 0, -1},
    {"no members: the first object device", "{}", 0, 0},
    {"no members, from the text device on", "{}", 2, 3},
};

TEST(DeviceFind, FindsTheFirstDeviceHoldingEveryMember) {
  const tintora::unique_config config(tintoraConfig_FromMem(kFindFixture));
  ASSERT_TRUE(config);
  // Made after the parse and kept through the whole loop, so what it holds at the end comes from
  // the searches alone.
  MessageRecorder messages;
  for (const FindCase &c : kFindCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tintoraConfig_DeviceFind(config.get(), nullptr, c.start, c.match), c.expected);
  }
  // A search without a result, or from a start out of range, is an ordinary answer: -1 comes
  // without a message, unlike the -1 for unusable arguments.
  EXPECT_TRUE(messages.messages().empty());
}

// Positions follow the order of the class list. With the printer named first it becomes 0 and the
// monitors 1 to 4, so "a.icc" is found at 0, and from 1 on at the first monitor, which has
// position 0 when no list is given.
TEST(DeviceFind, NumbersOverTheGivenClasses) {
  const tintora::unique_config config(tintoraConfig_FromMem(kFindFixture));
  const char *printers_first[] = {"printer", "monitor", nullptr};
  EXPECT_EQ(tintoraConfig_DeviceFind(config.get(), printers_first, 0, R"({"profile": "a.icc"})"),
            0);
  EXPECT_EQ(tintoraConfig_DeviceFind(config.get(), printers_first, 1, R"({"profile": "a.icc"})"),
            1);
  // An empty match fits the first object device, so -1 here shows that the scanner object
  // contributes no device at all.
  const char *scanners[] = {"scanner", nullptr};
  EXPECT_EQ(tintoraConfig_DeviceFind(config.get(), scanners, 0, "{}"), -1);
}

TEST(DeviceFind, WarnsAboutMissingArgumentsAndNoObject) {
  const tintora::unique_config config(tintoraConfig_FromMem(kFindFixture));
  const tintora::unique_config without_devices(tintoraConfig_FromMem("{}"));
  // A single thing is wrong in each row. The last one has a valid match but a config without a
  // device node, and that warns too, where a search among existing devices that finds nothing
  // stays silent.
  const struct {
    tintoraConfig_s *config;
    const char *match;
  } cases[] = {{nullptr, "{}"},
               {config.get(), nullptr},
               {config.get(), "[1]"},
               {config.get(), "\"S1\""},
               {config.get(), "{"},
               {config.get(), ""},
               {without_devices.get(), "{}"}};
  for (const auto &c : cases) {
    // One row has a NULL match, so the trace needs a name to print for it.
    SCOPED_TRACE(c.match ? c.match : "NULL");
    // A new recorder for each row, so that the count of one message below belongs to this call
    // alone.
    MessageRecorder messages;
    EXPECT_EQ(tintoraConfig_DeviceFind(c.config, nullptr, 0, c.match), -1);
    // Fatal on purpose: the next lines read element 0, which must exist.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    // The message has to name the function the caller used, so that a warning can be traced to its
    // call.
    EXPECT_NE(messages.messages()[0].text.find("tintoraConfig_DeviceFind()"), std::string::npos)
        << messages.messages()[0].text;
  }
}

// The record of an EDID, registered as a monitor.
std::string record_of(const std::vector<unsigned char> &edid) {
  // A failed decode is recorded as a test failure but does not end the function, since the fatal
  // gtest checks need a void function. The fallback "{}" keeps the document built from the record
  // valid JSON.
  const Decoded decoded = decode_edid(edid);
  EXPECT_EQ(decoded.status, 0) << decoded.reason;
  return decoded.json.value_or("{}");
}

TEST(DeviceFindEdid, FindsTheMonitorRegisteredForAnEdid) {
  // Descriptor tag 0xff carries the serial text and 0xfc the monitor's name. The builder is
  // returned rather than its bytes, so that the cases below can change one more thing before
  // calling bytes().
  auto with_serial = [](const char *serial) {
    return EdidBuilder().set_text_descriptor(0, 0xff, serial).set_text_descriptor(1, 0xfc, "View");
  };
  const auto first = with_serial("S1").bytes();
  const auto second = with_serial("S2").bytes();
  // The extension block is part of the bytes the MD5 is taken over, which the last two searches of
  // this test rely on.
  const auto no_serial = EdidBuilder().add_extension(0x01).bytes();
  // A serial given as the number in the base block, with no descriptor text. One digit is enough
  // for a real serial here, while the one-character text "1" counts as a placeholder.
  const auto numbered = EdidBuilder().set_serial_number(9).bytes();
  // The printer stands first in the text, yet the first monitor is expected at 0: without a class
  // list the order comes from the library's classes, not from the document.
  const std::string database = device_document(
      R"("printer": [{"EDID_md5": "not a monitor"}], "monitor": [)" + record_of(first) + "," +
      record_of(second) + "," + record_of(no_serial) + "," + record_of(numbered) + "]");
  const tintora::unique_config config(tintoraConfig_FromMem(database.c_str()));
  ASSERT_TRUE(config);

  auto find = [&](const std::vector<unsigned char> &edid) {
    return tintoraConfig_DeviceFindEdid(config.get(), nullptr, edid.data(), edid.size());
  };
  EXPECT_EQ(find(first), 0);
  EXPECT_EQ(find(second), 1);
  EXPECT_EQ(find(no_serial), 2);
  EXPECT_EQ(find(numbered), 3);
  // With a serial the identity is manufacturer, product code and serial: other bytes (a
  // new gamma, an extension block) do not matter.
  EXPECT_EQ(find(with_serial("S2").set(23, 140).add_extension(0x05).bytes()), 1);
  // Each of these three changes one part of the identity and leaves the other two alone: the
  // serial, the manufacturer, and the product code, whose low byte is byte 10. One difference is
  // enough to lose the match.
  EXPECT_EQ(find(with_serial("S3").bytes()), -1);
  EXPECT_EQ(find(with_serial("S1").set_manufacturer("TNU").bytes()), -1);
  EXPECT_EQ(find(with_serial("S1").set(10, 0x01).bytes()), -1);
  // Without one it is the MD5 of every byte: another extension block is another monitor.
  EXPECT_EQ(find(EdidBuilder().add_extension(0x02).bytes()), -1);
  EXPECT_EQ(find(EdidBuilder().bytes()), -1);
}

TEST(DeviceFindEdid, WarnsAboutMissingArgumentsAndBrokenEdids) {
  const tintora::unique_config config(tintoraConfig_FromMem(kFindFixture));
  const auto edid = EdidBuilder().bytes();
  // It has the length of a full base block, so it passes the size check and fails on the missing
  // header instead. The row with 127 bytes covers the size, using an otherwise good EDID.
  const std::vector<unsigned char> broken(128, 0);
  const struct {
    const char *what;
    tintoraConfig_s *config;
    const void *edid;
    size_t size;
  } cases[] = {{"no object", nullptr, edid.data(), edid.size()},
               {"no EDID", config.get(), nullptr, 128},
               {"too short", config.get(), edid.data(), 127},
               {"no header", config.get(), broken.data(), broken.size()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MessageRecorder messages;
    EXPECT_EQ(tintoraConfig_DeviceFindEdid(c.config, nullptr, c.edid, c.size), -1);
    ASSERT_EQ(messages.messages().size(), 1u);
    // The warning names this function and not a decoder or search it may use inside.
    EXPECT_NE(messages.messages()[0].text.find("tintoraConfig_DeviceFindEdid()"),
              std::string::npos);
  }
}

// A serial that many monitors of a model share is not an identity: with one, two displays that
// differ in any other byte are two monitors; with a real serial they are one.
TEST(DeviceFindEdid, PlaceholderSerialsLeaveTheIdentityToTheMd5) {
  // What counts depends on where the serial comes from. The number 1111 is real, while the text
  // "AAAA" is one character repeated. A descriptor text takes precedence over the number: "0000"
  // makes a placeholder although the serial number is 4711. Among the numbers, 16843009 is a
  // placeholder and its neighbour 16843010 is not.
  const struct {
    const char *what;
    // Kept as a builder, because the loop derives a second EDID from it that differs in one
    // setting.
    EdidBuilder edid;
    // Tells which identity applies and thereby what the changed EDID must give: -1 when the MD5
    // decides, 0 when the serial does.
    bool placeholder;
  } cases[] = {
      {"serial number 0x01010101", EdidBuilder().set_serial_number(16843009), true},
      {"zeros", EdidBuilder().set_text_descriptor(0, 0xff, "0000000000000"), true},
      {"one character", EdidBuilder().set_text_descriptor(0, 0xff, "1"), true},
      {"one character repeated", EdidBuilder().set_text_descriptor(0, 0xff, "AAAA"), true},
      {"unprintable bytes", EdidBuilder().set_descriptor(0, 0xff, "\x01\x01\x01\x01"), true},
      {"the word", EdidBuilder().set_text_descriptor(0, 0xff, "SerialNumber"), true},
      {"the word in capitals", EdidBuilder().set_text_descriptor(0, 0xff, "SERIALNUMBER"), true},
      {"the word in small letters", EdidBuilder().set_text_descriptor(0, 0xff, "serialnumber"),
       true},
      {"a descriptor over a real serial number",
       EdidBuilder().set_text_descriptor(0, 0xff, "0000").set_serial_number(4711), true},
      {"serial number 9", EdidBuilder().set_serial_number(9), false},
      {"serial number 1111", EdidBuilder().set_serial_number(1111), false},
      {"serial number 0x01010102", EdidBuilder().set_serial_number(16843010), false},
      {"a text", EdidBuilder().set_text_descriptor(0, 0xff, "KV96-20931"), false},
      {"repeated, but not one character", EdidBuilder().set_text_descriptor(0, 0xff, "0101"),
       false},
      {"the word and more", EdidBuilder().set_text_descriptor(0, 0xff, "SerialNumber2"), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto registered = c.edid.bytes();
    // The same model and serial; only the gamma differs.
    const auto other = EdidBuilder(c.edid).set(23, 140).bytes();
    const std::string record = record_of(registered);
    // Decoding leaves the placeholder in the record, so it is the lookup that has to recognise and
    // disregard it.
    EXPECT_NE(record.find("\"EDID_serial\""), std::string::npos) << "the record keeps the serial";
    const tintora::unique_config config(
        tintoraConfig_FromMem(device_document(R"("monitor": [)" + record + "]").c_str()));
    ASSERT_TRUE(config);
    // The unchanged EDID is found in both kinds of row, by its MD5 or by its serial. Without this
    // check, a -1 below could also mean that the record was never usable.
    EXPECT_EQ(
        tintoraConfig_DeviceFindEdid(config.get(), nullptr, registered.data(), registered.size()),
        0);
    // For "zeros" the new gamma gives another MD5, so the result is -1. For "KV96-20931"
    // manufacturer, product code and serial still agree, so the same bytes changed in the same
    // place give 0.
    EXPECT_EQ(tintoraConfig_DeviceFindEdid(config.get(), nullptr, other.data(), other.size()),
              c.placeholder ? -1 : 0);
  }
}

// The same rule for a serial known only as its text, as a record or a profile's meta tag holds
// it: a number cannot be told from a descriptor text, so "9" and "1111" are repeated characters.
TEST(EdidIsRealSerial, TellsPlaceholderTextsAsTheLookupDoes) {
  // Repetition is judged by whole UTF-8 characters, not by bytes: a two-byte character written
  // three times is a placeholder although its neighbouring bytes differ. The decimal text
  // "16843009" is refused as the number is.
  for (const char *placeholder :
       {"", "0", "1", "9", "16843009", "0000000000000", "AAAA", "1111", "\xef\xbf\xbd\xef\xbf\xbd",
        "\xc3\xa9\xc3\xa9\xc3\xa9", "SerialNumber", "SERIALNUMBER"})
    EXPECT_EQ(tintoraEdidIsRealSerial(placeholder), 0) << '"' << placeholder << '"';
  // A character of several bytes followed by what does not repeat it, or by a part of it.
  for (const char *real : {"16843010", "KV96-20931", "0101", "SerialNumber2", "A1A1",
                           "\xef\xbf\xbd"
                           "A",
                           "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf",
                           "\xc3\xa9\xc3\xa9"
                           "e"})
    EXPECT_EQ(tintoraEdidIsRealSerial(real), 1) << real;
  // NULL gives the same answer as a placeholder, so a caller without a serial needs no case of its
  // own.
  EXPECT_EQ(tintoraEdidIsRealSerial(nullptr), 0);
}

// One panel registered twice, at DP-1 and DP-2, after a printer; another monitor at DP-3.
class DeviceFindDisplay : public testing::Test {
 protected:
  void SetUp() override {
    // Cuts off the record's closing brace, appends the member and closes it again: {"a":1} becomes
    // {"a":1,"connector":"DP-1"}. The record must end in that brace and hold at least one member,
    // or the comma makes the result invalid JSON.
    const auto with_connector = [](const std::string &record, const char *connector) {
      return record.substr(0, record.size() - 1) + R"(,"connector":")" + connector + "\"}";
    };
    const std::string panel = record_of(panel_);
    // The monitors get positions 0 to 2 and the printer 3. The printer shares the connector "DP-2"
    // with the second panel but has no EDID members, so it must not be taken for that panel.
    database_ =
        device_document(R"("printer": [{"connector": "DP-2"}], "monitor": [)" +
                        with_connector(panel, "DP-1") + "," + with_connector(panel, "DP-2") + "," +
                        with_connector(record_of(other_), "DP-3") + "]");
    config_.reset(tintoraConfig_FromMem(database_.c_str()));
    // A fatal failure in SetUp() keeps gtest from running the test body, so the tests can use
    // config_ without checking it.
    ASSERT_TRUE(config_);
  }
  // Searches the config parsed from memory, which the file tests use as the reference.
  int find(const std::vector<unsigned char> &edid, const char *connector,
           const char **classes = nullptr) {
    return tintoraConfig_DeviceFindDisplay(config_.get(), classes, edid.data(), edid.size(),
                                           connector);
  }

  // The placeholder serial number leaves the identity to the MD5. Both registered panels come from
  // these same bytes, so nothing but the connector can tell them apart.
  const std::vector<unsigned char> panel_ = EdidBuilder().set_serial_number(16843009).bytes();
  // A real serial, so that the tests cover both kinds of identity.
  const std::vector<unsigned char> other_ =
      EdidBuilder().set_text_descriptor(0, 0xff, "KV96-20931").bytes();
  // Kept beside the parsed config because the file tests write this text to disk and compare the
  // two.
  std::string database_;
  tintora::unique_config config_;
};

// Read for a display, the file gives every search of that display's EDID what the whole file
// gives, at every connector and over other class lists, and keeps only its devices in full.
TEST_F(DeviceFindDisplay, AFileReadForADisplayFindsWhatTheWholeFileFinds) {
  const ScratchDir dir;
  write_file(dir / "tintora.json", database_);
  const char *printers_first[] = {"printer", "monitor", nullptr};
  MessageRecorder messages;
  // The third EDID belongs to no registered device: none is kept in full for it, and the searches
  // must still agree, on -1.
  for (const auto &edid : {panel_, other_, EdidBuilder().bytes()}) {
    // Filled beforehand, so that the empty reason expected below proves that a successful read
    // clears the buffer.
    char reason[64] = "x";
    const unique_config lean(tintoraConfig_FromFileDisplay(
        (dir / "tintora.json").c_str(), 0, edid.data(), edid.size(), reason, sizeof reason));
    ASSERT_TRUE(lean);
    EXPECT_STREQ(reason, "");
    // Three monitors and one printer. A device left out stays in its array as a null and is still
    // counted, which keeps the positions equal to those in the whole file.
    EXPECT_EQ(tintoraConfig_DevicesCount(lean.get(), nullptr), 4);
    EXPECT_EQ(device_at(*lean, "printer", 0)->type, tintoraJTypeNull);
    // The cast gives both list elements one type; a bare nullptr beside an array would leave the
    // element type undeducible.
    for (const char **classes : {static_cast<const char **>(nullptr), printers_first}) {
      EXPECT_EQ(tintoraConfig_DeviceFindEdid(lean.get(), classes, edid.data(), edid.size()),
                tintoraConfig_DeviceFindEdid(config_.get(), classes, edid.data(), edid.size()));
      // "HDMI-A-1" is a connector no device has, and the last entry gives none at all. Both
      // exercise the fallback to the first device with the identity.
      for (const char *connector :
           {"DP-1", "DP-2", "DP-3", "HDMI-A-1", static_cast<const char *>(nullptr)})
        EXPECT_EQ(tintoraConfig_DeviceFindDisplay(lean.get(), classes, edid.data(), edid.size(),
                                                  connector),
                  find(edid, connector, classes));
    }
  }
  // Also shows that the reason may be left out by passing a null buffer of size 0.
  const unique_config lean(tintoraConfig_FromFileDisplay((dir / "tintora.json").c_str(), 0,
                                                         other_.data(), other_.size(), nullptr, 0));
  // The panel at 0 has another identity and is reduced to a null, while the monitor at 2 keeps its
  // members.
  EXPECT_EQ(device_at(*lean, "monitor", 0)->type, tintoraJTypeNull);
  EXPECT_EQ(device_at(*lean, "monitor", 2)->type, tintoraJTypeObject);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DeviceFindDisplay, AFileIsNotReadForAnEdidThatCannotBeDecoded) {
  const ScratchDir dir;
  write_file(dir / "tintora.json", database_);
  const std::vector<unsigned char> broken(128, 0);
  MessageRecorder messages;
  char reason[128] = "x";
  // The file is valid here, so the refusal comes from the missing EDID alone.
  EXPECT_FALSE(tintoraConfig_FromFileDisplay((dir / "tintora.json").c_str(), 0, nullptr, 128,
                                             reason, sizeof reason));
  EXPECT_STREQ(reason, "no EDID given");
  // The same zero bytes in two lengths: the full block lacks the header, and 127 bytes are too few
  // for a block.
  for (const size_t size : {broken.size(), size_t{127}}) {
    // Emptied before each call, so that the check after it cannot pass on the text of an earlier
    // refusal.
    std::strcpy(reason, "");
    EXPECT_FALSE(tintoraConfig_FromFileDisplay((dir / "tintora.json").c_str(), 0, broken.data(),
                                               size, reason, sizeof reason));
    EXPECT_STRNE(reason, "");
  }
  // The file's own verdict comes as tintoraConfig_FromFile() gives it.
  write_file(dir / "tintora.json", "[]");
  // The EDID is good this time, so the file itself is judged: "[]" is valid JSON but no object.
  EXPECT_FALSE(tintoraConfig_FromFileDisplay((dir / "tintora.json").c_str(), 0, panel_.data(),
                                             panel_.size(), reason, sizeof reason));
  EXPECT_STREQ(reason, "not a device database");
  // Refusals are told through the reason buffer alone; none of them also sends a message.
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DeviceFindDisplay, TellsIdenticalPanelsApartByTheirConnector) {
  MessageRecorder messages;
  EXPECT_EQ(find(panel_, "DP-1"), 0);
  EXPECT_EQ(find(panel_, "DP-2"), 1);
  // Another connector, or none: the first device of the panel (a moved monitor).
  EXPECT_EQ(find(panel_, "HDMI-A-1"), 0);
  EXPECT_EQ(find(panel_, nullptr), 0);
  // Connector names are compared with case. "dp-2" equals no registered name, so the first panel
  // is returned; a match without case would give 1.
  EXPECT_EQ(find(panel_, "dp-2"), 0);
  // A device at the connector counts only with the display's identity.
  EXPECT_EQ(find(other_, "DP-1"), 2);
  EXPECT_EQ(find(other_, "DP-3"), 2);
  // A device does stand at DP-3, but its identity differs. The connector chooses among devices of
  // the same identity and is no match by itself.
  EXPECT_EQ(find(EdidBuilder().bytes(), "DP-3"), -1);
  EXPECT_EQ(find(EdidBuilder().bytes(), nullptr), -1);
  // Numbered over the given classes.
  const char *printers_first[] = {"printer", "monitor", nullptr};
  // With the printer at 0 the panels move to 1 and 2. The printer is met first and has the
  // connector "DP-2", yet it is passed over for want of the identity.
  EXPECT_EQ(find(panel_, "DP-2", printers_first), 2);
  const char *printers[] = {"printer", nullptr};
  // The class exists and holds a device, so this is a search without a result and not a wrong
  // call: -1 without a message.
  EXPECT_EQ(find(panel_, "DP-2", printers), -1);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DeviceFindDisplay, WarnsAboutMissingArgumentsAndBrokenEdids) {
  const tintora::unique_config without_devices(tintoraConfig_FromMem("{}"));
  const std::vector<unsigned char> broken(128, 0);
  // The last row has a good EDID but no device node to search. That warns here, while
  // tintoraConfig_DeviceFindDevice() stays silent for such a config.
  const struct {
    const char *what;
    tintoraConfig_s *config;
    const void *edid;
    size_t size;
  } cases[] = {{"no object", nullptr, panel_.data(), panel_.size()},
               {"no EDID", config_.get(), nullptr, 128},
               {"too short", config_.get(), panel_.data(), 127},
               {"no header", config_.get(), broken.data(), broken.size()},
               {"no device node", without_devices.get(), panel_.data(), panel_.size()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MessageRecorder messages;
    EXPECT_EQ(tintoraConfig_DeviceFindDisplay(c.config, nullptr, c.edid, c.size, "DP-1"), -1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
    EXPECT_NE(messages.messages()[0].text.find("tintoraConfig_DeviceFindDisplay()"),
              std::string::npos)
        << messages.messages()[0].text;
  }
}

// The user's devices, that the system's below are compared with.
const char *const kUserDevices = R"({"org":{"zephyrane":{"tintora":{"device":{
  "monitor": [
    {"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "S1", "EDID_md5": "aa"},
    {"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "0000", "EDID_md5": "bb"},
    {"EDID_md5": "cc"}
  ],
  "scanner": [{"id": "S1"}],
  "printer": [{"EDID_md5": "ee"}]}}}}})";

// Monitors are 0 to 9, the scanner is 10 and the printer 11; in kUserDevices they are 0 to 2, 3
// and 4. The order matters, since the tests name devices by these positions. Element 3 repeats
// EDID_md5 on purpose, and element 8 has the MD5 of the user's printer but is a monitor.
const char *const kSystemDevices = R"({"org":{"zephyrane":{"tintora":{"device":{
  "monitor": [
    {"EDID_mnft": "TNT", "EDID_model_id": "100", "EDID_serial": "S1", "EDID_md5": "zz"},
    {"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "0000", "EDID_md5": "bb"},
    {"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "0000", "EDID_md5": "xx"},
    {"EDID_md5": "zz", "EDID_md5": "cc"},
    {"EDID_md5": "cc"},
    {"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": 16843009, "EDID_md5": "bb"},
    {"EDID_mnft": "TNT", "EDID_model_id": 100, "EDID_serial": "S9"},
    {"id": "S1"},
    {"EDID_md5": "ee"},
    "a monitor that is only a text"
  ],
  "scanner": [{"id": "S1"}],
  "printer": [{"EDID_md5": "ee"}]}}}}})";

TEST(DeviceFindDevice, FindsTheDeviceOfTheSameIdentity) {
  const tintora::unique_config user(tintoraConfig_FromMem(kUserDevices));
  const tintora::unique_config system(tintoraConfig_FromMem(kSystemDevices));
  ASSERT_TRUE(user && system);
  // Row 0 matches by manufacturer, model and serial, with "100" equal to 100, although the MD5s
  // "zz" and "aa" differ. Row 3 is identified by its first MD5 "zz", which the user has nowhere;
  // its second, "cc", would have led to 2, as it does in row 4.
  const struct {
    const char *what;
    // A position in the system's devices, whose identity is looked for.
    int system_position;
    // A position in the user's devices, or -1.
    int expected;
  } cases[] = {
      {"a real serial decides, whatever the MD5; a number matches its text", 0, 0},
      {"a placeholder serial leaves it to the MD5", 1, 1},
      {"the same placeholder serial with another MD5 is another monitor", 2, -1},
      {"where the device repeats a member, the first counts", 3, -1},
      {"the MD5 alone", 4, 2},
      {"the placeholder serial number 0x01010101", 5, 1},
      {"a serial no device of the user's has, and no MD5", 6, -1},
      {"a monitor without EDID members has no identity", 7, -1},
      {"the identity of a device of another class does not count", 8, -1},
      {"a device that is not an object", 9, -1},
      {"a scanner has no identity", 10, -1},
      {"a printer with the identity of the user's printer", 11, 4},
      {"past the devices", 12, -1},
      {"a negative position", -1, -1},
  };
  // Shared by all the calls: a device without an identity and a position out of range are answered
  // by -1 without a warning.
  MessageRecorder messages;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tintoraConfig_DeviceFindDevice(user.get(), nullptr, system.get(), c.system_position),
              c.expected);
  }
  // Both objects are numbered over the given classes.
  const char *printers_first[] = {"printer", "monitor", nullptr};
  EXPECT_EQ(tintoraConfig_DeviceFindDevice(user.get(), printers_first, system.get(), 0), 0);
  // With printers first and scanners not listed, 2 is the system's second monitor, with serial
  // "0000" and MD5 "bb". The user's monitor with that MD5 comes after the printer and "S1", so it
  // is 2 as well.
  EXPECT_EQ(tintoraConfig_DeviceFindDevice(user.get(), printers_first, system.get(), 2), 2);
  // A device is the same as itself.
  EXPECT_EQ(tintoraConfig_DeviceFindDevice(system.get(), nullptr, system.get(), 0), 0);
  EXPECT_TRUE(messages.messages().empty());
}

// The devices found for all of a database at once are those found one at a time, in each
// direction and numbering: the one-pass lookup follows the same rule, repeated members, number
// texts, placeholder serials and classes included.
TEST(DeviceFindDevices, GivesForEveryDeviceWhatTheOneAtATimeSearchGives) {
  const tintora::unique_config user(tintoraConfig_FromMem(kUserDevices));
  const tintora::unique_config system(tintoraConfig_FromMem(kSystemDevices));
  // Repeated members on the searched side: any of them may hold the value.
  const tintora::unique_config repeated(tintoraConfig_FromMem(R"({"org":{"zephyrane":{"tintora":{
    "device":{"monitor":[{"EDID_md5":"yy","EDID_md5":"cc"},
      {"EDID_mnft":"TNT","EDID_mnft":"XYZ","EDID_model_id":[1],"EDID_model_id":"100",
       "EDID_serial":"S1"},{"EDID_md5":["bb"]}],"printer":[{"EDID_md5":"ee"}]}}}}})"));
  ASSERT_TRUE(user && system && repeated);
  const char *printers_first[] = {"printer", "monitor", nullptr};
  MessageRecorder messages;
  for (const char **classes : {static_cast<const char **>(nullptr), printers_first}) {
    // Each config is searched for the devices of all three, itself included, so both the rules for
    // the device sought and those for the devices searched meet the repeated members.
    for (tintoraConfig_s *config : {user.get(), system.get(), repeated.get()}) {
      for (tintoraConfig_s *other : {user.get(), system.get(), repeated.get()}) {
        // Two more than there are devices, so that the positions past the end are compared as
        // well.
        const int count = tintoraConfig_DevicesCount(other, classes) + 2;
        // Neither search returns -7, so an entry the call failed to write shows up as a
        // difference.
        std::vector<int> all(static_cast<size_t>(count), -7);
        ASSERT_EQ(tintoraConfig_DeviceFindDevices(config, classes, other, all.data(), all.size()),
                  0);
        for (int i = 0; i < count; ++i) {
          SCOPED_TRACE(i);
          EXPECT_EQ(all[static_cast<size_t>(i)],
                    tintoraConfig_DeviceFindDevice(config, classes, other, i));
        }
      }
    }
  }
  // Fewer places than the system has devices: just the first three are asked for.
  std::vector<int> found(3, -7);
  ASSERT_EQ(tintoraConfig_DeviceFindDevices(repeated.get(), nullptr, system.get(), found.data(), 3),
            0);
  // The first device finds 1, whose repeated members include "TNT" and "100" beside "S1". The
  // second goes by its MD5 "bb", which position 2 holds inside an array and not as a text, so it
  // gives -1. The third has the MD5 "xx", which no device holds.
  EXPECT_EQ(found, (std::vector<int>{1, -1, -1}));
  // A null result array is accepted when its size is 0; with size 1, as in the last call below, it
  // is a missing argument.
  EXPECT_EQ(tintoraConfig_DeviceFindDevices(user.get(), nullptr, system.get(), nullptr, 0), 0);
  EXPECT_TRUE(messages.messages().empty());

  int untouched = -7;
  for (const auto &[config, other, positions] :
       {std::tuple<tintoraConfig_s *, tintoraConfig_s *, int *>{nullptr, system.get(), &untouched},
        {system.get(), nullptr, &untouched},
        {system.get(), system.get(), nullptr}}) {
    MessageRecorder warned;
    EXPECT_EQ(tintoraConfig_DeviceFindDevices(config, nullptr, other, positions, 1), -1);
    ASSERT_EQ(warned.messages().size(), 1u);
    EXPECT_EQ(warned.messages()[0].level, tintoraLevelWarning);
  }
  // A refused call writes nothing to the caller's array.
  EXPECT_EQ(untouched, -7);
}

TEST(DeviceFindDevice, WithoutDevicesNothingIsTheSameAndNullArgumentsWarn) {
  const tintora::unique_config system(tintoraConfig_FromMem(kSystemDevices));
  const tintora::unique_config empty(tintoraConfig_FromMem("{}"));
  {
    // The block ends this recorder before the calls that are meant to warn.
    MessageRecorder messages;
    // One call has no devices to search, the other has no device at the position given. Both are
    // plain results without a warning, and only a NULL config counts as a misuse.
    EXPECT_EQ(tintoraConfig_DeviceFindDevice(empty.get(), nullptr, system.get(), 0), -1);
    EXPECT_EQ(tintoraConfig_DeviceFindDevice(system.get(), nullptr, empty.get(), 0), -1);
    EXPECT_TRUE(messages.messages().empty());
  }
  for (const auto &[config, other] :
       {std::pair<tintoraConfig_s *, tintoraConfig_s *>{nullptr, system.get()},
        {system.get(), nullptr}}) {
    MessageRecorder messages;
    EXPECT_EQ(tintoraConfig_DeviceFindDevice(config, nullptr, other, 0), -1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].level, tintoraLevelWarning);
  }
}

// --- reading a file for the look-up of some devices -------------------------------------------

unique_config read_matching(const std::string &path, const char *match,
                            std::string *reason = nullptr, int flags = 0) {
  char text[256];
  // No terminator is left in the buffer, so the reader has to write a complete reason itself, an
  // empty one on success. The copy into *reason below depends on it.
  std::memset(text, 'x', sizeof text);
  unique_config config(
      tintoraConfig_FromFileMatching(path.c_str(), flags, match, text, sizeof text));
  if (reason) *reason = text;
  return config;
}

// Every search of the members read for finds in the lean object what it finds in the whole one,
// from every start, and the devices keep their positions.
TEST(ConfigFromFileMatching, FindsWhatTheWholeFileFinds) {
  const ScratchDir dir;
  write_file(dir / "tintora.json", kFindFixture);
  // The reference is read from the same file, so that the two objects differ in nothing but how
  // they were read.
  const unique_config whole(tintoraConfig_FromFile((dir / "tintora.json").c_str(), 0, nullptr, 0));
  ASSERT_TRUE(whole);
  for (const FindCase &c : kFindCases) {
    SCOPED_TRACE(c.what);
    // Read anew for each row, because the members given decide which devices are kept in full. A
    // lean object answers for the members it was read with.
    const unique_config lean = read_matching(dir / "tintora.json", c.match);
    ASSERT_TRUE(lean);
    EXPECT_EQ(tintoraConfig_DevicesCount(lean.get(), nullptr),
              tintoraConfig_DevicesCount(whole.get(), nullptr));
    // The row's own start adds the extreme values, such as -7 and 2147483647; 0 to 5 covers all
    // five devices and the first position past them.
    for (const int start : {c.start, 0, 1, 2, 3, 4, 5})
      EXPECT_EQ(tintoraConfig_DeviceFind(lean.get(), nullptr, start, c.match),
                tintoraConfig_DeviceFind(whole.get(), nullptr, start, c.match));
  }
}

TEST(ConfigFromFileMatching, KeepsOnlyTheMatchingDevicesInFull) {
  const ScratchDir dir;
  write_file(dir / "tintora.json", kFindFixture);
  const unique_config lean = read_matching(dir / "tintora.json", R"({"EDID_serial": "S2"})");
  ASSERT_TRUE(lean);
  EXPECT_EQ(device_at(*lean, "monitor", 0)->type, tintoraJTypeNull);
  EXPECT_EQ(device_at(*lean, "monitor", 1)->type, tintoraJTypeObject);
  // All seven members of the second monitor, "prefix" and the "tags" array included: a kept device
  // is not cut down to the members that matched.
  EXPECT_EQ(device_at(*lean, "monitor", 1)->u.object.count, 7u);
  EXPECT_EQ(device_at(*lean, "monitor", 2)->type, tintoraJTypeString);  // no container
  EXPECT_EQ(device_at(*lean, "monitor", 3)->type, tintoraJTypeNull);
  EXPECT_EQ(device_at(*lean, "printer", 0)->type, tintoraJTypeNull);
  // The elements of class arrays are what is replaced by nulls. A class whose value is an object
  // has none, so it stays.
  const char *scanner[] = {"org", "zephyrane", "tintora", "device", "scanner", nullptr};
  EXPECT_TRUE(tintoraJTreeGet(lean->quor, scanner, tintoraJTypeObject));  // not an array
}

// Only the elements of the arrays of the device node are left out, and a device with very many
// members, whose arrays are made when the parse ends, is kept whole.
TEST(ConfigFromFileMatching, LeavesEverythingElseAsItIs) {
  // Builds an object with the members k0 to k299, 300 in all. None of them is "a", so it does not
  // hold the member sought.
  std::string many = R"({"k0": 0)";
  for (int i = 1; i < 300; ++i) many += ",\"k" + std::to_string(i) + "\": " + std::to_string(i);
  many += "}";
  // The array "other" lies beside the device node, and "elsewhere" repeats the keys "device" and
  // "monitor" under another parent. Both must survive, so leaving out has to go by the full path
  // and not by key names.
  const std::string text = R"({"org": {"zephyrane": {"tintora": {"other": [{"a": 1}],
    "device": {"monitor": [{"a": 1}, )" +
                           many + R"(, [{"a": 1}], {"a": 2}]}}}},
    "elsewhere": {"device": {"monitor": [{"a": 1}]}}})";
  const ScratchDir dir;
  write_file(dir / "tintora.json", text);
  const unique_config lean = read_matching(dir / "tintora.json", R"({"a": 2})");
  ASSERT_TRUE(lean);
  EXPECT_EQ(device_at(*lean, "monitor", 0)->type, tintoraJTypeNull);
  // Kept although it does not match. That is harmless to the answers, since the search still tests
  // the members and passes it over to reach 3.
  EXPECT_EQ(device_at(*lean, "monitor", 1)->u.object.count, 300u);
  // An array among the devices is left out like an object that does not match, even with an object
  // inside it.
  EXPECT_EQ(device_at(*lean, "monitor", 2)->type, tintoraJTypeNull);
  EXPECT_EQ(device_at(*lean, "monitor", 3)->u.object.count, 1u);
  EXPECT_EQ(tintoraConfig_DeviceFind(lean.get(), nullptr, 0, R"({"a": 2})"), 3);
  const char *other[] = {"org", "zephyrane", "tintora", "other", nullptr};
  const tintoraJValue *kept = tintoraJTreeGet(lean->quor, other, tintoraJTypeArray);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->u.array.values[0]->type, tintoraJTypeObject);
  const char *elsewhere[] = {"elsewhere", "device", "monitor", nullptr};
  kept = tintoraJTreeGet(lean->quor, elsewhere, tintoraJTypeArray);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->u.array.values[0]->type, tintoraJTypeObject);
}

// The file is judged by the one rule: the same refusals with the same reasons, the same
// warnings, for texts the fast scanner reads and those only yajl reads (comments, escapes the
// tree cuts).
TEST(ConfigFromFileMatching, ReadsByTheRuleOfEveryReader) {
  // In the raw string the escape reaches the parser as written and stands for a zero character,
  // where a C string ends. The device holding it does not match {"a": 2}, so the lean read leaves
  // it out and must still report what the whole read reports about it.
  const std::string cut_device =
      device_document(R"("monitor": [{"a": "x\u0000y"}, /* kept */ {"a": 2}])");
  const struct {
    const char *what;
    std::string text;
    // Passed alike to both reads, since the flags change what is refused or warned about.
    int flags;
  } cases[] = {
      {"not JSON", "{\"a\": ", 0},
      {"not an object", "[1]", 0},
      {"blank", " \n", 0},
      {"a cut text in a device left out", cut_device, 0},
      {"a cut text, to be written back", cut_device, tintoraFILE_TO_REWRITE},
      {"a comment, refused", cut_device.substr(0, 20) + "/* c */" + cut_device.substr(20),
       tintoraFILE_TO_REWRITE | tintoraFILE_REFUSE_COMMENTS},
  };
  const ScratchDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "tintora.json", c.text);
    MessageRecorder whole_messages;
    char whole_reason[256] = {};
    const unique_config whole(tintoraConfig_FromFile((dir / "tintora.json").c_str(), c.flags,
                                                     whole_reason, sizeof whole_reason));
    // A copy, so that clearing the recorder for the second read leaves it intact.
    const auto expected = whole_messages.messages();
    whole_messages.clear();
    std::string reason;
    const unique_config lean = read_matching(dir / "tintora.json", R"({"a": 2})", &reason, c.flags);
    // Compares success alone: both reads give an object or both give none.
    EXPECT_EQ(!lean, !whole);
    EXPECT_EQ(reason, whole_reason);
    // Fatal, because the loop indexes both lists up to the same size.
    ASSERT_EQ(whole_messages.messages().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(whole_messages.messages()[i].text, expected[i].text);
  }
  std::string reason;
  // A file that cannot be opened is refused with the system's own text for the error.
  EXPECT_FALSE(read_matching(dir / "missing.json", "{}", &reason));
  EXPECT_EQ(reason, std::strerror(ENOENT));
  // With this flag a missing file gives an object and an empty reason, which also replaces the
  // error text left in the string by the call before.
  EXPECT_TRUE(read_matching(dir / "missing.json", "{}", &reason, tintoraFILE_MISSING_IS_EMPTY));
  EXPECT_EQ(reason, "");
}

TEST(ConfigFromFileMatching, RefusesMembersThatAreNotAnObject) {
  const ScratchDir dir;
  write_file(dir / "tintora.json", kFindFixture);
  // NULL, two JSON values of other types and a broken text all get the same reason. The file is
  // good, so the members alone cause the refusal.
  for (const char *match : {static_cast<const char *>(nullptr), "[1]", "\"a\"", "{"}) {
    std::string reason;
    EXPECT_FALSE(read_matching(dir / "tintora.json", match, &reason));
    EXPECT_EQ(reason, "the members to match are not a JSON object");
  }
  char reason[64] = "x";
  EXPECT_FALSE(tintoraConfig_FromFileMatching(nullptr, 0, "{}", reason, sizeof reason));
  EXPECT_STREQ(reason, "no path given");
  // The refusal must also work without a buffer to write the reason to.
  EXPECT_FALSE(tintoraConfig_FromFileMatching(nullptr, 0, "{}", nullptr, 0));
}

}  // namespace
}  // namespace tintora::test
