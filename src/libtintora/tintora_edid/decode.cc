// Decoding the base block of an EDID into a device record. Extension blocks are not read,
// but they count in the MD5, which identifies the whole EDID.
#include <md5.h>

#include <algorithm>
#include <string_view>

#include "internal/i18n.hh"
#include "tintora_edid/edid.hh"

namespace tintora::edid {
namespace {

constexpr unsigned char kHeader[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// Offsets into the base block.
constexpr size_t kManufacturer = 8;
constexpr size_t kProductCode = 10;
constexpr size_t kSerialNumber = 12;
constexpr size_t kWeek = 16;
constexpr size_t kYear = 17;
constexpr size_t kVersion = 18;
constexpr size_t kGamma = 23;
constexpr size_t kFeatures = 24;
constexpr unsigned char kSrgbDefault = 0x04;  // a feature bit: sRGB is the default colour space
constexpr size_t kChromaticityLow = 25;       // two bytes of the low two bits of each coordinate
constexpr size_t kChromaticityHigh = 27;      // eight bytes of the high eight bits
constexpr size_t kFirstDescriptor = 54;
constexpr size_t kDescriptorSize = 18;
constexpr size_t kDescriptorCount = 4;

constexpr unsigned char kProductNameTag = 0xfc;
constexpr unsigned char kSerialTag = 0xff;
constexpr unsigned char kUnknownWeek = 0xff;  // with it, the year is the model year
constexpr unsigned char kUndefinedGamma = 0xff;
constexpr int kFirstYear = 1990;

// Stands for every descriptor byte outside printable ASCII: U+FFFD, in UTF-8.
constexpr std::string_view kReplacement = "\xef\xbf\xbd";

const char *reason_against(std::span<const unsigned char> bytes) {
  if (!bytes.data()) return N_("no EDID given");
  if (bytes.size() < kBlockSize) return N_("an EDID has at least 128 bytes");
  if (bytes.size() % kBlockSize) return N_("the EDID's size is not a multiple of 128 bytes");
  if (!std::equal(std::begin(kHeader), std::end(kHeader), bytes.begin()))
    return N_("the EDID does not begin with its header 00 FF FF FF FF FF FF 00");
  unsigned sum = 0;
  for (size_t i = 0; i < kBlockSize; ++i) sum += bytes[i];
  if (sum % 256) return N_("the checksum of the EDID's base block does not add up");
  return nullptr;
}

unsigned little_endian(std::span<const unsigned char> bytes, size_t offset, size_t count) {
  unsigned value = 0;
  for (size_t i = count; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

// Three letters of five bits each, 1 standing for 'A', in the big-endian bytes 8 and 9.
std::string manufacturer_id(std::span<const unsigned char> base) {
  const unsigned packed = static_cast<unsigned>(base[kManufacturer] << 8 | base[kManufacturer + 1]);
  std::string id(3, ' ');
  for (unsigned letter = 0; letter < 3; ++letter)
    id[letter] = static_cast<char>('A' - 1 + (packed >> (10 - 5 * letter) & 0x1f));
  return id;
}

// The text of a display descriptor (bytes 5 to 17): up to its line feed, or a NUL where a
// monitor pads with those, without the trailing spaces that pad it; bytes outside printable
// ASCII become U+FFFD, so that the text is always valid UTF-8.
std::string descriptor_text(std::span<const unsigned char> descriptor) {
  std::string text;
  for (const unsigned char c : descriptor.subspan(5)) {
    if (c == '\n' || c == '\0') break;
    if (c >= 0x20 && c < 0x7f)
      text.push_back(static_cast<char>(c));
    else
      text.append(kReplacement);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The non-empty text of the first display descriptor with tag, or nullopt.
std::optional<std::string> descriptor_string(std::span<const unsigned char> base,
                                             unsigned char tag) {
  for (size_t k = 0; k < kDescriptorCount; ++k) {
    const auto descriptor = base.subspan(kFirstDescriptor + k * kDescriptorSize, kDescriptorSize);
    // A zero pixel clock marks a display descriptor instead of a detailed timing.
    if (descriptor[0] || descriptor[1] || descriptor[3] != tag) continue;
    std::string text = descriptor_text(descriptor);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

// The ten-bit coordinates: high eight bits in bytes 27 to 34, the low two bits packed in
// bytes 25 and 26 in the same order from the top bits down.
std::array<double, 8> chromaticity(std::span<const unsigned char> base) {
  std::array<double, 8> coordinates{};
  for (size_t i = 0; i < coordinates.size(); ++i) {
    const unsigned low = base[kChromaticityLow + i / 4] >> (6 - 2 * (i % 4)) & 0x3;
    coordinates[i] = (unsigned{base[kChromaticityHigh + i]} << 2 | low) / 1024.0;
  }
  return coordinates;
}

std::string md5_hex(std::span<const unsigned char> bytes) {
  char hex[MD5_DIGEST_STRING_LENGTH];
  MD5Data(bytes.data(), bytes.size(), hex);
  return std::string(hex, MD5_DIGEST_STRING_LENGTH - 1);
}

}  // namespace

std::optional<Record> decode(std::span<const unsigned char> bytes, const char **reason) {
  if ((*reason = reason_against(bytes))) return std::nullopt;
  const auto base = bytes.first(kBlockSize);
  Record record;
  record.mnft = manufacturer_id(base);
  const std::string_view name = pnp_name(record.mnft);
  record.manufacturer = name.empty() ? record.mnft : std::string(name);
  record.model_id = little_endian(base, kProductCode, 2);
  record.model = descriptor_string(base, kProductNameTag).value_or(std::to_string(record.model_id));
  record.serial = descriptor_string(base, kSerialTag);
  if (const unsigned number = little_endian(base, kSerialNumber, 4); !record.serial && number) {
    record.serial = std::to_string(number);
    record.serial_is_number = true;
  }
  const unsigned char week = base[kWeek];
  if (week && week != kUnknownWeek) record.week = week;
  record.year = kFirstYear + base[kYear];
  record.model_year = week == kUnknownWeek;
  if (base[kGamma] != kUndefinedGamma) record.gamma = (base[kGamma] + 100) / 100.0;
  record.chromaticity = chromaticity(base);
  record.srgb_default = base[kFeatures] & kSrgbDefault;
  record.version = std::to_string(base[kVersion]) + '.' + std::to_string(base[kVersion + 1]);
  record.md5 = md5_hex(bytes);
  return record;
}

}  // namespace tintora::edid
