// Listing the paths below a node and writing a tree as indented JSON text.
//
// Both walk the tree with an explicit stack, so a tree of any depth is listed and written
// without growing the C stack, and both cost time linear in their output: JSON text is written
// straight into the caller's malloc'd text, which grows geometrically, or handed to a sink in
// pieces as it is written; listed paths are copied once each and the caller's list is rebuilt
// once.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "internal/alloc.hh"
#include "internal/huge_pages.hh"
#include "internal/jtree_nodes.hh"
#include "internal/json_numbers.hh"
#include "internal/json_text.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_report.hh"

namespace tintora::jtree {
namespace {

bool is_known_type(const tintoraJValue &node) {
  return node.type >= tintoraJTypeString && node.type <= tintoraJTypeNull;
}

// ---- path listing ----------------------------------------------------------------------

// One container being listed: its own path is the listed path of number path (kPrefix: the
// prefix), path_length bytes long; levels_left is how many levels below it are still listed
// (0: no limit).
struct ListingFrame {
  const tintoraJValue *container;
  size_t next_child;
  size_t path;
  size_t path_length;
  int levels_left;
};

constexpr size_t kPrefix = static_cast<size_t>(-1);
// Room the stack of containers being listed starts with, deep enough for a device database.
constexpr size_t kListingDepth = 64;

void note_unknown_type_in_listing(const tintoraJValue &node) {
  QUOR_TREE_REPORT("tintoraJTreeToPaths", "unknown type: %d", static_cast<int>(node.type));
}

// Pushes node for listing when it is a container; reports a node of no known kind.
void push_for_listing(std::vector<ListingFrame> &stack, const tintoraJValue *node, size_t path,
                      size_t path_length, int levels_left) {
  if (!node) return;
  if (is_container(*node))
    stack.push_back({node, 0, path, path_length, levels_left});
  else if (!is_known_type(*node))
    note_unknown_type_in_listing(*node);
}

// The last part of the path of child i of a container: its key, or its index as "[i]".
class ChildName {
 public:
  // False for a member without a key, which has no path.
  bool name(const tintoraJValue &container, size_t i) {
    if (container.type == tintoraJTypeObject) {
      const char *key = container.u.object.keys ? container.u.object.keys[i] : nullptr;
      if (!key) return false;
      name_ = key;
      return true;
    }
    index_[0] = '[';
    char *end = std::to_chars(index_ + 1, index_ + sizeof index_ - 1, static_cast<int>(i)).ptr;
    *end++ = ']';
    name_ = std::string_view(index_, static_cast<size_t>(end - index_));
    return true;
  }
  std::string_view get() const { return name_; }

 private:
  char index_[16] = {};
  std::string_view name_;
};

// The length of the path of a child named name below a container of path_length bytes.
size_t child_path_length(size_t path_length, std::string_view name) {
  return path_length + (path_length ? 1 : 0) + name.size();
}

// Spells the path of a child named name below the container's path at to (room for
// child_path_length() bytes and a NUL).
void spell_child_path(char *to, std::string_view path, std::string_view name) {
  copy_short_or_long(to, path.data(), path.size());
  char *at = to + path.size();
  if (!path.empty()) *at++ = '/';
  copy_short_or_long(at, name.data(), name.size());
  at[name.size()] = '\0';
}

// The paths listed so far, each spelt straight into a malloc'd block of its own, in one pointer
// array that grows geometrically (a large one into a block advised before it is touched) until
// the list takes them.
class ListedPaths {
 public:
  explicit ListedPaths(std::string_view prefix) : prefix_(prefix) {}
  ListedPaths(const ListedPaths &) = delete;
  ListedPaths &operator=(const ListedPaths &) = delete;
  ~ListedPaths() {
    for (size_t i = 0; i < size_; ++i) std::free(paths_[i]);
    std::free(paths_);
  }

  // The path of number path (kPrefix: the prefix), of length bytes.
  std::string_view path(size_t path, size_t length) const {
    return path == kPrefix ? prefix_ : std::string_view(paths_[path], length);
  }

  // Keeps the path of a child named name below the path given; its number. Throws
  // std::bad_alloc when it, or room for it, cannot be had: a list with a path left out would
  // look complete.
  size_t add(std::string_view parent, std::string_view name) {
    if (size_ == capacity_ && !grow()) throw std::bad_alloc();
    auto *block = static_cast<char *>(std::malloc(child_path_length(parent.size(), name) + 1));
    if (!block) throw std::bad_alloc();
    spell_child_path(block, parent, name);
    paths_[size_] = block;
    return size_++;
  }

