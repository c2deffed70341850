#include "profiles.hh"

#include <lcms2.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "internal/format_text.hh"
#include "internal/handles.hh"
#include "internal/i18n.hh"
#include "internal/profile_names.hh"
#include "tintora.h"

namespace tintora::cli {
namespace {

// Profiles are a few kilobytes to a few megabytes; a device link table may be larger, but no
// profile a device names comes near this.
constexpr size_t kMaxProfileSize = size_t{64} << 20;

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

uint32_t big_endian_at(std::string_view bytes, size_t offset) {
  const auto byte = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i]));
  };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Why the bytes do not have the layout of an ICC profile (ICC.1): a 128-byte
// header that gives the profile's size in its first four bytes (big-endian) and the
// signature 'acsp' at byte 36, then the tag count and a table of 12 bytes per tag (its
// signature, the offset of its data and their size). Little CMS reads tags only when asked
// for them, so a profile cut short or with tags past its end opens there as if it were
// whole; this is what lets the tool refuse it. Empty when the layout holds.
std::string layout_problem(std::string_view bytes) {
  constexpr size_t kHeaderSize = 128, kTagEntrySize = 12;
  constexpr size_t kTableStart = kHeaderSize + 4;
  if (bytes.size() < kTableStart) return _("it is too short for an ICC profile");
  if (bytes.substr(36, 4) != "acsp") return _("it has no ICC profile signature");
  const uint64_t declared = big_endian_at(bytes, 0);
  if (declared > bytes.size())
    return format_text(_("its header gives %llu bytes, but the file has %zu"),
                       static_cast<unsigned long long>(declared), bytes.size());
  if (declared < kTableStart) return _("its header gives a size too small for an ICC profile");
  const uint64_t count = big_endian_at(bytes, kHeaderSize);
  if (count == 0) return _("it has no tags");
  if (count > (declared - kTableStart) / kTagEntrySize)
    return _("its tag table runs past the end of the profile");
  const uint64_t table_end = kTableStart + count * kTagEntrySize;
  for (uint64_t tag = 0; tag < count; ++tag) {
    const size_t entry = kTableStart + tag * kTagEntrySize;
    const uint64_t offset = big_endian_at(bytes, entry + 4);
    const uint64_t size = big_endian_at(bytes, entry + 8);
    if (offset < table_end || offset + size > declared)
      return format_text(_("tag %llu lies outside the profile"),
                         static_cast<unsigned long long>(tag) + 1);
  }
  return {};
}

std::optional<ProfileInfo> read_with_little_cms(const std::string &bytes) {
  cmsContext context = cmsCreateContext(nullptr, nullptr);
  if (!context) throw std::bad_alloc();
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

}  // namespace

ProfileBytes read_profile_file(const std::string &path) {
  return read_profile_at(AT_FDCWD, path, 0);
}

ProfileBytes read_profile_at(int folder_fd, const std::string &name, int extra_flags) {
  // Without blocking: a FIFO must not hang the run before fstat shows what it is.
  const Descriptor file(::openat(folder_fd, name.c_str(),
                                 O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extra_flags));
  if (file.get() < 0) return {std::nullopt, std::strerror(errno)};
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return {std::nullopt, std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {std::nullopt, _("it is not a regular file")};
  if (static_cast<uint64_t>(info.st_size) > kMaxProfileSize)
    return {std::nullopt, _("it is larger than 64 MiB")};
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, std::strerror(errno)};
    if (n == 0) break;  // it shrank meanwhile
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return {std::move(bytes), {}};
}

ProfileCheck check_profile(const std::string &bytes) {
  if (std::string problem = layout_problem(bytes); !problem.empty())
    return {std::nullopt, std::move(problem)};
  std::optional<ProfileInfo> info = read_with_little_cms(bytes);
  if (!info) return {std::nullopt, _("Little CMS cannot read it")};
  return {std::move(info), {}};
}

int profile_scope(const Run &run) {
  return run.options().system ? tintoraSCOPE_SYSTEM : tintoraSCOPE_ALL;
}

std::string not_a_profile_name(const std::string &name) {
  return format_text(_("'%s' is not a profile name: give a file name or an absolute path"),
                     name.c_str());
}

ProfileLookup find_profile(const Run &run, const std::string &profile_name) {
  if (!is_profile_name(profile_name)) return {false, std::nullopt};
  const unique_text path(tintoraProfilePath(profile_name.c_str(), profile_scope(run), nullptr));
  if (!path) return {};
  ProfileFile file{path.get(), {}, {}};
  ProfileBytes read = read_profile_file(file.path);
  if (read.bytes) {
    file.bytes = std::move(*read.bytes);
    file.check = check_profile(file.bytes);
  } else {
    file.check.problem = std::move(read.problem);
  }
  return {true, std::move(file)};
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
