#include "tree_edit.hh"

#include <cstdlib>
#include <cstring>

#include "internal/alloc.hh"

namespace tintora::cli {
namespace {

// Grows a malloc'd array of count entries by one slot.
template <class T>
bool grow_by_one(T *&array, size_t count) {
  void *grown = std::realloc(array, (count + 1) * sizeof(T));
  if (!grown) return false;
  array = static_cast<T *>(grown);
  return true;
}

}  // namespace

unique_jtree string_node(std::string_view text) {
  unique_jtree node = zero_filled_node();
  if (!node) return nullptr;
  const std::string copy(text);
  if (tintoraJValueSetString(node.get(), copy.c_str()) != 0) return nullptr;
  return node;
}

unique_jtree array_node() {
  unique_jtree node = zero_filled_node();
  if (node) node->type = tintoraJTypeArray;
  return node;
}

void move_into(tintoraJValue &target, unique_jtree source) {
  tintoraJTreeFreeContent(&target);
  target = *source;
  std::free(source.release());
}

tintoraJValue *find_member(tintoraJValue &object, std::string_view key) {
  auto &members = object.u.object;
  for (size_t i = 0; i < members.count; ++i)
    if (members.keys[i] && key == members.keys[i]) return members.values[i];
  return nullptr;
}

bool set_member(tintoraJValue &object, std::string_view key, unique_jtree value) {
  if (tintoraJValue *existing = find_member(object, key)) {
    move_into(*existing, std::move(value));
    return true;
  }
  auto &members = object.u.object;
  char *key_copy = copy_text(key, nullptr);
  if (!key_copy || !grow_by_one(members.keys, members.count) ||
      !grow_by_one(members.values, members.count)) {
    std::free(key_copy);
    return false;
  }
  members.keys[members.count] = key_copy;
  members.values[members.count] = value.release();
  ++members.count;
  return true;
}

size_t remove_members(tintoraJValue &object, std::string_view key) {
  auto &members = object.u.object;
  size_t kept = 0;
  for (size_t i = 0; i < members.count; ++i) {
    if (members.keys[i] && key == members.keys[i]) {
      std::free(members.keys[i]);
      tintoraJTreeFree(members.values[i]);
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

bool append_element(tintoraJValue &array, unique_jtree value) {
  auto &elements = array.u.array;
  if (!grow_by_one(elements.values, elements.count)) return false;
  elements.values[elements.count++] = value.release();
  return true;
}

void remove_element(tintoraJValue &array, size_t index) {
  auto &elements = array.u.array;
  if (index >= elements.count) return;
  tintoraJTreeFree(elements.values[index]);
  std::memmove(elements.values + index, elements.values + index + 1,
               (elements.count - index - 1) * sizeof(tintoraJValue *));
  --elements.count;
}

}  // namespace tintora::cli
