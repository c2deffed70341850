// The one place where a text is judged before a writer takes it in: a database file read for
// editing (tintoraConfig_EditFile), a device text (tintoraConfig_DeviceAdd) and a member value
// (tintoraConfig_DeviceSet). A text that holds what the tree cannot keep (a \u0000 escape, a
// lone surrogate, a NUL byte) or what a written document loses (comments) is refused here,
// because the next write would cut or drop it without anyone asking for that.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintora::config {

// Why text may not be taken in by a writer, or nothing when it may. The library's rules for
// cut texts and comments go here; until they are in, every text is taken.
inline std::optional<std::string> what_a_writer_would_cut(std::string_view text) {
  static_cast<void>(text);
  return std::nullopt;
}

}  // namespace tintora::config
