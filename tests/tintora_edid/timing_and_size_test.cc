// The edges of an EDID that monitors do produce: detailed timings whose pixel clock is a
// multiple of 2.56 MHz (low byte 0, high byte not), which are no display descriptors, and the
// largest EDID there is (256 blocks, 32 KiB) beside one byte more.
#include <gtest/gtest.h>
#include <md5.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "edid_test_support.hh"

namespace {

using tintora::test::decode_edid;
using tintora::test::Decoded;
using tintora::test::EdidBuilder;
using tintora::test::member;

constexpr size_t kLargestEdid = 256 * 128;

// Descriptor k turned into a detailed timing with the given pixel clock bytes; its other bytes
// stay those of the display descriptor it was, so only the clock tells the two apart.
void make_timing(EdidBuilder &builder, size_t k, unsigned char clock_low,
                 unsigned char clock_high) {
  builder.set(54 + 18 * k, clock_low).set(55 + 18 * k, clock_high);
}

TEST(EdidTiming, AClockWithOnlyItsHighByteSetIsATimingNotADescriptor) {
  struct Case {
    const char *what;
    std::function<void(EdidBuilder &)> change;
    const char *key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a product name with clock 00 01",
       [](EdidBuilder &b) { make_timing(b.set_text_descriptor(0, 0xfc, "Timing"), 0, 0x00, 0x01); },
       "EDID_model", "12345"},
      {"a product name with clock 00 ff",
       [](EdidBuilder &b) { make_timing(b.set_text_descriptor(2, 0xfc, "Timing"), 2, 0x00, 0xff); },
       "EDID_model", "12345"},
      {"a serial with clock 00 1d and a serial number",
       [](EdidBuilder &b) {
         make_timing(b.set_text_descriptor(1, 0xff, "SER-1").set_serial_number(777), 1, 0, 0x1d);
       },
       "EDID_serial", "777"},
      {"a serial with clock 00 1d and no serial number",
       [](EdidBuilder &b) { make_timing(b.set_text_descriptor(0, 0xff, "SER-1"), 0, 0, 0x1d); },
       "EDID_serial", std::nullopt},
      {"a real name after a timing that looks like one",
       [](EdidBuilder &b) {
         make_timing(b.set_text_descriptor(0, 0xfc, "Timing"), 0, 0x00, 0x02);
         b.set_text_descriptor(3, 0xfc, "Real");
       },
       "EDID_model", "Real"},
      {"a clock of 00 00 marks a descriptor",
       [](EdidBuilder &b) { make_timing(b.set_text_descriptor(0, 0xfc, "Name"), 0, 0, 0); },
       "EDID_model", "Name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EdidBuilder builder;
    c.change(builder);
    const Decoded decoded = decode_edid(builder.bytes());
    ASSERT_EQ(decoded.status, 0) << decoded.reason;
    EXPECT_EQ(member(*decoded.json, c.key), c.expected) << *decoded.json;
  }
}

std::string md5_of(const std::vector<unsigned char> &bytes) {
  char hex[MD5_DIGEST_STRING_LENGTH];
  MD5Data(bytes.data(), bytes.size(), hex);
  return hex;
}

// The base block and 255 extension blocks.
std::vector<unsigned char> largest_edid() {
  std::vector<unsigned char> bytes = EdidBuilder().set(126, 255).bytes();
  bytes.reserve(kLargestEdid);
  while (bytes.size() < kLargestEdid)
    bytes.push_back(static_cast<unsigned char>(bytes.size() / 128));
  return bytes;
}

TEST(EdidSize, TheLargestEdidIsDecodedWithEveryByteInItsMd5) {
  std::vector<unsigned char> bytes = largest_edid();
  const Decoded decoded = decode_edid(bytes);
  ASSERT_EQ(decoded.status, 0) << decoded.reason;
  EXPECT_EQ(member(*decoded.json, "EDID_md5"), md5_of(bytes));
  EXPECT_EQ(member(*decoded.json, "EDID_model"), "12345");
  bytes.back() ^= 1;  // the very last byte counts too
  EXPECT_EQ(member(*decode_edid(bytes).json, "EDID_md5"), md5_of(bytes));
}

TEST(EdidSize, OneByteMoreThanTheLargestEdidIsRefusedWithItsReason) {
  std::vector<unsigned char> bytes = largest_edid();
  bytes.push_back(0);
  const Decoded decoded = decode_edid(bytes);
  EXPECT_EQ(decoded.status, 1);
  EXPECT_FALSE(decoded.json);
  EXPECT_NE(decoded.reason.find("not a multiple of 128"), std::string::npos) << decoded.reason;
}

}  // namespace
