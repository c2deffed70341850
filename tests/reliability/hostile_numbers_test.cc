// Numbers beyond the range of int64 and double.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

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

}  // namespace
}  // namespace tintora::test::hostile
