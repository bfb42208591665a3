// The step test of the intersection marcher and the search that brings a local conic's origin
// onto its curve: a Hermite segment over a circle arc matched, measured and refined, and a curve
// point found on the exact local conics of a circle in the parameter plane. No peer offers these
// pieces on their own, so only the kernel runs.

#include <benchmark/benchmark.h>

#include <cmath>

#include "pointeval/local_models/conic_search.h"
#include "pointeval/local_models/found_point_set.h"
#include "pointeval/local_models/hermite_segment.h"

namespace {

// A segment over the unit circle in the xy plane; its curve point is the radial foot.
class CircleSegment : public HermiteSegment {
 public:
  CircleSegment(double t0, double t1, double tolerance_) {
    set_ends(at(t0), tangent(t0), curvature(t0), at(t1), tangent(t1), curvature(t1), tolerance_);
  }
  static Point3 at(double t) { return Point3(std::cos(t), std::sin(t), 0); }
  static Vector3 tangent(double t) { return Vector3(-std::sin(t), std::cos(t), 0); }
  static Vector3 curvature(double t) { return Vector3(-std::cos(t), -std::sin(t), 0); }
  void curve_point(Point3 &point, Vector3 &t, Vector3 *k, double s) override {
    const Point3 h = point_at(s);
    const double angle = std::atan2(h.y, h.x);
    point = at(angle);
    t = tangent(angle);
    if (k != nullptr) *k = curvature(angle);
  }
};

void BM_MatchAndMeasure(benchmark::State &state) {
  for (auto _ : state) {
    CircleSegment seg(0.0, 1.0, 1e-3);
    seg.match_curvatures();
    benchmark::DoNotOptimize(seg.refine_magnitudes());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchAndMeasure)->Name("spl/hermite_match_and_measure");

void BM_RefineFromChord(benchmark::State &state) {
  for (auto _ : state) {
    CircleSegment seg(0.0, 1.0, 1e-4);  // chord magnitudes stray some ten tolerances
    benchmark::DoNotOptimize(seg.refine_magnitudes());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefineFromChord)->Name("spl/hermite_refine_from_chord");

// The local conic of f = (u - 1/2)^2 + (v - 1/2)^2 - 0.04 at every origin.
class CircleConics : public FoundPointSet {
 public:
  Conic2 *point_at(const Param2 &at) override {
    const double x = at.u - 0.5, y = at.v - 0.5;
    working.set(x * x + y * y - 0.04, 2 * x, 2 * y, 2, 0, 2, at);
    return &working;
  }
  Conic2 working;
};

void BM_CurvePointSearch(benchmark::State &state) {
  CircleConics owner;
  const ParamBox box(Interval(0, 1), Interval(0, 1));
  double angle = 0.0;
  for (auto _ : state) {
    angle += 0.1;
    Conic2 *start = owner.point_at(Param2(0.5 + 0.3 * std::cos(angle), 0.5 + 0.25 * std::sin(angle)));
    benchmark::DoNotOptimize(owner.find_curve_point(start, &box));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvePointSearch)->Name("spl/conic_curve_point_search");

}  // namespace
