// The glob iterator behind portglob_*: hands out the matches of one pattern one at a time, each
// as a malloc'd copy, so that callers never hold on to the strings that glob() owns.
#pragma once

#include "tintora.h"

namespace tintora::glob_iterator {

// Starts iterating the matches of pattern (NULL, or nested too deep to glob safely: none).
// 0, also when nothing matched; 1 when glob() ran out of memory.
int start(::portglob &state, const char *pattern);

// A malloc'd copy of the next match; NULL at the end or when the copy failed (merr set).
char *next(::portglob &state);

// Releases what start() obtained.
void finish(::portglob &state);

}  // namespace tintora::glob_iterator
