#include "profiles.hh"

#include <lcms2.h>

#include <cstring>
#include <vector>

#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "tintora.h"

namespace tintora::cli {
namespace {

// Profiles are a few kilobytes to a few megabytes; a device link table may be larger, but no
// profile a device names comes near this.
constexpr size_t kMaxProfileSize = size_t{64} << 20;
constexpr const char *kIccDirectory = "color/icc/";

// Little CMS reports what it cannot read through this hook; the tool says it in its own
// words, so the library's texts are dropped.
void ignore_lcms_error(cmsContext, cmsUInt32Number, const char *) {}

void append_utf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    append_utf8(out, 0xFFFD);
  }
}

// The profile's description as UTF-8 (Little CMS hands out wide characters, which are
// UTF-32 code points on the systems the tool runs on).
std::string description_of(cmsHPROFILE profile) {
  const cmsUInt32Number size =
      cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> wide(size / sizeof(wchar_t) + 1, L'\0');
  cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", wide.data(), size);
  std::string text;
  for (const wchar_t c : wide) {
    if (c == L'\0') break;
    append_utf8(text, static_cast<char32_t>(c));
  }
  return text;
}

// Escapes the characters glob() reads as patterns, so a name matches only itself.
std::string glob_escaped(const std::string &name) {
  std::string escaped;
  for (const char c : name) {
    if (std::strchr("*?[]\\", c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

ProfileFile described(const std::string &path) {
  const std::optional<std::string> bytes =
      tintoraIsFileFull_(path.c_str(), "r") ? read_whole_file(path) : std::nullopt;
  const std::optional<ProfileInfo> info =
      bytes && bytes->size() <= kMaxProfileSize ? read_profile_info(*bytes) : std::nullopt;
  if (!info) return {path, _("no ICC profile")};
  return {path, info->description.empty() ? _("no description") : info->description};
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string &path) {
  size_t size = 0;
  const unique_text text(tintoraOpenFile(path.c_str(), &size));
  if (!text) return std::nullopt;
  return std::string(text.get(), size);
}

std::optional<ProfileInfo> read_profile_info(const std::string &bytes) {
  if (bytes.size() < 128 || bytes.size() > kMaxProfileSize) return std::nullopt;
  cmsContext context = cmsCreateContext(nullptr, nullptr);
  if (!context) return std::nullopt;
  cmsSetLogErrorHandlerTHR(context, ignore_lcms_error);
  cmsHPROFILE profile =
      cmsOpenProfileFromMemTHR(context, bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  std::optional<ProfileInfo> info;
  if (profile) {
    info = ProfileInfo{description_of(profile), static_cast<unsigned>(cmsGetDeviceClass(profile))};
    cmsCloseProfile(profile);
  }
  cmsDeleteContext(context);
  return info;
}

std::optional<ProfileFile> find_profile(const std::string &name) {
  if (name.empty()) return std::nullopt;
  if (name.front() == '/') {
    if (!tintoraIsFileFull_(name.c_str(), "r")) return std::nullopt;
    return described(name);
  }
  char **paths = nullptr;
  const std::string pattern = kIccDirectory + glob_escaped(name);
  const int count = basedir_search(nullptr, &paths, xdg_kind_data, xdg_mode_read, xdg_scope_user,
                                   pattern.c_str());
  // The search splits names at ':' into alternatives; only a path that ends in the whole
  // name is the profile's.
  const std::string ending = "/" + std::string(kIccDirectory) + name;
  std::optional<std::string> found;
  for (int i = 0; i < count && paths && !found; ++i) {
    const std::string_view path(paths[i]);
    if (path.ends_with(ending)) found = std::string(path);
  }
  if (paths) xdg_free(paths, count);
  if (!found) return std::nullopt;
  return described(*found);
}

unsigned expected_profile_class(const char *device_class) {
  const std::string_view name(device_class ? device_class : "");
  if (name == "monitor") return cmsSigDisplayClass;
  if (name == "printer") return cmsSigOutputClass;
  if (name == "scanner" || name == "camera") return cmsSigInputClass;
  return 0;
}

std::string profile_class_name(unsigned profile_class) {
  switch (profile_class) {
    case cmsSigDisplayClass:
      return _("display");
    case cmsSigOutputClass:
      return _("output (printer)");
    case cmsSigInputClass:
      return _("input (scanner, camera)");
    case cmsSigLinkClass:
      return _("device link");
    case cmsSigColorSpaceClass:
      return _("colour space");
    case cmsSigAbstractClass:
      return _("abstract");
    case cmsSigNamedColorClass:
      return _("named colour");
    default:
      return _("unknown");
  }
}

}  // namespace tintora::cli
