// Locating data, configuration and cache files along the XDG base-directory variables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tintora.h"

namespace tintora::basedir {

// The environment variables of one kind of file (an xdg_kind).
struct KindVariables {
  const char *user_variable;    // the user's base directory
  const char *home_suffix;      // appended to HOME when user_variable is not set
  const char *system_variable;  // the system's base directories, or nullptr when none
  const char *system_default;   // used when system_variable is not set
};
// The variables of an xdg_kind; nullptr for a value that is no kind.
const KindVariables *kind_variables(int kind);

struct SearchResult {
  xdg_err error = xdg_err_ok;      // xdg_err_ok when paths holds at least one entry
  std::vector<std::string> paths;  // in priority order
};

// Read mode: every existing match of every base directory joined with every ':'-separated
// alternative of name. Write mode: the one path to write to, its directories created.
// Throws std::bad_alloc when memory runs out.
SearchResult search(int kind, int mode, int scope, std::string_view name);

// What write mode does with the path it hands out: under sudo the effective ids follow the
// scope (an xdg_scope: the invoking user's for the user's, root's again for the system's), and
// the missing directories on the way to the file are created.
void prepare_write_path(const std::string &path, int scope);

// The directory list before the walk: base directories separated by ':'. Entries that begin
// before home_end were derived from HOME; every other entry came from an XDG variable or its
// default and is skipped when it is not an absolute path.
struct DirectoryList {
  xdg_err error = xdg_err_ok;
  std::string text;
  size_t home_end = 0;
};
DirectoryList directory_list(int kind, bool user_part, bool system_part);

// Splits a ':'-separated text into its entries; a single ':' at the very end only ends it.
// An empty text has no entries; empty entries are kept (callers treat them as malformed).
std::vector<std::string_view> split_entries(std::string_view text);

// A directory joined with a name: one '/' between them unless the directory is empty or
// already ends in '/'.
std::string join_path(std::string_view directory, std::string_view name);

// The part of a glob match that decides whether it repeats an earlier match: its text from
// key_position on, or its final name when the match is shorter than that.
std::string_view match_key(std::string_view match, size_t key_position);

}  // namespace tintora::basedir
