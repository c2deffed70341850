// The benchmark program: the library is started as a program would start it.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tintora.h"

// Every measure runs once untimed before it is timed, so that the heap holds the memory it
// needs and no repetition pays for touching fresh pages (documents.hh). glibc's defaults keep
// that promise only for blocks below 32 MiB: it maps larger blocks apart and unmaps them when
// they are freed, and it gives freed memory at the top of the heap back. Then every repetition
// at 200,000 devices would fault its text and output in afresh while those at 20,000 reuse
// theirs, and the growth figures would measure the allocator's thresholds instead of the work.
// So here, for ours and the peers alike, every block comes from the one heap and freed memory
// stays in it.
static void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
#endif
}

int main(int argc, char **argv) {
  keep_freed_memory();
  tintoraInit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
