// Monitors from their EDID: the device record that the base block of an EDID describes,
// its JSON text and the members that identify the monitor in a device database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintora::edid {

// The size of the base block and of every extension block.
inline constexpr size_t kBlockSize = 128;

// What a device record holds of an EDID. Optional members are left out of the record.
struct Record {
  std::string mnft;          // the three-letter PNP ID
  std::string manufacturer;  // the registry's name for it, or the ID
  unsigned model_id = 0;     // the product code
  std::string model;         // the product name, or the product code as decimal text
  std::optional<std::string> serial;
  bool serial_is_number = false;  // serial is the serial number's decimal text, not a descriptor
  std::optional<int> week;
  int year = 0;
  bool model_year = false;  // year is the model year, not the year of manufacture
  std::optional<double> gamma;
  // red x, red y, green x, green y, blue x, blue y, white x, white y
  std::array<double, 8> chromaticity{};
  std::string version;  // "1.3", "1.4" ...
  std::string md5;      // lower-case hex MD5 of every byte given
};

// The bytes of an EDID as a C caller gives them (no bytes for NULL).
inline std::span<const unsigned char> edid_bytes(const void *edid, size_t size) {
  return {static_cast<const unsigned char *>(edid), edid ? size : 0};
}

// The record of the EDID in bytes (base block and any extension blocks), or nullopt with a
// short untranslated reason (a static text marked for translation) in *reason.
std::optional<Record> decode(std::span<const unsigned char> bytes, const char **reason);

// The record as a compact JSON object text, members in their fixed order.
std::string record_json(const Record &record);

// Whether the record's serial is one that many monitors of a model share instead of their
// own: the serial numbers 0 and 0x01010101, and descriptor texts that are empty, one character
// repeated ("0000000000000", "1") or "SerialNumber" in any case. True without a serial.
bool lacks_real_serial(const Record &record);

// Whether a serial as a stored device record holds it is such a placeholder. The record does
// not say whether the text came from a descriptor or from the serial number, so the number
// 0x01010101 ("16843009") counts as a placeholder in either form.
bool is_placeholder_serial(std::string_view serial);

// The members, as key and value text, that identify the monitor among the devices: the
// manufacturer ID, product code and serial when the EDID has a real serial (not a
// placeholder), else the MD5 alone. The record still holds a placeholder serial, as the EDID
// gives it; only the identity passes over it.
std::vector<std::pair<std::string_view, std::string>> identity(const Record &record);

// The manufacturer's name for a three-letter PNP ID, or an empty view when the registry the
// library was built with does not list it.
std::string_view pnp_name(std::string_view id);

// The number of IDs in that registry (0 when the library was built without one).
size_t pnp_entry_count();

}  // namespace tintora::edid
