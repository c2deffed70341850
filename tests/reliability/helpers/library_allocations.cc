// The wrappers behind library_allocations.hh. The library's objects reach them through the
// linker's --wrap (tests/CMakeLists.txt); they reach the C library through __real_*. The
// replaced operator new and delete pass their blocks on to the next definition (the
// sanitizer's or the C++ library's), so that each build's own checks stay in force.
#include "library_allocations.hh"

#include <dirent.h>
#include <dlfcn.h>
#include <glob.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
char *__real_strdup(const char *text);
void __real_free(void *block);
FILE *__real_fopen(const char *path, const char *mode);
FILE *__real_fdopen(int fd, const char *mode);
DIR *__real_opendir(const char *path);
char *__real_realpath(const char *path, char *resolved);
int __real_glob(const char *pattern, int flags, int (*on_error)(const char *, int), glob_t *found);
}

namespace {

struct State {
  bool armed = false;
  bool counting = false;
  bool persistent = false;
  long fail_at = 0;
  long requests = 0;
  bool failure_met = false;
  bool tracking = false;
  bool any_request_seen = false;  // set once any wrapper ran, armed or not
};
State state;

// The blocks the library made (while requests counted) since tracking began, with the sizes
// asked for, in an open-addressed table. They are stored scrambled so that LeakSanitizer and
// valgrind do not take the table for a reference to them.
constexpr size_t kSlots = size_t{1} << 16;
constexpr uintptr_t kScramble = 0x5a5a5a5a5a5a5a5aULL;
constexpr uintptr_t kEmpty = 0, kRemoved = 1;
uintptr_t blocks[kSlots];
size_t sizes[kSlots];
long live_blocks = 0;

size_t slot_of(const void *block) {
  return (reinterpret_cast<uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ULL >> 48;
}

void track(void *block, size_t size) {
  if (!state.tracking || !state.counting || !block) return;
  for (size_t i = slot_of(block), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
    if (blocks[i] == kEmpty || blocks[i] == kRemoved) {
      blocks[i] = reinterpret_cast<uintptr_t>(block) ^ kScramble;
      sizes[i] = size;
      ++live_blocks;
      return;
    }
  }
}

// The slot of a tracked block, or kSlots.
size_t find(const void *block) {
  if (!state.tracking || !block) return kSlots;
  const uintptr_t stored = reinterpret_cast<uintptr_t>(block) ^ kScramble;
  for (size_t i = slot_of(block), n = 0; n < kSlots && blocks[i] != kEmpty;
       i = (i + 1) % kSlots, ++n) {
    if (blocks[i] == stored) return i;
  }
  return kSlots;
}

// Whether the block was tracked (and is no more); its size goes to size.
bool untrack(void *block, size_t *size = nullptr) {
  const size_t i = find(block);
  if (i == kSlots) return false;
  blocks[i] = kRemoved;
  if (size) *size = sizes[i];
  --live_blocks;
  return true;
}

// Counts a request; true when it is the one to fail.
bool fail_request() {
  state.any_request_seen = true;
  if (!state.armed || !state.counting) return false;
  ++state.requests;
  const bool fail = state.fail_at > 0 && (state.requests == state.fail_at ||
                                          (state.persistent && state.requests > state.fail_at));
  if (fail) {
    state.failure_met = true;
    errno = ENOMEM;
  }
  return fail;
}

template <class Function>
Function next_definition(const char *name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using New = void *(*)(size_t);
using Delete = void (*)(void *);

}  // namespace

namespace tintora::test::library_allocations {

bool wrapped() {
  return state.any_request_seen;
}

bool new_is_replaced() {
  const bool seen = state.any_request_seen;
  state.any_request_seen = false;
  ::operator delete(::operator new(1));
  const bool replaced = state.any_request_seen;
  state.any_request_seen = seen || replaced;
  return replaced;
}

void arm(long fail_at, bool persistent) {
  state.armed = true;
  state.counting = false;
  state.persistent = persistent;
  state.fail_at = fail_at;
  state.requests = 0;
  state.failure_met = false;
}

void resume() {
  state.counting = true;
}

void pause() {
  state.counting = false;
}

void disarm() {
  state.armed = false;
  state.counting = false;
}

long requests() {
  return state.requests;
}

bool failure_met() {
  return state.failure_met;
}

void start_tracking() {
  std::memset(blocks, 0, sizeof blocks);
  live_blocks = 0;
  state.tracking = true;
}

size_t size_of(const void *block) {
  const size_t i = find(block);
  return i == kSlots ? 0 : sizes[i];
}

long stop_tracking() {
  state.tracking = false;
  return live_blocks;
}

}  // namespace tintora::test::library_allocations

extern "C" {

void *__wrap_malloc(size_t size) {
  if (fail_request()) return nullptr;
  void *block = __real_malloc(size);
  track(block, size);
  return block;
}

void *__wrap_calloc(size_t count, size_t size) {
  if (fail_request()) return nullptr;
  void *block = __real_calloc(count, size);
  track(block, count * size);
  return block;
}

void *__wrap_realloc(void *block, size_t size) {
  if (fail_request()) return nullptr;
  size_t old_size = 0;
  const bool tracked = untrack(block, &old_size);
  void *moved = __real_realloc(block, size);
  // A block made before tracking began, or by the test itself, stays out when it moves.
  const bool counting = state.counting;
  if (tracked) state.counting = true;
  if (moved && (tracked || !block)) track(moved, size);
  if (!moved && tracked) track(block, old_size);
  state.counting = counting;
  return moved;
}

char *__wrap_strdup(const char *text) {
  if (fail_request()) return nullptr;
  char *copy = __real_strdup(text);
  track(copy, copy ? std::strlen(copy) + 1 : 0);
  return copy;
}

void __wrap_free(void *block) {
  untrack(block);
  __real_free(block);
}

FILE *__wrap_fopen(const char *path, const char *mode) {
  return fail_request() ? nullptr : __real_fopen(path, mode);
}

FILE *__wrap_fdopen(int fd, const char *mode) {
  return fail_request() ? nullptr : __real_fdopen(fd, mode);
}

DIR *__wrap_opendir(const char *path) {
  return fail_request() ? nullptr : __real_opendir(path);
}

char *__wrap_realpath(const char *path, char *resolved) {
  if (fail_request()) return nullptr;
  char *result = __real_realpath(path, resolved);
  if (!resolved && result) track(result, std::strlen(result) + 1);
  return result;
}

int __wrap_glob(const char *pattern, int flags, int (*on_error)(const char *, int), glob_t *found) {
  if (!fail_request()) return __real_glob(pattern, flags, on_error, found);
  if (!(flags & GLOB_APPEND)) {
    found->gl_pathc = 0;
    found->gl_pathv = nullptr;
  }
  return GLOB_NOSPACE;
}

}  // extern "C"

// The replaceable global allocation functions. Only the plain pair passes on to the next
// definitions (the sanitizer's or the C++ library's); the others come through it, as the C++
// library's own would, so that no request counts twice.
void *operator new(size_t size) {
  static const New next = next_definition<New>("_Znwm");
  if (fail_request()) throw std::bad_alloc();
  void *block = next(size);
  track(block, size);
  return block;
}
void *operator new[](size_t size) {
  return operator new(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void *block) noexcept {
  static const Delete next = next_definition<Delete>("_ZdlPv");
  untrack(block);
  next(block);
}
void operator delete[](void *block) noexcept {
  operator delete(block);
}
void operator delete(void *block, size_t) noexcept {
  operator delete(block);
}
void operator delete[](void *block, size_t) noexcept {
  operator delete(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept {
  operator delete(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept {
  operator delete(block);
}
