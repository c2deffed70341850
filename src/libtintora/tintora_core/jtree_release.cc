// Releasing JSON trees.
//
// Trees may be arbitrarily deep (editing can nest them further than the parser would), so
// release never recurses and never allocates: it walks down by pointer reversal. While a
// container is being emptied, the slot just past its last live child (values[count]) holds the
// container that is being emptied above it. Taking the last child out moves that link one slot
// down, so the link always sits at values[count] and the walk climbs back through it once the
// container is empty.
//
// The blocks go back in document order (each member's key, then its value, then the container),
// the order the parser took them in: so the walk keeps pace with the heap instead of running
// against it. A container's children are therefore turned round when the walk enters it, and
// its last child is then its first.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal/jtree_nodes.hh"
#include "tintora_core/jtree.hh"

namespace tintora::jtree {
namespace {

bool has_children(tintoraJValue &node) {
  return is_container(node) && count_of(node) > 0 && children_of(node) != nullptr;
}

// Releases what a node owns apart from its children: its text, its number source, or a
// container's (by now empty) arrays and remaining keys.
void release_own_blocks(tintoraJValue &node) {
  switch (node.type) {
    case tintoraJTypeString:
      std::free(node.u.text);
      break;
    case tintoraJTypeNumber:
      std::free(node.u.number.source);
      break;
    case tintoraJTypeObject:
      if (node.u.object.keys) {
        for (size_t i = 0; i < node.u.object.count; ++i) std::free(node.u.object.keys[i]);
      }
      std::free(node.u.object.keys);
      std::free(node.u.object.values);
      break;
    case tintoraJTypeArray:
      std::free(node.u.array.values);
      break;
    default:
      break;
  }
}

// Detaches and returns the last child of a container and stores link in the freed slot, which
// is then values[count]. An object's key for that member is released on the way.
tintoraJValue *detach_last_child(tintoraJValue &container, tintoraJValue *link) {
  tintoraJValue **values = children_of(container);
  size_t &count = count_of(container);
  const size_t last = count - 1;
  tintoraJValue *child = values[last];
  values[last] = link;
  if (container.type == tintoraJTypeObject && container.u.object.keys) {
    std::free(container.u.object.keys[last]);
    container.u.object.keys[last] = nullptr;
  }
  count = last;
  // The child after this one is read once this one's subtree is gone; asking for it now hides
  // most of the wait for memory, as a parsed tree is far larger than the caches.
  if (last > 0) __builtin_prefetch(values[last - 1]);
  return child;
}

// Turns the children (and an object's keys) of a container round, so that taking the last
// child out takes the first one of the document.
void reverse_children(tintoraJValue &container) {
  tintoraJValue **values = children_of(container);
  const size_t count = count_of(container);
  std::reverse(values, values + count);
  if (container.type == tintoraJTypeObject && container.u.object.keys)
    std::reverse(container.u.object.keys, container.u.object.keys + count);
}

// The container a container being emptied sits in (NULL for the top of the walk).
tintoraJValue *parent_link(tintoraJValue &container) {
  return children_of(container)[count_of(container)];
}

// Releases a whole subtree, its root block included.
void release_tree(tintoraJValue *root) {
  tintoraJValue *parent = nullptr;  // container being emptied
  tintoraJValue *node = root;       // in hand, to be released
  for (;;) {
    if (node && has_children(*node)) {
      // Descend: the last child goes in hand and its slot becomes the link back to parent.
      reverse_children(*node);
      tintoraJValue *child = detach_last_child(*node, parent);
      parent = node;
      node = child;
      continue;
    }
    if (node) {
      release_own_blocks(*node);
      std::free(node);
    }
    // Climb past every container that has no child left to hand out.
    while (parent && count_of(*parent) == 0) {
      tintoraJValue *grandparent = parent_link(*parent);
      release_own_blocks(*parent);
      std::free(parent);
      parent = grandparent;
    }
    if (!parent) return;
    node = detach_last_child(*parent, parent_link(*parent));
  }
}

}  // namespace

void free_content(tintoraJValue &node) {
  if (has_children(node)) {
    tintoraJValue **values = children_of(node);
    const size_t count = count_of(node);
    char **keys = node.type == tintoraJTypeObject ? node.u.object.keys : nullptr;
    for (size_t i = 0; i < count; ++i) {
      if (keys) {
        std::free(keys[i]);
        keys[i] = nullptr;
      }
      release_tree(values[i]);
      values[i] = nullptr;
    }
  }
  release_own_blocks(node);
  std::memset(&node.u, 0, sizeof node.u);
  node.type = tintoraJTypeNull;
}

void free_tree(tintoraJValue *root) {
  if (!root) return;
  free_content(*root);
  std::free(root);
}

}  // namespace tintora::jtree
