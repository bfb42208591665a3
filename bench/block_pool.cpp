// An alloc/free pair from a block pool against the same pair from malloc, for a small record.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runtime/memory/block_pool.h"

namespace {

constexpr int RECORD_SIZE = 48;
// Elements held live while pairs run, so the free list is not a single element.
constexpr int LIVE_ELEMENTS = 1000;

BlockPool g_bench_pool("bench_records", RECORD_SIZE);

void BM_PoolAllocFree(benchmark::State &state) {
  std::vector<void *> live;
  for (int i = 0; i < LIVE_ELEMENTS; ++i) live.push_back(g_bench_pool.alloc());
  for (auto _ : state) {
    void *p = g_bench_pool.alloc();
    benchmark::DoNotOptimize(p);
    g_bench_pool.free(p);
  }
  for (void *p : live) g_bench_pool.free(p);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolAllocFree);

void BM_MallocFree(benchmark::State &state) {
  std::vector<void *> live;
  for (int i = 0; i < LIVE_ELEMENTS; ++i) live.push_back(std::malloc(RECORD_SIZE));
  for (auto _ : state) {
    void *p = std::malloc(RECORD_SIZE);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
  for (void *p : live) std::free(p);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFree);

// Many elements taken, then all given back: the pool's blocks are added and some released.
void BM_PoolBurst(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<void *> taken(static_cast<std::size_t>(count));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) taken[i] = g_bench_pool.alloc();
    for (int i = count - 1; i >= 0; --i) g_bench_pool.free(taken[i]);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PoolBurst)->Arg(10000);

void BM_MallocBurst(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<void *> taken(static_cast<std::size_t>(count));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) taken[i] = std::malloc(RECORD_SIZE);
    for (int i = count - 1; i >= 0; --i) std::free(taken[i]);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MallocBurst)->Arg(10000);

}  // namespace
