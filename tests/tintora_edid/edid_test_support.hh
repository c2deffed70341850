// Shared pieces of the EDID tests: a base block built field by field, and the members of a
// record as key and value text.
#pragma once

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::test {

// A valid EDID 1.4 base block with made-up values, changed field by field; bytes() gives it
// with its checksum fixed, followed by any extension blocks.
class EdidBuilder {
 public:
  EdidBuilder() {
    const unsigned char header[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), base_.begin());
    set_manufacturer("TNT");
    set(10, 0x39), set(11, 0x30);  // product code 12345
    set(16, 12), set(17, 30);      // week 12 of 2020
    set(18, 1), set(19, 4);
    set(23, 120);  // gamma 2.2
    // red 0.640625 0.330078125, green 0.2998046875 0.599609375, blue 0.150390625
    // 0.0595703125, white 0.3134765625 0.3291015625 (ten-bit values / 1024)
    const unsigned ten_bits[] = {656, 338, 307, 614, 154, 61, 321, 337};
    for (unsigned i = 0; i < 8; ++i) {
      base_[27 + i] = static_cast<unsigned char>(ten_bits[i] >> 2);
      base_[25 + i / 4] |= static_cast<unsigned char>((ten_bits[i] & 3) << (6 - 2 * (i % 4)));
    }
  }

  EdidBuilder &set(size_t offset, unsigned char value) {
    base_[offset] = value;
    return *this;
  }
  EdidBuilder &set_manufacturer(std::string_view id) {
    const auto packed =
        static_cast<unsigned>((id[0] - '@') << 10 | (id[1] - '@') << 5 | (id[2] - '@'));
    return set(8, static_cast<unsigned char>(packed >> 8)).set(9, packed & 0xff);
  }
  EdidBuilder &set_serial_number(unsigned number) {
    for (unsigned i = 0; i < 4; ++i) base_[12 + i] = static_cast<unsigned char>(number >> (8 * i));
    return *this;
  }
  // Display descriptor k (0 to 3) with tag and up to 13 bytes of text, as given.
  EdidBuilder &set_descriptor(int k, unsigned char tag, std::string_view text) {
    unsigned char *descriptor = base_.data() + 54 + 18 * static_cast<size_t>(k);
    std::fill(descriptor, descriptor + 18, 0);
    descriptor[3] = tag;
    for (size_t i = 0; i < text.size() && i < 13; ++i)
      descriptor[5 + i] = static_cast<unsigned char>(text[i]);
    return *this;
  }
  // The usual form: the text, a line feed, spaces to the end.
  EdidBuilder &set_text_descriptor(int k, unsigned char tag, std::string text) {
    if (text.size() < 13) text += '\n';
    text.resize(13, ' ');
    return set_descriptor(k, tag, text);
  }
  EdidBuilder &add_extension(unsigned char fill) {
    extensions_.insert(extensions_.end(), 128, fill);
    return set(126, static_cast<unsigned char>(extensions_.size() / 128));
  }

  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> all(base_.begin(), base_.end());
    fix_checksum(all);
    all.insert(all.end(), extensions_.begin(), extensions_.end());
    return all;
  }

  // Makes the 128 bytes of the base block add up to 0 again.
  static void fix_checksum(std::vector<unsigned char> &bytes) {
    unsigned sum = 0;
    for (size_t i = 0; i < 127; ++i) sum += bytes[i];
    bytes[127] = static_cast<unsigned char>(-sum & 0xff);
  }

 private:
  std::array<unsigned char, 128> base_{};
  std::vector<unsigned char> extensions_;
};

// The record text of an EDID, or nullopt with the reason.
struct Decoded {
  int status;
  std::optional<std::string> json;
  std::string reason;
};

inline Decoded decode_edid(const void *edid, size_t size) {
  char *json = reinterpret_cast<char *>(1);  // must become NULL on failure
  char reason[256] = "";
  const int status = tintoraEdidToJSON(edid, size, nullptr, &json, reason, sizeof reason);
  Decoded decoded{status, std::nullopt, reason};
  if (json && json != reinterpret_cast<char *>(1)) {
    decoded.json = json;
    std::free(json);
  } else if (json) {
    ADD_FAILURE() << "*json was left untouched";
  }
  return decoded;
}

inline Decoded decode_edid(const std::vector<unsigned char> &bytes) {
  return decode_edid(bytes.data(), bytes.size());
}

// The members of a JSON object text as key and value text: strings by their text, other
// values by their JSON spelling. Fails the test when the text is no JSON object.
inline std::vector<std::pair<std::string, std::string>> members_of(const std::string &json) {
  std::vector<std::pair<std::string, std::string>> members;
  char error[256] = "";
  const tintora::unique_jtree tree(tintoraJTreeParse(json.c_str(), error, sizeof error));
  if (!tree || tree->type != tintoraJTypeObject) {
    ADD_FAILURE() << "no JSON object (" << error << "): " << json;
    return members;
  }
  for (size_t j = 0; j < tree->u.object.count; ++j) {
    const tintoraJValue *value = tree->u.object.values[j];
    std::string text;
    switch (value->type) {
      case tintoraJTypeString:
        text = value->u.text;
        break;
      case tintoraJTypeNumber:
        text = value->u.number.source;
        break;
      case tintoraJTypeTrue:
        text = "true";
        break;
      default:
        text = "(other)";
    }
    members.emplace_back(tree->u.object.keys[j], text);
  }
  return members;
}

// The value text of one member of a record, or nullopt when it is left out.
inline std::optional<std::string> member(const std::string &json, std::string_view key) {
  for (auto &[name, text] : members_of(json))
    if (name == key) return text;
  return std::nullopt;
}

}  // namespace tintora::test
