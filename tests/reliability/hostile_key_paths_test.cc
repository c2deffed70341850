// Key paths: empty segments, "..", and positions beyond any array.
// One group of the hostile input tests (hostile_input_support.hh says what they check).
#include "hostile_input_support.hh"

namespace tintora::test::hostile {
namespace {

class HostileKeyPaths : public HostileInput {};

TEST_F(HostileKeyPaths, OddSegmentsFindOrCreateWhatTheSyntaxSays) {
  struct Case {
    const char *path;
    const char *found;         // DumpJTree of the node found without creation
    const char *after_create;  // DumpJTree of the whole tree after a lookup with creation
  };
  // The document: {"a":{"b":1}, "arr":[10,20]}
  // Positions out of the int range are clamped to it, so they lie beyond every array (and
  // never wrap round to a small index); creation at a position always appends.
  const Case cases[] = {
      {"a//b", "(null node)", R"({"a":{"b":1,"":{"b":null}},"arr":[10,20]})"},
      {"/a", "(null node)", R"({"a":{"b":1},"arr":[10,20],"":{"a":null}})"},
      {"a/", "(null node)", R"({"a":{"b":1,"":null},"arr":[10,20]})"},
      {"//", "(null node)", R"({"a":{"b":1},"arr":[10,20],"":{"":{"":null}}})"},
      {"..", "(null node)", R"({"a":{"b":1},"arr":[10,20],"..":null})"},
      {"a/../b", "(null node)", R"({"a":{"b":1,"..":{"b":null}},"arr":[10,20]})"},
      {"arr/[-1]", "(null node)", R"({"a":{"b":1},"arr":{"[-1]":null}})"},
      {"arr/[1]", "20", R"({"a":{"b":1},"arr":[10,20]})"},
      {"arr/[2147483647]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[2147483648]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[4294967296]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[4294967297]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[-2147483649]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[-4294967295]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[99999999999999999999]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"arr/[]", "(null node)", R"({"a":{"b":1},"arr":[10,20,null]})"},
      {"a/[0]", "1", R"({"a":{"b":1},"arr":[10,20]})"},
      {"a/[9]", "(null node)", R"({"a":[null],"arr":[10,20]})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    tried(2);
    const Parsed parsed = parse(R"({"a":{"b":1}, "arr":[10,20]})");
    ASSERT_NE(parsed.root, nullptr);
    EXPECT_EQ(DumpJTree(tintoraJTreeGetValue(parsed.root.get(), 0, c.path)), c.found);
    tintoraJValue *made = tintoraJTreeGetValue(parsed.root.get(), tintoraJFlagCreate, c.path);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(DumpJTree(parsed.root.get()), c.after_create);
    if (!std::strchr(c.path, '[')) {
      EXPECT_EQ(tintoraJTreeGetValue(parsed.root.get(), tintoraJFlagCreate, c.path), made)
          << "a second creation must find the member made by the first";
    }
    EXPECT_TRUE(writes_back_the_same(parsed.root.get()));
  }
}

// The same paths against the database writer and its readers.
TEST_F(HostileKeyPaths, DatabaseFunctionsTakeOddPaths) {
  struct Case {
    const char *path;
    bool sets;  // false: refused, and no file is made
  };
  const Case cases[] = {
      {"a//b", true},
      {"/a", true},
      {"a/", true},
      {"//", true},
      {"/", true},
      {"..", true},
      {"../../x", true},
      {"arr/[-1]", true},
      {"[2147483648]", false},  // a database's top level is an object, never an array
      {"a/[99999999999999999999]", true},
      {"a/[]/[]", true},
      {"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    tried();
    fs::remove(home_.user_db());
    const int result = tintoraDBSetString(c.path, tintoraSCOPE_USER, "v", nullptr);
    const std::string written = read_file(home_.user_db());
    if (!c.sets) {
      EXPECT_EQ(result, 1);
      EXPECT_FALSE(fs::exists(home_.user_db()));
      continue;
    }
    ASSERT_EQ(result, 0);
    const Parsed parsed = parse(written);
    ASSERT_NE(parsed.root, nullptr) << written;
    // A key path finds what it set; positions append, so they find nothing again.
    if (!std::strchr(c.path, '[') || std::strstr(c.path, "[-1]")) {
      const unique_db db = open_db(tintoraSCOPE_USER);
      const char *value = nullptr;
      EXPECT_EQ(tintoraDB_GetString(db.get(), c.path, &value), 0);
      EXPECT_STREQ(value, "v");
      char *next = tintoraDBSearchEmptyKeyname(c.path, tintoraSCOPE_USER);
      EXPECT_EQ(next, nullptr) << "a string is no array: " << next;
      std::free(next);
    }
    EXPECT_EQ(tintoraDBSetString(c.path, tintoraSCOPE_USER, nullptr, "delete"), 0);
    EXPECT_NE(parse(read_file(home_.user_db())).root, nullptr);
  }
}

// A key path that nests deeper than the parser reads is refused: the file it would write
// could never be read again, and every other key in it would be lost with it.
TEST_F(HostileKeyPaths, DatabaseRefusesAKeyItCouldNotReadBack) {
  ASSERT_EQ(tintoraDBSetString("keep/me", tintoraSCOPE_USER, "1", nullptr), 0);
  // Arrays below one member: written without indentation, so the files stay small.
  const auto deep_path = [](size_t segments) {
    std::string path = "deep";
    for (size_t i = 1; i < segments; ++i) path += "/[0]";
    return path;
  };
  const std::string at_limit = deep_path(tintora::kJTreeMaxDepth);
  const std::string beyond = deep_path(tintora::kJTreeMaxDepth + 1);
  tried(2);
  EXPECT_EQ(tintoraDBSetString(at_limit.c_str(), tintoraSCOPE_USER, "v", nullptr), 0);
  const std::string before = read_file(home_.user_db());
  messages().clear();
  EXPECT_EQ(tintoraDBSetString(beyond.c_str(), tintoraSCOPE_USER, "v", nullptr), 1);
  EXPECT_TRUE(reported("Could not obtain JSON node for"));
  EXPECT_EQ(read_file(home_.user_db()), before);
  const unique_db db = open_db(tintoraSCOPE_USER);
  const char *value = nullptr;
  EXPECT_EQ(tintoraDB_GetString(db.get(), "keep/me", &value), 0);
  EXPECT_STREQ(value, "1");
  EXPECT_EQ(tintoraDB_GetString(db.get(), at_limit.c_str(), &value), 0);
  EXPECT_STREQ(value, "v");
  // Deleting never nests deeper, so it is not refused, however long the path (the levels
  // it makes on the way are taken out again in one walk).
  tried();
  const std::string million = "absent" + deep_path(1000000).substr(std::strlen("deep"));
  EXPECT_EQ(tintoraDBSetString(million.c_str(), tintoraSCOPE_USER, nullptr, "delete"), 0);
  const Parsed after = parse(read_file(home_.user_db()));
  ASSERT_NE(after.root, nullptr);
  EXPECT_NE(tintoraJTreeGetValue(after.root.get(), 0, "keep/me"), nullptr);
}

}  // namespace
}  // namespace tintora::test::hostile
