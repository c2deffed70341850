// A test program that sets one key of the user's database with tintoraDBSetString, so that a
// test can run the library's write in a process of its own: under a preload library, a file
// size limit or another user. Usage: tintora_set_key KEY_PATH VALUE. Prints the function's
// result on standard output; the exit code is 0 for a result of 0, 1 for any other, 2 for
// wrong usage.
#include <cstdio>

#include "tintora.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s KEY_PATH VALUE\n", argc > 0 ? argv[0] : "tintora_set_key");
    return 2;
  }
  tintoraInit();
  const int result = tintoraDBSetString(argv[1], tintoraSCOPE_USER, argv[2], nullptr);
  std::printf("%d\n", result);
  return result == 0 ? 0 : 1;
}
