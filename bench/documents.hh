// The generated device databases the benchmarks run on, shared by our suites and the peers'.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace tintora_bench {

// The file of the generated database of `devices` devices, written by gen_devices on first
// use. Empty when it could not be made.
std::string database_file(int devices);

// The text of that database, read once and kept for the whole run. Empty on failure.
const std::string &database_text(int devices);

// The class names of the generated databases, in the built-in order, and how many devices
// of `devices` fall into class c (devices are dealt out over the classes in turn).
inline constexpr const char *kClasses[] = {"monitor", "scanner", "printer", "camera"};
inline constexpr int kClassCount = 4;
int devices_in_class(int devices, int c);

// Runs a benchmark at 2,000, 20,000 and 200,000 devices and reports its growth.
void at_every_size(benchmark::internal::Benchmark *benchmark);

// Marks the state as done with `devices` devices of `bytes` bytes per iteration; on a missing
// document skips the benchmark. False when it was skipped.
bool prepare(benchmark::State &state, const std::string &text);
void count_work(benchmark::State &state, size_t bytes);

}  // namespace tintora_bench

namespace tintora_bench {

// Times `once`, after one untimed run: the heap then holds the memory the operation needs,
// as in a process that has done it before, so no measure pays for the first touch of fresh
// pages and no benchmark profits from the memory an earlier one left behind.
template <class Operation>
void measure(benchmark::State &state, Operation &&once) {
  once();
  for (auto _ : state) once();
}

}  // namespace tintora_bench
