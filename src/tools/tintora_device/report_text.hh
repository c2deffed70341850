// The tool's own warnings: translated texts, reported through the library hook with the
// tool's "module:line function() " prefix, so they are formatted and filtered like the
// library's messages.
#pragma once

#include "internal/format_text.hh"
#include "internal/report.hh"

// A warning of the tool's run, on behalf of main (the function the messages name).
#define TN_TOOL_WARN(format, ...)                          \
  TN_REPORT_AS(tintoraLevelWarning, nullptr, "main", "%s", \
               ::tintora::format_text(format __VA_OPT__(, ) __VA_ARGS__).c_str())
