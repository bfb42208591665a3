// Point, derivative and inversion on each analytic curve kind, through the CurveDef interface as
// the rest of the kernel calls it, over parameters and points made in code.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"

namespace {

// One benchmark iteration runs through all the inputs, hence the item counts of iterations times
// INPUT_COUNT below.
constexpr int INPUT_COUNT = 1024;

enum BenchKind { BENCH_LINE, BENCH_CIRCLE, BENCH_ELLIPSE, BENCH_END_DATA };

// The caller owns the curve and sees only the CurveDef interface. Circle and ellipse share centre,
// normal and major axis and differ in the last argument alone. The major axis (2, 0, 0) is
// perpendicular to the normal (0, 0.6, 0.8). A kind without its own case falls through to the
// end-data curve.
std::unique_ptr<CurveDef> make_curve(int kind) {
  const Point3 origin(1, 2, 3);
  const UnitVector3 normal(0, 0.6, 0.8);
  const Vector3 major(2, 0, 0);
  switch (kind) {
    case BENCH_LINE: {
      auto line = std::make_unique<LineDef>();
      line->set_from_velocity(origin, Vector3(0.3, -1, 2));
      return line;
    }
    case BENCH_CIRCLE:
      return std::make_unique<EllipseDef>(&origin, &normal, &major, 1.0);
    case BENCH_ELLIPSE:
      return std::make_unique<EllipseDef>(&origin, &normal, &major, 0.4);
    default: {
      const Point3 end(3, 2, 1);
      const UnitVector3 tangent(1, 0, 0);
      const Vector3 curvature(0, 1, 0);
      return std::make_unique<EndDataCurveDef>(&origin, &tangent, &curvature, &end, &tangent,
                                               &curvature);
    }
  }
}

// The sine scatters the parameters over -3..3 in no sorted order, yet identically in each run.
// End-data curves get 0, 1, 0, 1 and so on from the lowest bit of i.
std::vector<double> make_params(int kind) {
  std::vector<double> params;
  params.reserve(INPUT_COUNT);
  for (int i = 0; i < INPUT_COUNT; ++i) {
    // An end-data curve is defined at its two ends only.
    params.push_back(kind == BENCH_END_DATA ? double(i & 1) : 3.0 * std::sin(0.37 * i));
  }
  return params;
}

// Points near the curve, as the intersectors and the topology hand them in.
std::vector<Point3> make_points(const CurveDef &curve, const std::vector<double> &params) {
  std::vector<Point3> points;
  points.reserve(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    Point3 p;
    curve.point_at(&p, params[i], 0, 0);
    // The shift is offset * (1, -1, 0.5), whose length is 1.5 times the offset, so a point moves
    // at most 0.075. Point 0 moves the full distance, by (0.05, -0.05, 0.025).
    const double offset = 0.05 * std::cos(0.91 * double(i));
    points.emplace_back(p.x + offset, p.y - offset, p.z + 0.5 * offset);
  }
  return points;
}

// The range argument is the BenchKind set by kinds(). The curve and its parameters are made before
// the loop and stay out of the timing.
void BM_CurvePoint(benchmark::State &state) {
  const auto curve = make_curve(int(state.range(0)));
  const std::vector<double> params = make_params(int(state.range(0)));
  for (auto _ : state) {
    for (double t : params) {
      Point3 p;
      curve->point_at(&p, t, 0, 0);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_CurveDerivatives(benchmark::State &state) {
  const auto curve = make_curve(int(state.range(0)));
  const std::vector<double> params = make_params(int(state.range(0)));
  for (auto _ : state) {
    for (double t : params) {
      Point3 p;
      Vector3 d1, d2;
      // Asks for position and both derivatives in one call, so the time covers the three together.
      curve->evaluate(t, &p, &d1, &d2, 0, 0);
      benchmark::DoNotOptimize(d2);
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_CurveParamOfPoint(benchmark::State &state) {
  const auto curve = make_curve(int(state.range(0)));
  const std::vector<double> params = make_params(int(state.range(0)));
  std::vector<Point3> points = make_points(*curve, params);
  // The end-data curve answers only at its ends.
  if (state.range(0) == BENCH_END_DATA) {
    // Replaces the shifted points by the exact ones. The parameters of this kind are only 0 and 1,
    // so each point becomes one of the two ends.
    for (std::size_t i = 0; i < points.size(); ++i) curve->point_at(&points[i], params[i], 0, 0);
  }
  for (auto _ : state) {
    for (const Point3 &p : points) benchmark::DoNotOptimize(curve->param_of_point(&p, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

// Projection takes points off the curve, so here the shifted points from make_points are used for
// all kinds, without the replacement made in BM_CurveParamOfPoint.
void BM_CurveProjectPoint(benchmark::State &state) {
  const auto curve = make_curve(int(state.range(0)));
  const std::vector<Point3> points = make_points(*curve, make_params(int(state.range(0))));
  for (auto _ : state) {
    for (const Point3 &p : points) {
      Point3 foot;
      double t;
      // Only the foot and its parameter are asked for; the outputs passed as null are not wanted.
      curve->project_point(&p, &foot, nullptr, nullptr, nullptr, &t);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

// Runs a benchmark once per kind and labels the argument, as in "BM_CurvePoint/kind:0" for the
// line. A new kind must be added to this list as well as to BenchKind and make_curve.
void kinds(benchmark::internal::Benchmark *b) {
  b->ArgName("kind");
  for (int kind : {BENCH_LINE, BENCH_CIRCLE, BENCH_ELLIPSE, BENCH_END_DATA}) b->Arg(kind);
}

}  // namespace

BENCHMARK(BM_CurvePoint)->Apply(kinds);
BENCHMARK(BM_CurveDerivatives)->Apply(kinds);
BENCHMARK(BM_CurveParamOfPoint)->Apply(kinds);
BENCHMARK(BM_CurveProjectPoint)->Apply(kinds);
