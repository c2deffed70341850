// Naming a device on the command line, and reading its members the way every tool reads
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hh"
#include "database.hh"
#include "displays.hh"
#include "run.hh"

namespace tintora::cli {

// The options of every command that names one device by N or by its display.
inline constexpr OptionSpec kEdidOption{"--edid", true};
inline constexpr OptionSpec kConnectorOption{"--connector", true};

// The device a command names: its position N or a KEY=VALUE selector that matches exactly one
// device (positions shift as devices are added and removed, a serial does not), the first
// operand; or with --edid FILE or
// --connector NAME the device registered for that display (and then no operand is taken).
struct DeviceChoice {
  int position = -1;
  size_t operands_used = 0;  // 1 for N or KEY=VALUE, 0 for --edid or --connector
};

// The display that --edid FILE (which names no connector) or --connector NAME names, with
// one of them given; none after a message. Throws UsageError when NAME is ambiguous.
std::optional<Display> named_display(const Arguments &arguments);

// Throws UsageError when the command line names no device, or names it twice, or, with
// operands_after given, when more operands than that follow the device. Returns none, after
// a message, when there is no such device.
// read_ahead, when given, is the display --edid names, as display_read_ahead() read it.
std::optional<DeviceChoice> choose_device(Run &run, Database &database, const Arguments &arguments,
                                          std::optional<size_t> operands_after = std::nullopt,
                                          const Display *read_ahead = nullptr);

// The display --edid FILE names, read before the database so that the database can be read
// keeping only that display's devices (database_for_display()); none without --edid, with
// --connector too, or when the file cannot be read (choose_device() then reads it and says why).
std::optional<Display> display_read_ahead(const Arguments &arguments);
// The database of the run for choosing the device of that display: read keeping only the
// devices of its identity (Run::database_of_display()) when its EDID can be decoded, else
// Run::database().
Database *database_for_display(Run &run, const std::optional<Display> &display);

// The name of the built-in class list that word names; throws UsageError for any other.
const char *known_class(std::string_view word);

// The device at position as an object that members can be set in; NULL, after a message,
// when the file holds something else there.
tintoraJValue *member_holder(const Database &database, int position);

// The member that names a device's profile.
constexpr std::string_view kProfileMember = "profile_name";

// Gives the device at position the profile name (in its profile member, as the device's
// prefix names it); false, after a message, when the device holds no members.
bool set_profile_name(Database &database, int position, const std::string &name);

// The members of one device, read through its "prefix": with the prefix "EDID_" the member
// "EDID_model" is what "model" names.
class DeviceView {
 public:
  explicit DeviceView(const tintoraJValue *device);

  // The last member whose name, with the prefix taken off, is name; NULL when there is none
  // (or the device is not an object).
  const tintoraJValue *member(std::string_view name) const;
  // That member's value as text (value_text()); empty when there is none.
  std::string text(std::string_view name) const;
  // The key of that member as the file spells it, or name itself when there is none.
  std::string key(std::string_view name) const;

 private:
  const tintoraJValue *device_;
  const char *prefix_ = nullptr;
};

// The positions of the devices whose members include every member of the JSON object
// match_json (a value matches when its text is equal), in order.
std::vector<int> matching_devices(Database &database, const std::string &match_json);

// A value as a person reads it: a string's text, a number as the file spells it, every other
// value as compact JSON.
std::string value_text(const tintoraJValue &value);

}  // namespace tintora::cli