  bool empty() const { return size_ == 0; }

  // Appends the paths to a NULL-terminated malloc'd list, which may move. False (list
  // unchanged, paths kept) when the room cannot be had.
  bool move_into(char ***list) {
    const size_t length = list_length(*list);
    if (length == 0) {
      // The array becomes the list: the old one, empty, goes.
      char **array = static_cast<char **>(std::realloc(paths_, (size_ + 1) * sizeof(char *)));
      if (!array) return false;
      array[size_] = nullptr;
      std::free(*list);
      *list = array;
    } else {
      char **grown =
          static_cast<char **>(std::realloc(*list, (length + size_ + 1) * sizeof(char *)));
      if (!grown) return false;
      std::memcpy(grown + length, paths_, size_ * sizeof(char *));
      grown[length + size_] = nullptr;
      *list = grown;
      std::free(paths_);
    }
    paths_ = nullptr;
    size_ = capacity_ = 0;
    return true;
  }

  static size_t list_length(char *const *list) {
    size_t length = 0;
    if (list)
      while (list[length]) ++length;
    return length;
  }

 private:
  // Room for at least one more path, with one slot to spare for the list's NULL end.
  bool grow() {
    const size_t capacity =
        capacity_ ? grown_size(capacity_ * sizeof(char *)) / sizeof(char *) : 64;
    const size_t bytes = (capacity + 1) * sizeof(char *);
    auto **grown = static_cast<char **>(grow_filled_block(paths_, size_ * sizeof(char *), bytes));
    if (!grown) return false;
    paths_ = grown;
    capacity_ = capacity;
    return true;
  }

  std::string_view prefix_;
  char **paths_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // paths the array has room for, besides the spare slot
};

// The listed paths as the C++ interface hands them out.
class PathVector {
 public:
  explicit PathVector(std::string_view prefix) : prefix_(prefix) {}

  std::string_view path(size_t path, size_t /*length*/) const {
    return path == kPrefix ? std::string_view(prefix_) : std::string_view(paths_[path]);
  }
  size_t add(std::string_view parent, std::string_view name) {
    // Spelt before it joins the vector, whose growth may move the parent's text.
    std::string path(child_path_length(parent.size(), name), '\0');
    spell_child_path(path.data(), parent, name);
    paths_.push_back(std::move(path));
    return paths_.size() - 1;
  }
  std::vector<std::string> take() { return std::move(paths_); }

 private:
  std::string prefix_;
  std::vector<std::string> paths_;
};

// Lists every path below node into paths (ListedPaths or PathVector), depth first, each
// container followed by its descendants.
template <class Paths>
void collect_paths(const tintoraJValue *node, int levels, size_t prefix_length, Paths &paths) {
  std::vector<ListingFrame> stack;
  stack.reserve(kListingDepth);
  push_for_listing(stack, node, kPrefix, prefix_length, levels > 0 ? levels : 0);
  ChildName name;
  while (!stack.empty()) {
    ListingFrame &frame = stack.back();
    const tintoraJValue &container = *frame.container;
    tintoraJValue **children = children_of(container);
    if (!children || frame.next_child >= count_of(container)) {
      stack.pop_back();
      continue;
    }
    const size_t i = frame.next_child++;
    if (!name.name(container, i)) continue;
    const size_t path = paths.add(paths.path(frame.path, frame.path_length), name.get());
    if (frame.levels_left != 1) {
      const int below = frame.levels_left > 0 ? frame.levels_left - 1 : 0;
      const size_t length = child_path_length(frame.path_length, name.get());
      push_for_listing(stack, children[i], path, length, below);  // frame is invalid from here
    }
  }
}

// ---- JSON writing ----------------------------------------------------------------------

enum class WriteStatus { ok, missing_key, unknown_type };

// One object or array being written: the child to write next.
struct WritingFrame {
  const tintoraJValue *container;
  size_t next_child;
};

// A text written straight into one malloc block that grows geometrically: a large block gets
// huge-page advice before its pages are first touched, and the block goes to the C caller as
// it is.
class MallocText {
 public:
  // Takes over a malloc'd NUL-terminated text to append to (NULL: starts empty).
  explicit MallocText(char *adopted)
      : data_(adopted), size_(adopted ? std::strlen(adopted) : 0), capacity_(size_) {}
  ~MallocText() { std::free(data_); }
  MallocText(const MallocText &) = delete;
  MallocText &operator=(const MallocText &) = delete;

