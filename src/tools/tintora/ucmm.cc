#include "ucmm.hh"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "internal/device_database.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/tree_json.hh"

namespace tintora::cli {
namespace {

// Where the store keeps the displays, a member "1", "2" ... each.
constexpr const char *kDisplayPath[] = {"devices", "display", nullptr};
constexpr const char *kEdidKey = "EDID";
constexpr const char *kProfileKey = "ICC_PROFILE";

// dispwin writes the EDID as "0x" and two upper-case hexadecimal digits a byte.
std::string edid_text(const std::string &edid) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (const char c : edid) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<std::string> edid_bytes(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t at = 0; at < text.size(); at += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
    if (error != std::errc() || end != text.data() + at + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

unique_jtree empty_object() {
  std::string ignored;
  unique_jtree object(parse_document("{}", ignored));
  if (!object) throw std::bad_alloc();
  return object;
}

const char *string_member(tintoraJValue &object, const char *key) {
  const tintoraJValue *value = tintoraJTreeGetValue(&object, 0, key);
  return value && value->type == tintoraJTypeString ? value->u.text : nullptr;
}

// Sets the member key of object (made when missing) to text.
void set_text(tintoraJValue &object, const std::string &key, const std::string &text) {
  tintoraJValue *value = tintoraJTreeGetValue(&object, tintoraJFlagCreate, key.c_str());
  if (!value || tintoraJValueSetString(value, text.c_str()) != 0) throw std::bad_alloc();
}

unique_jtree parsed(const std::string &text, std::string &problem) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return empty_object();
  unique_jtree tree(parse_document(text.c_str(), problem));
  if (tree && tree->type != tintoraJTypeObject) {
    problem = _("it is not a JSON object");
    tree.reset();
  }
  return tree;
}

// Whether the store may hold display records: each level of the way to them is an object or
// missing (then made when the first record goes in).
bool holds_records_or_room(tintoraJValue &root) {
  for (const char *path : {"devices", "devices/display"}) {
    const tintoraJValue *node = tintoraJTreeGetValue(&root, 0, path);
    if (node && node->type != tintoraJTypeObject) return false;
  }
  return true;
}

// The number after the store's highest numbered record.
unsigned next_record_number(const tintoraJValue &records) {
  unsigned highest = 0;
  for (size_t i = 0; i < records.u.object.count; ++i) {
    unsigned number = 0;
    const char *key = records.u.object.keys[i];
    const auto [end, error] = std::from_chars(key, key + std::strlen(key), number);
    if (error == std::errc() && *end == '\0') highest = std::max(highest, number);
  }
  return highest + 1;
}

// Gives the display its profile: in the record that holds its EDID, else in a new record
// numbered after the highest.
void put_record(tintoraJValue &root, const UcmmDisplay &display) {
  tintoraJValue *records =
      tintoraJTreeGet(&root, const_cast<const char **>(kDisplayPath), tintoraJTypeObject);
  for (size_t i = 0; records && i < records->u.object.count; ++i) {
    tintoraJValue *record = records->u.object.values[i];
    const char *edid =
        record->type == tintoraJTypeObject ? string_member(*record, kEdidKey) : nullptr;
    if (edid && edid_bytes(edid) == display.edid) {
      set_text(*record, kProfileKey, display.profile);
      return;
    }
  }
  const std::string record =
      "devices/display/" + std::to_string(records ? next_record_number(*records) : 1) + "/";
  set_text(root, record + kEdidKey, edid_text(display.edid));
  set_text(root, record + kProfileKey, display.profile);
}

}  // namespace

std::optional<std::vector<UcmmDisplay>> read_ucmm(const std::string &text, std::string &problem) {
  unique_jtree tree = parsed(text, problem);
  if (!tree) return std::nullopt;
  std::vector<UcmmDisplay> displays;
  const tintoraJValue *records =
      tintoraJTreeGet(tree.get(), const_cast<const char **>(kDisplayPath), tintoraJTypeObject);
  for (size_t i = 0; records && i < records->u.object.count; ++i) {
    tintoraJValue *record = records->u.object.values[i];
    if (record->type != tintoraJTypeObject) continue;
    const char *edid = string_member(*record, kEdidKey);
    const char *profile = string_member(*record, kProfileKey);
    const std::optional<std::string> bytes = edid ? edid_bytes(edid) : std::nullopt;
    if (bytes && profile && *profile) displays.push_back({*bytes, profile});
  }
  return displays;
}

std::optional<std::string> merged_ucmm(const std::string &text,
                                       const std::vector<UcmmDisplay> &displays,
                                       std::string &problem) {
  unique_jtree tree = parsed(text, problem);
  if (!tree) return std::nullopt;
  if (!holds_records_or_room(*tree)) {
    problem = _("devices/display is not a JSON object");
    return std::nullopt;
  }
  for (const UcmmDisplay &display : displays) put_record(*tree, display);
  const unique_text json = tree_json(*tree);
  if (!json) throw std::bad_alloc();
  return std::string(json.get()) + "\n";
}

}  // namespace tintora::cli
