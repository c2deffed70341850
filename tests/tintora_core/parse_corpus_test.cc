// The JSON parsing corpus: every document that must parse does, every document that must be
// refused is (apart from the few listed below), and the undecided ones never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/json_corpus.hh"
#include "common/test_support.hh"
#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"

namespace {

namespace fs = std::filesystem;
using tintora::unique_jtree;

// Documents of the corpus that are not JSON but that this parser accepts on purpose.
const std::map<std::string, const char *> kAcceptedOnPurpose = {
    {"n_object_trailing_comment.json", "comments are allowed: a block comment after the value"},
    {"n_object_trailing_comment_slash_open.json",
     "comments are allowed: an empty line comment after the value"},
    {"n_structure_object_with_comment.json", "comments are allowed: a block comment inside"},
    {"n_structure_whitespace_formfeed.json", "yajl counts form feed as white space"},
    {"n_multidigit_number_then_00.json",
     "the text is a C string: the NUL byte ends it, and what stands before is the number 123"},
};

std::vector<fs::path> corpus_files(char kind) {
  const fs::path folder = tintora::test::json_corpus_parsing_dir();
  std::vector<fs::path> files;
  std::error_code missing_is_empty;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, missing_is_empty)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 2 && name[0] == kind && name[1] == '_') files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Parses a corpus file, reporting into a small buffer as a caller would.
unique_jtree parse_file(const fs::path &path) {
  const std::string text = tintora::test::read_file(path);
  char error[256];
  return unique_jtree(tintoraJTreeParse(text.c_str(), error, sizeof error));
}

TEST(JTreeParseCorpus, CorpusIsThere) {
  TN_NEED_JSON_CORPUS();
  EXPECT_FALSE(corpus_files('y').empty());
  EXPECT_FALSE(corpus_files('n').empty());
  EXPECT_FALSE(corpus_files('i').empty());
}

TEST(JTreeParseCorpus, EveryValidDocumentParses) {
  TN_NEED_JSON_CORPUS();
  for (const fs::path &file : corpus_files('y')) {
    EXPECT_NE(parse_file(file), nullptr) << file.filename();
  }
}

TEST(JTreeParseCorpus, EveryInvalidDocumentIsRefused) {
  TN_NEED_JSON_CORPUS();
  for (const fs::path &file : corpus_files('n')) {
    const std::string name = file.filename().string();
    const unique_jtree root = parse_file(file);
    if (kAcceptedOnPurpose.count(name)) {
      EXPECT_NE(root, nullptr) << name << " should parse: " << kAcceptedOnPurpose.at(name);
    } else {
      EXPECT_EQ(root, nullptr) << name << " parsed as " << tintora::test::DumpJTree(root.get());
    }
  }
}

TEST(JTreeParseCorpus, UndecidedDocumentsDoNotCrash) {
  TN_NEED_JSON_CORPUS();
  for (const fs::path &file : corpus_files('i')) {
    SCOPED_TRACE(file.filename().string());
    const unique_jtree root = parse_file(file);
    if (root) {
      EXPECT_FALSE(tintora::test::DumpJTree(root.get()).empty());
    }
  }
}

}  // namespace
