#include "displays.hh"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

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

// Reads an open file to its end: sysfs files announce no size. Gives up past limit bytes
// (EFBIG). Sets errno and gives none on failure.
std::optional<std::string> read_to_end(int fd, size_t limit) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (bytes.size() + static_cast<size_t>(got) > limit) {
      errno = EFBIG;
      return std::nullopt;
    }
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// Reads a whole file of at most limit bytes. With regular_only, the file is opened without
// blocking and anything but a regular file (a FIFO planted in the display tree, a device) is
// refused with EINVAL before a byte is read, so that it can neither hang nor flood a scan.
// Sets errno and gives none on failure.
std::optional<std::string> read_whole(const std::string &path, size_t limit,
                                      bool regular_only = false) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) return std::nullopt;
  struct stat status;
  std::optional<std::string> bytes;
  if (regular_only && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)))
    errno = EINVAL;
  else
    bytes = read_to_end(fd, limit);
  const int error = errno;
  ::close(fd);
  errno = error;
  return bytes;
}

// "card0-HDMI-A-1" -> "HDMI-A-1"; a name without the card prefix stays as it is.
std::string connector_name(const std::string &folder) {
  if (!folder.starts_with("card")) return folder;
  size_t at = 4;
  while (at < folder.size() && folder[at] >= '0' && folder[at] <= '9') ++at;
  // At the end, folder[at] is the string's terminating '\0': "card0" stays as it is too.
  if (at == 4 || folder[at] != '-') return folder;
  return folder.substr(at + 1);
}

// With two graphics cards, card0-DP-1 and card1-DP-1 are both DP-1: such displays are
// named by their folder, so that every name in a list names one display.
void name_repeated_connectors_by_folder(std::vector<Display> &displays) {
  std::unordered_map<std::string, size_t> count;
  for (const Display &display : displays) ++count[display.connector];
  for (Display &display : displays)
    if (count[display.connector] > 1) display.connector = display.folder;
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
        read_whole(scan.directory + "/" + folder + "/edid", kMaxEdidSize, true);
    if (edid && !edid->empty())
      scan.displays.push_back({folder, connector_name(folder), *edid, {}});
    else if (!edid && errno == EFBIG)  // connected, but what it gives is not an EDID
      scan.displays.push_back({folder, connector_name(folder), {}, _("too long")});
  }
  ::closedir(directory);
  name_repeated_connectors_by_folder(scan.displays);
  std::sort(scan.displays.begin(), scan.displays.end(),
            [](const Display &a, const Display &b) { return a.connector < b.connector; });
  return scan;
}

std::optional<std::string> read_edid_bytes(const std::string &path) {
  return read_whole(path, kMaxEdidSize);
}

std::optional<std::string> read_edid_file(const std::string &path) {
  std::optional<std::string> bytes = read_edid_bytes(path);
  if (!bytes) {
    const char *reason = errno == EFBIG ? _("it is too long for an EDID") : std::strerror(errno);
    fail(format_text(_("cannot read the EDID file %s: %s"), path.c_str(), reason));
  }
  return bytes;
}

std::optional<Display> connected_display(const std::string &name) {
  DisplayScan scan = scan_displays();
  if (!scan.available) {
    fail(format_text(_("no display connectors are listed here (%s does not exist)"),
                     scan.directory.c_str()));
    return std::nullopt;
  }
  std::vector<Display *> named;  // the displays whose connector, without the card, is name
  for (Display &display : scan.displays) {
    if (display.folder == name) return std::move(display);
    if (connector_name(display.folder) == name) named.push_back(&display);
  }
  if (named.size() == 1) return std::move(*named.front());
  if (named.empty()) {
    fail(format_text(_("no display is connected at %s"), name.c_str()));
    return std::nullopt;
  }
  std::string folders;
  for (const Display *display : named) folders += (folders.empty() ? "" : ", ") + display->folder;
  throw UsageError{format_text(_("%s names a connector on several graphics cards (%s): name one "
                                 "of them"),
                               name.c_str(), folders.c_str())};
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

namespace {

int display_in_file(const Database &database, const std::string &edid,
                    const std::string &connector) {
  // The library warns when asked about a document without devices; there is nothing to
  // find then anyway.
  if (database.own_count() == 0) return -1;
  return tintoraConfig_DeviceFindDisplay(database.config(), nullptr, edid.data(), edid.size(),
                                         connector.empty() ? nullptr : connector.c_str());
}

}  // namespace

int registered_position(Database &database, const std::string &edid, const std::string &connector) {
  return display_in_file(database, edid, connector);
}

int shown_display_position(const Database &database, const std::string &edid,
                           const std::string &connector) {
  const int own = display_in_file(database, edid, connector);
  if (own >= 0 || !database.system()) return own;
  const int system = display_in_file(*database.system(), edid, connector);
  return system >= 0 ? database.shown_position(system) : -1;
}

}  // namespace tintora::cli
