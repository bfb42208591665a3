// Transforming a shared spline surface implementation through its cache of transformed copies:
// the lookup of a transform already seen, with 1 to 100 copies cached (the oldest entry, the end
// of the scan, is looked up), against what a miss costs, a clone of a 20 x 20 bicubic and its
// transform. The counter "hit_over_clone" is the ratio of the two, measured in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "runtime/values/transform.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

namespace {

constexpr int CONTROL = 20;
constexpr int DEGREE = 3;
constexpr int SPANS = CONTROL - DEGREE;

SplineSurfaceData *make_surface() {
  std::vector<double> points;
  for (int i = 0; i < CONTROL; ++i)
    for (int j = 0; j < CONTROL; ++j) {
      points.push_back(i);
      points.push_back(j);
      points.push_back(std::sin(0.5 * i) * std::cos(0.4 * j));
    }
  std::vector<double> knots;
  for (int i = 0; i <= SPANS; ++i) knots.push_back(i);
  SplSurface *s = spl_surf_from_arrays(3, 0, DEGREE, DEGREE, SPANS, SPANS, 1, 1, 0, 0,
                                       points.data(), knots.data(), knots.data());
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN);
}

Transform shift(int k) {
  Transform t;
  transform_make_translation(t, Vector3(k + 1.0, 0.5 * k, -0.25 * k));
  return t;
}

double clone_and_transform_ns(const SplineSurfaceImpl *impl, const Transform &t) {
  constexpr int ROUNDS = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < ROUNDS; ++k) {
    std::unique_ptr<SplineSurfaceImpl> copy(impl->clone());
    copy->transform(&t);
    benchmark::DoNotOptimize(copy.get());
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
         ROUNDS;
}

void BM_CacheHit(benchmark::State &state) {
  const int cached = static_cast<int>(state.range(0));
  const SplineSurfaceDef original(make_surface());
  // One handle per cached transform holds its copy; the original stays shared by them all.
  std::vector<SplineSurfaceDef> handles(cached, original);
  for (int k = 0; k < cached; ++k) {
    const Transform t = shift(k);
    handles[k].transform(&t);
  }
  SplineSurfaceImpl *impl = original.implementation();
  const Transform oldest = shift(0);
  constexpr int LOOKUPS = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < LOOKUPS; ++k) benchmark::DoNotOptimize(impl->transformed(&oldest));
  const double hit_ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      LOOKUPS;
  for (auto _ : state) benchmark::DoNotOptimize(impl->transformed(&oldest));
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_over_clone"] = hit_ns / clone_and_transform_ns(impl, oldest);
}
BENCHMARK(BM_CacheHit)->Name("spl/cache_hit_20x20")->Arg(1)->Arg(10)->Arg(100);

void BM_CloneAndTransform(benchmark::State &state) {
  const SplineSurfaceDef original(make_surface());
  const Transform t = shift(0);
  for (auto _ : state) {
    std::unique_ptr<SplineSurfaceImpl> copy(original.implementation()->clone());
    copy->transform(&t);
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CloneAndTransform)->Name("spl/clone_and_transform_20x20");

}  // namespace
