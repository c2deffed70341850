// Queries across the configuration objects of a database, in priority order.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "internal/alloc.hh"
#include "internal/handles.hh"
#include "internal/jtree_nodes.hh"
#include "tintora_config/key_queries.hh"
#include "tintora_core/jtree_path.hh"
#include "tintora_db/db.hh"

namespace tintora::db {

namespace {

// A NULL-terminated list of copies of names made with alloc; NULL for no names or when
// memory runs out (whatever was copied is released with dealloc).
char **make_list(const std::vector<std::string> &names, tintoraAlloc_f alloc,
                 tintoraDeAlloc_f dealloc) {
  if (names.empty()) return nullptr;
  auto **list = static_cast<char **>(or_malloc(alloc)((names.size() + 1) * sizeof(char *)));
  if (!list) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    list[i] = copy_text(names[i], alloc);
    if (!list[i]) {
      for (size_t j = 0; j < i; ++j) or_free(dealloc)(list[j]);
      or_free(dealloc)(list);
      return nullptr;
    }
  }
  list[names.size()] = nullptr;
  return list;
}

}  // namespace

int get_string(const tintoraDB_s &db, const char *key_path, const char **value) {
  // A database without files has no key: the caller learns so and finds its value set, as
  // for a key that no file holds.
  int result = -1;
  if (value) *value = nullptr;
  for (tintoraConfig_s *config : configs_of(db)) {
    result = config::string_at(*config, key_path, value);
    if (result == 0) return 0;
  }
  return result;
}

int get_key_names(const tintoraDB_s &db, const char *key_path, int levels, tintoraAlloc_f alloc,
                  tintoraDeAlloc_f dealloc, char ***names, int *count) {
  // The user's names in their order, then each name of a later object not seen before.
  std::vector<std::string> merged;
  std::unordered_set<std::string> seen;
  int result = 0;
  for (tintoraConfig_s *config : configs_of(db)) {
    config::KeyPaths found = config::key_paths(*config, key_path, levels);
    result = found.status;
    for (std::string &name : found.paths)
      if (seen.insert(name).second) merged.push_back(std::move(name));
  }

  if (names) {
    *names = make_list(merged, alloc, dealloc);
    if (!*names && !merged.empty()) {
      if (count) *count = 0;
      return 1;
    }
  }
  if (count) *count = static_cast<int>(merged.size());
  return result;
}

const char *short_key(const char *key_path, char **temporary) {
  if (temporary) *temporary = nullptr;
  if (!key_path) return nullptr;
  const char *slash = std::strrchr(key_path, '/');
  const char *key = slash ? slash + 1 : key_path;
  const char *dot = std::strchr(key, '.');
  if (!dot) return key;
  // The short key ends at its first '.': it needs a copy of its own.
  if (!temporary) return nullptr;
  *temporary = copy_text(std::string_view(key, static_cast<size_t>(dot - key)), nullptr);
  return *temporary;
}

char *search_empty_keyname(const char *parent_key_path, int scope) {
  // Without a parent there is no key path to put before the index.
  if (!parent_key_path) return nullptr;
  int next_index = 0;
  {
    // Kept as it is because callers rely on it: the parent path goes in as the database's
    // key name.
    unique_db db(new_db_from(parent_key_path, scope));
    // Without the database the next index is not known: "[0]" would name a device that is
    // there already.
    if (!db) return nullptr;
    {
      for (tintoraConfig_s *config : configs_of(*db)) {
        const tintoraJValue *node = jpath::find(config->quor, parent_key_path);
        if (!node) continue;
        if (node->type != tintoraJTypeArray) return nullptr;
        next_index = static_cast<int>(count_of(*node));
        break;
      }
    }
  }
  const std::string key_path =
      std::string(parent_key_path) + "/[" + std::to_string(next_index) + "]";
  return copy_text(key_path, nullptr);
}

}  // namespace tintora::db
