// tintoraConfig_DeviceSet with a fuzzed value text. A value it takes is the value the text
// spells, set on the first member of its key and on nothing else; a value it refuses leaves the
// document as it was; removing the member again gives back the document it started from.
#include <cstdlib>
#include <string>

#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

// A monitor that repeats the key it is given ("k"), a printer that is not an object.
constexpr const char kDocument[] =
    R"({"org":{"zephyrane":{"tintora":{"device":{)"
    R"("monitor":[{"a":"1","k":2.5,"b":[true,null,{"c":-1}],"k":"second"}],)"
    R"("printer":["only a text"]}}}}})";

tintoraJValue *monitor(tintoraConfig_s *config) {
  return tintoraJTreeGetValue(config->quor, 0, "org/zephyrane/tintora/device/monitor/[0]");
}

// The value text's own tree written as JSON, or nothing when it does not parse.
bool parsed_form(const std::string &text, std::string &form) {
  tintoraJValue *tree = tintoraJTreeParse(text.c_str(), nullptr, 0);
  if (!tree) return false;
  form = json_of(tree);
  tintoraJTreeFree(tree);
  return true;
}

// Sets the new member "z" and checks the value, the other members and the removal.
void set_new_member(tintoraConfig_s *config, const std::string &text, const std::string &start) {
  const int status = tintoraConfig_DeviceSet(config, nullptr, 0, "z", text.c_str());
  check(status == 0 || status == 1, "DeviceSet gave neither 0 nor 1");
  std::string form;
  if (status == 1) {
    check(json_of(config->quor) == start, "a refused value changed the document", text);
    return;
  }
  check(parsed_form(text, form), "a text that is not JSON was taken", text);
  tintoraJValue *device = monitor(config);
  check(tintoraJValueCount(device) == 5, "the device does not hold one member more", text);
  check(json_of(tintoraJValuePosGet(device, 4)) == form, "the member holds another value", text);
  tintoraJValue *whole = tintoraJTreeParse(json_of(config->quor).c_str(), nullptr, 0);
  check(whole != nullptr, "the edited document does not parse again", text);
  tintoraJTreeFree(whole);
  check(tintoraConfig_DeviceSet(config, nullptr, 0, "z", nullptr) == 0, "removal failed", text);
  check(json_of(config->quor) == start, "set and removed is not the document it was", text);
}

// Sets the repeated key "k": the first member takes the value, the second keeps its own.
void set_repeated_key(tintoraConfig_s *config, const std::string &text) {
  const std::string before = json_of(config->quor);
  const int status = tintoraConfig_DeviceSet(config, nullptr, 0, "k", text.c_str());
  if (status != 0) {
    check(json_of(config->quor) == before, "a refused value changed the document", text);
    return;
  }
  tintoraJValue *device = monitor(config);
  std::string form;
  check(parsed_form(text, form), "a text that is not JSON was taken", text);
  check(tintoraJValueCount(device) == 4, "setting a key changed the number of members", text);
  check(json_of(tintoraJValuePosGet(device, 1)) == form, "the first member lacks the value", text);
  const tintoraJValue *second = tintoraJValuePosGet(device, 3);
  check(second->type == tintoraJTypeString && std::string(second->u.text) == "second",
        "the second member of the key changed", text);
}

}  // namespace

int device_set(const uint8_t *data, size_t size) {
  silence_messages();
  const std::string text = as_text(data, size);
  tintoraConfig_s *config = tintoraConfig_FromMem(kDocument);
  check(config != nullptr, "the fixed document does not parse");
  const std::string start = json_of(config->quor);
  set_new_member(config, text, start);
  check(tintoraConfig_DeviceSet(config, nullptr, 1, "z", text.c_str()) == 1,
        "a device that is not an object took a member", text);
  check(json_of(config->quor) == start, "a refused device changed the document", text);
  set_repeated_key(config, text);
  tintoraConfig_Release(&config);
  return 0;
}

}  // namespace tintora::fuzz
