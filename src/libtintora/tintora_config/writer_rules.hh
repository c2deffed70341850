// The one place where a text is judged before a writer takes it in: a database file read for
// editing (tintoraConfig_EditFile), a device text (tintoraConfig_DeviceAdd) and a member value
// (tintoraConfig_DeviceSet). A text that holds what the tree cannot keep (a \u0000 escape, a
// lone surrogate, a NUL byte) or what a written document loses (comments) is refused here,
// because the next write would cut or drop it without anyone asking for that.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tintora_config/database_file.hh"

namespace tintora::config {

// Why text may not be taken in by a writer, or nothing when it may.
inline std::optional<std::string> what_a_writer_would_cut(std::string_view text) {
  const Unkept unkept = unkept_in(text);
  if (unkept.cut_member) return cut_text_reason(*unkept.cut_member);
  if (unkept.comment_line) return comment_reason(*unkept.comment_line);
  return std::nullopt;
}

}  // namespace tintora::config
