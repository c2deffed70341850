// Trees that callers build by hand can hold an object member without a key. Such a member has
// no path: the listing leaves it out with everything below it, and names its siblings as ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jtree_test_support.hh"

namespace tintora::test {
namespace {

TEST(JTreeKeylessMember, HasNoPathAndHidesNothingElse) {
  const unique_jtree root = parse_json(R"({"a": {"x": 1, "y": [2]}, "b": {"c": 3}, "d": 4})");
  ASSERT_NE(root, nullptr);
  tintoraJValue *a = root->u.object.values[0];
  std::free(a->u.object.keys[0]);  // "x" loses its key
  a->u.object.keys[0] = nullptr;
  std::free(root->u.object.keys[1]);  // and so does "b"
  root->u.object.keys[1] = nullptr;
  for (const int levels : {0, 2}) {
    SCOPED_TRACE(levels);
    char **list = make_list({""});
    tintoraJTreeToPaths(root.get(), levels, &list);
    const std::vector<std::string> expected =
        levels == 0 ? std::vector<std::string>{"", "a", "a/y", "a/y/[0]", "d"}
                    : std::vector<std::string>{"", "a", "a/y", "d"};
    EXPECT_EQ(take_list(list), expected);
  }
}

}  // namespace
}  // namespace tintora::test
