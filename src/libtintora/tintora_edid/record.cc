// The JSON text of an EDID's device record and the members that identify the monitor.
#include <algorithm>
#include <charconv>

#include "internal/json_text.hh"
#include "internal/utf8.hh"
#include "tintora_edid/edid.hh"

namespace tintora::edid {
namespace {

constexpr const char *kChromaticityKeys[] = {"EDID_red_x",   "EDID_red_y",  "EDID_green_x",
                                             "EDID_green_y", "EDID_blue_x", "EDID_blue_y",
                                             "EDID_white_x", "EDID_white_y"};

// The shortest spelling that reads back as exactly the same double, locale-independent.
std::string number_text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Appends one member: its key, and a value already in JSON form.
class MemberWriter {
 public:
  explicit MemberWriter(std::string &out) : out_(out) { out_.push_back('{'); }
  void raw(std::string_view key, std::string_view json_value) {
    if (!first_) out_.push_back(',');
    first_ = false;
    append_json_string(out_, key);
    out_.push_back(':');
    out_.append(json_value);
  }
  void text(std::string_view key, std::string_view value) {
    std::string quoted;
    append_json_string(quoted, value);
    raw(key, quoted);
  }
  void number(std::string_view key, double value) { raw(key, number_text(value)); }
  void integer(std::string_view key, long value) { raw(key, std::to_string(value)); }
  void close() { out_.push_back('}'); }

 private:
  std::string &out_;
  bool first_ = true;
};

bool is_placeholder_text(std::string_view serial) {
  if (serial.empty()) return true;
  // In ASCII alone: the locale's case rules (a Turkish dotless i) do not apply to an EDID.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (std::ranges::equal(serial, std::string_view("serialnumber"),
                         [&](char a, char b) { return lower(a) == b; }))
    return true;
  // One character repeated, counting a multi-byte UTF-8 character (U+FFFD stands for
  // unprintable bytes) as one.
  const std::string_view first =
      serial.substr(0, std::max<size_t>(1, utf8::announced_sequence_length(serial, 0)));
  if (serial.size() % first.size()) return false;
  for (size_t at = first.size(); at < serial.size(); at += first.size())
    if (serial.substr(at, first.size()) != first) return false;
  return true;
}

}  // namespace

// Records written by one version of the library are matched by another, so the keys, their
// order and the spelling of their values stay as they are.
std::string record_json(const Record &record) {
  std::string out;
  out.reserve(512);
  MemberWriter members(out);
  members.text("prefix", "EDID_");
  members.text("EDID_mnft", record.mnft);
  members.text("EDID_manufacturer", record.manufacturer);
  members.integer("EDID_model_id", record.model_id);
  members.text("EDID_model", record.model);
  if (record.serial) members.text("EDID_serial", *record.serial);
  if (record.week) members.integer("EDID_week", *record.week);
  members.integer("EDID_year", record.year);
  if (record.model_year) members.raw("EDID_model_year", "true");
  if (record.gamma) members.number("EDID_gamma", *record.gamma);
  for (size_t i = 0; i < record.chromaticity.size(); ++i)
    members.number(kChromaticityKeys[i], record.chromaticity[i]);
  members.text("EDID_version", record.version);
  members.text("EDID_md5", record.md5);
  members.close();
  return out;
}

bool lacks_real_serial(const Record &record) {
  if (!record.serial) return true;  // the serial number was 0, or there is none
  if (record.serial_is_number) return *record.serial == "16843009";  // 0x01010101
  return is_placeholder_text(*record.serial);
}

bool is_placeholder_serial(std::string_view serial) {
  return serial == "16843009" || is_placeholder_text(serial);
}

std::vector<std::pair<std::string_view, std::string>> identity(const Record &record) {
  if (lacks_real_serial(record)) return {{"EDID_md5", record.md5}};
  return {{"EDID_mnft", record.mnft},
          {"EDID_model_id", std::to_string(record.model_id)},
          {"EDID_serial", *record.serial}};
}

}  // namespace tintora::edid
