// Exported base-directory search functions. The search reports nothing but error codes.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "internal/alloc.hh"
#include "internal/c_edge.hh"
#include "search.hh"
#include "tintora.h"

namespace {

void free_list(char **list, size_t count) {
  for (size_t i = 0; i < count; ++i) std::free(list[i]);
  std::free(list);
}

// The result list in the system allocator, as callers release it with xdg_free.
char **to_c_list(const std::vector<std::string> &paths) {
  auto **list = static_cast<char **>(std::malloc(paths.size() * sizeof(char *)));
  if (!list) return nullptr;
  for (size_t i = 0; i < paths.size(); ++i) {
    list[i] = tintora::copy_text(paths[i], nullptr);
    if (!list[i]) {
      free_list(list, i);
      return nullptr;
    }
  }
  return list;
}

// C callers may pass any int for an enumeration; in C++ a value outside the enumerators'
// range must not be read as the enumeration, so take its bytes as the integer they are.
template <class Enumeration>
int raw_value(const Enumeration &value) {
  std::underlying_type_t<Enumeration> raw;
  static_assert(sizeof raw == sizeof value);
  std::memcpy(&raw, &value, sizeof raw);
  return static_cast<int>(raw);
}

}  // namespace

int basedir_search(int *er, char ***paths, xdg_kind kind, xdg_mode mode, xdg_scope scope,
                   const char *name) {
  if (paths) *paths = nullptr;
  const int kind_value = raw_value(kind), mode_value = raw_value(mode);
  const int scope_value = raw_value(scope);
  int count = 0;
  const xdg_err error = tintora::guarded(xdg_err_alloc, [&] {
    if (!paths || !name) return xdg_err_nopath;
    const auto found = tintora::basedir::search(kind_value, mode_value, scope_value, name);
    if (found.error != xdg_err_ok) return found.error;
    *paths = to_c_list(found.paths);
    if (!*paths) return xdg_err_alloc;
    count = static_cast<int>(found.paths.size());
    return xdg_err_ok;
  });
  if (error != xdg_err_ok && er) *er = error;
  return error == xdg_err_ok ? count : 0;
}

void xdg_free(char **list, int count) {
  if (!list) return;
  free_list(list, count > 0 ? static_cast<size_t>(count) : 0);
}

const char *xdg_errstr(int code) {
  static const char *const texts[] = {"OK",
                                      "memory allocation failed",
                                      "There is no $HOME",
                                      "Theres no $ALLUSERSPROFILE is no $ALLUSERSPROFILE",
                                      "There is no resulting path",
                                      "Malformed path fount"};
  if (code < 0 || code >= static_cast<int>(std::size(texts))) return "unknown";
  return texts[code];
}
