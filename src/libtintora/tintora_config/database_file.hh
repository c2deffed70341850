// What a device database file is: the one rule by which the library, its tools and its
// bindings read such a file, and by which writers tell what writing it back would lose.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree.hh"

namespace tintora::config {

// A database file read by the rule: its document, or why it is refused.
struct DatabaseFile {
  unique_config config;
  std::string reason;
  // The file held white space alone, nothing, or was missing and taken for empty: its object
  // is an empty database.
  bool blank = false;
};

// How a file is read: by the rule, or as the database object (tintoraDB_NewFrom) has always read
// its files, which its callers rely on: a top level of any JSON value is kept, and the first NUL
// byte ends the text, what follows it being no part of the document.
enum class Reading { rule, database_object };

// Reads the file at path (flags: tintoraFILE_*, as tintoraConfig_FromFile() takes them). With
// kept given, the tree holds in full only the elements it keeps (a look-up's devices); the
// file is judged as it is without.
DatabaseFile read_database_file(const char *path, int flags, Reading reading = Reading::rule,
                                const jtree::KeptElements *kept = nullptr);

// The rule for the whole content of a file, text (size bytes, NUL-terminated), labelled info:
// trailing NUL bytes (older writers wrote one) and a leading UTF-8 byte-order mark are no part
// of the document; white space alone is an empty database; otherwise the text must be JSON
// whose top level is an object. On success the object holds text.
DatabaseFile database_of_text(unique_text text, size_t size, const char *info, int flags,
                              Reading reading = Reading::rule,
                              const jtree::KeptElements *kept = nullptr);

// Where the document of a file's text starts: after a UTF-8 byte-order mark, if it has one.
const char *document_start(const char *text);

// Whether a file's text (NUL-terminated) is an empty database by the rule above: white space
// alone after a byte-order mark, if it has one. Every writer that reads a file first judges it
// by this, as the readers do.
bool is_blank_text(const char *text);

// What a writer would lose by writing a text's tree back: the key path of the first text the
// tree holds cut or changed, and the line of the first comment.
struct Unkept {
  std::optional<std::string> cut_member;
  std::optional<size_t> comment_line;
};
Unkept unkept_in(std::string_view text);

// The reasons a writer gives for them.
std::string cut_text_reason(const std::string &member);
std::string comment_reason(size_t line);

}  // namespace tintora::config
