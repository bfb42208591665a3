#pragma once
// An allocation hook pair that records every block the spline library holds, and a fixture that
// installs it, for tests of what an operation frees and leaves behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "splinelib/spline_library.h"

namespace spltest {

// Records every block handed out with its size; a free must bring back exactly that size.
// Blocks allocated before the recorder was installed go back to the hooks they came from.
struct Recorder {
  std::map<void *, int> live;
  int mismatches = 0;
  int frees = 0;
  long allocations = 0;
  long fail_after = -1;  // the allocation with this index fails (-1: none)
  SplAllocHook saved_alloc = nullptr;
  SplFreeHook saved_free = nullptr;
};
inline Recorder *g_recorder = nullptr;

inline void *recording_alloc(int bytes) {
  if (g_recorder->fail_after >= 0 && g_recorder->allocations++ == g_recorder->fail_after)
    return nullptr;
  void *block = std::malloc(static_cast<size_t>(bytes > 0 ? bytes : 1));
  g_recorder->live[block] = bytes;
  return block;
}

inline void recording_free(void *block, int bytes) {
  auto it = g_recorder->live.find(block);
  if (it == g_recorder->live.end()) {
    g_recorder->saved_free(block, bytes);
    return;
  }
  ++g_recorder->frees;
  if (it->second != bytes) ++g_recorder->mismatches;
  g_recorder->live.erase(it);
  std::free(block);
}

class RecordingAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pooled records made before go back to the kernel's hooks first; the work buffers and the
    // at-exit registrations are made with them too, so that the recorder sees only the workload.
    spl_curve_pool_flush();
    spl_eval_buffers_reserve(32, 8);
    SplCurve *pooled = spl_curve_pool_get(1, 0, 0, 1);
    spl_curve_pool_put(&pooled);
    spl_curve_pool_flush();
    recorder_.saved_alloc = g_spl_alloc_hook;
    recorder_.saved_free = g_spl_free_hook;
    g_recorder = &recorder_;
    g_spl_alloc_hook = recording_alloc;
    g_spl_free_hook = recording_free;
  }
  void TearDown() override {
    spl_curve_pool_flush();
    g_spl_alloc_hook = recorder_.saved_alloc;
    g_spl_free_hook = recorder_.saved_free;
    g_recorder = nullptr;
  }
  // Blocks still held once the pools have given theirs back.
  size_t blocks_left() {
    spl_curve_pool_flush();
    return recorder_.live.size();
  }
  Recorder recorder_;
};

}  // namespace spltest
