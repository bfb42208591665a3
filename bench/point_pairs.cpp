// The corrector and the step of the surface-pair marcher: one relaxation of a point pair onto the
// circle where the plane z = 0 meets the unit sphere, from the same start each time, in each of
// its three variants (both surfaces parametric, one, neither); and the trace of that circle on a
// bicubic plane patch, timed per accepted step with the step tests (each with its segment's
// relaxations) and rejections it took. No peer offers these pieces on their own, so only the
// kernel runs; the end-to-end comparison belongs to the intersection driver.

#include <benchmark/benchmark.h>

#include <cmath>

#include "pointeval/local_models/found_point_set.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/relations/surface_point_pair.h"
#include "pointeval/surface_pairs/trace_step.h"
#include "tests/pointeval/evaluation/surface_pair_fixtures.h"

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

// Counts the step tests and the rejected ones.
class CountingProblem : public SurfacePairProblem {
 public:
  using SurfacePairProblem::SurfacePairProblem;
  double step_ratio(TraceStep *step) override {
    const double r = SurfacePairProblem::step_ratio(step);
    ++tests;
    if (r > 1.0 + g_direction_tolerance) ++rejections;
    return r;
  }
  long tests = 0, rejections = 0;
};

void BM_TraceStep(benchmark::State &state) {
  const fx::Surface plane = fx::spline(fx::spline_plane(0.0));
  const fx::Surface sphere = fx::sphere(Point3(0, 0, 0), 1.0);
  const Box3 region(Point3(-5, -5, -5), Point3(5, 5, 5));
  const ParamBox square(Param2(0, 0), Param2(1, 1));
  CountingProblem problem(sphere.get(), plane.get(), region, 1e-6);
  const double theta = 0.3;
  problem.set_max_turn(theta);
  Conic2 *p = problem.find_curve_point(problem.conic_at(Param2(0.75, 0.5)), &square);
  if (p == nullptr) {
    state.SkipWithError("no start point");
    return;
  }
  FoundPointNode node(p->clone(), g_unset_double);
  const ParamDir2 along(-p->c2, p->c1);
  long steps = 0;
  for (auto _ : state) {
    TraceStep trace;
    trace.start(&problem, &node, along, 0, TRACE_FORWARD);
    // One turn of the circle.
    for (int i = 0; i < 2 * M_PI / theta - 1 && trace.step() == 1; ++i) {
      ++steps;
      trace.advance();
    }
  }
  state.SetItemsProcessed(steps);
  state.counters["us_per_step"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tests_per_step"] = static_cast<double>(problem.tests) / static_cast<double>(steps);
  state.counters["rejections_per_step"] =
      static_cast<double>(problem.rejections) / static_cast<double>(steps);
}
BENCHMARK(BM_TraceStep)->Name("pointeval/trace_step_on_circle")->Unit(benchmark::kMicrosecond);

}  // namespace
