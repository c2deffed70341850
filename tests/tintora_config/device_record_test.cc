// Device records: devices found by position across classes, their keys and value texts.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config_test_support.hh"

namespace tintora::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A device record fetched with the test allocator; released with it.
class Record {
 public:
  // The arrays go through the allocator member, which is constructed before this body runs. A null
  // class list means the built-in one.
  Record(tintoraConfig_s *config, const char **classes, int pos) {
    class_name_ =
        tintoraConfig_DeviceGet(config, classes, pos, &keys_, &values_, TestAllocator::allocate);
  }
  // Frees what the two arrays reach and then expects no live block. Whatever the library allocated
  // but did not put into the arrays fails the test here, so each test that uses a Record also
  // checks for leaks.
  ~Record() {
    allocator_.release_texts(keys_);
    allocator_.release_texts(values_);
    EXPECT_EQ(allocator_.live_blocks(), 0u) << "blocks not handed to the caller";
  }

  const char *class_name() const { return class_name_; }
  bool filled() const { return keys_ && values_; }
  // Taken from the size of the allocated block and not by searching for NULL, so the end slot is
  // included: 5 members give 6.
  size_t slots() const { return allocator_.slots(keys_); }
  // All slots of an array but its end, NULL slots as "<null>".
  std::vector<std::string> keys() const { return texts(keys_); }
  std::vector<std::string> values() const { return texts(values_); }
  // The search ends at the first NULL key, as a caller's loop would. At fixture position 5, where
  // the second key slot is NULL, "after" is therefore "<missing>" although keys() lists it.
  std::string value_of(const std::string &key) const {
    for (size_t i = 0; keys_ && keys_[i]; ++i)
      if (key == keys_[i]) return values_[i] ? values_[i] : "<null>";
    return "<missing>";
  }
  // Still owned by the record, whose destructor frees them.
  char **raw_keys() const { return keys_; }
  char **raw_values() const { return values_; }

 private:
  std::vector<std::string> texts(char **array) const {
    std::vector<std::string> result;
    const size_t n = allocator_.slots(array);
    // Runs over the slot count, so a NULL in the middle does not cut the result short. Writing i +
    // 1 < n instead of i < n - 1 keeps an array of 0 slots from wrapping around.
    for (size_t i = 0; i + 1 < n; ++i) result.push_back(array[i] ? array[i] : "<null>");
    if (n) {
      EXPECT_EQ(array[n - 1], nullptr) << "array not ended by NULL";
    }
    return result;
  }

  TestAllocator allocator_;
  const char *class_name_ = nullptr;
  // Both arrays start as null and stay so when the call hands nothing over, which is how the tests
  // recognise a position without a record.
  char **keys_ = nullptr;
  char **values_ = nullptr;
};

class DeviceRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = tintora::test::fixture_config();
    ASSERT_NE(config_, nullptr);
  }
  unique_config config_;
};

// A position, the class expected there (index into the list used, -1: no device) and the
// number of members of its record (-1: no record).
struct PositionCase {
  int pos;
  int class_index;
  int members;
};

TEST_F(DeviceRecord, BuiltinPositionsAtAndPastEachClassBoundary) {
  int count = 0;
  const char **builtin = tintoraConfigGetDeviceClasses(nullptr, &count);
  // monitor: 2 objects; scanner: no array; printer: a string, an object; camera: 2 objects.
  const PositionCase cases[] = {{-1, -1, -1}, {INT_MIN, -1, -1}, {0, 0, 5},        {1, 0, 6},
                                {2, 2, -1},   {3, 2, 10},        {4, 3, 0},        {5, 3, 3},
                                {6, -1, -1},  {7, -1, -1},       {INT_MAX, -1, -1}};
  for (const PositionCase &c : cases) {
    SCOPED_TRACE(c.pos);
    // A class without an array takes no position, so printer follows monitor at 2. That position
    // has a class but no record, as its device is a string; position 4 has a record with no
    // members.
    Record record(config_.get(), nullptr, c.pos);
    if (c.class_index < 0) {
      EXPECT_EQ(record.class_name(), nullptr);
    } else {
      // The very pointer of the table, not a copy.
      EXPECT_EQ(record.class_name(), builtin[c.class_index]);
    }
    if (c.members < 0) {
      EXPECT_EQ(record.raw_keys(), nullptr);
      EXPECT_EQ(record.raw_values(), nullptr);
    } else {
      ASSERT_TRUE(record.filled());
      // One slot more than there are members, for the NULL at the end.
      EXPECT_EQ(record.slots(), static_cast<size_t>(c.members) + 1);
    }
  }
}

