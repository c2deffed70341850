// The settings that make a Wayland compositor use a display's profile, in the form each
// compositor documents, for `tintora apply --print COMPOSITOR`: on Wayland the compositor,
// not a client, owns the outputs' colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintora::cli {

enum class Compositor { kSway, kWeston, kKwin, kHyprland };

// The compositor a --print word names; none for any other word.
std::optional<Compositor> compositor_named(std::string_view name);

// The lines (each ending in a newline) that give output (the kernel's connector name, which
// these compositors name their outputs by) the profile file at path.
std::string compositor_setting(Compositor compositor, const std::string &output,
                               const std::string &path);

}  // namespace tintora::cli
