// The fuzz targets' entry functions. Each takes one input as libFuzzer hands it over and
// checks the library's promises on it; a broken promise ends the process through fail(), so
// libFuzzer (or the regression replay test) sees it as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tintora.h"

namespace tintora::fuzz {

// tintoraJTreeParse on the input as text, with and without an error buffer.
int jtree_parse(const uint8_t *data, size_t size);
// parse, write back with tintoraJTreeToJson, parse again: the two trees are equal.
int jtree_round_trip(const uint8_t *data, size_t size);
// A document (first line) edited by path operations (one per further line).
int jtree_path(const uint8_t *data, size_t size);
// tintoraConfig_FromMem, then every device through DeviceGet and DeviceGetJSON.
int config_devices(const uint8_t *data, size_t size);
// tintoraConfig_FromFile on the input as a file's content, under each flag; a file accepted
// for rewriting is written back and read again without loss.
int config_from_file(const uint8_t *data, size_t size);
// The tool's option reader over an argument vector of NUL-separated words.
int tool_options(const uint8_t *data, size_t size);
// tintoraEdidToJSON on the bytes and on them with a valid header and checksum; each record
// parses and finds itself through tintoraConfig_DeviceFindEdid and DeviceFindDisplay.
int edid_decode(const uint8_t *data, size_t size);
// tintoraConfig_DeviceSet with the input as the value text: a new member, a repeated key, a
// device that is not an object.
int device_set(const uint8_t *data, size_t size);

struct Target {
  const char *name;
  int (*entry)(const uint8_t *, size_t);
};

inline const std::vector<Target> &all_targets() {
  static const std::vector<Target> targets = {
      {"jtree_parse", jtree_parse},
      {"jtree_round_trip", jtree_round_trip},
      {"jtree_path", jtree_path},
      {"config_devices", config_devices},
      {"config_from_file", config_from_file},
      {"tool_options", tool_options},
      {"edid_decode", edid_decode},
      {"device_set", device_set},
  };
  return targets;
}

// Reports a broken promise and aborts, which is what a fuzzer notices.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool condition, std::string_view what, std::string_view detail = {}) {
  if (!condition) fail(what, detail);
}

// Keeps the library's message hooks quiet: fuzzed documents make it warn constantly.
void silence_messages();

// The node written as JSON text (tintoraJTreeToJson); fails when it gives none.
std::string json_of(tintoraJValue *node);

// The input as a NUL-terminated text (a NUL inside the input ends the text early, as it
// would for any C caller).
inline std::string as_text(const uint8_t *data, size_t size) {
  return std::string(reinterpret_cast<const char *>(data), size);
}

// Splits at a delimiter; the pieces keep their empty ones.
inline std::vector<std::string_view> split(std::string_view text, char delimiter) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace tintora::fuzz
