// Releasing JSON trees.
//
// Trees may be arbitrarily deep (editing can nest them further than the parser would), so
// release never recurses and never allocates: it walks down by pointer reversal. While a
// container is being emptied, the slot of the child taken out last holds the container that is
// being emptied above it, and the node remembers how many children it has handed out in bytes
// of its content that containers leave unused. Taking the next child out moves that link one
// slot on, and the walk climbs back through it once the last child is gone.
//
// The blocks go back in document order (each member's key, then its value, then the container),
// the order the parser took them in: so the walk keeps pace with the heap instead of running
// against it.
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

// While a container is being emptied, how many of its children have been taken out so far.
// It is kept in the bytes of the node's content that neither an object nor an array uses.
constexpr size_t kTakenAt = sizeof(tintoraJValue::u) - sizeof(size_t);
static_assert(kTakenAt >= sizeof(tintoraJValue::u.object));

size_t taken_of(const tintoraJValue &container) {
  size_t taken;
  std::memcpy(&taken, reinterpret_cast<const unsigned char *>(&container.u) + kTakenAt,
              sizeof taken);
  return taken;
}

void set_taken(tintoraJValue &container, size_t taken) {
  std::memcpy(reinterpret_cast<unsigned char *>(&container.u) + kTakenAt, &taken, sizeof taken);
}

// Takes the next child out of a container, stores link in its slot, and releases an object's
// key for that member on the way.
tintoraJValue *take_next_child(tintoraJValue &container, tintoraJValue *link) {
  tintoraJValue **values = children_of(container);
  const size_t next = taken_of(container);
  tintoraJValue *child = values[next];
  values[next] = link;
  if (container.type == tintoraJTypeObject && container.u.object.keys)
    std::free(container.u.object.keys[next]);
  set_taken(container, next + 1);
  // The child after this one is read once this one's subtree is gone; asking for it now hides
  // most of the wait for memory, as a parsed tree is far larger than the caches.
  if (next + 1 < count_of(container)) __builtin_prefetch(values[next + 1]);
  return child;
}

// The container a container being emptied sits in (NULL for the top of the walk): the link in
// the slot of the child taken last.
tintoraJValue *parent_link(tintoraJValue &container) {
  return children_of(container)[taken_of(container) - 1];
}

// Releases a whole subtree, its root block included.
void release_tree(tintoraJValue *root) {
  tintoraJValue *parent = nullptr;  // container being emptied
  tintoraJValue *node = root;       // in hand, to be released
  for (;;) {
    if (node && has_children(*node)) {
      // Descend: the first child goes in hand and its slot becomes the link back to parent.
      set_taken(*node, 0);
      tintoraJValue *child = take_next_child(*node, parent);
      parent = node;
      node = child;
      continue;
    }
    if (node) {
      release_own_blocks(*node);
      std::free(node);
    }
    // Climb past every container that has no child left to hand out.
    while (parent && taken_of(*parent) == count_of(*parent)) {
      tintoraJValue *grandparent = parent_link(*parent);
      count_of(*parent) = 0;  // its keys are gone already
      release_own_blocks(*parent);
      std::free(parent);
      parent = grandparent;
    }
    if (!parent) return;
    node = take_next_child(*parent, parent_link(*parent));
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
