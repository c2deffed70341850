// The chromaticity members gamut draws a device from: which values count as a coordinate from
// 0 to 1 (a number, or a text that spells one whole), and how one that does not is named.
#include <gtest/gtest.h>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

class ChromaticityMembers : public CliTest {};

TEST_F(ChromaticityMembers, OnlyNumbersFromZeroToOneCount) {
  const struct {
    const char *red_x;  // as JSON
    bool usable;
  } cases[] = {
      {"0", true},         {"1", true},          {"-0", true},       {"1E0", true},
      {"0.64", true},      {"\"0.64\"", true},   {"\"1\"", true},    {"\"1e-1\"", true},
      {"2", false},        {"1.0000001", false}, {"-0.0001", false}, {"\"0.5 \"", false},
      {"\" 0.5\"", false}, {"\"+0.5\"", false},  {"\"0x1\"", false}, {"\"\"", false},
      {"\"nan\"", false},  {"\"inf\"", false},   {"true", false},    {"null", false},
      {"[0.5]", false},    {"{}", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.red_x);
    put_user_db(database_text(std::string(R"("monitor": [{"red_x": )") + c.red_x +
                              R"(, "red_y": 0.33, "green_x": 0.3, "green_y": 0.6,
                                  "blue_x": 0.15, "blue_y": 0.06}])"));
    const RunResult drawn = run({"gamut", "0", "--json"});
    if (c.usable) {
      EXPECT_EQ(drawn.exit_code, 0) << drawn.err;
      EXPECT_EQ(drawn.err, "");
      EXPECT_NE(parse_json(drawn.out), nullptr) << drawn.out;
    } else {
      EXPECT_EQ(drawn.exit_code, 1);
      EXPECT_EQ(drawn.err,
                std::string("tintora: device 0 has no usable chromaticities: red_x is ") + c.red_x +
                    ", not a number from 0 to 1\n");
      EXPECT_EQ(drawn.out, "");
    }
  }
}

// The first unusable member is named, whichever primary it belongs to, and a missing member
// is no unusable one.
TEST_F(ChromaticityMembers, TheFirstUnusableMemberIsNamed) {
  put_user_db(database_text(
      R"("monitor": [{"red_x": 0.64, "green_x": 0.3, "green_y": 7, "blue_x": "b",
                      "blue_y": 0.06},
                     {"red_x": 0.64, "red_y": 0.33, "green_x": 0.3, "green_y": 0.6,
                      "blue_x": 0.15}])"));
  const RunResult first = run({"gamut", "0"});
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(first.err,
            "tintora: device 0 has no usable chromaticities: green_y is 7, not a number from 0 "
            "to 1\n");
  const RunResult missing = run({"gamut", "1"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "tintora: device 1 has no chromaticity data\n");
}

}  // namespace
}  // namespace tintora::test::cli
