/* A minimal consumer built against an installed tree. */
#include <stdio.h>
#include <tintora.h>

int main(void) {
  if (tintoraVersion() != 100) {
    fprintf(stderr, "unexpected version %d\n", tintoraVersion());
    return 1;
  }
  puts("ok");
  return 0;
}
