// The exported functions of the glob iterator: argument checks and one call each.
#include "glob_iterator.hh"
#include "tintora.h"

int portglob_create(portglob *state, const char *pattern) {
  if (!state) return 1;
  return tintora::glob_iterator::start(*state, pattern);
}

char *portglob_next(portglob *state) {
  if (!state) return nullptr;
  return tintora::glob_iterator::next(*state);
}

void portglob_cleanup(portglob *state) {
  if (state) tintora::glob_iterator::finish(*state);
}
