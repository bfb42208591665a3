#pragma once
// The peer's side of a surface-pair benchmark: GeomAPI_IntSS on the pair, timed only once its
// answer covers the same points as ours. Include only where OpenCASCADE is linked in.

#include <benchmark/benchmark.h>

#include <GeomAPI_IntSS.hxx>
#include <Geom_Surface.hxx>

#include <cmath>

#include "runtime/tolerance.h"
#include "tests/support/ssi_peer_agreement.h"

// Checks the peer's curves on a and b against ours (the list, which is freed): both ways within
// agreement, from samples + 1 points on each curve; then times the peer and sets "agree" to 1.
// Skips with an error where they differ.
inline void ssi_peer_time_checked(benchmark::State &state, SurfaceIntersection *ours, const Handle(Geom_Surface) &a,
                                  const Handle(Geom_Surface) &b, double agreement, int samples) {
  GeomAPI_IntSS check(a, b, g_resolution);
  const double gap = check.IsDone() ? ssi_peer::hausdorff_distance(ours, check, samples) : INFINITY;
  lib_free_surface_intersections(&ours);
  if (!(gap < agreement)) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  for (auto _ : state) {
    GeomAPI_IntSS peer(a, b, g_resolution);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
}