TEST_F(DeviceRecord, CallerListNumbersItsOwnClassesInItsOrder) {
  const char *classes[] = {"plotter", "scanner", "camera", "monitor", nullptr};
  // The same fixture numbered by another list: the plotter is 0, scanner takes nothing, the
  // cameras are 1 and 2, the monitors 3 and 4. Position 1 has 0 members but still counts as
  // filled.
  const PositionCase cases[] = {{0, 0, 1}, {1, 2, 0}, {2, 2, 3}, {3, 3, 5}, {4, 3, 6}, {5, -1, -1}};
  for (const PositionCase &c : cases) {
    SCOPED_TRACE(c.pos);
    Record record(config_.get(), classes, c.pos);
    EXPECT_EQ(record.class_name(), c.class_index < 0 ? nullptr : classes[c.class_index]);
    EXPECT_EQ(record.filled(), c.members >= 0);
  }
}

TEST_F(DeviceRecord, NumbersKeepTheirDocumentSpelling) {
  Record record(config_.get(), nullptr, 0);
  EXPECT_THAT(record.keys(), ElementsAre("manufacturer", "model", "gamma", "exposure", "serial"));
  // The trailing zero of 2.20 and all 20 digits of the serial survive; the latter is beyond a
  // signed 64-bit integer and would be rounded as a double.
  EXPECT_THAT(record.values(),
              ElementsAre("Acme", "View 24", "2.20", "1.50e+10", "12345678901234567890"));
}

TEST_F(DeviceRecord, StringsAreHandedOutAsTheyAre) {
  Record record(config_.get(), nullptr, 1);
  EXPECT_EQ(record.value_of("prefix"), "EDID_");
  EXPECT_EQ(record.value_of("EDID_manufacturer"), "Quote \"Q\" Co");
  EXPECT_EQ(record.value_of("EDID_model"), "Back\\slash C:\\dir");
  // Values come out unescaped, control characters included. The space after \x1f also ends the hex
  // escape in this literal.
  EXPECT_EQ(record.value_of("EDID_note"), "Line1\nLine2\tTab\r\x01\x1f end");
  EXPECT_EQ(record.value_of("EDID_unicode"), "Gr\u00fc\u00dfe \u2713 \u65e5\u672c \U0001F3A8");
  EXPECT_EQ(record.value_of("EDID_raw"), record.value_of("EDID_unicode"));
}

TEST_F(DeviceRecord, ValuesWithoutTextGetPlaceholdersAndArraysTheirText) {
  Record record(config_.get(), nullptr, 3);
  EXPECT_THAT(record.keys(), ElementsAre("manufacturer", "model", "nested", "on", "off", "nothing",
                                         "mixed", "texts", "empty_array", "empty_object"));
  // Values that are neither string, number nor array share one placeholder. In an array only
  // strings and numbers are kept, so "mixed" shrinks to two elements, and the quote inside y"z is
  // not escaped, unlike in the device JSON text.
  EXPECT_THAT(record.values(),
              ElementsAre("Inkwell", "[not an array]", "no string or number", "no string or number",
                          "no string or number", "no string or number", "[\"a\",\"2\"]",
                          "[\"x\",\"1\",\"y\"z\",\"-0.5e-3\"]", "[]", "no string or number"));
}

TEST_F(DeviceRecord, EmptyKeyLeavesItsKeySlotNull) {
  Record record(config_.get(), nullptr, 5);
  // The slot stays in place, so keys and values still match by index behind it.
  EXPECT_THAT(record.keys(), ElementsAre("first", "<null>", "after"));
  EXPECT_THAT(record.values(), ElementsAre("kept", "empty key", "not reached"));
}