  void append(const char *bytes, size_t length) {
    if (length == 0) return;
    if (length > capacity_ - size_) grow(length);
    std::memcpy(data_ + size_, bytes, length);
    size_ += length;
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void push_back(char c) {
    if (size_ == capacity_) grow(1);
    data_[size_++] = c;
  }
  void append_blanks(size_t count) {
    if (count > capacity_ - size_) grow(count);
    std::memset(data_ + size_, ' ', count);
    size_ += count;
  }

  size_t size() const { return size_; }

  // The NUL-terminated text in an exactly sized block, now the caller's.
  char *release() {
    char *text = static_cast<char *>(std::realloc(data_, size_ + 1));
    if (!text) text = data_;  // keeping the larger block is not a fault
    if (!text) throw std::bad_alloc();
    text[size_] = '\0';
    data_ = nullptr;
    return text;
  }

 private:
  // Makes room for more bytes and the final NUL, at least doubling the block.
  void grow(size_t more) {
    const size_t capacity = std::max({grown_size(capacity_), size_ + more, kFirstCapacity}) + 1;
    char *grown = static_cast<char *>(grow_filled_block(data_, size_, capacity));
    if (!grown) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity - 1;
  }

  static constexpr size_t kFirstCapacity = 4096;

  char *data_;
  size_t size_;
  size_t capacity_;  // bytes of text the block holds, not counting the final NUL
};

// A text handed to a sink in pieces while it is written, so that a large one is never held
// whole. A piece the sink refuses stops the writing: SinkRefused is thrown.
class PieceText {
 public:
  struct SinkRefused {};

  explicit PieceText(const TextSink &sink) : sink_(sink), piece_(new char[kPieceSize]) {}
  PieceText(const PieceText &) = delete;
  PieceText &operator=(const PieceText &) = delete;

