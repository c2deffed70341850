// Parsing JSON text into a tree and releasing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"

namespace {

using tintora::unique_jtree;

unique_jtree parse(const char *text) {
  return unique_jtree(tintoraJTreeParse(text, nullptr, 0));
}

TEST(JTreeParse, RootKinds) {
  struct Case {
    const char *text;
    tintoraJType type;
  };
  const Case cases[] = {{"{}", tintoraJTypeObject}, {"[]", tintoraJTypeArray},
                        {"5", tintoraJTypeNumber},  {"\"s\"", tintoraJTypeString},
                        {"true", tintoraJTypeTrue}, {"false", tintoraJTypeFalse},
                        {"null", tintoraJTypeNull}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const unique_jtree root = parse(c.text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, c.type);
  }
}

}  // namespace
