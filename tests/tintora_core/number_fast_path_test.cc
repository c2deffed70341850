// The tree writer's fast path for parsed numbers decides from the source text alone where it
// can; whatever it decides must be what the full "%g" round trip gives. Checked over a table of
// edges and many generated spellings, against the full rule as the oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "internal/json_numbers.hh"

namespace tintora::test {
namespace {

tintoraJValue number_node(const char *source, double real, uint32_t flags) {
  tintoraJValue node{};
  node.type = tintoraJTypeNumber;
  node.u.number.source = const_cast<char *>(source);
  node.u.number.real = real;
  node.u.number.flags = flags;
  return node;
}

// A node as the parser makes it from text (which must outlive it): the double the text reads
// as.
tintoraJValue parsed_node(const char *text) {
  return number_node(text, std::strtod(text, nullptr), tintoraJNumberDoubleValid);
}

std::string full_rule(const tintoraJValue &node) {
  std::string out;
  append_number_reading_back(out, node);
  return out;
}

std::string fast_path(const tintoraJValue &node) {
  std::string out;
  append_parsed_number_reading_back(out, node);
  return out;
}

TEST(NumberFastPath, AgreesWithTheFullRuleAtTheEdgesOfSixDigits) {
  const char *texts[] = {
      "0",
      "-0",
      "7",
      "123456",
      "-123456",
      "999999",
      "1234567",
      "9999995",
      "1000000",
      "100000000",
      "123456.0",
      "123456.5",
      "123456.00000001",
      "123456.99999999",
      "123456.12345678",
      "0.1",
      "0.10",
      "0.1234565",
      "0.12345650000001",
      "0.1234567",
      "1.5e3",
      "1.5E3",
      "1e-7",
      "1.23456789e5",
      "1.234560000000001e5",
      "1.2345699999999e5",
      "9.99999949999e2",
      "12345.6789",
      "3.14159265358979",
      "0.30000000000000004",
      "1e308",
      "2.2250738585072014e-308",
      "4.9e-324",
      "1.7976931348623157e308",
      "00",
      "01",
      "1.",
      ".5",
      "1e",
      "1e+",
      "-",
      "",
      "1x",
      "0.000001",
      "0.0000012345678",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    const tintoraJValue node = parsed_node(text);
    EXPECT_EQ(fast_path(node), full_rule(node));
  }
}

// Spellings made at random from the parts of a JSON number, the digits leaning to runs of 0
// and 9 where the fast path draws its line.
TEST(NumberFastPath, AgreesWithTheFullRuleOnGeneratedSpellings) {
  std::mt19937 random(20270103);
  const auto digits = [&](int count, bool first_nonzero) {
    std::string text;
    const int kind = static_cast<int>(random() % 4);  // 0: any, 1: zeros, 2: nines, 3: mixed
    for (int i = 0; i < count; ++i) {
      char digit = static_cast<char>('0' + random() % 10);
      if (kind == 1 && i > 6 && random() % 4 != 0) digit = '0';
      if (kind == 2 && i > 6 && random() % 4 != 0) digit = '9';
      if (first_nonzero && i == 0 && digit == '0') digit = '1';
      text.push_back(digit);
    }
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text = random() % 4 == 0 ? "-" : "";
    const int integer_digits = static_cast<int>(random() % 18);
    text += integer_digits == 0 ? "0" : digits(integer_digits, true);
    if (random() % 2 == 0) text += "." + digits(1 + static_cast<int>(random() % 20), false);
    if (random() % 3 == 0) {
      text += random() % 2 == 0 ? "e" : "E";
      const auto sign = random() % 3;
      text += sign == 0 ? "" : sign == 1 ? "+" : "-";
      text += std::to_string(random() % 40);
    }
    SCOPED_TRACE(text);
    const tintoraJValue node = parsed_node(text.c_str());
    ASSERT_EQ(fast_path(node), full_rule(node));
  }
}

// Nodes built without a source take their double's short form, an integer node its digits;
// a double that is not finite has no JSON spelling but the source it was read from.
TEST(NumberSpelling, NodesWithoutASourceTakeTheirValuesForm) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char *what;
    tintoraJValue node;
    const char *written;
  } cases[] = {
      {"double", number_node(nullptr, 0.5, tintoraJNumberDoubleValid), "0.5"},
      {"integer", number_node(nullptr, 0, tintoraJNumberIntValid), "0"},
      {"infinity", number_node(nullptr, infinity, tintoraJNumberDoubleValid), "null"},
      {"not a number", number_node(nullptr, std::nan(""), tintoraJNumberDoubleValid), "null"},
      {"infinity read from text", number_node("1e999", infinity, tintoraJNumberDoubleValid),
       "1e999"},
      {"empty source", number_node("", 0.25, tintoraJNumberDoubleValid), "0.25"},
      {"source that reads back longer", parsed_node("0.30000000000000004"), "0.30000000000000004"},
      {"source with a trailing zero", parsed_node("0.50"), "0.5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(full_rule(c.node), c.written);
  }
  tintoraJValue integer = number_node(nullptr, 0, tintoraJNumberIntValid);
  integer.u.number.integer = -9007199254740993;
  EXPECT_EQ(full_rule(integer), "-9007199254740993");
}

}  // namespace
}  // namespace tintora::test
