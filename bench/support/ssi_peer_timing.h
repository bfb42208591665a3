#pragma once
// The peer's side of a surface-pair benchmark: GeomAPI_IntSS on the pair, timed only once its
// answer covers the same points as ours. Include only where OpenCASCADE is linked in.

#include <benchmark/benchmark.h>

#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>

#include <algorithm>
#include <cmath>

#include "runtime/settings/tolerance.h"
#include "tests/support/ssi_peer_agreement.h"

// The largest distance of x from a and b, by the peer's own projection, so that both answers are
// measured alike.
inline double ssi_peer_surface_gap(const Handle(Geom_Surface) &a, const Handle(Geom_Surface) &b, const Point3 &x) {
  double worst = 0.0;
  for (const Handle(Geom_Surface) &s : {a, b}) {
    GeomAPI_ProjectPointOnSurf projection(gp_Pnt(x.x, x.y, x.z), s);
    worst = std::fmax(worst, projection.NbPoints() > 0 ? projection.LowerDistance() : INFINITY);
  }
  return worst;
}

// Checks the peer's curves on a and b against ours (the list, which is freed): both ways within
// agreement, from samples + 1 points on each curve; then times the peer and sets "agree" to 1, and
// "kernel_gap" and "peer_gap" to each answer's largest distance of a sample from a or b.
// Skips with an error where they differ.
inline void ssi_peer_time_checked(benchmark::State &state, SurfaceIntersection *ours, const Handle(Geom_Surface) &a,
                                  const Handle(Geom_Surface) &b, double agreement, int samples) {
  GeomAPI_IntSS check(a, b, g_resolution);
  const double gap = check.IsDone() ? ssi_peer::hausdorff_distance(ours, check, samples) : INFINITY;
  double kernel_gap = 0.0, peer_gap = 0.0;
  for (const SurfaceIntersection *r = ours; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    const double low = ssi_peer::clamp_reach(range.low), high = ssi_peer::clamp_reach(range.high);
    for (int k = 0; k <= samples; ++k) {
      Point3 x;
      r->curve->point_at(&x, low + (high - low) * k / samples, 0, 0);
      kernel_gap = std::fmax(kernel_gap, ssi_peer_surface_gap(a, b, x));
    }
  }
  for (int c = 1; check.IsDone() && c <= check.NbLines(); ++c) {
    const Handle(Geom_Curve) curve = check.Line(c);
    const double low = ssi_peer::clamp_reach(curve->FirstParameter());
    const double high = ssi_peer::clamp_reach(curve->LastParameter());
    for (int k = 0; k <= samples; ++k) {
      const gp_Pnt p = curve->Value(low + (high - low) * k / samples);
      peer_gap = std::fmax(peer_gap, ssi_peer_surface_gap(a, b, Point3(p.X(), p.Y(), p.Z())));
    }
  }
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
  state.counters["kernel_gap"] = kernel_gap;
  state.counters["peer_gap"] = peer_gap;
}
