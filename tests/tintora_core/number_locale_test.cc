// Written numbers keep the JSON decimal point whatever locale the program runs in: a program
// of a German user (the tool, after setlocale) must not write 2,2 into a database file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/comma_locale.hh"
#include "tintora_core/jtree_test_support.hh"

namespace tintora::test {
namespace {

// Numbers of every spelling path: short form, kept source, integer, exponent, negative.
constexpr const char *kDocument =
    R"({"gamma":2.2,"half":0.5,"exact":0.30000000000000004,"count":3,"big":1e300,)"
    R"("small":-1.5e-7,"list":[0.25,1234567.5]})";

TEST(NumberLocale, JsonTextIsTheSameUnderADecimalCommaLocale) {
  const auto tree = parse_json(kDocument);
  ASSERT_NE(tree, nullptr);
  const std::string in_c_locale = to_json(tree.get());
  std::string in_comma_locale;
  {
    const CommaNumericLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
    in_comma_locale = to_json(tree.get());
  }
  EXPECT_EQ(in_comma_locale, in_c_locale);
  const auto reread = parse_json(in_comma_locale.c_str());
  ASSERT_NE(reread, nullptr);
  EXPECT_TRUE(tintora::test::JTreeEqual(tree.get(), reread.get()));
}

TEST(NumberLocale, ValueTextKeepsTheDecimalPoint) {
  const auto tree = parse_json(kDocument);
  ASSERT_NE(tree, nullptr);
  const CommaNumericLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  const struct {
    const char *path;
    const char *text;
  } cases[] = {
      {"gamma", "2.2"}, {"count", "3"}, {"small", "-1.5e-07"}, {"list/[1]", "1.23457e+06"}};
  for (const auto &c : cases) {
    char *text = tintoraJValueText(tintoraJTreeGetValue(tree.get(), 0, c.path), nullptr);
    EXPECT_STREQ(text, c.text) << c.path;
    std::free(text);
  }
}

}  // namespace
}  // namespace tintora::test
