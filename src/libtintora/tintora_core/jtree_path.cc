// Lookup, creation and removal of JSON tree nodes by key path, and the small accessors of
// single nodes. Every walk here is a loop over the path's segments, so no path, however long,
// grows the C stack.
#include "tintora_core/jtree_path.hh"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "internal/format_text.hh"
#include "internal/json_numbers.hh"
#include "tintora_core/jtree.hh"
#include "tintora_core/jtree_report.hh"
#include "tintora_string/strings.hh"

namespace tintora::jpath {
namespace {

constexpr const char *kGetValue = "tintoraJTreeGetValue";

tintoraJValue *new_null_node() {
  tintoraJValue *node = zero_filled_node().release();
  if (node) node->type = tintoraJTypeNull;
  return node;
}

// Grows a pointer array to exactly count + 1 entries; the old array stays valid on failure.
template <class T>
bool grow_by_one(T **&array, size_t count) {
  void *grown = std::realloc(array, (count + 1) * sizeof(T *));
  if (!grown) return false;
  array = static_cast<T **>(grown);
  return true;
}

// The lost node is a new one, or the top of new nodes not yet joined to the tree.
tintoraJValue *report_no_memory(tintoraJValue *lost_node) {
  jtree::free_tree(lost_node);
  QUOR_TREE_REPORT(kGetValue, "could not allocate memory");
  return nullptr;
}

tintoraJValue *report_conversion_failed(tintoraJValue *lost_node) {
  jtree::free_tree(lost_node);
  quor_message_p(quor_MSG_ERROR, nullptr, "Out of memory");
  return nullptr;
}

tintoraJValue *append_element(tintoraJValue &array, tintoraJValue *node) {
  return add_element(array, node) ? node : report_no_memory(node);
}

tintoraJValue *append_member(tintoraJValue &object, std::string_view key, tintoraJValue *node) {
  return add_member(object, key, node) ? node : report_no_memory(node);
}

// Empties parent and makes it an array whose only element is node. The new storage is made
// before the old content goes, so a failure leaves parent as it was.
tintoraJValue *convert_to_array(tintoraJValue &parent, tintoraJValue *node) {
  auto **values = static_cast<tintoraJValue **>(std::malloc(sizeof(tintoraJValue *)));
  if (!values) return report_conversion_failed(node);
  jtree::free_content(parent);
  values[0] = node;
  parent.type = tintoraJTypeArray;
  parent.u.array.values = values;
  parent.u.array.count = 1;
  return node;
}

// Empties parent and makes it an object whose only member is key with node.
tintoraJValue *convert_to_object(tintoraJValue &parent, std::string_view key, tintoraJValue *node) {
  auto **values = static_cast<tintoraJValue **>(std::malloc(sizeof(tintoraJValue *)));
  auto **keys = static_cast<char **>(std::malloc(sizeof(char *)));
  char *key_copy = copy_text(key);
  if (!values || !keys || !key_copy) {
    std::free(values);
    std::free(keys);
    std::free(key_copy);
    return report_conversion_failed(node);
  }
  jtree::free_content(parent);
  values[0] = node;
  keys[0] = key_copy;
  parent.type = tintoraJTypeObject;
  parent.u.object.keys = keys;
  parent.u.object.values = values;
  parent.u.object.count = 1;
  return node;
}

// Takes child, one of the children of parent, out of parent and releases it with its key.
void take_out(tintoraJValue &parent, const tintoraJValue *child) {
  tintoraJValue *const *values = children_of(parent);
  tintoraJValue *const *found = std::find(values, values + count_of(parent), child);
  remove_child_at(parent, static_cast<size_t>(found - values));
}

size_t segment_count(std::string_view path) {
  if (path.empty()) return 0;
  return static_cast<size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

}  // namespace

namespace {

// Whether the NUL-terminated stored key spells exactly key. The bytes are compared as they
// are read, up to the first difference, so a key that differs early is read no further: a
// lookup among many members touches little more than their first bytes.
bool key_equals(const char *stored, std::string_view key) {
  for (const char c : key) {
    if (*stored == '\0' || *stored != c) return false;
    ++stored;
  }
  return *stored == '\0';
}

// The whole number a run of decimal digits spells, when it is short enough not to overflow
// and has no leading zero (which would make it octal); nothing otherwise, and for any other
// text. The common bracketed position read without a copy and without strtol.
std::optional<int> plain_decimal(std::string_view digits) {
  constexpr size_t kMostDigits = 9;  // stays below INT_MAX
  if (digits.empty() || digits.size() > kMostDigits) return std::nullopt;
  if (digits[0] == '0') return digits.size() == 1 ? std::optional<int>(0) : std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<size_t> find_member_index(const tintoraJValue &object, std::string_view key,
                                        size_t from) {
  const auto &members = object.u.object;
  if (!members.keys || !members.values) return std::nullopt;
  for (size_t i = from; i < members.count; ++i) {
    if (members.keys[i] && key_equals(members.keys[i], key)) return i;
  }
  return std::nullopt;
}

tintoraJValue *find_member(const tintoraJValue &object, std::string_view key) {
  const std::optional<size_t> index = find_member_index(object, key);
  return index ? object.u.object.values[*index] : nullptr;
}

bool add_element(tintoraJValue &array, tintoraJValue *node) {
  auto &elements = array.u.array;
  if (!grow_by_one(elements.values, elements.count)) return false;
  elements.values[elements.count++] = node;
  return true;
}

bool add_member(tintoraJValue &object, std::string_view key, tintoraJValue *node) {
  auto &members = object.u.object;
  // A values array grown while the keys array could not be stays valid: the count says how
  // much of it is used.
  if (!grow_by_one(members.values, members.count) || !grow_by_one(members.keys, members.count))
    return false;
  char *key_copy = copy_text(key);
  if (!key_copy) return false;
  members.keys[members.count] = key_copy;
  members.values[members.count] = node;
  ++members.count;
  return true;
}

size_t remove_members(tintoraJValue &object, std::string_view key) {
  auto &members = object.u.object;
  if (!members.keys || !members.values) return 0;
  // One pass that closes the gaps as it goes, so that many members of the key cost no more
  // than one.
  size_t kept = 0;
  for (size_t i = 0; i < members.count; ++i) {
    if (members.keys[i] && key_equals(members.keys[i], key)) {
      std::free(members.keys[i]);
      jtree::free_tree(members.values[i]);
      continue;
    }
    members.keys[kept] = members.keys[i];
    members.values[kept] = members.values[i];
    ++kept;
  }
  const size_t removed = members.count - kept;
  members.count = kept;
  return removed;
}

void remove_child_at(tintoraJValue &container, size_t index) {
  tintoraJValue **values = children_of(container);
  size_t &count = count_of(container);
  const size_t later = count - index - 1;
  jtree::free_tree(values[index]);
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the entries are pointers to nodes.
  std::memmove(values + index, values + index + 1, later * sizeof *values);
  if (container.type == tintoraJTypeObject && container.u.object.keys) {
    char **keys = container.u.object.keys;
    std::free(keys[index]);
    std::memmove(keys + index, keys + index + 1, later * sizeof *keys);
  }
  --count;
}

namespace {

// Where a segment's last "[" and last "]" are; npos for one it does not hold.
struct Brackets {
  size_t open = std::string_view::npos;
  size_t close = std::string_view::npos;
};

Brackets find_brackets(std::string_view segment) {
  return {segment.rfind('['), segment.rfind(']')};
}

BracketReading read_brackets_at(std::string_view segment, Brackets brackets, int &position) {
  position = -1;
  const auto [open, close] = brackets;
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1)
    return BracketReading::none;
  const std::string_view inside = segment.substr(open + 1, close - open - 1);
  if (const std::optional<int> plain = plain_decimal(inside)) {
    position = *plain;
    return BracketReading::number;
  }
  const std::string number(inside);
  long value = 0;
  if (strings::to_long(number.c_str(), &value) != 0) return BracketReading::not_number;
  position = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
  return BracketReading::number;
}

Segment read_segment_at(std::string_view text, Brackets brackets) {
  Segment segment;
  segment.text = text;
  if (text == "[]") {
    segment.kind = SegmentKind::append;
    return segment;
  }
  int position = -1;
  if (read_brackets_at(text, brackets, position) == BracketReading::number && position != -1) {
    segment.kind = SegmentKind::position;
    segment.position = position;
  }
  return segment;
}

}  // namespace

BracketReading read_brackets(std::string_view segment, int &position) {
  return read_brackets_at(segment, find_brackets(segment), position);
}

Segment read_segment(std::string_view text) {
  return read_segment_at(text, find_brackets(text));
}

bool SegmentWalker::next(Segment &segment) {
  if (done_) return false;
  // One pass over the segment finds its end and its brackets: a lookup reads its path once.
  Brackets brackets;
  size_t length = 0;
  for (; length < rest_.size() && rest_[length] != '/'; ++length) {
    if (rest_[length] == '[') brackets.open = length;
    if (rest_[length] == ']') brackets.close = length;
  }
  const std::string_view piece = rest_.substr(0, length);
  if (length == rest_.size())
    done_ = true;
  else
    rest_.remove_prefix(length + 1);
  segment = read_segment_at(piece, brackets);
  return true;
}

tintoraJValue *find_child(tintoraJValue *parent, const Segment &segment) {
  if (!parent) return nullptr;
  switch (segment.kind) {
    case SegmentKind::position:
      return child_at_position(*parent, segment.position);
    case SegmentKind::append:
      return nullptr;
    case SegmentKind::member:
      return parent->type == tintoraJTypeObject ? find_member(*parent, segment.text) : nullptr;
  }
  return nullptr;
}

namespace {

// Joins node (and what hangs below it) to parent as the child the segment names. On failure
// node is released and parent is unchanged.
tintoraJValue *join_child(tintoraJValue &parent, const Segment &segment, tintoraJValue *node) {
  if (segment.kind == SegmentKind::member) {
    return parent.type == tintoraJTypeObject ? append_member(parent, segment.text, node)
                                             : convert_to_object(parent, segment.text, node);
  }
  return parent.type == tintoraJTypeArray ? append_element(parent, node)
                                          : convert_to_array(parent, node);
}

// Makes the node that first_missing names below anchor, and below it the nodes of the
// segments left in walker; returns the deepest. They are made apart from the tree and joined
// to anchor last, so that running out of memory on the way leaves the tree as it was.
tintoraJValue *create_path(tintoraJValue &anchor, const Segment &first_missing,
                           SegmentWalker &walker) {
  tintoraJValue *top = new_null_node();
  if (!top) return report_no_memory(nullptr);
  tintoraJValue *deepest = top;
  Segment segment;
  while (walker.next(segment)) {
    deepest = create_child(*deepest, segment);
    if (!deepest) {
      jtree::free_tree(top);
      return nullptr;
    }
  }
  return join_child(anchor, first_missing, top) ? deepest : nullptr;
}

}  // namespace

tintoraJValue *create_child(tintoraJValue &parent, const Segment &segment) {
  tintoraJValue *node = new_null_node();
  if (!node) return report_no_memory(nullptr);
  return join_child(parent, segment, node);
}

tintoraJValue *resolve(tintoraJValue *root, std::string_view path, bool create) {
  if (!root) return nullptr;
  SegmentWalker walker(path);
  Segment segment;
  tintoraJValue *current = root;
  bool named_any = false;
  while (walker.next(segment)) {
    named_any = true;
    tintoraJValue *child = find_child(current, segment);
    if (!child) return create ? create_path(*current, segment, walker) : nullptr;
    current = child;
  }
  return named_any ? current : nullptr;
}

tintoraJValue *find(tintoraJValue *root, std::string_view path) noexcept {
  return guarded<tintoraJValue *>(nullptr, [&] { return resolve(root, path, false); });
}

// The nodes the path walks through, the root first and the node it names last; empty when
// some segment finds nothing.
std::vector<tintoraJValue *> resolve_chain(tintoraJValue *root, std::string_view path) {
  std::vector<tintoraJValue *> chain;
  if (!root) return chain;
  chain.reserve(segment_count(path) + 1);
  chain.push_back(root);
  SegmentWalker walker(path);
  Segment segment;
  while (walker.next(segment)) {
    tintoraJValue *child = find_child(chain.back(), segment);
    if (!child) return {};
    chain.push_back(child);
  }
  return chain;
}

void remove_node(tintoraJValue *root, std::string_view path) {
  const size_t segments = segment_count(path);
  if (segments < 2) return;
  // Removing a node changes nothing above its parent, so the chain resolved once serves every
  // pass: a deep path costs linear time, not a walk from the root per removed level.
  const std::vector<tintoraJValue *> chain = resolve_chain(root, path);
  if (chain.size() != segments + 1) return;
  // Each pass removes one node; a pass that empties its parent goes on with the parent. The
  // node of the first segment (chain[1]) is never removed. Each node of the chain was found
  // among its parent's children, and only the nodes below a parent change while it waits.
  for (size_t level = segments; level >= 2; --level) {
    tintoraJValue &parent = *chain[level - 1];
    take_out(parent, chain[level]);
    if (count_of(parent) > 0) return;
  }
}

bool assign_string(tintoraJValue &node, const char *text) {
  char *copy = copy_text(text ? text : "");
  if (!copy) return false;
  jtree::free_content(node);
  node.type = tintoraJTypeString;
  node.u.text = copy;
  return true;
}

tintoraJValue *find_by_keys(tintoraJValue *node, const char *const *keys, tintoraJType type) {
  tintoraJValue *current = node;
  for (const char *const *key = keys; current && *key; ++key) {
    if (current->type != tintoraJTypeObject) return nullptr;
    current = find_member(*current, *key);
  }
  if (!current) return nullptr;
  return type == tintoraJTypeAny || current->type == type ? current : nullptr;
}

std::optional<std::string> format_path(const char *format, va_list args, const char *reporter) {
  try {
    std::string path;
    if (!format_into(path, format, args)) return std::nullopt;
    return path;
  } catch (const std::bad_alloc &) {
    QUOR_TREE_REPORT(reporter, "could not allocate memory");
    return std::nullopt;
  }
}

std::optional<std::string> scalar_text(const tintoraJValue &node) {
  switch (node.type) {
    case tintoraJTypeString:
      if (!node.u.text) return std::nullopt;
      return std::string(node.u.text);
    case tintoraJTypeNumber:
      if (node.u.number.flags & tintoraJNumberDoubleValid) {
        ShortNumberBuffer buffer;
        return std::string(spell_short(node.u.number.real, buffer));
      }
      return std::to_string(node.u.number.integer);
    case tintoraJTypeTrue:
      return "1";
    case tintoraJTypeFalse:
      return "0";
    case tintoraJTypeObject:
    case tintoraJTypeArray:
    case tintoraJTypeNull:
      return std::nullopt;
    default:
      QUOR_TREE_REPORT("tintoraJValueText", "unknown type: %d", static_cast<int>(node.type));
      return std::nullopt;
  }
}

namespace {

// The container and position of this thread's last lookup by position. A lookup of the next
// position continues a walk over the children, as listings and callers that go through the
// devices one by one make it.
struct PositionWalk {
  const tintoraJValue *container = nullptr;
  size_t index = 0;
};
thread_local PositionWalk last_position;

constexpr size_t kKeysReadAhead = 4;  // first members of the next object fetched ahead

// Starts fetching the memory that the next lookups of a walk will read, a stage further for
// each later sibling: the node three ahead, the member arrays of the node two ahead (which the
// last lookup fetched) and the first members' names and nodes of the next one (whose arrays the
// last lookup fetched). So each stage reads only memory an earlier lookup has fetched and the
// walk does not wait here; every read stays inside the tree. Inlined by force: as a function of
// its own that only fetches, the compiler takes it for one without effect and drops its calls.
[[gnu::always_inline]] inline void read_ahead(tintoraJValue *const *values, size_t index,
                                              size_t count) {
  if (index + 3 < count) __builtin_prefetch(values[index + 3]);
  const tintoraJValue *after_next = index + 2 < count ? values[index + 2] : nullptr;
  if (after_next && after_next->type == tintoraJTypeObject) {
    __builtin_prefetch(after_next->u.object.keys);
    __builtin_prefetch(after_next->u.object.values);
  }
  const tintoraJValue *next = index + 1 < count ? values[index + 1] : nullptr;
  if (next && next->type == tintoraJTypeObject && next->u.object.keys && next->u.object.values) {
    const size_t names = std::min(next->u.object.count, kKeysReadAhead);
    for (size_t k = 0; k < names; ++k) {
      __builtin_prefetch(next->u.object.keys[k]);
      __builtin_prefetch(next->u.object.values[k]);
    }
  }
}

}  // namespace

tintoraJValue *child_at_position(const tintoraJValue &node, int position) {
  if (!is_container(node) || position < 0) return nullptr;
  const size_t index = static_cast<size_t>(position);
  const size_t count = count_of(node);
  tintoraJValue **values = children_of(node);
  if (index >= count || !values) return nullptr;
  // Outside a walk nothing is fetched ahead: lookups at random positions would only pay for
  // memory they never read (measured: 6 % slower with the next node fetched).
  PositionWalk &walk = last_position;
  if (walk.container == &node && walk.index + 1 == index) read_ahead(values, index, count);
  walk = {&node, index};
  return values[index];
}

}  // namespace tintora::jpath
