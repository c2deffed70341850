// The glob iterator: hands out the matches of one pattern one at a time.
#include "glob_iterator.hh"

#include <glob.h>

#include <cstring>
#include <string_view>

namespace tintora::glob_iterator {
namespace {

// Starts an iteration that yields nothing (a pattern that cannot be globbed).
void start_empty(::portglob &state) {
  std::memset(&state.g, 0, sizeof state.g);
  state.rv = GLOB_NOMATCH;
  state.index = 0;
  state.merr = 0;
}

// glob() recurses once for every directory level below the first wildcard (or quoting
// backslash) and once for every trailing slash, with a sizeable stack frame each time: a few
// thousand levels overflow the stack. Patterns nested deeper than this are taken to match
// nothing; real directory trees stay far below it.
constexpr size_t kMaxGlobRecursion = 256;

size_t glob_recursion_depth(std::string_view pattern) {
  size_t depth = 0;
  const size_t first_special = pattern.find_first_of("*?[\\");
  if (first_special != std::string_view::npos) {
    for (const char c : pattern.substr(first_special))
      if (c == '/') ++depth;
  }
  const size_t last_other = pattern.find_last_not_of('/');
  depth += last_other == std::string_view::npos ? pattern.size() : pattern.size() - last_other - 1;
  return depth;
}

}  // namespace

int start(::portglob &state, const char *pattern) {
  if (!pattern || glob_recursion_depth(pattern) > kMaxGlobRecursion) {
    start_empty(state);
    return 0;
  }
  // Unsorted, unreadable directories skipped, no match gives no path, backslash quotes.
  state.rv = glob(pattern, GLOB_NOSORT, nullptr, &state.g);
  state.index = 0;
  state.merr = 0;
  return state.rv == GLOB_NOSPACE ? 1 : 0;
}

char *next(::portglob &state) {
  if (state.rv != 0 || state.index >= state.g.gl_pathc) return nullptr;
  char *copy = strdup(state.g.gl_pathv[state.index]);
  if (!copy) {
    state.merr = 1;
    return nullptr;
  }
  ++state.index;
  return copy;
}

void finish(::portglob &state) {
  if (state.rv == 0) globfree(&state.g);
}

}  // namespace tintora::glob_iterator
