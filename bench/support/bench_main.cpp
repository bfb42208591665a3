// Benchmark main: attaches the directly linked library, as the host loader would.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/library_entry.h"

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "the kernel refused to start\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dll_entry(nullptr, ENTRY_PROCESS_DETACH, nullptr);
  return 0;
}
