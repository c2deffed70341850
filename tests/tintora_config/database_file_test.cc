// tintoraConfig_FromFile(): the one rule of what a device database file is.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tintora_config/config_test_support.hh"

namespace tintora::test {
namespace {

struct Read {
  unique_config config;
  std::string reason;
};

Read read_file_as_database(const std::string &path, int flags) {
  char reason[256];
  std::memset(reason, 'x', sizeof reason);
  Read read;
  read.config.reset(tintoraConfig_FromFile(path.c_str(), flags, reason, sizeof reason));
  read.reason = reason;
  return read;
}

Read read_text(const ScratchDir &dir, std::string_view text, int flags = 0) {
  write_file(dir / "tintora.json", text);
  return read_file_as_database(dir / "tintora.json", flags);
}

int members_of(const tintoraConfig_s &config) {
  return config.quor && config.quor->type == tintoraJTypeObject
             ? static_cast<int>(config.quor->u.object.count)
             : -1;
}

const char *string_at(tintoraConfig_s &config, const char *path) {
  const char *value = nullptr;
  return tintoraConfig_GetString(&config, path, &value) == 0 ? value : nullptr;
}

// What every reader takes for an empty database, a document, or no device database.
TEST(ConfigFromFile, OneVerdictForEachKindOfText) {
  struct Case {
    const char *name;
    std::string text;
    int members;         // -1: refused
    const char *reason;  // the start of the reason when refused
  };
  const Case cases[] = {
      {"empty", "", 0, nullptr},
      {"white space", " \n\t\r\n", 0, nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":\"1\"}", 1, nullptr},
      {"byte-order mark and white space", "\xEF\xBB\xBF \n", 0, nullptr},
      {"trailing NUL bytes", std::string("{\"a\":\"1\"}\n\0\0", 12), 1, nullptr},
      {"comment", "{\"a\":\"1\" /* note */}", 1, nullptr},
      {"null", "null", -1, "not a device database"},
      {"array", "[]", -1, "not a device database"},
      {"number", " 5 ", -1, "not a device database"},
      {"string", "\"{}\"", -1, "not a device database"},
      {"byte-order mark in the middle", "{\"a\":\xEF\xBB\xBF\"1\"}", -1, "line 1, column 6: "},
      {"no JSON", "{\n  \"a\": [1,\n   x]}", -1, "line 3, column 4: "},
      {"ends early", "{\"a\":\n", -1, "line 2, column 1: "},
      {"NUL byte inside", std::string("{\"a\":1}\0{\"b\":2}", 15), -1, "line 1, column 8: "},
      {"column in characters", "{\"\xC3\xA4\xC3\xB6\": x}", -1, "line 1, column 8: "},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = read_text(dir, c.text);
    if (c.members < 0) {
      EXPECT_EQ(read.config, nullptr);
      EXPECT_EQ(read.reason.rfind(c.reason, 0), 0u) << read.reason;
      continue;
    }
    ASSERT_NE(read.config, nullptr) << read.reason;
    EXPECT_EQ(read.reason, "");
    EXPECT_EQ(members_of(*read.config), c.members);
    EXPECT_STREQ(read.config->info, (dir / "tintora.json").c_str());
  }
}

// A reader that asks for the tree alone gets the same tree and verdicts, without the file's
// text beside it.
TEST(ConfigFromFile, TreeOnlyKeepsNoCopyOfTheText) {
  ScratchDir dir;
  for (const char *text :
       {R"({"a": {"k": "1"}, "b": 2})", "\xEF\xBB\xBF{\"a\": {\"k\": \"1\"}}", " \n"}) {
    SCOPED_TRACE(text);
    const Read whole = read_text(dir, text);
    const Read tree = read_text(dir, text, tintoraFILE_TREE_ONLY | tintoraFILE_MISSING_IS_EMPTY);
    ASSERT_NE(whole.config, nullptr) << whole.reason;
    ASSERT_NE(tree.config, nullptr) << tree.reason;
    EXPECT_STREQ(whole.config->json_text, text);
    EXPECT_STREQ(tree.config->json_text, "");
    EXPECT_EQ(members_of(*tree.config), members_of(*whole.config));
    if (members_of(*whole.config) > 0) {
      EXPECT_STREQ(string_at(*tree.config, "a/k"), "1");
    }
  }
  const Read refused = read_text(dir, "[]", tintoraFILE_TREE_ONLY);
  EXPECT_EQ(refused.config, nullptr);
  EXPECT_EQ(refused.reason, "not a device database");
  MessageRecorder recorder;
  EXPECT_NE(read_text(dir, R"({"a": "\u0000"})", tintoraFILE_TREE_ONLY).config, nullptr);
  EXPECT_EQ(recorder.messages().size(), 1u);
}

// The first of repeated member names counts, as for every lookup of the library.
TEST(ConfigFromFile, RepeatedNamesGiveTheFirstMember) {
  ScratchDir dir;
  const Read read = read_text(dir, R"({"a": {"k": "first"}, "a": {"k": "last"}})");
  ASSERT_NE(read.config, nullptr);
  EXPECT_STREQ(string_at(*read.config, "a/k"), "first");
}

TEST(ConfigFromFile, MissingAndUnreadableFilesGiveTheSystemsReason) {
  ScratchDir dir;
  const std::string missing = dir / "none/tintora.json";
  Read read = read_file_as_database(missing, 0);
  EXPECT_EQ(read.config, nullptr);
  EXPECT_EQ(read.reason, std::strerror(ENOENT));

  read = read_file_as_database(missing, tintoraFILE_MISSING_IS_EMPTY);
  ASSERT_NE(read.config, nullptr);
  EXPECT_EQ(members_of(*read.config), 0);
  EXPECT_STREQ(read.config->info, missing.c_str());

  // A path through a file is as missing as a path to nothing.
  write_file(dir / "file", "{}");
  read = read_file_as_database(dir / "file/tintora.json", tintoraFILE_MISSING_IS_EMPTY);
  EXPECT_NE(read.config, nullptr);

  read = read_file_as_database(dir.path(), tintoraFILE_MISSING_IS_EMPTY);
  EXPECT_EQ(read.config, nullptr);
  EXPECT_EQ(read.reason, std::strerror(EISDIR));

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  read = read_file_as_database(dir / "pipe", 0);
  EXPECT_EQ(read.config, nullptr);
  EXPECT_EQ(read.reason, "not a regular file");

  if (!running_as_root()) {
    write_file(dir / "locked.json", "{}");
    ::chmod((dir / "locked.json").c_str(), 0);
    read = read_file_as_database(dir / "locked.json", 0);
    EXPECT_EQ(read.config, nullptr);
    EXPECT_EQ(read.reason, std::strerror(EACCES));
  }
}

// Texts the tree cannot keep: a reader is told they are shown cut, a writer refuses them.
TEST(ConfigFromFile, TextsTheTreeCannotKeepAreNamed) {
  struct Case {
    const char *name;
    const char *text;
    const char *member;
  };
  const Case cases[] = {
      {"NUL in a text", R"({"a": {"b": "ab\u0000cd"}})", "a/b"},
      {"NUL in a name", R"({"a": [1, {"monitor\u0000x": 1}]})", "a/[1]/monitor\\u0000x"},
      {"lone high surrogate", R"({"a": ["x", "\ud800x"]})", "a/[1]"},
      {"lone low surrogate", R"({"a": "\udc00"})", "a"},
      {"high surrogate before another escape", R"({"a": "\ud800\u0041"})", "a"},
      {"after a comment with a quote", "{/* \" */ \"a\": \"\\u0000\"}", "a"},
  };
  ScratchDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder recorder;
    const Read shown = read_text(dir, c.text);
    ASSERT_NE(shown.config, nullptr) << shown.reason;
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_NE(recorder.messages()[0].text.find(std::string("\"") + c.member + "\""),
              std::string::npos)
        << recorder.messages()[0].text;

    const Read refused = read_text(dir, c.text, tintoraFILE_TO_REWRITE);
    EXPECT_EQ(refused.config, nullptr);
    EXPECT_NE(refused.reason.find(std::string("\"") + c.member + "\""), std::string::npos)
        << refused.reason;
  }
  // Kept texts: a pair of surrogates, an escaped backslash before "u0000", and a comment
  // holding what would be an escape in a string.
  for (const char *text :
       {R"({"a": "\ud83d\ude00"})", R"({"a": "\\u0000"})", "{\"a\": 1 // \\u0000\n}"}) {
    SCOPED_TRACE(text);
    MessageRecorder recorder;
    EXPECT_NE(read_text(dir, text, tintoraFILE_TO_REWRITE).config, nullptr);
    EXPECT_TRUE(recorder.messages().empty());
  }
}

TEST(ConfigFromFile, CommentsAreRefusedOnlyWhenAsked) {
  ScratchDir dir;
  const char *text = "{\n  \"a\": 1,\n  // why\n  \"b\": 2 /* and */\n}";
  EXPECT_NE(read_text(dir, text, tintoraFILE_TO_REWRITE).config, nullptr);
  EXPECT_NE(read_text(dir, text, tintoraFILE_REFUSE_COMMENTS).config, nullptr);
  const Read refused = read_text(dir, text, tintoraFILE_TO_REWRITE | tintoraFILE_REFUSE_COMMENTS);
  EXPECT_EQ(refused.config, nullptr);
  EXPECT_EQ(refused.reason, "line 3 holds a comment, which writing the file drops");
}

TEST(ConfigFromFile, NullArgumentsAndShortBuffers) {
  char reason[8] = "xxxxxxx";
  EXPECT_EQ(tintoraConfig_FromFile(nullptr, 0, reason, sizeof reason), nullptr);
  EXPECT_NE(reason[0], '\0');
  EXPECT_EQ(tintoraConfig_FromFile(nullptr, 0, nullptr, 0), nullptr);
  ScratchDir dir;
  write_file(dir / "null.json", "null");
  EXPECT_EQ(tintoraConfig_FromFile((dir / "null.json").c_str(), 0, reason, 4), nullptr);
  EXPECT_STREQ(reason, "not");
  EXPECT_EQ(tintoraConfig_FromFile((dir / "null.json").c_str(), 0, nullptr, 100), nullptr);
}

}  // namespace
}  // namespace tintora::test
