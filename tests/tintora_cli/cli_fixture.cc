#include "cli_fixture.hh"

#include <cstdlib>
#include <filesystem>

namespace tintora::test::cli {

Json parse_json(const std::string &text) {
  json_error_t error;
  return Json(json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error));
}

json_t *json_at(json_t *root, std::string_view path) {
  json_t *node = root;
  while (node && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string segment(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment.size() > 2 && segment.front() == '[')
      node = json_array_get(node, std::stoul(segment.substr(1, segment.size() - 2)));
    else
      node = json_object_get(node, segment.c_str());
  }
  return node;
}

std::string database_text(std::string_view device_node_members, std::string_view outside) {
  std::string text = "{";
  if (!outside.empty()) text.append(outside).append(", ");
  text.append(R"("org": {"zephyrane": {"tintora": {"device": {)");
  text.append(device_node_members);
  text.append("}}}}}");
  return text;
}

void CliTest::SetUp() {
  ToolTest::SetUp();
  data_home_ = scratch_ + "/data";
  data_dirs_ = scratch_ + "/share";
  sysfs_ = scratch_ + "/sys";
  std::filesystem::create_directories(sysfs_ + "/class/drm/card0");
}

std::string CliTest::program() const {
  return TINTORA_CLI_PATH;
}

std::vector<std::string> CliTest::environment() const {
  std::vector<std::string> env = ToolTest::environment();
  for (std::string &entry : env)
    if (entry.starts_with("LC_ALL=")) entry = "LC_ALL=" + language_;
  env.push_back("XDG_DATA_HOME=" + data_home_);
  env.push_back("XDG_DATA_DIRS=" + data_dirs_);
  env.push_back("TINTORA_SYSFS_ROOT=" + sysfs_);
  env.push_back("TN_LOCALEDIR=" TINTORA_BINARY_DIR "/locale");
  return env;
}

std::string CliTest::demo_edid() {
  return read_file(TINTORA_SOURCE_DIR "/examples/tintora-td24.edid");
}

std::string CliTest::shared_edid(const std::string &name) const {
  const std::string path = std::string(TINTORA_EDID_DIR) + "/" + name;
  if (!file_exists(path)) return {};
  return read_file(path);
}

void CliTest::connect_display(const std::string &folder, std::string_view edid) const {
  write_file(sysfs_ + "/class/drm/" + folder + "/edid", edid);
}

std::string CliTest::make_profile(const std::string &path, const std::string &description,
                                  bool printer) const {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string command = std::string(TINTORA_MAKE_PROFILE_PATH) +
                              (printer ? " --printer '" : " '") + description + "' '" + path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return path;
}

}  // namespace tintora::test::cli
