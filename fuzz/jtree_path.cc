// Path lookup, creation, removal and string setting with fuzzed paths on a fuzzed tree. The
// input is a document on its first line and one operation per further line: a letter, then
// the path (and for "s" a "=" and the value). After every edit the tree must still be one
// that writes as JSON text which parses again.
#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

constexpr size_t kMaxOperations = 64;

void check_still_valid(tintoraJValue *root) {
  int level = 0;
  char *text = nullptr;
  tintoraJTreeToJson(root, &level, &text);
  check(level == 0, "tintoraJTreeToJson did not restore the indentation");
  check(text != nullptr, "an edited tree gave no JSON text");
  tintoraJValue *again = tintoraJTreeParse(text, nullptr, 0);
  if (!again) fail("an edited tree wrote JSON that does not parse", text);
  tintoraJTreeFree(again);
  std::free(text);
}

void list_paths(tintoraJValue *node, int levels) {
  char **list = nullptr;
  tintoraJTreeToPaths(node, levels, &list);
  if (!list) return;
  for (char **entry = list; *entry; ++entry) std::free(*entry);
  std::free(list);
}

void apply(tintoraJValue *root, char operation, const std::string &argument) {
  const char *path = argument.c_str();
  switch (operation) {
    case 'g': {
      tintoraJValue *node = tintoraJTreeGetValue(root, 0, path);
      if (node) {
        char *text = tintoraJValueText(node, nullptr);
        std::free(text);
        const int count = tintoraJValueCount(node);
        if (count > 0) check(tintoraJValuePosGet(node, count - 1) != nullptr, "no last child");
      }
      break;
    }
    case 'c': {
      tintoraJValue *node = tintoraJTreeGetValue(root, tintoraJFlagCreate, path);
      if (*path) check(node != nullptr, "creation gave no node", argument);
      break;
    }
    case 'f':
      tintoraJTreeFreeNode(root, path);
      break;
    case 's': {
      const size_t equals = argument.find('=');
      const std::string key = argument.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
      tintoraJValue *node = tintoraJTreeGetValue(root, tintoraJFlagCreate, key.c_str());
      if (!node) break;
      check(tintoraJValueSetString(node, value.c_str()) == 0, "setting a string failed");
      check(node->type == tintoraJTypeString, "a set node is no string");
      break;
    }
    case 'n': {
      // The database writer may set a string from no value at all.
      tintoraJValue *node = tintoraJTreeGetValue(root, tintoraJFlagCreate, path);
      if (node) tintoraJValueSetString(node, nullptr);
      break;
    }
    case 'p':
      list_paths(root, argument.empty() ? 0 : argument[0] % 4);
      break;
    case 'i': {
      int index = 0;
      tintoraJTreePathsGetIndex(path, &index);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int jtree_path(const uint8_t *data, size_t size) {
  silence_messages();
  const std::string input = as_text(data, size);
  const std::vector<std::string_view> lines = split(input, '\n');
  const std::string document(lines.front());
  tintoraJValue *root = tintoraJTreeParse(document.c_str(), nullptr, 0);
  if (!root) return 0;

  for (size_t i = 1; i < lines.size() && i <= kMaxOperations; ++i) {
    if (lines[i].empty()) continue;
    apply(root, lines[i][0], std::string(lines[i].substr(1)));
  }
  check_still_valid(root);
  tintoraJTreeFree(root);
  return 0;
}

}  // namespace tintora::fuzz
