// The nesting limit of glob patterns at its edge: 256 levels below the first wildcard, or 256
// trailing slashes, are still globbed; one more matches nothing, though the path exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tintora.h"
#include "tintora_io/test_support.hh"

namespace tintora::test {
namespace {

constexpr int kDeepest = 256;

std::vector<std::string> all_matches(const std::string &pattern) {
  portglob state;
  EXPECT_EQ(portglob_create(&state, pattern.c_str()), 0);
  std::vector<std::string> matches;
  while (char *match = portglob_next(&state)) {
    matches.emplace_back(match);
    std::free(match);
  }
  portglob_cleanup(&state);
  return matches;
}

std::string repeated(const std::string &part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

TEST(PortglobDepthLimit, TheDeepestPatternMatchesAndOneLevelMoreDoesNot) {
  ScratchDir dir;
  const std::string top = dir.path() + "/x";
  std::filesystem::create_directories(top + repeated("/a", kDeepest + 1));
  // Levels below the first wildcard.
  const std::string deepest = dir.path() + "/?" + repeated("/a", kDeepest);
  EXPECT_EQ(all_matches(deepest), std::vector<std::string>{top + repeated("/a", kDeepest)});
  EXPECT_TRUE(all_matches(deepest + "/a").empty());
  // Trailing slashes, each of which glob passes by recursing.
  const std::string slashes = top + repeated("/", kDeepest);
  EXPECT_EQ(all_matches(slashes), std::vector<std::string>{top + "/"});  // glob keeps one
  EXPECT_TRUE(all_matches(slashes + "/").empty());
  // Levels above the first wildcard do not count.
  const std::string above = top + repeated("/a", kDeepest) + "/?";
  EXPECT_EQ(all_matches(above), std::vector<std::string>{above.substr(0, above.size() - 1) + "a"});
}

}  // namespace
}  // namespace tintora::test
