// EDID files named on the command line at the size limit: the largest EDID there is (256
// blocks, 32 KiB) is read whole, one byte more is refused as too long before anything is
// written.
#include <gtest/gtest.h>
#include <md5.h>

#include <string>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

constexpr size_t kLargestEdid = 256 * 128;
constexpr const char *kFirstMonitor = "org/zephyrane/tintora/device/monitor/[0]";

// The demo monitor's base block announcing 255 extension blocks, and those blocks.
std::string largest_edid(std::string base) {
  base[126] = static_cast<char>(255);
  unsigned sum = 0;
  for (size_t i = 0; i < 127; ++i) sum += static_cast<unsigned char>(base[i]);
  base[127] = static_cast<char>(-sum & 0xff);
  std::string edid = base;
  while (edid.size() < kLargestEdid) edid.push_back(static_cast<char>(edid.size() / 128));
  return edid;
}

std::string md5_of(const std::string &bytes) {
  char hex[MD5_DIGEST_STRING_LENGTH];
  MD5Data(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), hex);
  return hex;
}

class EdidFile : public CliTest {};

TEST_F(EdidFile, TheLargestEdidIsReadWhole) {
  const std::string edid = largest_edid(demo_edid());
  ASSERT_EQ(edid.size(), kLargestEdid);
  write_file(scratch("largest.edid"), edid);
  const RunResult added = run({"add-monitor", scratch("largest.edid")});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  const Json db = user_database();
  EXPECT_STREQ(json_string_value(json_at(db.get(), std::string(kFirstMonitor) + "/EDID_md5")),
               md5_of(edid).c_str());
  // Named by the same file, the monitor is found again.
  const RunResult shown = run({"show", "--edid", scratch("largest.edid"), "--json"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const Json device = parse_json(shown.out);
  EXPECT_STREQ(json_string_value(json_object_get(device.get(), "EDID_md5")), md5_of(edid).c_str());
}

// show reads the EDID before the database, to read only that display's devices: a file that
// can be read once only, such as a pipe, still names the display, and a broken one is refused
// as before.
TEST_F(EdidFile, ShowReadsTheEdidOnce) {
  write_file(scratch("demo.edid"), demo_edid());
  ASSERT_EQ(run({"add-monitor", scratch("demo.edid")}).exit_code, 0);
  const RunResult piped = run({"show", "--edid", "/dev/stdin", "--json"}, demo_edid());
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  const Json device = parse_json(piped.out);
  EXPECT_STREQ(json_string_value(json_object_get(device.get(), "EDID_mnft")), "TNR");
  write_file(scratch("broken.edid"), std::string(128, '\0'));
  const RunResult broken = run({"show", "--edid", scratch("broken.edid")});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.err.find("holds no usable EDID"), std::string::npos) << broken.err;
}

TEST_F(EdidFile, OneByteMoreIsRefusedAsTooLongAndNothingIsWritten) {
  put_user_db(database_text(R"("monitor": [{"model": "kept"}])"));
  const std::string before = read_file(user_db());
  write_file(scratch("long.edid"), largest_edid(demo_edid()) + '\0');
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"add-monitor", scratch("long.edid")},
        std::vector<std::string>{"show", "--edid", scratch("long.edid")},
        std::vector<std::string>{"set", "--edid", scratch("long.edid"), "a=b"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("too long for an EDID"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(user_db()), before);
  }
}

}  // namespace
}  // namespace tintora::test::cli