TEST_F(DeviceRecord, DeviceWithoutMembersGivesArraysOfTheEndAlone) {
  Record record(config_.get(), nullptr, 4);
  // Both arrays are allocated even for 0 members, so null pointers mean no record and not an empty
  // one.
  ASSERT_TRUE(record.filled());
  EXPECT_EQ(record.raw_keys()[0], nullptr);
  EXPECT_EQ(record.raw_values()[0], nullptr);
}

TEST_F(DeviceRecord, DeviceThatIsNoObjectLeavesTheArraysUntouched) {
  // Its address serves as a marker: if the pointers still hold it afterwards, the call wrote
  // neither null nor an array.
  char *keys_sentinel[] = {nullptr};
  char **keys = keys_sentinel;
  char **values = keys_sentinel;
  EXPECT_STREQ(tintoraConfig_DeviceGet(config_.get(), nullptr, 2, &keys, &values, std::malloc),
               "printer");
  EXPECT_EQ(keys, keys_sentinel);
  EXPECT_EQ(values, keys_sentinel);
  EXPECT_EQ(tintoraConfig_DeviceGet(config_.get(), nullptr, 6, &keys, &values, std::malloc),
            nullptr);
  EXPECT_EQ(keys, keys_sentinel);
}

TEST(DeviceRecordDocuments, MissingDeviceNodeWarnsAndGivesNothing) {
  unique_config config(tintoraConfig_FromMem("{\"org\": {}}"));
  ASSERT_NE(config, nullptr);
  MessageRecorder recorder;
  char **keys = nullptr, **values = nullptr;
  EXPECT_EQ(tintoraConfig_DeviceGet(config.get(), nullptr, 0, &keys, &values, std::malloc),
            nullptr);
  EXPECT_EQ(keys, nullptr);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].level, tintoraLevelWarning);
  EXPECT_THAT(recorder.messages()[0].text,
              HasSubstr("tintoraConfig_DeviceGet() could not find org/zephyrane/tintora/device "
                        "tintoraConfig_FromMem()"));
  // Without a config object the call returns null quietly, so the message count checked next is
  // still the 1 from before.
  EXPECT_EQ(tintoraConfig_DeviceGet(nullptr, nullptr, 0, &keys, &values, std::malloc), nullptr);
  EXPECT_EQ(recorder.messages().size(), 1u);
}

TEST(DeviceRecordDocuments, ValueLongerThanAnyBufferIsCopiedWhole) {
  const std::string long_value(70000, 'v');
  unique_config config(tintoraConfig_FromMem(
      tintora::test::device_document("\"monitor\":[{\"long\":\"" + long_value + "\"}]").c_str()));
  ASSERT_NE(config, nullptr);
  Record record(config.get(), nullptr, 0);
  EXPECT_EQ(record.value_of("long"), long_value);
}

TEST_F(DeviceRecord, AllocationFailureAtAnyStepHandsOverOnlyWhatItGot) {
  // Printer 3 needs two arrays and twenty texts; fail at every one of them in turn.
  for (int limit = 0; limit <= 22; ++limit) {
    SCOPED_TRACE(limit);
    TestAllocator allocator(limit);
    MessageRecorder recorder;
    char **keys = nullptr, **values = nullptr;
    // The class is returned even when the record could not be completed, so it does not tell a
    // caller that the arrays are whole.
    EXPECT_STREQ(
        tintoraConfig_DeviceGet(config_.get(), nullptr, 3, &keys, &values, TestAllocator::allocate),
        "printer");
    if (limit < 22) {
      ASSERT_FALSE(recorder.messages().empty());
      EXPECT_EQ(recorder.messages().back().level, tintoraLevelError);
    } else {
      EXPECT_TRUE(recorder.messages().empty());
      ASSERT_NE(values, nullptr);
      EXPECT_STREQ(values[9], "no string or number");
    }
    // After a failure the arrays may be missing or partly filled. Releasing what they reach must
    // leave no live block, so a text that was allocated but not handed over would show up here.
    allocator.release_texts(keys);
    allocator.release_texts(values);
    EXPECT_EQ(allocator.live_blocks(), 0u);
  }
}

}  // namespace
}  // namespace tintora::test
