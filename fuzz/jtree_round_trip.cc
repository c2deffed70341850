// Writing a parsed tree as JSON and parsing that text again gives an equal tree, and writing
// the second tree gives the same text again. Numbers count as equal when they read as the
// same value: the writer may spell 100000000000000000000 as 1e+20, which reads as the same
// double although its integer form now converts.
#include "fuzz_targets.hh"
#include "common/tree_equal.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

// The text tintoraJTreeToJson writes for node; checks that the indentation comes back.
std::string write_json(tintoraJValue *node) {
  int level = 0;
  char *text = nullptr;
  tintoraJTreeToJson(node, &level, &text);
  check(level == 0, "tintoraJTreeToJson did not restore the indentation");
  check(text != nullptr, "tintoraJTreeToJson gave no text for a parsed tree");
  std::string copy(text);
  std::free(text);
  return copy;
}

bool same_number(const tintoraJValue &a, const tintoraJValue &b) {
  const auto &x = a.u.number;
  const auto &y = b.u.number;
  const bool x_double = x.flags & tintoraJNumberDoubleValid;
  if (x_double != static_cast<bool>(y.flags & tintoraJNumberDoubleValid)) return false;
  if (x_double) return x.real == y.real;
  return x.flags == y.flags && x.integer == y.integer;
}

bool same_text(const char *a, const char *b) {
  return std::string_view(a ? a : "") == std::string_view(b ? b : "");
}

// Compares two trees node by node, with an explicit stack (trees may be deep).
bool same_tree(const tintoraJValue *first, const tintoraJValue *second) {
  std::vector<std::pair<const tintoraJValue *, const tintoraJValue *>> pending{{first, second}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    if (a->type != b->type) return false;
    switch (a->type) {
      case tintoraJTypeString:
        if (!same_text(a->u.text, b->u.text)) return false;
        break;
      case tintoraJTypeNumber:
        if (!same_number(*a, *b)) return false;
        break;
      case tintoraJTypeObject:
        if (a->u.object.count != b->u.object.count) return false;
        for (size_t i = 0; i < a->u.object.count; ++i) {
          if (!same_text(a->u.object.keys[i], b->u.object.keys[i])) return false;
          pending.emplace_back(a->u.object.values[i], b->u.object.values[i]);
        }
        break;
      case tintoraJTypeArray:
        if (a->u.array.count != b->u.array.count) return false;
        for (size_t i = 0; i < a->u.array.count; ++i)
          pending.emplace_back(a->u.array.values[i], b->u.array.values[i]);
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

int jtree_round_trip(const uint8_t *data, size_t size) {
  silence_messages();
  const std::string text = as_text(data, size);
  tintoraJValue *first = tintoraJTreeParse(text.c_str(), nullptr, 0);
  if (!first) return 0;

  const std::string written = write_json(first);
  char error[256] = {};
  tintoraJValue *second = tintoraJTreeParse(written.c_str(), error, sizeof error);
  if (!second) fail("written JSON does not parse", written + "\n" + error);

  if (!same_tree(first, second)) {
    // The tests' helper says where the trees part.
    fail("the tree changed on its way through JSON text",
         tintora::test::JTreeEqual(first, second).message());
  }
  check(write_json(second) == written, "writing the same tree twice gave different texts", written);

  tintoraJTreeFree(second);
  tintoraJTreeFree(first);
  return 0;
}

}  // namespace tintora::fuzz
