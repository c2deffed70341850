// The device record of an EDID: its keys, their order and every field's rules, on base
// blocks built for each case.
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "tintora_config/config_test_support.hh"
#include "tintora_edid/edid.hh"
#include "tintora_edid/edid_test_support.hh"

namespace tintora::test {
namespace {

TEST(EdidRecord, HoldsTheKeysInTheirOrderWithTheirSpelling) {
  const auto bytes = EdidBuilder()
                         .set_text_descriptor(1, 0xfc, "Tint View")
                         .set_text_descriptor(2, 0xff, "SN-0042")
                         .bytes();
  const Decoded decoded = decode_edid(bytes);
  ASSERT_EQ(decoded.status, 0) << decoded.reason;
  const std::string md5 = *member(*decoded.json, "EDID_md5");
  EXPECT_EQ(
      *decoded.json,
      "{\"prefix\":\"EDID_\",\"EDID_mnft\":\"TNT\",\"EDID_manufacturer\":\"" +
          std::string(tintora::edid::pnp_name("TNT").empty() ? "TNT"
                                                             : tintora::edid::pnp_name("TNT")) +
          "\",\"EDID_model_id\":12345,\"EDID_model\":\"Tint View\",\"EDID_serial\":"
          "\"SN-0042\",\"EDID_week\":12,\"EDID_year\":2020,\"EDID_gamma\":2.2,"
          "\"EDID_red_x\":0.640625,\"EDID_red_y\":0.330078125,\"EDID_green_x\":0.2998046875,"
          "\"EDID_green_y\":0.599609375,\"EDID_blue_x\":0.150390625,\"EDID_blue_y\":"
          "0.0595703125,\"EDID_white_x\":0.3134765625,\"EDID_white_y\":0.3291015625,"
          "\"EDID_version\":\"1.4\",\"EDID_md5\":\"" +
          md5 + "\"}");
  EXPECT_EQ(md5.size(), 32u);
  EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos) << md5;
}

// One field's rule: what a change to the default block makes of one member (nullopt: the
// member is left out).
struct FieldCase {
  const char *what;
  std::function<void(EdidBuilder &)> change;
  const char *key;
  std::optional<std::string> expected;
};

const FieldCase kFieldCases[] = {
    {"the product name descriptor loses its line feed and padding",
     [](EdidBuilder &b) { b.set_text_descriptor(3, 0xfc, "Name  With  Gaps"); }, "EDID_model",
     "Name  With  G"},
    {"a product name of all 13 bytes, without line feed",
     [](EdidBuilder &b) { b.set_descriptor(0, 0xfc, "ABCDEFGHIJKLM"); }, "EDID_model",
     "ABCDEFGHIJKLM"},
    {"a name padded with NUL bytes ends at the first",
     [](EdidBuilder &b) { b.set_descriptor(0, 0xfc, std::string("S\0\0\0X", 5)); }, "EDID_model",
     "S"},
    {"text after the line feed is not part of the name",
     [](EdidBuilder &b) { b.set_descriptor(0, 0xfc, "TV\n   junk\n"); }, "EDID_model", "TV"},
    {"leading spaces stay, trailing ones go",
     [](EdidBuilder &b) { b.set_descriptor(0, 0xfc, "  Lead   "); }, "EDID_model", "  Lead"},
    {"bytes outside printable ASCII become U+FFFD each",
     [](EdidBuilder &b) { b.set_descriptor(0, 0xfc, "a\x80\xff\x01z\n"); }, "EDID_model",
     "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz"},
    {"without a name descriptor the model is the product code", [](EdidBuilder &) {}, "EDID_model",
     "12345"},
    {"a name of only spaces counts as none",
     [](EdidBuilder &b) { b.set_text_descriptor(0, 0xfc, "   "); }, "EDID_model", "12345"},
    {"the first of two name descriptors is the name",
     [](EdidBuilder &b) {
       b.set_text_descriptor(1, 0xfc, "First").set_text_descriptor(2, 0xfc, "Second");
     },
     "EDID_model", "First"},
    {"a detailed timing (non-zero pixel clock) is no descriptor",
     [](EdidBuilder &b) { b.set_text_descriptor(0, 0xfc, "Timing").set(54, 1); }, "EDID_model",
     "12345"},
    {"the serial descriptor comes before the serial number",
     [](EdidBuilder &b) { b.set_serial_number(77).set_text_descriptor(0, 0xff, " X1 "); },
     "EDID_serial", " X1"},
    {"without a serial descriptor the serial number is decimal text",
     [](EdidBuilder &b) { b.set_serial_number(4000000000u); }, "EDID_serial", "4000000000"},
    {"neither serial descriptor nor serial number", [](EdidBuilder &) {}, "EDID_serial",
     std::nullopt},
    {"week 0 is left out", [](EdidBuilder &b) { b.set(16, 0); }, "EDID_week", std::nullopt},
    {"week 0 keeps the year", [](EdidBuilder &b) { b.set(16, 0); }, "EDID_year", "2020"},
    {"week 0xFF is left out", [](EdidBuilder &b) { b.set(16, 0xff); }, "EDID_week", std::nullopt},
    {"week 0xFF makes the year a model year", [](EdidBuilder &b) { b.set(16, 0xff); },
     "EDID_model_year", "true"},
    {"a week of manufacture gives no model year", [](EdidBuilder &) {}, "EDID_model_year",
     std::nullopt},
    {"year byte 0 is 1990", [](EdidBuilder &b) { b.set(17, 0); }, "EDID_year", "1990"},
    {"year byte 255 is 2245", [](EdidBuilder &b) { b.set(17, 255); }, "EDID_year", "2245"},
    {"gamma byte 0xFF is left out", [](EdidBuilder &b) { b.set(23, 0xff); }, "EDID_gamma",
     std::nullopt},
    {"gamma byte 0 is 1", [](EdidBuilder &b) { b.set(23, 0); }, "EDID_gamma", "1"},
    {"gamma byte 254 is 3.54", [](EdidBuilder &b) { b.set(23, 254); }, "EDID_gamma", "3.54"},
    {"the sRGB feature bit gives EDID_srgb", [](EdidBuilder &b) { b.set(24, 0x0e); }, "EDID_srgb",
     "true"},
    {"without the sRGB feature bit EDID_srgb is left out", [](EdidBuilder &b) { b.set(24, 0x0a); },
     "EDID_srgb", std::nullopt},
    {"the product code is little-endian", [](EdidBuilder &b) { b.set(10, 0xff).set(11, 0xff); },
     "EDID_model_id", "65535"},
    {"letters 1 to 26 are A to Z", [](EdidBuilder &b) { b.set_manufacturer("AZQ"); }, "EDID_mnft",
     "AZQ"},
    {"letter 0 and 27 to 31 read as the characters next to A and Z",
     [](EdidBuilder &b) { b.set(8, 0x00).set(9, 0x1f); }, "EDID_mnft", "@@_"},
    {"an ID that no registry lists names itself", [](EdidBuilder &b) { b.set_manufacturer("ZZQ"); },
     "EDID_manufacturer", "ZZQ"},
    {"the version is major.minor", [](EdidBuilder &b) { b.set(18, 1).set(19, 3); }, "EDID_version",
     "1.3"},
    {"all ten bits of a coordinate count", [](EdidBuilder &b) { b.set(25, 0xc0).set(27, 0xff); },
     "EDID_red_x", "0.9990234375"},
    {"a coordinate of 0", [](EdidBuilder &b) { b.set(26, 0).set(34, 0); }, "EDID_white_y", "0"},
};

TEST(EdidRecord, FollowsTheRuleOfEveryField) {
  for (const FieldCase &field : kFieldCases) {
    SCOPED_TRACE(field.what);
    EdidBuilder builder;
    field.change(builder);
    const Decoded decoded = decode_edid(builder.bytes());
    ASSERT_EQ(decoded.status, 0) << decoded.reason;
    EXPECT_EQ(member(*decoded.json, field.key), field.expected) << *decoded.json;
  }
}

TEST(EdidRecord, NamesARegisteredManufacturer) {
  if (!tintora::edid::pnp_entry_count()) GTEST_SKIP() << "the library was built without pnp.ids";
  const auto bytes = EdidBuilder().set_manufacturer("DEL").bytes();
  EXPECT_EQ(member(*decode_edid(bytes).json, "EDID_manufacturer"),
            std::string(tintora::edid::pnp_name("DEL")));
  EXPECT_FALSE(tintora::edid::pnp_name("DEL").empty());
}

// Every entry of the table compiled in is found under its ID, the first and the last too, and
// the table holds no other: IDs before, between and after its entries name nobody.
TEST(EdidRecord, FindsEveryManufacturerOfTheRegistryAndNoOther) {
  if (!tintora::edid::pnp_entry_count()) GTEST_SKIP() << "the library was built without pnp.ids";
  std::ifstream table(std::string(TINTORA_BINARY_DIR) + "/generated/pnp_ids.inc");
  ASSERT_TRUE(table) << "the generated table is not in the build folder";
  const std::regex entry(R"re(^\{"(...)", "(.*)"\},$)re");
  std::size_t entries = 0;
  std::string line;
  while (std::getline(table, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, entry)) continue;
    ++entries;
    EXPECT_EQ(tintora::edid::pnp_name(match[1].str()), match[2].str()) << match[1];
  }
  EXPECT_EQ(entries, tintora::edid::pnp_entry_count());
  for (const char *id : {"", "AA", "AAAA", "@@@", "AAB", "ZZZZ", "ZZ[", "zzz", "~~~"})
    EXPECT_TRUE(tintora::edid::pnp_name(id).empty()) << id;
}

