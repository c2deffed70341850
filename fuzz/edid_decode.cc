// EDIDs from fuzzed bytes: the bytes as they are, and again with a valid header and base
// block checksum so that the fields behind them are reached. Every record must be a JSON
// object with its fixed first and last members, every failure must come with a reason, and
// the monitor registered with a record must be found again by its EDID; registered as two
// identical panels, the EDID is two devices that keep their positions.
#include <cstring>

#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

constexpr unsigned char kHeader[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// The input padded to whole blocks, with the header and the checksum an EDID needs.
std::string repaired(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  bytes.resize((bytes.size() / 128 + 1) * 128, '\0');
  std::memcpy(bytes.data(), kHeader, sizeof kHeader);
  unsigned sum = 0;
  for (size_t i = 0; i < 127; ++i) sum += static_cast<unsigned char>(bytes[i]);
  bytes[127] = static_cast<char>(-sum & 0xff);
  return bytes;
}

// Registered at two connectors of an empty database, the EDID's panel is two devices of its
// record, each with its connector; registered again, nothing changes.
void check_registration(const char *json, const std::string &edid) {
  tintoraConfig_s *config = tintoraConfig_FromMem("{}");
  if (!config) fail("an empty database does not load");
  const void *edids[] = {edid.data(), edid.data()};
  const size_t sizes[] = {edid.size(), edid.size()};
  const char *connectors[] = {"DP-1", "DP-2"};
  int positions[2] = {-7, -7};
  int outcomes[2] = {-7, -7};
  check(tintoraConfig_RegisterDisplays(config, nullptr, 2, edids, sizes, connectors, positions,
                                       outcomes, nullptr, nullptr) == 2 &&
            positions[0] == 0 && positions[1] == 1 && outcomes[0] == tintoraDISPLAY_ADDED &&
            outcomes[1] == tintoraDISPLAY_ADDED,
        "identical panels are not two new devices", json);
  check(tintoraConfig_RegisterDisplays(config, nullptr, 2, edids, sizes, connectors, positions,
                                       outcomes, nullptr, nullptr) == 0 &&
            positions[0] == 0 && positions[1] == 1,
        "registered displays do not keep their devices", json);
  check(tintoraConfig_DeviceFindDisplay(config, nullptr, edid.data(), edid.size(), "DP-2") == 1,
        "the second panel does not find its device", json);
  tintoraConfig_Release(&config);
}

void check_record(const char *json, const std::string &edid) {
  tintoraJValue *tree = tintoraJTreeParse(json, nullptr, 0);
  if (!tree || tree->type != tintoraJTypeObject) fail("the record is no JSON object", json);
  const auto &object = tree->u.object;
  check(object.count >= 16 && std::strcmp(object.keys[0], "prefix") == 0 &&
            std::strcmp(object.keys[object.count - 1], "EDID_md5") == 0,
        "the record's members are not in their order", json);
  const tintoraJValue *md5 = object.values[object.count - 1];
  check(md5->type == tintoraJTypeString && std::strlen(md5->u.text) == 32, "no MD5", json);
  tintoraJTreeFree(tree);

  // Registered as the only monitor, the record is what the EDID finds.
  const std::string database =
      std::string(R"({"org":{"zephyrane":{"tintora":{"device":{"monitor":[)") + json + "]}}}}}";
  tintoraConfig_s *config = tintoraConfig_FromMem(database.c_str());
  if (!config) fail("a database of the record does not load", database);
  check(tintoraConfig_DeviceFindEdid(config, nullptr, edid.data(), edid.size()) == 0,
        "the EDID does not find the monitor registered with its record", json);
  check(tintoraConfig_DeviceFindDisplay(config, nullptr, edid.data(), edid.size(), "DP-1") == 0,
        "the display does not find the monitor registered with its record", json);
  check(tintoraConfig_DeviceFind(config, nullptr, 0, json) == 0, "the record does not find itself",
        json);
  tintoraConfig_Release(&config);
  check_registration(json, edid);
}

void decode(const std::string &edid, bool must_decode) {
  char *json = nullptr;
  char reason[128];
  reason[0] = '\0';
  const int status =
      tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &json, reason, sizeof reason);
  if (status != 0) {
    check(status == 1 && json == nullptr && reason[0], "a failure without its reason");
    check(!must_decode, "a repaired EDID did not decode", reason);
    return;
  }
  check(json != nullptr, "success without a record");
  check_record(json, edid);
  std::free(json);
}

}  // namespace

int edid_decode(const uint8_t *data, size_t size) {
  silence_messages();
  decode(std::string(reinterpret_cast<const char *>(data), size), false);
  decode(repaired(data, size), true);
  return 0;
}

}  // namespace tintora::fuzz
