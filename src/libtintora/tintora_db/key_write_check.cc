// Whether a write of one key changes that key's value only. Creating a path through the tree
// turns any node on the way into the kind of container its next segment needs, and setting a
// key turns the node it names into a string: done on a device, a class array or a whole
// section, that loses what they held. The writers of single keys ask here first.
#include <optional>
#include <string>
#include <string_view>

#include "internal/format_text.hh"
#include "internal/i18n.hh"
#include "internal/jtree_nodes.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_db/db.hh"

namespace tintora::db {
namespace {

// What stands at a node, in the words of the messages.
const char *kind_words(const tintoraJValue &node) {
  switch (node.type) {
    case tintoraJTypeString:
      return _("a string");
    case tintoraJTypeNumber:
      return _("a number");
    case tintoraJTypeObject:
      return _("an object");
    case tintoraJTypeArray:
      return _("an array");
    case tintoraJTypeTrue:
      return _("true");
    case tintoraJTypeFalse:
      return _("false");
    case tintoraJTypeNull:
      return _("null");
    default:
      return _("a value of no known kind");
  }
}

// A node of no kind yet: the root made for a database that has no file or an empty one.
bool is_new_root(const tintoraJValue &node) {
  return node.type == 0;
}

// A node that a write may fill without loss: a new root or null.
bool holds_nothing(const tintoraJValue &node) {
  return is_new_root(node) || node.type == tintoraJTypeNull;
}

bool fits_segment(const tintoraJValue &node, const jpath::Segment &segment) {
  const tintoraJType needed =
      segment.kind == jpath::SegmentKind::member ? tintoraJTypeObject : tintoraJTypeArray;
  return node.type == needed;
}

}  // namespace

std::optional<std::string> key_write_refusal(const tintoraJValue *root, std::string_view key_path) {
  if (root && !is_new_root(*root) && root->type != tintoraJTypeObject)
    return format_text(_("the top level of the database is %s, not an object"), kind_words(*root));
  const std::string path(key_path);
  // The parent of the next segment: NULL once the rest of the path is made anew.
  const tintoraJValue *node = root && !is_new_root(*root) ? root : nullptr;
  size_t walked = 0;  // the length of the path up to node
  jpath::SegmentWalker walker(key_path);
  jpath::Segment segment;
  for (bool first = true; walker.next(segment); first = false) {
    // A new database becomes an object, as every database is one.
    if (first && segment.kind != jpath::SegmentKind::member)
      return format_text(
          _("the key path %s begins with %s, but the top level of the database is an object"),
          path.c_str(), std::string(segment.text).c_str());
    if (!node || holds_nothing(*node)) break;
    if (!fits_segment(*node, segment))
      return format_text(
          _("the key path %s needs %s at %s, but %s stands there"), path.c_str(),
          segment.kind == jpath::SegmentKind::member ? _("an object") : _("an array"),
          path.substr(0, walked).c_str(), kind_words(*node));
    node = jpath::find_child(const_cast<tintoraJValue *>(node), segment);
    walked = static_cast<size_t>(segment.text.data() + segment.text.size() - key_path.data());
  }
  if (node && node != root && is_container(*node))
    return format_text(_("the key %s holds %s; a key write never replaces an object or an array"),
                       path.c_str(), kind_words(*node));
  return std::nullopt;
}

}  // namespace tintora::db
