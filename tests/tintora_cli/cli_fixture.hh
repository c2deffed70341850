// Runs the built tintora as a subprocess with its own HOME, XDG_* directories and display
// tree (TINTORA_SYSFS_ROOT), with helpers for the files it works on: databases, EDIDs and
// profiles made by the project's Little CMS program.
#pragma once

#include <jansson.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tool_fixture.hh"

namespace tintora::test::cli {

using tintora::test::file_exists;
using tintora::test::read_file;
using tintora::test::RunResult;
using tintora::test::write_file;

struct JsonDeleter {
  void operator()(json_t *json) const { json_decref(json); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

// The text parsed by jansson (strict: one JSON value and nothing after it); NULL when it is
// no JSON.
Json parse_json(const std::string &text);
// The value at a path of object keys and array indexes, such as "org/zephyrane/x/[0]".
json_t *json_at(json_t *root, std::string_view path);

// A device database document holding the given class arrays: {"monitor": [...], ...}.
std::string database_text(std::string_view device_node_members, std::string_view outside = "");

class CliTest : public tintora::test::ToolTest {
 protected:
  void SetUp() override;

  std::string program() const override;
  std::vector<std::string> environment() const override;

  // The EDID of the project's fictional monitor (examples/tintora-td24.edid).
  static std::string demo_edid();
  // An EDID of ../shared/edid; the test is skipped (with the reason) when it is not there.
  std::string shared_edid(const std::string &name) const;

  // Adds a connected display to the fake tree: folder (such as "card0-DP-1") with its edid.
  void connect_display(const std::string &folder, std::string_view edid) const;
  // Makes a profile with the project's Little CMS program; printer: of the output class.
  std::string make_profile(const std::string &path, const std::string &description,
                           bool printer = false) const;

  std::string user_icc_dir() const { return data_home_ + "/color/icc"; }
  std::string system_icc_dir() const { return data_dirs_ + "/color/icc"; }
  std::string sysfs_root() const { return sysfs_; }

  // The user's database, parsed; NULL when it is missing or no JSON.
  Json user_database() const { return parse_json(read_file(user_db())); }

  std::string data_home_;
  std::string data_dirs_;
  std::string sysfs_;
  std::string language_ = "C";  // LC_ALL of the runs
};

}  // namespace tintora::test::cli
