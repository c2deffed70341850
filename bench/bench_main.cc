// The benchmark program: the library is started as a program would start it.
#include <benchmark/benchmark.h>

#include "tintora.h"

int main(int argc, char **argv) {
  tintoraInit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
