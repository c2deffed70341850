// Limits of the JSON trees the library builds.
#pragma once

#include <cstddef>

namespace tintora {

// The deepest nesting of objects and arrays that tintoraJTreeParse accepts: a document that
// opens more containers inside each other is refused. Code that walks parsed trees may rely on
// this bound (a walk that recurses once per level stays well inside a thread's stack).
inline constexpr std::size_t kJTreeMaxDepth = 10000;

}  // namespace tintora
