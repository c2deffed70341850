#include "display_made_profile.hh"

#include <charconv>
#include <cmath>

#include "display_subject.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "made_profile.hh"
#include "profile_identity.hh"

namespace tintora::cli {
namespace {

using edid_profile::Chromaticities;
using edid_profile::Fault;

const char *fault_text(Fault fault) {
  switch (fault) {
    case Fault::kNoArea:
      return _("its primaries make no triangle of positive area");
    case Fault::kOutsideLocus:
      return _("a primary lies outside the spectral locus");
    case Fault::kWhiteOutside:
      return _("its white point lies outside the triangle of its primaries");
    case Fault::kNone:
      break;
  }
  return "";
}

// The display's primaries and white from its members; none when one is missing or unusable
// (made then says which).
std::optional<Chromaticities> read_chromaticities(const DeviceView &view, MadeProfile &made) {
  Chromaticities found;
  std::string unusable;
  bool complete = true;
  for (size_t i = 0; i < 4; ++i) {
    const std::optional<gamut::Point> point =
        chromaticity(view, static_cast<Colorant>(i), unusable);
    if (point) (i < 3 ? found.primaries[i] : found.white) = *point;
    complete = complete && point;
  }
  if (complete) return found;
  made.refusal = unusable.empty() ? MadeProfile::kNoChromaticities : MadeProfile::kUnusable;
  made.detail = unusable;
  return std::nullopt;
}

// The EDID's gamma (1.00 to 3.54 as an EDID can hold it), or the default when it has none.
double gamma_of(const DeviceView &view) {
  const std::string text = view.text("gamma");
  double gamma = NAN;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), gamma);
  if (error != std::errc() || end != text.data() + text.size() || !(gamma >= 1 && gamma <= 3.54))
    return edid_profile::kDefaultGamma;
  return gamma;
}

}  // namespace

MadeProfile make_profile_of(const DeviceView &view, bool version2) {
  MadeProfile made;
  const std::optional<Chromaticities> chromaticities = read_chromaticities(view, made);
  if (!chromaticities) return made;
  if (const Fault fault = edid_profile::fault_of(*chromaticities); fault != Fault::kNone) {
    made.refusal = MadeProfile::kNoDisplay;
    made.detail = fault_text(fault);
    return made;
  }
  made.srgb_declared_wrongly = view.text("srgb") == "true" &&
                               edid_profile::primaries_differ_from_srgb(chromaticities->primaries);
  made.bytes = edid_profile::make_display_profile(
      {*chromaticities, gamma_of(view), device_identity(view), version2});
  if (!made.bytes) made.refusal = MadeProfile::kLittleCms;
  return made;
}

std::string refusal_text(const MadeProfile &made, const std::string &what) {
  switch (made.refusal) {
    case MadeProfile::kNoChromaticities:
      return format_text(_("%s has no chromaticity data"), what.c_str());
    case MadeProfile::kUnusable:
      return format_text(_("%s has no usable chromaticities: %s"), what.c_str(),
                         made.detail.c_str());
    case MadeProfile::kNoDisplay:
      return format_text(_("no profile is made of %s: %s"), what.c_str(), made.detail.c_str());
    case MadeProfile::kLittleCms:
      return format_text(_("Little CMS cannot make a profile of %s"), what.c_str());
    case MadeProfile::kMade:
      break;
  }
  return {};
}

}  // namespace tintora::cli
