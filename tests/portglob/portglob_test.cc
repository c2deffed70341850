// The glob iterator: one match at a time, each a block of its own, nothing for no match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tintora.h"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

// Every match of the pattern, in the order the iterator hands them out.
std::vector<std::string> all_matches(portglob &state) {
  std::vector<std::string> matches;
  while (char *match = portglob_next(&state)) {
    matches.emplace_back(match);
    std::free(match);  // each match is a block of its own
  }
  return matches;
}

class PortglobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    write_file(dir_ / "one.json", "1");
    write_file(dir_ / "two.json", "2");
    write_file(dir_ / "notes.txt", "n");
    write_file(dir_ / "a*b", "literal star");
    write_file(dir_ / "aXb", "x");
    std::filesystem::create_directory(dir_ / "sub.json");
  }
  ScratchDir dir_;
};

TEST_F(PortglobTest, PlainPathYieldsItselfOnceThenKeepsEnding) {
  portglob state;
  const std::string path = dir_ / "one.json";
  ASSERT_EQ(portglob_create(&state, path.c_str()), 0);
  EXPECT_EQ(all_matches(state), std::vector<std::string>{path});
  EXPECT_EQ(portglob_next(&state), nullptr);
  EXPECT_EQ(portglob_next(&state), nullptr);
  EXPECT_EQ(state.merr, 0);
  portglob_cleanup(&state);
}

TEST_F(PortglobTest, WildcardYieldsEveryMatchIncludingDirectoriesUnmarked) {
  portglob state;
  ASSERT_EQ(portglob_create(&state, (dir_ / "*.json").c_str()), 0);
  std::vector<std::string> matches = all_matches(state);
  std::sort(matches.begin(), matches.end());
  EXPECT_EQ(matches,
            (std::vector<std::string>{dir_ / "one.json", dir_ / "sub.json", dir_ / "two.json"}));
  EXPECT_EQ(state.merr, 0);
  portglob_cleanup(&state);
}

TEST_F(PortglobTest, ReleasingOneMatchDoesNotDisturbTheNext) {
  portglob state;
  ASSERT_EQ(portglob_create(&state, (dir_ / "t*.json").c_str()), 0);
  char *first = portglob_next(&state);
  ASSERT_NE(first, nullptr);
  const std::string kept(first);
  std::free(first);
  EXPECT_EQ(kept, dir_ / "two.json");
  EXPECT_EQ(portglob_next(&state), nullptr);
  portglob_cleanup(&state);
}

TEST_F(PortglobTest, BackslashQuotesTheNextCharacter) {
  portglob state;
  ASSERT_EQ(portglob_create(&state, (dir_ / "a\\*b").c_str()), 0);
  EXPECT_EQ(all_matches(state), std::vector<std::string>{dir_ / "a*b"});
  portglob_cleanup(&state);
}

// Absurdly deep patterns (which would make glob() overflow the stack) match nothing either.
std::string repeated(const std::string &unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST_F(PortglobTest, NoMatchIsAnEmptyIterationNotAnError) {
  const std::vector<std::string> patterns = {dir_ / "*.missing",
                                             dir_ / "missing/one.json",
                                             std::string(),
                                             std::string(100000, '/'),
                                             dir_.path() + std::string(100000, '/'),
                                             repeated("a*/", 30000) + "f",
                                             dir_ / "*" + repeated("/a", 30000)};
  for (const std::string &pattern : patterns) {
    SCOPED_TRACE(pattern.substr(0, 80));
    portglob state;
    ASSERT_EQ(portglob_create(&state, pattern.c_str()), 0);
    EXPECT_NE(state.rv, 0);  // so that cleanup leaves globfree alone
    EXPECT_EQ(portglob_next(&state), nullptr);
    EXPECT_EQ(state.merr, 0);
    portglob_cleanup(&state);
  }
}

TEST_F(PortglobTest, WildcardDirectoriesAtAnOrdinaryDepthStillMatch) {
  write_file(dir_ / "d1/d2/d3/leaf.json", "{}");
  portglob state;
  ASSERT_EQ(portglob_create(&state, (dir_ / "d?/*/d3/*.json").c_str()), 0);
  EXPECT_EQ(all_matches(state), std::vector<std::string>{dir_ / "d1/d2/d3/leaf.json"});
  portglob_cleanup(&state);
}

TEST(PortglobArguments, MissingArgumentsAreHarmless) {
  portglob state;
  EXPECT_EQ(portglob_create(&state, nullptr), 0);
  EXPECT_EQ(portglob_next(&state), nullptr);
  portglob_cleanup(&state);

  EXPECT_EQ(portglob_create(nullptr, "*"), 1);
  EXPECT_EQ(portglob_next(nullptr), nullptr);
  portglob_cleanup(nullptr);
}

}  // namespace
}  // namespace tintora::test
