// Shared by every fuzz target: silent message hooks.
#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

int quiet_message(int, const void *, const char *, ...) {
  return 0;
}

}  // namespace

void silence_messages() {
  tintoraMessageFuncSet(quiet_message);
  quor_message_func_set(quiet_message);
}

std::string json_of(tintoraJValue *node) {
  int level = 0;
  char *json = nullptr;
  tintoraJTreeToJson(node, &level, &json);
  check(json != nullptr, "a tree has no JSON text");
  std::string text(json);
  std::free(json);
  return text;
}

}  // namespace tintora::fuzz
