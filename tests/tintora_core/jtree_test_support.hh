// Helpers for the tests of key paths, listing and JSON output: trees from JSON text, the
// written text of a tree, path lists as vectors, and a fixture that records the JSON layer's
// reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_string/test_support.hh"

namespace tintora::test {

using tintora::unique_jtree;

inline unique_jtree parse_json(const char *text) {
  char error[256];
  unique_jtree root(tintoraJTreeParse(text, error, sizeof error));
  EXPECT_NE(root, nullptr) << "test document does not parse: " << text << ": " << error;
  return root;
}

// The text tintoraJTreeToJson writes for node at indentation 0; "<NULL>" when it gives none.
inline std::string to_json(tintoraJValue *node) {
  int level = 0;
  char *text = nullptr;
  tintoraJTreeToJson(node, &level, &text);
  EXPECT_EQ(level, 0);
  const std::string written = text ? text : "<NULL>";
  std::free(text);
  return written;
}

// Takes over a NULL-terminated malloc'd list: its entries as strings; the list is released.
inline std::vector<std::string> take_list(char **&list) {
  std::vector<std::string> entries;
  if (!list) return entries;
  for (char **entry = list; *entry; ++entry) {
    entries.emplace_back(*entry);
    std::free(*entry);
  }
  std::free(list);
  list = nullptr;
  return entries;
}

// Builds a malloc'd NULL-terminated list of copies of entries.
inline char **make_list(const std::vector<std::string> &entries) {
  auto **list = static_cast<char **>(std::calloc(entries.size() + 1, sizeof(char *)));
  for (size_t i = 0; i < entries.size(); ++i) list[i] = strdup(entries[i].c_str());
  return list;
}

// Every test runs with the JSON layer's reports recorded instead of printed.
class JTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuorRecorder::reports().clear();
    quor_message_func_set(QuorRecorder::record);
  }
  void TearDown() override { quor_message_func_set(quor_message_func); }
  static const std::vector<QuorRecorder::Report> &reports() { return QuorRecorder::reports(); }
  // True when exactly one report was made, an error whose text matches the pattern.
  static ::testing::AssertionResult reported_once(const std::string &pattern) {
    const auto &all = reports();
    if (all.size() != 1)
      return ::testing::AssertionFailure() << all.size() << " reports, expected one";
    if (all[0].first != quor_MSG_ERROR)
      return ::testing::AssertionFailure() << "report type " << all[0].first;
    if (!std::regex_search(all[0].second, std::regex(pattern)))
      return ::testing::AssertionFailure() << "report '" << all[0].second << "'";
    return ::testing::AssertionSuccess();
  }
};

}  // namespace tintora::test