TEST(EdidRecord, CountsExtensionBlocksOnlyInTheMd5) {
  const auto one = EdidBuilder().add_extension(0x11).bytes();
  const auto other = EdidBuilder().add_extension(0x22).bytes();
  auto without_md5 = [](const std::vector<unsigned char> &bytes) {
    auto members = members_of(*decode_edid(bytes).json);
    EXPECT_EQ(members.back().first, "EDID_md5");
    const std::string md5 = members.back().second;
    members.pop_back();
    return std::make_pair(members, md5);
  };
  const auto [one_members, one_md5] = without_md5(one);
  const auto [other_members, other_md5] = without_md5(other);
  EXPECT_EQ(one_members, other_members);
  EXPECT_NE(one_md5, other_md5);
  // The MD5 of the base block alone differs from that of base and extension.
  EXPECT_NE(member(*decode_edid(one.data(), 128).json, "EDID_md5"), one_md5);
}

TEST(EdidRecord, IsMadeWithTheCallersAllocator) {
  const auto bytes = EdidBuilder().bytes();
  TestAllocator allocator;
  char *json = nullptr;
  ASSERT_EQ(
      tintoraEdidToJSON(bytes.data(), bytes.size(), TestAllocator::allocate, &json, nullptr, 0), 0);
  EXPECT_TRUE(allocator.owns(json));
  EXPECT_EQ(allocator.bytes(json), std::strlen(json) + 1);
  TestAllocator::deallocate(json);

  // An allocator that fails gives 1 and a reason, and no text.
  allocator.set_limit(0);
  char reason[64] = "";
  json = nullptr;
  EXPECT_EQ(tintoraEdidToJSON(bytes.data(), bytes.size(), TestAllocator::allocate, &json, reason,
                              sizeof reason),
            1);
  EXPECT_EQ(json, nullptr);
  EXPECT_STRNE(reason, "");
  EXPECT_EQ(allocator.live_blocks(), 0u);
}

TEST(EdidRecord, ReportsIntoBuffersOfAnySize) {
  char *json = nullptr;
  // No address for the text: a reason, nothing else written.
  char reason[64] = "";
  EXPECT_EQ(tintoraEdidToJSON("x", 1, nullptr, nullptr, reason, sizeof reason), 1);
  EXPECT_STRNE(reason, "");
  // A reason is cut to the buffer and always ends in NUL; no buffer, or size 0, is fine.
  char tiny[5];
  std::memset(tiny, 'x', sizeof tiny);
  EXPECT_EQ(tintoraEdidToJSON(nullptr, 0, nullptr, &json, tiny, sizeof tiny), 1);
  EXPECT_EQ(std::strlen(tiny), 4u);
  char untouched = 'u';
  EXPECT_EQ(tintoraEdidToJSON(nullptr, 0, nullptr, &json, &untouched, 0), 1);
  EXPECT_EQ(untouched, 'u');
  EXPECT_EQ(tintoraEdidToJSON(nullptr, 0, nullptr, &json, nullptr, 64), 1);
  EXPECT_EQ(json, nullptr);
}

}  // namespace
}  // namespace tintora::test
