#include "meta_tag.hh"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "internal/utf8.hh"

namespace tintora::edid_profile {
namespace {

// What Little CMS cannot read ends as "no profile" here; its own messages are not wanted.
void ignore_lcms_error(cmsContext, cmsUInt32Number, const char *) {}

std::string utf8_text(const wchar_t *wide) {
  std::string text;
  for (; wide && *wide; ++wide) {
    // A negative wchar_t becomes a value above U+10FFFF, which is replaced below.
    const auto code_point = static_cast<uint32_t>(*wide);  // NOLINT(bugprone-signed-char-misuse)
    const bool valid = code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point < 0xE000);
    utf8::append_code_point(text, valid ? code_point : 0xFFFD);
  }
  return text;
}

uint32_t decoded(const unsigned char *p, size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
  uint32_t code_point = p[0] & kLeadMask[length];
  for (size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (p[k] & 0x3f);
  return code_point;
}

}  // namespace

std::wstring wide_text(std::string_view text) {
  std::wstring wide;
  const std::string terminated(text);  // valid_sequence_length stops at the NUL end mark
  const auto *p = reinterpret_cast<const unsigned char *>(terminated.c_str());
  for (size_t i = 0; i < terminated.size();) {
    size_t length = p[i] < 0x80 ? 1 : utf8::valid_sequence_length(p + i);
    uint32_t code_point = length ? decoded(p + i, length) : 0xFFFD;
    // Little CMS stores each wide character of a profile text in 16 bits, which would turn a
    // character past U+FFFF into another one.
    if (code_point > 0xFFFF) code_point = 0xFFFD;
    wide.push_back(static_cast<wchar_t>(code_point));
    i += length ? length : 1;
  }
  return wide;
}

bool write_meta(cmsHPROFILE profile, const MetaEntries &entries) {
  cmsHANDLE dict = cmsDictAlloc(cmsGetProfileContextID(profile));
  if (!dict) return false;
  bool written = true;
  for (const auto &[name, value] : entries)
    written = written && cmsDictAddEntry(dict, wide_text(name).c_str(), wide_text(value).c_str(),
                                         nullptr, nullptr);
  written = written && cmsWriteTag(profile, cmsSigMetaTag, dict);
  cmsDictFree(dict);
  return written;
}

std::optional<MetaEntries> read_meta(std::string_view bytes) {
  if (bytes.size() < 128) return std::nullopt;
  const std::unique_ptr<std::remove_pointer_t<cmsContext>, decltype(&cmsDeleteContext)> context(
      cmsCreateContext(nullptr, nullptr), cmsDeleteContext);
  if (!context) return std::nullopt;
  cmsSetLogErrorHandlerTHR(context.get(), ignore_lcms_error);
  cmsHPROFILE profile = cmsOpenProfileFromMemTHR(context.get(), bytes.data(),
                                                 static_cast<cmsUInt32Number>(bytes.size()));
  if (!profile) return std::nullopt;
  MetaEntries entries;
  if (cmsHANDLE dict = cmsReadTag(profile, cmsSigMetaTag))
    for (const cmsDICTentry *entry = cmsDictGetEntryList(dict); entry; entry = entry->Next)
      entries.emplace_back(utf8_text(entry->Name), utf8_text(entry->Value));
  // Little CMS lists the entries last first (each one it reads goes before the others).
  std::reverse(entries.begin(), entries.end());
  cmsCloseProfile(profile);
  return entries;
}

}  // namespace tintora::edid_profile
