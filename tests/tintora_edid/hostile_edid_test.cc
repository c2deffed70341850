// Broken EDIDs: every one gives 1 and a reason, never a crash or a read past its size. Each
// blob lies in a heap block of exactly its size, so that the sanitizers and valgrind catch
// a read past the end.
#include <cstring>
#include <memory>

#include "tintora_edid/edid_test_support.hh"

namespace tintora::test {
namespace {

struct Blob {
  std::string what;
  std::vector<unsigned char> bytes;
};

std::vector<Blob> broken_blobs() {
  const auto valid = EdidBuilder().set_text_descriptor(0, 0xfc, "Valid").bytes();
  std::vector<Blob> blobs;
  for (size_t length = 0; length < 128; ++length)
    blobs.push_back({"truncated to " + std::to_string(length) + " bytes",
                     {valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)}});
  for (size_t i = 0; i < 8; ++i) {
    auto wrong = valid;
    wrong[i] ^= 0x01;
    EdidBuilder::fix_checksum(wrong);  // only the header is wrong
    blobs.push_back({"header byte " + std::to_string(i) + " wrong", wrong});
  }
  for (const int delta : {1, -1}) {
    auto off = valid;
    off[127] = static_cast<unsigned char>(off[127] + delta);
    blobs.push_back({"checksum off by " + std::to_string(delta), off});
  }
  for (const size_t size : {129u, 200u, 255u, 257u, 383u}) {
    auto odd = valid;
    odd.resize(size, 0);
    blobs.push_back({"size " + std::to_string(size) + " is not a multiple of 128", odd});
  }
  blobs.push_back({"all 0xFF", std::vector<unsigned char>(128, 0xff)});
  blobs.push_back({"all 0x00", std::vector<unsigned char>(128, 0x00)});
  blobs.push_back({"all 0x00, two blocks", std::vector<unsigned char>(256, 0x00)});
  return blobs;
}

Decoded decode_exactly(const std::vector<unsigned char> &bytes) {
  // new[] of exactly the size (a valid pointer also for 0 bytes).
  const std::unique_ptr<unsigned char[]> block(new unsigned char[bytes.size()]);
  if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
  return decode_edid(block.get(), bytes.size());
}

TEST(EdidHostileInput, BrokenBlobsGiveOneAndAReason) {
  for (const Blob &blob : broken_blobs()) {
    SCOPED_TRACE(blob.what);
    const Decoded decoded = decode_exactly(blob.bytes);
    EXPECT_EQ(decoded.status, 1);
    EXPECT_FALSE(decoded.json);
    EXPECT_FALSE(decoded.reason.empty());
  }
  const Decoded null_edid = decode_edid(nullptr, 128);
  EXPECT_EQ(null_edid.status, 1);
  EXPECT_FALSE(null_edid.reason.empty());
}

TEST(EdidHostileInput, ReasonsSayWhatIsWrong) {
  const auto valid = EdidBuilder().bytes();
  auto bad_header = valid;
  bad_header[0] = 0x01;
  auto bad_sum = valid;
  bad_sum[127] ^= 0x40;
  auto odd_size = valid;
  odd_size.resize(130);
  const struct {
    std::vector<unsigned char> bytes;
    const char *word;
  } cases[] = {{{valid.begin(), valid.begin() + 100}, "128"},
               {bad_header, "header"},
               {bad_sum, "checksum"},
               {odd_size, "multiple"}};
  for (const auto &c : cases)
    EXPECT_NE(decode_exactly(c.bytes).reason.find(c.word), std::string::npos)
        << decode_exactly(c.bytes).reason;
}

// Descriptors that fill all 13 bytes, or hold any byte at all, still decode into valid JSON
// and are read within the block.
TEST(EdidHostileInput, DescriptorsOfAnyBytesDecodeWithinTheirBlock) {
  for (int fill = 0; fill < 256; ++fill) {
    SCOPED_TRACE(fill);
    const std::string text(13, static_cast<char>(fill));
    EdidBuilder builder;
    for (int k = 0; k < 4; ++k) builder.set_descriptor(k, k % 2 ? 0xfc : 0xff, text);
    const Decoded decoded = decode_exactly(builder.bytes());
    ASSERT_EQ(decoded.status, 0) << decoded.reason;
    EXPECT_FALSE(members_of(*decoded.json).empty());
  }
}

// The search for a name or serial looks at the four descriptors alone: past the last one lie
// the extension count and the checksum, which here are both 0 as a descriptor's first bytes
// would be, and past those the end of a 128-byte EDID (which the sanitizers watch).
TEST(EdidHostileInput, OnlyTheFourDescriptorsAreSearched) {
  std::vector<unsigned char> bytes = EdidBuilder().bytes();
  ASSERT_EQ(bytes.size(), 128u);
  bytes[53] = static_cast<unsigned char>(bytes[53] + bytes[127]);  // an unused timing byte
  bytes[127] = 0;
  const Decoded decoded = decode_exactly(bytes);
  ASSERT_EQ(decoded.status, 0) << decoded.reason;
  EXPECT_EQ(member(*decoded.json, "EDID_model"), "12345");
  EXPECT_EQ(member(*decoded.json, "EDID_serial"), std::nullopt);
}

}  // namespace
}  // namespace tintora::test
