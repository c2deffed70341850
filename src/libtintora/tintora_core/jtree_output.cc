// Listing the paths below a node and writing a tree as indented JSON text.
//
// Both walk the tree with an explicit stack, so a tree of any depth is listed and written
// without growing the C stack. Output is built in one std::string (geometric growth, so the
// cost is linear in the size of the output) and handed to the caller's malloc'd variable once.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "internal/c_edge.hh"
#include "internal/json_text.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_core/jtree_report.hh"

namespace tintora::jpath {
namespace {

bool is_known_type(const tintoraJValue &node) {
  return node.type >= tintoraJTypeString && node.type <= tintoraJTypeNull;
}

// ---- path listing ----------------------------------------------------------------------

// One container being listed: its own path is the first path_length bytes of the path
// buffer; levels_left is how many levels below it are still listed (0: no limit).
struct ListingFrame {
  const tintoraJValue *container;
  size_t next_child;
  size_t path_length;
  int levels_left;
};

void note_unknown_type_in_listing(const tintoraJValue &node) {
  QUOR_TREE_REPORT("tintoraJTreeToPaths", "unknown type: %d", static_cast<int>(node.type));
}

// Pushes node for listing when it is a container; reports a node of no known kind.
void push_for_listing(std::vector<ListingFrame> &stack, const tintoraJValue *node,
                      size_t path_length, int levels_left) {
  if (!node) return;
  if (is_container(*node))
    stack.push_back({node, 0, path_length, levels_left});
  else if (!is_known_type(*node))
    note_unknown_type_in_listing(*node);
}

// Appends the path of child i of container to path, which holds the container's path.
// False for a member without a key, which has no path.
bool append_child_path(std::string &path, const tintoraJValue &container, size_t i) {
  const char *key = nullptr;
  if (container.type == tintoraJTypeObject) {
    key = container.u.object.keys ? container.u.object.keys[i] : nullptr;
    if (!key) return false;
  }
  if (!path.empty()) path.push_back('/');
  if (key) {
    path.append(key);
  } else {
    path.push_back('[');
    path.append(std::to_string(static_cast<int>(i)));
    path.push_back(']');
  }
  return true;
}

// Lists every path below node, depth first, each container followed by its descendants.
std::vector<std::string> list_paths(const tintoraJValue *node, int levels,
                                    std::string_view prefix) {
  std::vector<std::string> paths;
  std::vector<ListingFrame> stack;
  std::string path(prefix);
  push_for_listing(stack, node, path.size(), levels > 0 ? levels : 0);
  while (!stack.empty()) {
    ListingFrame &frame = stack.back();
    const tintoraJValue &container = *frame.container;
    tintoraJValue **children = children_of(container);
    if (!children || frame.next_child >= count_of(container)) {
      stack.pop_back();
      continue;
    }
    const size_t i = frame.next_child++;
    path.resize(frame.path_length);
    if (!append_child_path(path, container, i)) continue;
    paths.push_back(path);
    if (frame.levels_left != 1) {
      const int below = frame.levels_left > 0 ? frame.levels_left - 1 : 0;
      push_for_listing(stack, children[i], path.size(), below);  // frame is invalid from here
    }
  }
  return paths;
}

size_t list_length(char *const *list) {
  size_t length = 0;
  if (list)
    while (list[length]) ++length;
  return length;
}

// Appends paths to a NULL-terminated malloc'd list in one new block; the old array goes,
// its entries move over. A path whose copy fails is left out. False (list unchanged) when
// the new array cannot be had.
bool append_to_list(char ***list, const std::vector<std::string> &paths) {
  const size_t old_length = list_length(*list);
  auto **grown = static_cast<char **>(std::calloc(old_length + paths.size() + 1, sizeof(char *)));
  if (!grown) return false;
  if (old_length) std::memcpy(grown, *list, old_length * sizeof(char *));
  size_t length = old_length;
  for (const std::string &path : paths) {
    char *copy = static_cast<char *>(std::malloc(path.size() + 1));
    if (!copy) continue;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    grown[length++] = copy;
  }
  std::free(*list);
  *list = grown;
  return true;
}

// ---- JSON writing ----------------------------------------------------------------------

enum class WriteStatus { ok, missing_key, unknown_type };

// One object or array being written: the child to write next.
struct WritingFrame {
  const tintoraJValue *container;
  size_t next_child;
};

// Short non-negative or negative integers whose source is just their digits are spelled by
// "%g" exactly as in the source; this spares the formatting round trip for the commonest
// numbers. Any other number takes the general way.
bool append_short_integer(std::string &out, const tintoraJValue &number) {
  const auto &n = number.u.number;
  if (!(n.flags & tintoraJNumberDoubleValid) || !n.source) return false;
  const char *digits = n.source[0] == '-' ? n.source + 1 : n.source;
  long value = 0;
  size_t count = 0;
  for (; digits[count]; ++count) {
    if (count == 6 || digits[count] < '0' || digits[count] > '9') return false;
    value = value * 10 + (digits[count] - '0');
  }
  if (count == 0 || (count > 1 && digits[0] == '0')) return false;
  if (static_cast<double>(digits == n.source ? value : -value) != n.real) return false;
  out.append(n.source, static_cast<size_t>(digits - n.source) + count);
  return true;
}

class JsonWriter {
 public:
  JsonWriter(std::string &out, int base_indent) : out_(out), base_indent_(base_indent) {}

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
        if (!append_short_integer(out_, node)) append_json_number(out_, node);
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
    if (blanks > 0) out_.append(static_cast<size_t>(blanks), ' ');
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
    out_.append(": ");
    return open_child(children ? children[i] : nullptr);  // frame is invalid from here
  }

  std::string &out_;
  const int base_indent_;
  std::vector<WritingFrame> stack_;
};

// Appends json to the caller's malloc'd text (NULL: starts it) in one new block.
bool append_to_text(char **text, const std::string &json) {
  const size_t old_length = *text ? std::strlen(*text) : 0;
  char *joined = static_cast<char *>(std::malloc(old_length + json.size() + 1));
  if (!joined) return false;
  if (old_length) std::memcpy(joined, *text, old_length);
  std::memcpy(joined + old_length, json.c_str(), json.size() + 1);
  std::free(*text);
  *text = joined;
  return true;
}

void abandon_text(char **text) {
  std::free(*text);
  *text = nullptr;
}

}  // namespace
}  // namespace tintora::jpath

extern "C" {

void tintoraJTreeToPaths(tintoraJValue *node, int levels, char ***list) {
  if (!list || !node) return;
  tintora::guarded_void([&] {
    const size_t length = tintora::jpath::list_length(*list);
    const std::string_view prefix = length ? (*list)[length - 1] : "";
    const auto paths = tintora::jpath::list_paths(node, levels, prefix);
    if (!paths.empty()) tintora::jpath::append_to_list(list, paths);
  });
}

void tintoraJTreeToJson(tintoraJValue *node, int *level, char **text) {
  if (!node || !level || !text) return;
  const bool written = tintora::guarded(false, [&] {
    std::string json;
    tintora::jpath::JsonWriter writer(json, *level);
    if (writer.write(*node) != tintora::jpath::WriteStatus::ok) {
      tintora::jpath::abandon_text(text);
      return true;  // reported where it happened
    }
    if (tintora::jpath::append_to_text(text, json)) return true;
    tintora::jpath::abandon_text(text);
    return false;
  });
  if (!written) {
    tintora::jpath::abandon_text(text);
    quor_message_p(quor_MSG_ERROR, nullptr, "Out of memory");
  }
}

}  // extern "C"
