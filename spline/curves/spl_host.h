#pragma once
// The kernel's side of the spline library: its allocation hooks over two small-block pools, its
// start-up and shut-down, and the holder of one spline curve.

#include "spline/curves/spline_curve_data.h"

// 1 once the hooks are installed in the library; 0 at load and after shut-down.
extern int g_spl_started;

// Blocks of up to 16 and of 17 to 32 bytes from the host's two pools, larger ones from the heap.
void *spl_host_alloc_hook(int bytes);
// Returns a block to the pool its size selects: the size must be the one it was allocated with.
void spl_host_free_hook(void *block, int bytes);
// Installs the hooks on the first call since load or shut-down; every call hands the kernel's
// tolerances to the library. Called by the entry routine at every notification.
void spl_host_startup();
// Flushes the library's curve pool, runs its clean-up list and clears g_spl_started; returns 0.
int spl_host_shutdown();
// Start-up hooks of the 2-D curve and spline surface modules: nothing to do.
void param_curve_module_startup();
void param_curve_module_shutdown();
void spline_surface_module_startup();
// Releases the held curve (to the curve pool for the pooled single-span forms 103 and 104) and
// then the holder; null does nothing.
void spl_host_curve_holder_destroy(SplineCurveData **holder);

// Owns a spline curve holder for a scope, so that an error strands nothing.
struct SplineCurveHolderOwner {
  explicit SplineCurveHolderOwner(SplineCurveData *held) : holder(held) {}
  ~SplineCurveHolderOwner() { spl_host_curve_holder_destroy(&holder); }
  SplineCurveHolderOwner(const SplineCurveHolderOwner &) = delete;
  SplineCurveHolderOwner &operator=(const SplineCurveHolderOwner &) = delete;
  SplineCurveData *holder;
};
