// Point, derivatives, inversion and projection on each analytic surface kind, through the
// SurfaceDef interface as the rest of the kernel calls it, over parameters and points made in code.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"

namespace {

// A power of two, so that i++ & (INPUT_COUNT - 1) wraps the index without a division: 1023 is
// followed by 0. Any other count would skip some inputs.
constexpr int INPUT_COUNT = 1024;

// The values are passed as benchmark arguments and registered as a dense range, so they must stay
// consecutive, with the plane first and the elliptic cone last.
enum BenchKind {
  BENCH_PLANE,
  BENCH_SPHERE,
  BENCH_TORUS,
  BENCH_CONE,
  BENCH_CYLINDER,
  BENCH_ELLIPTIC_CONE
};

// Builds one surface for a BenchKind and hands ownership to the caller. The axis is tilted but
// already of unit length (0.36 + 0.64 = 1), so no coordinate direction lines up with it.
std::unique_ptr<SurfaceDef> make_surface(int kind) {
  const Point3 origin(1, 2, 3);
  const Vector3 axis = UnitVector3(0, 0.6, 0.8);
  const UnitVector3 unit_axis(0, 0.6, 0.8);
  const Vector3 major(2, 0, 0);
  switch (kind) {
    case BENCH_PLANE:
      return std::make_unique<PlaneDef>(&origin, &axis);
    case BENCH_SPHERE:
      return std::make_unique<SphereDef>(&origin, 2.0);
    case BENCH_TORUS:
      return std::make_unique<TorusDef>(&origin, &axis, 3.0, 1.0);
    case BENCH_CONE:
      // The three cone kinds share one class. The elliptic one differs from this in passing 0.4
      // for 1.0, and the cylinder in ending with 0.0, 1.0 in place of 0.6, 0.8; both pairs have
      // squares that add to 1.
      return std::make_unique<ConeDef>(&origin, &unit_axis, &major, 1.0, 0.0, 0.6, 0.8);
    case BENCH_CYLINDER:
      return std::make_unique<ConeDef>(&origin, &unit_axis, &major, 1.0, 0.0, 0.0, 1.0);
    default:
      return std::make_unique<ConeDef>(&origin, &unit_axis, &major, 0.4, 0.0, 0.6, 0.8);
  }
}

// The first parameter stays within 0.9 of zero and the second within 3.0, short of pi / 2 and pi.
// The sequence is fixed, so each run and each surface kind sees the same inputs.
std::vector<Param2> make_params() {
  std::vector<Param2> params;
  params.reserve(INPUT_COUNT);
  for (int i = 0; i < INPUT_COUNT; ++i)
    params.emplace_back(0.9 * std::sin(0.37 * i), 3.0 * std::cos(0.11 * i));
  return params;
}

// Points a little off the surface, as the intersectors and the faceter hand them in.
std::vector<Point3> make_points(const SurfaceDef &surface, const std::vector<Param2> &params) {
  std::vector<Point3> points;
  points.reserve(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    Point3 p;
    UnitVector3 n;
    surface.point_at_param(&p, &params[i]);
    surface.normal_at_param(&n, &params[i]);
    // The offset along the normal changes sign and never exceeds 0.01: it is 0 for the first point
    // and about 0.0096 for the second.
    const double off = 0.01 * std::sin(1.3 * double(i));
    points.emplace_back(p.x + off * n.x, p.y + off * n.y, p.z + off * n.z);
  }
  return points;
}

// The argument picks the surface kind. Surface and inputs are made before the loop and so are not
// timed, and one iteration is one evaluation.
void BM_SurfacePoint(benchmark::State &state) {
  const auto surface = make_surface(static_cast<int>(state.range(0)));
  const std::vector<Param2> params = make_params();
  std::size_t i = 0;
  for (auto _ : state) {
    Point3 p;
    surface->point_at_param(&p, &params[i++ & (INPUT_COUNT - 1)]);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}

// One call yields the point, both first derivatives and three second derivatives; each result is
// kept alive so that no part of the work can be dropped.
void BM_SurfaceDerivatives(benchmark::State &state) {
  const auto surface = make_surface(static_cast<int>(state.range(0)));
  const std::vector<Param2> params = make_params();
  std::size_t i = 0;
  for (auto _ : state) {
    Point3 p;
    Vector3 d1[2], d2[3];
    surface->evaluate(&params[i++ & (INPUT_COUNT - 1)], &p, d1, d2);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(d1);
    benchmark::DoNotOptimize(d2);
  }
  state.SetItemsProcessed(state.iterations());
}

// The points lie slightly off the surface, so the call has to find the parameters of a nearby
// point rather than undo an exact evaluation.
void BM_SurfaceInversion(benchmark::State &state) {
  const auto surface = make_surface(static_cast<int>(state.range(0)));
  const std::vector<Point3> points = make_points(*surface, make_params());
  std::size_t i = 0;
  for (auto _ : state) {
    Param2 uv;
    surface->param_of_point(&uv, &points[i++ & (INPUT_COUNT - 1)], nullptr);
    benchmark::DoNotOptimize(uv);
  }
  state.SetItemsProcessed(state.iterations());
}

// Asks for the foot and the normal only; the last three arguments are passed as null.
void BM_SurfaceProjection(benchmark::State &state) {
  const auto surface = make_surface(static_cast<int>(state.range(0)));
  const std::vector<Point3> points = make_points(*surface, make_params());
  std::size_t i = 0;
  for (auto _ : state) {
    Point3 foot;
    UnitVector3 n;
    surface->project_point(&points[i++ & (INPUT_COUNT - 1)], &foot, &n, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(foot);
  }
  state.SetItemsProcessed(state.iterations());
}

// Measures both principal curvatures with their directions, from parameters rather than points.
void BM_SurfaceCurvatures(benchmark::State &state) {
  const auto surface = make_surface(static_cast<int>(state.range(0)));
  const std::vector<Param2> params = make_params();
  std::size_t i = 0;
  for (auto _ : state) {
    double k1, k2;
    UnitVector3 dir1, dir2;
    surface->curvatures_at_param(&params[i++ & (INPUT_COUNT - 1)], &dir1, &k1, &dir2, &k2);
    benchmark::DoNotOptimize(k1);
    benchmark::DoNotOptimize(k2);
  }
  state.SetItemsProcessed(state.iterations());
}

// Arguments: plane, sphere, torus, circular cone, cylinder, elliptic cone.
BENCHMARK(BM_SurfacePoint)->DenseRange(BENCH_PLANE, BENCH_ELLIPTIC_CONE);
// DenseRange includes both ends, so each benchmark runs once for each of the six kinds.
BENCHMARK(BM_SurfaceDerivatives)->DenseRange(BENCH_PLANE, BENCH_ELLIPTIC_CONE);
BENCHMARK(BM_SurfaceInversion)->DenseRange(BENCH_PLANE, BENCH_ELLIPTIC_CONE);
BENCHMARK(BM_SurfaceProjection)->DenseRange(BENCH_PLANE, BENCH_ELLIPTIC_CONE);
BENCHMARK(BM_SurfaceCurvatures)->DenseRange(BENCH_PLANE, BENCH_ELLIPTIC_CONE);

}  // namespace
