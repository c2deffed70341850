// Runs a program with transparent huge pages as the system grants them ("on") or refused to
// the process (prctl PR_SET_THP_DISABLE, "off"; the setting survives the exec and passes to
// children), so that the benchmarks time one tool both ways through the same exec.
//   thp_switch on|off PROGRAM [ARGUMENT...]
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3 || (strcmp(argv[1], "on") != 0 && strcmp(argv[1], "off") != 0)) {
    fprintf(stderr, "usage: thp_switch on|off PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  if (strcmp(argv[1], "off") == 0 && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    perror("thp_switch: prctl(PR_SET_THP_DISABLE)");
    return 2;
  }
  execvp(argv[2], argv + 2);
  perror("thp_switch: cannot run the program");
  return 127;
}
