#pragma once
// Side-by-side report of the kernel against its peer libraries. Benchmarks are named
// "<library>/<case>", the kernel's library being "spl"; a peer's run sets the counter "agree" to
// the share of its answers, checked before timing, that match the kernel's (and, for nearest
// points, "peer_farther" to the share where the peer's point is farther: a local solver's misses).
// Each run reports its own accuracy, measured against independent truth, in the counter "error";
// tools/bench_table.py gathers every program's runs into one table. After the usual
// console output every case that ran on a peer prints the kernel's time per item, each peer's,
// the ratio of the kernel's to the best peer's, and the agreement. With repetitions each library
// counts its fastest run; --benchmark_enable_random_interleaving=true mixes the libraries' runs
// in time, so that a change in the machine's load does not fall on one library alone.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class PeerReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;

 private:
  struct Entry {
    std::string library;
    double ns_per_item;
    double agree;         // negative: not checked
    double peer_farther;  // negative: not measured
  };
  std::map<std::string, std::vector<Entry>> cases_;
  std::vector<std::string> order_;
};