  void append(const char *bytes, size_t length) {
    while (length > kPieceSize - used_) {
      const size_t room = kPieceSize - used_;
      std::memcpy(piece_.get() + used_, bytes, room);
      used_ = kPieceSize;
      hand_on();
      bytes += room;
      length -= room;
    }
    std::memcpy(piece_.get() + used_, bytes, length);
    used_ += length;
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void push_back(char c) {
    if (used_ == kPieceSize) hand_on();
    piece_[used_++] = c;
  }
  void append_blanks(size_t count) {
    while (count > 0) {
      if (used_ == kPieceSize) hand_on();
      const size_t blanks = std::min(count, kPieceSize - used_);
      std::memset(piece_.get() + used_, ' ', blanks);
      used_ += blanks;
      count -= blanks;
    }
  }

  // Hands on the last piece; the bytes the sink took in all.
  size_t finish() {
    hand_on();
    return handed_on_;
  }

 private:
  void hand_on() {
    if (used_ == 0) return;
    if (!sink_(std::string_view(piece_.get(), used_))) throw SinkRefused{};
    handed_on_ += used_;
    used_ = 0;
  }

  static constexpr size_t kPieceSize = 64 * 1024;

  const TextSink &sink_;
  std::unique_ptr<char[]> piece_;
  size_t used_ = 0;
  size_t handed_on_ = 0;
};

// Whether the length bytes at a and b are the same. Short texts, which most names and values
// of a tree are, are compared as two words that may overlap, without a call.
template <class Word>
bool same_as_two_words(const char *a, const char *b, size_t length) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&a_tail, a + length - sizeof(Word), sizeof(Word));
  std::memcpy(&b_tail, b + length - sizeof(Word), sizeof(Word));
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

bool same_bytes(const char *a, const char *b, size_t length) {
  if (length >= 8 && length <= 16) return same_as_two_words<uint64_t>(a, b, length);
  if (length >= 4 && length < 8) return same_as_two_words<uint32_t>(a, b, length);
  if (length < 4) {
    for (size_t i = 0; i < length; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a, b, length) == 0;
}

// Whether text holds count blanks from at.
bool blanks_at(std::string_view text, size_t at, size_t count) {
  if (count > text.size() - at) return false;
  for (size_t i = 0; i < count; ++i)
    if (text[at + i] != ' ') return false;
  return true;
}

// A text being written held against a text known before, byte by byte, with nothing copied:
// the first byte that differs stops the writing (Differs is thrown).
class MatchingText {
 public:
  struct Differs {};

  explicit MatchingText(std::string_view expected) : expected_(expected) {}

  void append(const char *bytes, size_t length) {
    if (length > expected_.size() - matched_ ||
        !same_bytes(expected_.data() + matched_, bytes, length))
      throw Differs{};
    matched_ += length;
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void push_back(char c) {
    if (matched_ == expected_.size() || expected_[matched_] != c) throw Differs{};
    ++matched_;
  }
  void append_blanks(size_t count) {
    if (!blanks_at(expected_, matched_, count)) throw Differs{};
    matched_ += count;
  }

  // Whether the whole text known before was written.
  bool whole() const { return matched_ == expected_.size(); }

 private:
  std::string_view expected_;
  size_t matched_ = 0;
};

// A text handed to a sink in pieces (PieceText) once it differs from a text known before: while
// it is the same, it is only held against that text; at the first byte that differs, the part
// that was the same goes to the sink from the text known before, in one piece, and the rest as
// it is written. A text that stays the same to its end is never handed on.
class ChangedText {
 public:
  ChangedText(const TextSink &sink, std::string_view before) : sink_(sink), before_(before) {}

  void append(const char *bytes, size_t length) {
    if (!differs_) {
      if (length <= before_.size() - matched_ &&
          same_bytes(before_.data() + matched_, bytes, length)) {
        matched_ += length;
        return;
      }
      begin_to_differ();
    }
    pieces_.append(bytes, length);
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void push_back(char c) {
    if (!differs_) {
      if (matched_ < before_.size() && before_[matched_] == c) {
        ++matched_;
        return;
      }
      begin_to_differ();
    }
    pieces_.push_back(c);
  }
  void append_blanks(size_t count) {
    if (!differs_) {
      if (blanks_at(before_, matched_, count)) {
        matched_ += count;
        return;
      }
      begin_to_differ();
    }
    pieces_.append_blanks(count);
  }

  // Hands on what is left when the text differs (a text that ended early differs too); the bytes
  // the sink took in all, 0 when the text was the same.
  size_t finish() {
    if (!differs_ && matched_ == before_.size()) return 0;
    if (!differs_) begin_to_differ();
    return matched_ + pieces_.finish();
  }

 private:
  void begin_to_differ() {
    differs_ = true;
    if (matched_ != 0 && !sink_(before_.substr(0, matched_))) throw PieceText::SinkRefused{};
  }

  const TextSink &sink_;
  std::string_view before_;
  size_t matched_ = 0;
  bool differs_ = false;
  PieceText pieces_{sink_};
};

// Writes a tree as JSON text straight into the result text (a MallocText, a PieceText, a
// MatchingText or a ChangedText).
template <class Text>
class JsonWriter {
 public:
  JsonWriter(Text &text, int base_indent, NumberSpelling numbers = NumberSpelling::read_back)
      : out_(text), base_indent_(base_indent), numbers_(numbers) {}

  WriteStatus write(const tintoraJValue &root) {
    WriteStatus status = open_value(root);
    while (status == WriteStatus::ok && !stack_.empty()) status = step();
    return status;
  }

 private:
  // Writes a scalar whole, or the opening bracket of a container (pushed for its children).
  WriteStatus open_value(const tintoraJValue &node) {
    switch (node.type) {
      case tintoraJTypeString:
        append_json_string(out_, node.u.text ? node.u.text : "");
        return WriteStatus::ok;
      case tintoraJTypeNumber:
        if (numbers_ == NumberSpelling::as_spelled)
          append_number_as_spelled(out_, node);
        else
          append_parsed_number_reading_back(out_, node);
        return WriteStatus::ok;
      case tintoraJTypeTrue:
        out_.append("true");
        return WriteStatus::ok;
      case tintoraJTypeFalse:
        out_.append("false");
        return WriteStatus::ok;
      case tintoraJTypeNull:
        out_.append("null");
        return WriteStatus::ok;
      case tintoraJTypeObject:
        out_.push_back('{');
        stack_.push_back({&node, 0});
        return WriteStatus::ok;
      case tintoraJTypeArray:
        out_.push_back('[');
        stack_.push_back({&node, 0});
        return WriteStatus::ok;
      default:
        QUOR_TREE_REPORT("tintoraJTreeToJson", "unknown type: %d", static_cast<int>(node.type));
        return WriteStatus::unknown_type;
    }
  }

  // A child slot without a node is written as null, so the text stays JSON.
  WriteStatus open_child(const tintoraJValue *child) {
    if (!child) {
      out_.append("null");
      return WriteStatus::ok;
    }
    return open_value(*child);
  }

  void new_line(size_t depth) {
    out_.push_back('\n');
    const long blanks = static_cast<long>(base_indent_) + 2 * static_cast<long>(depth);
    if (blanks > 0) out_.append_blanks(static_cast<size_t>(blanks));
  }

  // Writes the next piece of the innermost open container.
  WriteStatus step() {
    WritingFrame &frame = stack_.back();
    const tintoraJValue &container = *frame.container;
    const size_t count = count_of(container);
    const size_t depth = stack_.size();
    const bool is_object = container.type == tintoraJTypeObject;
    if (frame.next_child >= count) {
      stack_.pop_back();
      if (is_object) {
        new_line(depth - 1);
        out_.push_back('}');
      } else {
        out_.push_back(']');
      }
      return WriteStatus::ok;
    }
    const size_t i = frame.next_child++;
    if (i > 0) out_.push_back(',');
    tintoraJValue **children = children_of(container);
    if (!is_object) return open_child(children ? children[i] : nullptr);
    const char *key = container.u.object.keys ? container.u.object.keys[i] : nullptr;
    if (!key) {
      QUOR_TREE_REPORT("tintoraJTreeToJson", "missing key");
      return WriteStatus::missing_key;
    }
    new_line(depth);
    append_json_string(out_, key);
    out_.append(": ", 2);
    return open_child(children ? children[i] : nullptr);  // frame is invalid from here
  }

  Text &out_;
  const int base_indent_;
  const NumberSpelling numbers_;
  std::vector<WritingFrame> stack_;
};

}  // namespace

std::vector<std::string> list_paths(const tintoraJValue &node, int levels,
                                    std::string_view prefix) {
  PathVector listed(prefix);
  collect_paths(&node, levels, prefix.size(), listed);
  return listed.take();
}

void append_paths_to_list(const tintoraJValue &node, int levels, char ***list) {
  const size_t length = ListedPaths::list_length(*list);
  const std::string_view prefix = length ? (*list)[length - 1] : "";
  ListedPaths paths(prefix);
  collect_paths(&node, levels, prefix.size(), paths);
  if (!paths.empty() && !paths.move_into(list)) throw std::bad_alloc();
}

JsonText to_json(const tintoraJValue &node, int indent, NumberSpelling numbers) {
  MallocText text(nullptr);
  JsonWriter writer(text, indent, numbers);
  if (writer.write(node) != WriteStatus::ok) return {};
  const size_t size = text.size();
  return {unique_text(text.release()), size};
}

StreamedJson write_json(const tintoraJValue &node, int indent, const TextSink &sink, size_t *size,
                        NumberSpelling numbers) {
  *size = 0;
  PieceText text(sink);
  JsonWriter writer(text, indent, numbers);
  try {
    if (writer.write(node) != WriteStatus::ok) return StreamedJson::no_json_form;
    *size = text.finish();
  } catch (const PieceText::SinkRefused &) {
    return StreamedJson::refused;
  }
  return StreamedJson::written;
}

bool written_as(const tintoraJValue &node, int indent, std::string_view text,
                NumberSpelling numbers) {
  MatchingText matching(text);
  JsonWriter writer(matching, indent, numbers);
  try {
    return writer.write(node) == WriteStatus::ok && matching.whole();
  } catch (const MatchingText::Differs &) {
    return false;
  }
}

StreamedJson write_json_if_changed(const tintoraJValue &node, int indent, std::string_view before,
                                   const TextSink &sink, size_t *size, NumberSpelling numbers) {
  *size = 0;
  ChangedText text(sink, before);
  JsonWriter writer(text, indent, numbers);
  try {
    if (writer.write(node) != WriteStatus::ok) return StreamedJson::no_json_form;
    *size = text.finish();
  } catch (const PieceText::SinkRefused &) {
    return StreamedJson::refused;
  }
  return *size == 0 ? StreamedJson::unchanged : StreamedJson::written;
}

char *append_json(char *adopted, const tintoraJValue &node, int indent, NumberSpelling numbers) {
  MallocText text(adopted);
  JsonWriter writer(text, indent, numbers);
  // A node that cannot be written is reported where it was met.
  return writer.write(node) == WriteStatus::ok ? text.release() : nullptr;
}

}  // namespace tintora::jtree
