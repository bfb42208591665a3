// Benchmark main: attaches the directly linked library, as the host loader would, and reports
// the kernel beside its peers.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "peer_report.h"
#include "platform/library_entry.h"

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (dll_entry(nullptr, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    std::fprintf(stderr, "the kernel refused to start\n");
    return 2;
  }
  PeerReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  dll_entry(nullptr, ENTRY_PROCESS_DETACH, nullptr);
  return 0;
}
