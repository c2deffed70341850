// The configuration object: one device database document held as text, tree and info.
#pragma once

#include <string>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::config {

// A new object of a parsed document text; nullptr when the text is empty or no JSON (with
// the parser's description in a warning) or memory runs out.
tintoraConfig_s *make_config(const char *json_text);

// As make_config for the text of a database file, keeping the malloc'd text itself instead of a
// copy, without a byte-order mark it starts with: on success the object has taken it over (text
// is then empty); otherwise the caller still holds it.
tintoraConfig_s *make_config_keeping(unique_text &text);

// A new object that takes over a text and the tree made of it, labelled info; nullptr when
// memory runs out (text and tree then stay with the caller).
tintoraConfig_s *make_config_holding(unique_text &text, unique_jtree &tree, const char *info);

// A new tree of a JSON text (comments allowed), or nothing with the parser's description of the
// fault, on one line, in problem.
unique_jtree parse_with_problem(const char *text, std::string &problem);

// Releases the object and its fields, warning about each field that is missing.
void release_config(tintoraConfig_s *config);

// Replaces the describing text; a failed copy leaves it NULL.
void set_info(tintoraConfig_s &config, const char *info);

}  // namespace tintora::config
