// The JSON tree module's C++ interface: parsing a text into a tree, releasing trees, listing
// the paths below a node and writing a node as JSON text. Lookup and editing by key path are in
// jtree_path.hh. The other modules use these rather than the exported functions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/handles.hh"
#include "tintora.h"

namespace tintora::jtree {

// A new tree of the JSON text (comments allowed), owned by the caller; NULL on any failure,
// with the parser's description in error_buffer when one is given.
tintoraJValue *parse(const char *text, char *error_buffer, size_t error_buffer_size);

// The elements a parse keeps in full of the arrays that are members of one object of the text,
// the one reached from the top level through the member names of path (as tintoraJTreeGet()
// follows them, an object each). An object or array element that keep() refuses becomes a null
// node as soon as it is read, so that a look-up of a few elements of a large text holds the
// tree of those few only. An element whose members are kept aside until the end of the parse
// (very many of them) is always kept.
struct KeptElements {
  std::vector<std::string_view> path;
  std::function<bool(const tintoraJValue &element)> keep;
};

// What a parse tells about the text beyond its tree.
struct ParseDetails {
  static constexpr size_t kNowhere = static_cast<size_t>(-1);
  // In: the offset of a byte inside a string or member name of the text (kNowhere: none).
  // Out: the key path of the member whose text or name holds that byte ("a/[2]/b"), when the
  // parse got that far; a text at the top level has the empty path.
  size_t watched_offset = kNowhere;
  std::optional<std::string> watched_path;
  // In: whether to look for what a tree of the text cannot give back, for a writer that is to
  // replace the text with the tree's: comments, and strings holding an escape the tree cuts
  // (\u0000, a lone surrogate). Plain JSON, which the parser's fast path takes, holds neither,
  // so only a text it declines is searched, in the same parse. Out: watched_path as for the
  // first such string (watched_offset is then ignored), and the offset of the first comment.
  bool find_unkept = false;
  size_t first_comment = kNowhere;
  // Out: after a fault, the offset of the byte at which the parse stopped (the text's length
  // when it ended too early).
  size_t fault_offset = 0;
  // In: which elements of the arrays below one object to keep in full (NULL: all).
  const KeptElements *kept = nullptr;
};

// parse() that also fills details (may be NULL).
tintoraJValue *parse(const char *text, char *error_buffer, size_t error_buffer_size,
                     ParseDetails *details);

// Releases what node holds and leaves it a null node. Never recurses, never allocates.
void free_content(tintoraJValue &node);
// Releases a tree with its root block; NULL does nothing.
void free_tree(tintoraJValue *root);

// The paths of every node below node, depth first, at most levels deep (0 or less: all),
// each led by prefix and a "/" (no "/" after an empty prefix).
std::vector<std::string> list_paths(const tintoraJValue &node, int levels, std::string_view prefix);

// Appends the paths below node to the NULL-terminated malloc'd *list, led by its last entry,
// as tintoraJTreeToPaths() documents; a list that cannot grow stays as it was.
void append_paths_to_list(const tintoraJValue &node, int levels, char ***list);

// A written JSON text: a malloc'd NUL-terminated block and its length.
struct JsonText {
  unique_text text;
  size_t size = 0;
};

// How numbers are written. The tree writer's rule (tintoraJTreeToJson) spells each number the
// shortest way that reads back as the same double; a database file written back keeps each
// number as its text spelled it (2.0 stays 2.0, which typed readers take for a real number and
// not an integer), so a writer changes no value it was not asked to change.
enum class NumberSpelling {
  read_back,   // the shortest text that reads back as the same number
  as_spelled,  // the parsed text, where the number has one
};

// node as indented JSON text, its lines indented from indent blanks; no text (after a report)
// when the tree holds a node that has no JSON form. Throws std::bad_alloc.
JsonText to_json(const tintoraJValue &node, int indent,
                 NumberSpelling numbers = NumberSpelling::read_back);

// Receives a text being written, piece by piece in order; false stops the writing.
using TextSink = std::function<bool(std::string_view piece)>;

enum class StreamedJson {
  written,       // the whole text went to the sink
  no_json_form,  // the tree holds a node that has no JSON form (reported)
  refused,       // the sink refused a piece
  unchanged,     // write_json_if_changed(): the text is the one known before, nothing went
};

// Writes node as to_json() does, handing the text to sink in pieces (of at most 64 KiB) while
// it is written, so that a large text is never held whole; *size receives the number of bytes
// the sink took. Throws std::bad_alloc.
StreamedJson write_json(const tintoraJValue &node, int indent, const TextSink &sink, size_t *size,
                        NumberSpelling numbers = NumberSpelling::read_back);

// Whether node, written as to_json() writes it, is exactly text. The writing stops at the first
// byte that differs and copies nothing, so a tree that differs early costs little. Throws
// std::bad_alloc.
bool written_as(const tintoraJValue &node, int indent, std::string_view text,
                NumberSpelling numbers = NumberSpelling::read_back);

// Whether text, a JSON text the parser took, is certainly what to_json() writes (indent 0,
// numbers as spelled) for the tree it parses to, told from the text alone, in one look at it.
// False also where that cannot be told so (a string of more than one byte's characters at the
// very end): written_as() then tells.
bool is_written_form(std::string_view text);

// write_json() for a tree whose text was before (a written form of the tree before an edit;
// empty: not known): when the text written is before, nothing goes to the sink (unchanged);
// otherwise the part it has in common with before at its start goes from before, in one piece,
// and the rest in pieces as it is written. One pass over the tree in either case.
StreamedJson write_json_if_changed(const tintoraJValue &node, int indent, std::string_view before,
                                   const TextSink &sink, size_t *size,
                                   NumberSpelling numbers = NumberSpelling::read_back);

// Appends node as to_json() writes it to the malloc'd text adopted (NULL: none yet), which it
// takes over, and returns the text; NULL (adopted released) when the node has no JSON form.
// Throws std::bad_alloc, releasing adopted.
char *append_json(char *adopted, const tintoraJValue &node, int indent,
                  NumberSpelling numbers = NumberSpelling::read_back);

}  // namespace tintora::jtree
