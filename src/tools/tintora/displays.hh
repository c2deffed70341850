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
  std::string folder;     // "card1-DP-1": the kernel's name, which names it on every machine
  std::string connector;  // "DP-1", or the folder name when another card has a DP-1 connected
  std::string edid;       // the EDID bytes
  std::string problem;    // why the bytes are not an EDID before decoding ("too long")
};

struct DisplayScan {
  std::string directory;          // where the connectors are listed
  bool available = false;         // that directory exists (it does not on FreeBSD)
  std::vector<Display> displays;  // the connected ones (non-empty edid), by connector name
};

DisplayScan scan_displays();

// The bytes of an EDID file; none, after a message naming the file, when it cannot be read.
std::optional<std::string> read_edid_file(const std::string &path);
// The same without the message: none, with errno saying why.
std::optional<std::string> read_edid_bytes(const std::string &path);

// The connected display that name names: its folder ("card1-DP-1") or its connector name
// without the card ("DP-1"); none, after a message, when there is no such display. Throws
// UsageError when the connector name without the card names displays on several cards.
std::optional<Display> connected_display(const std::string &name);

// The device record the library makes of an EDID (a JSON object text); none, with the
// library's reason in problem, when the bytes are no EDID.
std::optional<std::string> edid_record(const std::string &edid, std::string &problem);

// The position of the device registered for an EDID in the database's own file, or -1; connector is
// the name of the connector the display is connected to (empty when it is not known, as for an EDID
// file).
int registered_position(Database &database, const std::string &edid,
                        const std::string &connector = {});
// As registered_position(), among the devices the database shows: its own, else the system's
// device for the display when it is shown after them. Writers that register displays in the
// file ask registered_position() instead.
int shown_display_position(const Database &database, const std::string &edid,
                           const std::string &connector);

// Registers the display of an EDID (named name in messages), whose connector is not known,
// as a monitor device of the database being edited (the device registered for it already, or a
// new one); its position, or -1 after a message.
int register_display(Database &database, const std::string &name, const std::string &edid);

}  // namespace tintora::cli
