// Facts about the device database that the library and its tools share: where it lives, the
// member chain to its device node, the frame its device texts are written in, and how a device
// key is named and a document read (header-only, so the tools, which link only the exported
// library, can use them too).
#pragma once

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "tintora.h"

namespace tintora {

// The member chain that leads from the top of a device database to its device node.
inline const char *kDeviceChain[] = {"org", "zephyrane", "tintora", "device", nullptr};
inline constexpr const char *kDeviceNodePath = "org/zephyrane/tintora/device";
// Whether a key path names the device node or a node below it. The key commands and the
// key queries of the Python package refuse such paths: they merge the user's and the system's
// file, and merged by their position in the class arrays, the devices of the two files would
// be taken for one another. The device commands and DeviceFile number devices per file.
inline bool is_device_key_path(std::string_view key_path) {
  const std::string_view node(kDeviceNodePath);
  return key_path.starts_with(node) &&
         (key_path.size() == node.size() || key_path[node.size()] == '/');
}
// The relative name of the device database below a configuration directory.
inline constexpr const char *kDatabaseName = "color/settings/tintora.json";
// Room for the parser's error text.
inline constexpr size_t kParseErrorSize = 1024;

// The frame of a device database document as device texts are written: the head up to the
// first class name, then per class its quoted name and the array's opening, the devices with
// their members, the joins between them, and the end of the document.
namespace frame {
inline constexpr std::string_view kDocumentHead =
    "{\n  \"org\": {\n    \"zephyrane\": {\n      \"tintora\": {\n        \"device\": {\n"
    "          ";
inline constexpr std::string_view kClassArrayOpen = ": [{\n";
inline constexpr std::string_view kSameClassJoin = ",\n            {\n";
inline constexpr std::string_view kNewClassJoin = "\n          ],\n          ";
inline constexpr std::string_view kMemberIndent = "              ";
inline constexpr std::string_view kDeviceClose = "            }";
inline constexpr std::string_view kDocumentEnd =
    "\n          ]\n        }\n      }\n    }\n  }\n}\n";
}  // namespace frame

// The name a device key stands for once the device's "prefix" value is taken off its front
// ("EDID_model" with the prefix "EDID_" stands for "model").
inline std::string_view short_name(std::string_view key, const char *prefix) {
  if (!prefix) return key;
  const std::string_view head(prefix);
  if (head.size() < key.size() && key.starts_with(head)) return key.substr(head.size());
  return key;
}

// Parses text into a new tree (the caller releases it with tintoraJTreeFree()). On failure
// NULL, and problem holds what the parser says is wrong, on one line: its full text spans
// lines (the message, the text around the fault and a caret).
inline tintoraJValue *parse_document(const char *text, std::string &problem) {
  problem.clear();
  char buffer[kParseErrorSize] = {};
  tintoraJValue *tree = text ? tintoraJTreeParse(text, buffer, sizeof buffer) : nullptr;
  if (tree) return tree;
  const std::string_view message(buffer);
  problem = std::string(message.substr(0, message.find('\n')));
  while (!problem.empty() && std::isspace(static_cast<unsigned char>(problem.back())))
    problem.pop_back();
  if (problem.empty()) problem = "no JSON text";
  return nullptr;
}

}  // namespace tintora
