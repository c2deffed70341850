// Number nodes: the source text kept, the integer and double forms and their validity flags.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "common/comma_locale.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"

namespace {

using tintora::unique_jtree;

constexpr uint32_t kBoth = tintoraJNumberIntValid | tintoraJNumberDoubleValid;
constexpr double kHuge = std::numeric_limits<double>::infinity();

unique_jtree parse_number(const std::string &text) {
  unique_jtree root(tintoraJTreeParse(text.c_str(), nullptr, 0));
  if (root && root->type != tintoraJTypeNumber) root.reset();
  return root;
}

TEST(JTreeParseNumber, FormsAndFlags) {
  struct Case {
    const char *text;
    int64_t integer;
    double real;
    uint32_t flags;
  };
  const Case cases[] = {
      {"42", 42, 42.0, kBoth},
      {"0", 0, 0.0, kBoth},
      {"-7", -7, -7.0, kBoth},
      {"1.5", 1, 1.5, kBoth},  // the integer form is the integer part of the text
      {"-12.75", -12, -12.75, kBoth},
      {"1e3", 1, 1000.0, kBoth},
      {"2.5E-3", 2, 0.0025, kBoth},
      {"0.1", 0, 0.1, kBoth},
      {"9223372036854775807", INT64_MAX, 9223372036854775807.0, kBoth},
      {"-9223372036854775808", INT64_MIN, -9223372036854775808.0, kBoth},
      {"9223372036854775808", INT64_MAX, 9223372036854775808.0, tintoraJNumberDoubleValid},
      {"99999999999999999999", INT64_MAX, 1e20, tintoraJNumberDoubleValid},
      {"-99999999999999999999", INT64_MIN, -1e20, tintoraJNumberDoubleValid},
      {"1e999", 1, kHuge, tintoraJNumberIntValid},  // the double overflows
      {"-1e999", -1, -kHuge, tintoraJNumberIntValid},
      {"1.7976931348623157e308", 1, 1.7976931348623157e308, kBoth},
      {"123456789012345678901234567890e-10", INT64_MAX, 12345678901234567890.1234567890,
       tintoraJNumberDoubleValid},
      {"0.000000000000000000000000000001", 0, 1e-30, kBoth},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const unique_jtree number = parse_number(c.text);
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(number->u.number.source, c.text);
    EXPECT_EQ(number->u.number.integer, c.integer);
    EXPECT_EQ(number->u.number.real, c.real);
    EXPECT_EQ(number->u.number.flags, c.flags);
  }
}

TEST(JTreeParseNumber, NegativeZeroKeepsItsSign) {
  for (const char *text : {"-0", "-0.0", "-0e5"}) {
    SCOPED_TRACE(text);
    const unique_jtree number = parse_number(text);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->u.number.integer, 0);
    EXPECT_EQ(number->u.number.real, 0.0);
    EXPECT_TRUE(std::signbit(number->u.number.real));
    EXPECT_EQ(number->u.number.flags, kBoth);
  }
}

TEST(JTreeParseNumber, UnderflowIsNotAValidDouble) {
  const unique_jtree number = parse_number("1e-400");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->u.number.integer, 1);
  EXPECT_EQ(number->u.number.real, 0.0);
  EXPECT_EQ(number->u.number.flags, tintoraJNumberIntValid);
}

// Builds the number's source text and converts it, as the parser does.
tintoraJValue converted(const std::string &text) {
  tintoraJValue number{};
  number.type = tintoraJTypeNumber;
  number.u.number.source = const_cast<char *>(text.c_str());
  tintora::jtree::convert_number(number);
  return number;
}

// What strtol and strtod (in the "C" locale the tests run in) make of the text.
tintoraJValue reference(const std::string &text) {
  tintoraJValue number{};
  number.type = tintoraJTypeNumber;
  errno = 0;
  number.u.number.integer = std::strtol(text.c_str(), nullptr, 10);
  if (errno == 0) number.u.number.flags |= tintoraJNumberIntValid;
  char *end = nullptr;
  errno = 0;
  number.u.number.real = std::strtod(text.c_str(), &end);
  if (errno == 0 && *end == '\0') number.u.number.flags |= tintoraJNumberDoubleValid;
  return number;
}

// Random JSON numbers of every shape: short and long significands, fractions, exponents of
// every size, leading-zero fractions.
std::string random_number(std::mt19937_64 &random) {
  auto digits = [&random](int count, bool leading_nonzero) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      const int low = (i == 0 && leading_nonzero) ? 1 : 0;
      text += static_cast<char>('0' + std::uniform_int_distribution<int>(low, 9)(random));
    }
    return text;
  };
  auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  std::string text;
  if (chance(40)) text += '-';
  const int integer_digits = std::uniform_int_distribution<int>(1, chance(20) ? 25 : 16)(random);
  text += chance(15) ? "0" : digits(integer_digits, true);
  if (chance(60)) text += '.' + digits(std::uniform_int_distribution<int>(1, 20)(random), false);
  if (chance(50)) {
    text += chance(50) ? 'e' : 'E';
    if (chance(60)) text += chance(50) ? '-' : '+';
    const int exponent_digits = std::uniform_int_distribution<int>(1, chance(10) ? 4 : 2)(random);
    text += digits(exponent_digits, false);
  }
  return text;
}

TEST(JTreeParseNumber, ConversionMatchesStrtolAndStrtod) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = random_number(random);
    const tintoraJValue actual = converted(text);
    const tintoraJValue expected = reference(text);
    ASSERT_EQ(actual.u.number.integer, expected.u.number.integer) << text;
    ASSERT_EQ(actual.u.number.flags, expected.u.number.flags) << text;
    // Bitwise, so that the sign of zero and infinities count too.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared.
    ASSERT_EQ(std::memcmp(&actual.u.number.real, &expected.u.number.real, sizeof(double)), 0)
        << text << ": " << actual.u.number.real << " vs " << expected.u.number.real;
  }
}

TEST(JTreeParseNumber, DoesNotDependOnTheProcessLocale) {
  unique_jtree number, simple;
  {
    const tintora::test::CommaNumericLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
    number = parse_number("1.2345678901234567890123e-5");
    simple = parse_number("2.5");
  }
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->u.number.real, 1.2345678901234567890123e-5);
  EXPECT_EQ(number->u.number.flags, kBoth);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->u.number.real, 2.5);
  EXPECT_EQ(simple->u.number.flags, kBoth);
}

}  // namespace
