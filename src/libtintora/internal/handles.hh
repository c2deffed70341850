// Owning handles for the C-side resources the library passes around, so every early return
// releases what it holds.
#pragma once

#include <cstdlib>
#include <memory>

#include "tintora.h"

namespace tintora {

struct FreeDeleter {
  void operator()(void *block) const noexcept { std::free(block); }
};
// A malloc'd text.
using unique_text = std::unique_ptr<char, FreeDeleter>;

struct JTreeDeleter {
  void operator()(tintoraJValue *root) const noexcept { tintoraJTreeFree(root); }
};
// A JSON tree owned by its root.
using unique_jtree = std::unique_ptr<tintoraJValue, JTreeDeleter>;

// A new node of no kind yet (every byte zero), as the root of a tree before anything is set in
// it or a node about to be given its content; NULL when memory runs out. Editing by key path
// turns such a root into the container the path needs.
inline unique_jtree zero_filled_node() {
  return unique_jtree(static_cast<tintoraJValue *>(std::calloc(1, sizeof(tintoraJValue))));
}

struct ConfigDeleter {
  void operator()(tintoraConfig_s *config) const noexcept { tintoraConfig_Release(&config); }
};
using unique_config = std::unique_ptr<tintoraConfig_s, ConfigDeleter>;

struct DBDeleter {
  void operator()(tintoraDB_s *db) const noexcept { tintoraDB_Release(&db); }
};
using unique_db = std::unique_ptr<tintoraDB_s, DBDeleter>;

}  // namespace tintora
