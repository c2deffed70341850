// Where a device database lives and how its document is laid out: the facts the library and
// the tool share, so the two always agree about them.
#pragma once

#include <cstddef>
#include <string_view>

namespace tintora::layout {

// The relative name of a device database file below a configuration base directory.
inline constexpr const char kDatabaseName[] = "color/settings/tintora.json";

// The member chain that leads from the top of a device database document to its device node,
// NULL-terminated, and the same chain as a key path.
inline constexpr const char *kDeviceChain[] = {"org", "zephyrane", "tintora", "device", nullptr};
inline constexpr const char kDeviceNodePath[] = "org/zephyrane/tintora/device";

// Room for the parser's description of a fault.
inline constexpr size_t kParseErrorSize = 1024;

// The frame of a device database document as device texts are written: the head up to the
// first class name, then per class its quoted name and the array's opening, the devices with
// their members, the joins between them, and the end of the document.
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

}  // namespace tintora::layout
