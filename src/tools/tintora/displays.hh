// Displays and their EDID: the connected ones as the kernel lists them below
// /sys/class/drm (a root that TINTORA_SYSFS_ROOT moves, so tests can use a tree of their
// own), EDID files, and the library's device record and lookup for an EDID.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.hh"

namespace tintora::cli {

struct Display {
  std::string connector;  // "HDMI-A-1": the folder name without its "card0-" prefix
  std::string edid;       // the EDID bytes
};

struct DisplayScan {
  std::string directory;          // where the connectors are listed
  bool available = false;         // that directory exists (it does not on FreeBSD)
  std::vector<Display> displays;  // the connected ones (non-empty edid), by connector name
};

DisplayScan scan_displays();

// The bytes of an EDID file; none, after a message naming the file, when it cannot be read.
std::optional<std::string> read_edid_file(const std::string &path);

// The EDID of the connected display named connector; none, after a message, when there is
// no such display.
std::optional<std::string> connected_edid(const std::string &connector);

// The device record the library makes of an EDID (a JSON object text); none, with the
// library's reason in problem, when the bytes are no EDID.
std::optional<std::string> edid_record(const std::string &edid, std::string &problem);

// The position of the device registered for an EDID, or -1.
int registered_position(Database &database, const std::string &edid);

// Registers the display of an EDID (named name in messages) as a new monitor device of the
// database being edited; its position, or -1 after a message.
int register_display(Database &database, const std::string &name, const std::string &edid);

}  // namespace tintora::cli
