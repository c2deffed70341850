#include "identity.hh"

#include <algorithm>
#include <cctype>

#include "tintora.h"

namespace tintora::edid_profile {
namespace {

constexpr std::string_view kMadeSource = "edid";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool is_real_serial(const std::string &serial) {
  return tintoraEdidIsRealSerial(serial.c_str());
}

MetaEntries made_profile_meta(const DisplayIdentity &identity) {
  MetaEntries meta = {
      {"EDID_md5", identity.md5}, {"EDID_mnft", identity.mnft}, {"EDID_model", identity.model}};
  if (is_real_serial(identity.serial)) meta.emplace_back("EDID_serial", identity.serial);
  meta.emplace_back("DATA_source", kMadeSource);
  return meta;
}

std::string made_profile_description(const DisplayIdentity &identity) {
  std::string name = identity.manufacturer;
  if (!identity.model.empty()) name += (name.empty() ? "" : " ") + identity.model;
  return name + (name.empty() ? "" : " ") + "(from EDID)";
}

std::string made_profile_file_name(const DisplayIdentity &identity) {
  return "edid-" + identity.md5 + ".icc";
}

std::string meta_value(const MetaEntries &meta, std::string_view name) {
  for (const auto &[key, value] : meta)
    if (key == name) return value;
  return {};
}

bool meta_names_display(const MetaEntries &meta, const DisplayIdentity &identity) {
  const std::string md5 = meta_value(meta, "EDID_md5");
  if (!md5.empty()) return equals_ignoring_case(md5, identity.md5);
  const std::string serial = meta_value(meta, "EDID_serial");
  return is_real_serial(serial) && serial == identity.serial && !identity.mnft.empty() &&
         meta_value(meta, "EDID_mnft") == identity.mnft &&
         meta_value(meta, "EDID_model") == identity.model;
}

bool meta_says_made_from_edid(const MetaEntries &meta) {
  return meta_value(meta, "DATA_source") == kMadeSource;
}

}  // namespace tintora::edid_profile
