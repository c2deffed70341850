// Failing the library's own allocations: the test program is linked with the library's
// references to malloc, calloc, realloc, strdup, free, fopen, fdopen, opendir, realpath and
// glob wrapped (the linker's --wrap), and replaces the global operator new and delete. While
// a test arms the wrappers they count every request and fail the chosen one: a null pointer
// with errno ENOMEM (glob: GLOB_NOSPACE; operator new: std::bad_alloc). They also keep the
// blocks made while tracking, so that a block left behind shows in every build. Dormant until
// armed.
#pragma once

#include <cstddef>

namespace tintora::test::library_allocations {

// Whether the wrappers are in this program and see its requests.
bool wrapped();
// Whether the replaced operator new is the one that runs (valgrind, for one, puts its own in
// its place).
bool new_is_replaced();

// Starts counting anew: the fail_at-th request counted (1: the first; 0: none) fails, and
// with persistent every one after it too. Requests count only between resume() and pause();
// disarm() ends it all.
void arm(long fail_at, bool persistent = false);
void resume();
void pause();
void disarm();
long requests();     // requests counted since arm()
bool failure_met();  // whether a request failed since arm()

// Keeps every block made while requests count from now on until stop_tracking(), which
// returns how many of them are still live (released anywhere, by the library or the test).
void start_tracking();
long stop_tracking();
// The size asked for a block made while tracking (and still live), else 0: a list handed out
// must have room for its entries and the NULL after them.
size_t size_of(const void *block);

}  // namespace tintora::test::library_allocations
