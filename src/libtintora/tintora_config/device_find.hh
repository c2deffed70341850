// Finding a device by its members: the first device, from a position on, that holds every
// member of a given set.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tintora.h"
#include "tintora_core/jtree.hh"

namespace tintora::config {

// A member a device must hold: the key, and the value in the form it is compared in.
struct MemberMatch {
  std::string key;
  // Strings, numbers and arrays compare by the text a device record gives them; other
  // values (true, false, null, objects) by their JSON text, so that true never matches false.
  bool has_record_text = true;
  std::string form;
};

// The match of every member of a JSON object text; nullopt when the text is not a JSON object.
std::optional<std::vector<MemberMatch>> matches_of_json(const char *json_text);
// The same for a parsed tree (NULL: none).
std::optional<std::vector<MemberMatch>> matches_of_tree(const tintoraJValue *tree);

// What a read keeps in full of a document for look-ups of match: the devices that hold every
// member of match (the others, which no search of match finds, become null nodes). match must
// outlive the read.
jtree::KeptElements devices_holding(const std::vector<MemberMatch> &match);

// The body of tintoraConfig_FromFileMatching(): the file read by the rule, keeping in full the
// devices that hold every member of match_json; refused for a match that is not a JSON object.
struct DatabaseFile;
DatabaseFile read_matching_devices(const char *path, int flags, const char *match_json);
// The body of tintoraConfig_FromFileDisplay(): the file read by the rule, keeping in full the
// devices of the identity of the EDID of size bytes at edid; refused for an EDID that cannot
// be decoded.
DatabaseFile read_display_devices(const char *path, int flags, const void *edid, size_t size);

// The position, in the numbering of the listed classes, of the first object device at or
// after start that holds every member of match; -1 when none does.
int find_device(tintoraJValue &device_node, const char **classes, int start,
                const std::vector<MemberMatch> &match);

// Whether device is an object that holds every member of match.
bool holds_all(const tintoraJValue *device, const std::vector<MemberMatch> &match);

// For each match of matches, the positions (in the numbering of the listed classes) of every
// object device that holds all its members, in order: one pass over the devices, however many
// matches there are, so that registering many displays reads a large document once.
std::vector<std::vector<int>> find_devices_holding(
    tintoraJValue &device_node, const char **classes,
    std::span<const std::vector<MemberMatch>> matches);

// The members that identify the monitor of an EDID (manufacturer, product code and a real
// serial, else the EDID's MD5); nullopt, with a warning about object on behalf of function,
// when the EDID cannot be decoded.
std::optional<std::vector<MemberMatch>> identity_match(const void *edid, size_t size,
                                                       const void *object, const char *function);

// The device registered for a display of the identity identity_match() gives: of the devices
// holding it, the one whose "connector" member is connector (NULL: none is), else the first;
// -1 when none holds it.
int find_display(tintoraJValue &device_node, const char **classes,
                 std::vector<MemberMatch> identity, const char *connector);

// The bodies of the exported search functions: -1 with a warning about the object, on behalf
// of the exported function, for a match text that is not a JSON object, an EDID that cannot be
// decoded or a document without the device node.
int find_device_matching(tintoraConfig_s &config, const char **classes, int start,
                         const char *match_json);
int find_device_of_edid(tintoraConfig_s &config, const char **classes, const void *edid,
                        size_t size);
// The device registered for a display: of the devices with the EDID's identity, the one whose
// "connector" member is connector (NULL: none is), else the first; -1 when none has it.
int find_device_of_display(tintoraConfig_s &config, const char **classes, const void *edid,
                           size_t size, const char *connector);

// The body of tintoraConfig_DeviceFindDevice(): the position in config of the device of the
// same class with the same monitor identity as the device at other_position of other; -1 when
// there is none, that device has no identity, or either document has no device node.
int find_same_device(tintoraConfig_s &config, const char **classes, tintoraConfig_s &other,
                     int other_position);

// For each of the first count devices of other, what find_same_device() gives for it, in one
// pass over each document: identities are looked up by hashing, so comparing a large database
// with another costs the sum of their sizes, not their product.
std::vector<int> find_same_devices(tintoraConfig_s &config, const char **classes,
                                   tintoraConfig_s &other, size_t count);

}  // namespace tintora::config
