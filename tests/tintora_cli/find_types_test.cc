// How find compares values of different JSON types: KEY=TEXT matches by the text a value
// shows, KEY:=JSON by the JSON value, so the string "true" and the value true never stand for
// each other, while a number and a string of the same text do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

class FindTypes : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(database_text(R"("monitor": [
        {"flag": true, "n": 2, "off": false, "none": null},
        {"flag": "true", "n": "2", "off": "false", "none": "null"},
        {}])"));  // holds no member, so it matches no pair
  }

  // The positions find reports for one pair; empty when it reports no match (exit 1).
  std::vector<int> found(const std::string &pair) const {
    const RunResult result = run({"find", pair, "--json"});
    EXPECT_EQ(result.exit_code == 0, result.err.empty()) << result.err;
    const Json list = parse_json(result.out);
    std::vector<int> positions;
    if (!list || !json_is_array(list.get())) {
      ADD_FAILURE() << "no JSON array: " << result.out;
      return positions;
    }
    for (size_t i = 0; i < json_array_size(list.get()); ++i)
      positions.push_back(static_cast<int>(
          json_integer_value(json_object_get(json_array_get(list.get(), i), "position"))));
    EXPECT_EQ(result.exit_code, positions.empty() ? 1 : 0);
    return positions;
  }
};

TEST_F(FindTypes, TextAndJsonPairsMatchByTheirOwnRule) {
  struct Case {
    const char *pair;
    std::vector<int> positions;
  };
  const Case cases[] = {
      {"flag=true", {1}},       // only the string "true"
      {"flag:=true", {0}},      // only the value true
      {"flag:=\"true\"", {1}},  // a JSON string is a text again
      {"off=false", {1}},      {"off:=false", {0}}, {"none=null", {1}},
      {"none:=null", {0}},     {"n=2", {0, 1}},  // the number 2 shows the text "2"
      {"n:=2", {0, 1}},                          // and the string "2" matches the number 2
      {"n:=\"2\"", {0, 1}},                      //
      {"flag:=1", {}},         {"n:=true", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(found(c.pair), c.positions);
  }
}

}  // namespace
}  // namespace tintora::test::cli
