#include "displays.hh"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "run.hh"

namespace tintora::cli {
namespace {

// An EDID is at most 256 blocks of 128 bytes; anything longer is not an EDID.
constexpr size_t kMaxEdidSize = 256 * 128;

std::string sysfs_root() {
  const char *root = std::getenv("TINTORA_SYSFS_ROOT");
  return root && *root ? root : "/sys";
}

// Reads a whole file of unknown size: sysfs files announce no size, so it is read to its
// end. Gives up past limit bytes. Sets errno and gives none on failure.
std::optional<std::string> read_whole(const std::string &path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || bytes.size() + static_cast<size_t>(got) > limit) {
      const int error = got < 0 ? errno : EFBIG;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// "card0-HDMI-A-1" -> "HDMI-A-1"; a name without the card prefix stays as it is.
std::string connector_name(const std::string &folder) {
  if (!folder.starts_with("card")) return folder;
  size_t at = 4;
  while (at < folder.size() && folder[at] >= '0' && folder[at] <= '9') ++at;
  if (at == 4 || at >= folder.size() || folder[at] != '-') return folder;
  return folder.substr(at + 1);
}

}  // namespace

DisplayScan scan_displays() {
  DisplayScan scan;
  scan.directory = sysfs_root() + "/class/drm";
  DIR *directory = ::opendir(scan.directory.c_str());
  if (!directory) return scan;
  scan.available = true;
  while (const dirent *entry = ::readdir(directory)) {
    const std::string folder(entry->d_name);
    if (folder.starts_with('.')) continue;
    const std::optional<std::string> edid =
        read_whole(scan.directory + "/" + folder + "/edid", kMaxEdidSize);
    if (edid && !edid->empty()) scan.displays.push_back({connector_name(folder), *edid});
  }
  ::closedir(directory);
  std::sort(scan.displays.begin(), scan.displays.end(),
            [](const Display &a, const Display &b) { return a.connector < b.connector; });
  return scan;
}

std::optional<std::string> read_edid_file(const std::string &path) {
  std::optional<std::string> bytes = read_whole(path, kMaxEdidSize);
  if (!bytes) {
    const char *reason = errno == EFBIG ? _("it is too long for an EDID") : std::strerror(errno);
    fail(format_text(_("cannot read the EDID file %s: %s"), path.c_str(), reason));
  }
  return bytes;
}

std::optional<std::string> connected_edid(const std::string &connector) {
  const DisplayScan scan = scan_displays();
  if (!scan.available) {
    fail(format_text(_("no display connectors are listed here (%s does not exist)"),
                     scan.directory.c_str()));
    return std::nullopt;
  }
  for (const Display &display : scan.displays)
    if (display.connector == connector) return display.edid;
  fail(format_text(_("no display is connected at %s"), connector.c_str()));
  return std::nullopt;
}

std::optional<std::string> edid_record(const std::string &edid, std::string &problem) {
  char *json = nullptr;
  char reason[256] = {};
  const int result =
      tintoraEdidToJSON(edid.data(), edid.size(), nullptr, &json, reason, sizeof reason);
  const unique_text record(json);
  if (result != 0 || !record) {
    problem = *reason ? reason : _("it cannot be decoded");
    return std::nullopt;
  }
  return std::string(record.get());
}

int registered_position(Database &database, const std::string &edid) {
  // The library warns when asked about a document without devices; there is nothing to
  // find then anyway.
  if (database.devices().empty() || !database.config()) return -1;
  return tintoraConfig_DeviceFindEdid(database.config(), nullptr, edid.data(), edid.size());
}

}  // namespace tintora::cli
