#include "ucmm.hh"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "internal/device_database.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/tree_json.hh"
#include "tree_edit.hh"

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
  const tintoraJValue *value = find_member(object, key);
  return value && value->type == tintoraJTypeString ? value->u.text : nullptr;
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

// The object of display records, made when missing; NULL when something else stands there.
tintoraJValue *display_records(tintoraJValue &root) {
  tintoraJValue *node = &root;
  for (const char *const *key = kDisplayPath; *key; ++key) {
    tintoraJValue *next = find_member(*node, *key);
    if (!next) {
      if (!set_member(*node, *key, empty_object())) throw std::bad_alloc();
      next = find_member(*node, *key);
    }
    if (next->type != tintoraJTypeObject) return nullptr;
    node = next;
  }
  return node;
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

unique_jtree record_of(const UcmmDisplay &display) {
  unique_jtree record = empty_object();
  if (!set_member(*record, kEdidKey, string_node(edid_text(display.edid))) ||
      !set_member(*record, kProfileKey, string_node(display.profile)))
    throw std::bad_alloc();
  return record;
}

void put_record(tintoraJValue &records, const UcmmDisplay &display) {
  for (size_t i = 0; i < records.u.object.count; ++i) {
    tintoraJValue *record = records.u.object.values[i];
    const char *edid =
        record->type == tintoraJTypeObject ? string_member(*record, kEdidKey) : nullptr;
    if (edid && edid_bytes(edid) == display.edid) {
      if (!set_member(*record, kProfileKey, string_node(display.profile))) throw std::bad_alloc();
      return;
    }
  }
  if (!set_member(records, std::to_string(next_record_number(records)), record_of(display)))
    throw std::bad_alloc();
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
  tintoraJValue *records = display_records(*tree);
  if (!records) {
    problem = _("devices/display is not a JSON object");
    return std::nullopt;
  }
  for (const UcmmDisplay &display : displays) put_record(*records, display);
  const unique_text json = tree_json(*tree);
  if (!json) throw std::bad_alloc();
  return std::string(json.get()) + "\n";
}

}  // namespace tintora::cli
