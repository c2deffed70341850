// Key paths into a JSON tree: segments separated by "/", each a member key, a bracketed
// position such as [2], or the append segment []. One reader of segments serves lookup,
// creation and removal, so the three always agree on what a path names.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "internal/jtree_nodes.hh"
#include "tintora.h"

namespace tintora::jpath {

enum class SegmentKind {
  member,    // the whole segment, brackets included, is a member key
  position,  // a bracketed whole number other than -1
  append,    // exactly "[]": names no existing child, creates at the end
};

struct Segment {
  SegmentKind kind = SegmentKind::member;
  std::string_view text;  // the whole segment
  int position = -1;      // for SegmentKind::position
};

// How the bracketed part of a segment reads.
enum class BracketReading {
  number = 0,      // a whole number, stored in the position
  not_number = 1,  // bracketed text that is not a whole number
  none = -1,       // no "[", no "]" after the last "[", or nothing between them
};

// Reads the text between a segment's last "[" and its last "]" as a whole number (decimal,
// octal with a leading 0, hexadecimal with 0x; leading blanks and a sign allowed). position
// receives the number, clamped to the int range, or -1 when there is none.
BracketReading read_brackets(std::string_view segment, int &position);

Segment read_segment(std::string_view text);

// Walks the "/"-separated segments of a path in order; an empty path has none. Every "/"
// separates, so leading, trailing and doubled separators give empty segments.
class SegmentWalker {
 public:
  explicit SegmentWalker(std::string_view path) : rest_(path), done_(path.empty()) {}
  // Stores the next segment and returns true, or returns false after the last one.
  bool next(Segment &segment);

 private:
  std::string_view rest_;
  bool done_;
};

// The index of an object's first member, at or after from, whose key is exactly key.
std::optional<size_t> find_member_index(const tintoraJValue &object, std::string_view key,
                                        size_t from = 0);
// The value of an object's first member whose key is exactly key, or NULL.
tintoraJValue *find_member(const tintoraJValue &object, std::string_view key);

// Appends node (which the container then owns) as the last element of an array, or as the last
// member of an object under a copy of key. False when memory runs out: the container is then
// unchanged and node still the caller's.
bool add_element(tintoraJValue &array, tintoraJValue *node);
bool add_member(tintoraJValue &object, std::string_view key, tintoraJValue *node);

// Releases every member of an object whose key is exactly key; the others keep their order.
// The number of members released.
size_t remove_members(tintoraJValue &object, std::string_view key);

// Releases the child at index (below the count) of an object or array, with its key, and
// closes the gap; the later children keep their order.
void remove_child_at(tintoraJValue &container, size_t index);

// The existing child of parent that a segment names, or NULL.
tintoraJValue *find_child(tintoraJValue *parent, const Segment &segment);

// Makes the child a segment found missing under parent: a null node appended to an array or
// object of the right kind; a parent of another kind is emptied and becomes one. NULL (after a
// report) when memory runs out; the parent is then unchanged.
tintoraJValue *create_child(tintoraJValue &parent, const Segment &segment);

// The node a path names below root (never root itself), creating missing nodes when create is
// set. NULL when the path names nothing or creation failed.
tintoraJValue *resolve(tintoraJValue *root, std::string_view path, bool create);

// The node a path names below root, or NULL: resolve() without creation, which also gives NULL
// when memory for reading the path runs out.
tintoraJValue *find(tintoraJValue *root, std::string_view path) noexcept;

// Removes the node a path names, then each ancestor left empty by that, but never the member
// of root that the first segment names.
void remove_node(tintoraJValue *root, std::string_view path);

// Turns a node into a string node holding a copy of text (the empty text for NULL). Returns
// false when the copy cannot be made; the node is then unchanged.
bool assign_string(tintoraJValue &node, const char *text);

// Descends from node through the object members named by the NULL-terminated keys; the node
// reached when its kind is type (or type is tintoraJTypeAny), else NULL.
tintoraJValue *find_by_keys(tintoraJValue *node, const char *const *keys, tintoraJType type);

// The path format gives with args; nothing when it cannot be formatted, or (after a report on
// behalf of reporter) when memory runs out.
std::optional<std::string> format_path(const char *format, va_list args, const char *reporter);

// The text of a string, number, true ("1") or false ("0") node as tintoraJValueText() gives
// it; nothing for other kinds (a node of no known kind is reported).
std::optional<std::string> scalar_text(const tintoraJValue &node);

// The child at position of an object or array node; NULL for other nodes and positions.
tintoraJValue *child_at_position(const tintoraJValue &node, int position);

}  // namespace tintora::jpath
