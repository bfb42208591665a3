// The corrector of the surface-pair marcher: one relaxation of a point pair onto the circle where
// the plane z = 0 meets the unit sphere, from the same start each time, in each of its three
// variants (both surfaces parametric, one, neither). No peer offers the relaxation on its own, so
// only the kernel runs; the end-to-end comparison belongs to the intersection driver.

#include <benchmark/benchmark.h>

#include "pointeval/surface_point_pair.h"
#include "tests/pointeval/surface_pair_fixtures.h"

namespace fx = surface_pair_fixture;

namespace {

const Point3 k_near(0.9, 0.1, 0.2);

void relax_from_start(benchmark::State &state, const fx::Surface &a, const fx::Surface &b) {
  SurfacePointPair start(a.get(), b.get());
  start.first.relax_to(k_near);
  start.second.relax_to(k_near);
  SurfacePointPair pair(start);
  if (pair.relax(k_near) != 1) {
    state.SkipWithError("the relaxation does not converge");
    return;
  }
  for (auto _ : state) {
    pair = start;
    benchmark::DoNotOptimize(pair.relax(k_near));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RelaxBothParametric(benchmark::State &state) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::spline_sphere(1.0);
  relax_from_start(state, plane, sphere);
}
BENCHMARK(BM_RelaxBothParametric)->Name("pointeval/relax_both_parametric")->Unit(benchmark::kMicrosecond);

void BM_RelaxOneParametric(benchmark::State &state) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  relax_from_start(state, plane, sphere);
}
BENCHMARK(BM_RelaxOneParametric)->Name("pointeval/relax_one_parametric")->Unit(benchmark::kMicrosecond);

void BM_RelaxNeitherParametric(benchmark::State &state) {
  const fx::Surface plane = fx::plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  relax_from_start(state, plane, sphere);
}
BENCHMARK(BM_RelaxNeitherParametric)
    ->Name("pointeval/relax_neither_parametric")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
