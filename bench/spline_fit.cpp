// Point projection onto a 100-span cubic and cubic interpolation of 10,000 points. Where
// OpenCASCADE is installed, the same curve and points are projected with it in the same program:
// GeomAPI_ProjectPointOnCurve when its toolkit is present, else the Extrema_ExtPC search that
// GeomAPI_ProjectPointOnCurve runs (same algorithm, without the wrapper's result sorting).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_OCCT_PROJECT) && __has_include(<GeomAPI_ProjectPointOnCurve.hxx>)
#include <GeomAPI_ProjectPointOnCurve.hxx>
// The #elif lets at most one of the two macros be set, with the API preferred. The code below
// relies on this where it uses a plain #else for the Extrema path.
#define BENCH_WITH_OCCT_API 1
#elif defined(KERNEL_BENCH_OCCT_EXTREMA) && __has_include(<Extrema_ExtPC.hxx>)
#include <Extrema_ExtPC.hxx>
#include <GeomAdaptor_Curve.hxx>
#define BENCH_WITH_OCCT_EXTREMA 1
#endif
#if defined(BENCH_WITH_OCCT_API) || defined(BENCH_WITH_OCCT_EXTREMA)
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

constexpr int SPANS = 100;
constexpr int DEGREE = 3;
// One more control point per span plus the degree: 100 + 3 = 103.
constexpr int CONTROL_POINTS = SPANS + DEGREE;
constexpr int QUERY_POINTS = 1024;  // a power of two: the index wraps with a mask
constexpr int INTERPOLATION_POINTS = 10000;

// Advances the caller's state, so the order of calls decides the values. The multiplication wraps
// modulo 2^64, which is well defined for unsigned integers, and the result lies in [0, 1).
double next_random(unsigned long long &state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<double>(state >> 11) / 9007199254740992.0;
}

// A wavy space cubic with uniform knots 0 .. SPANS and query points scattered around it.
struct ProjectionData {
  std::vector<double> points;
  std::vector<double> knots;
  std::vector<double> queries;
  // The control points draw from the generator before the queries do, so changing their number or
  // their draws moves every query as well.
  ProjectionData() {
    unsigned long long state = 4242;
    for (int i = 0; i < CONTROL_POINTS; ++i) {
      points.push_back(i + 0.3 * next_random(state));
      points.push_back(3.0 * std::sin(0.4 * i) + 0.2 * next_random(state));
      points.push_back(2.0 * std::cos(0.25 * i));
    }
    for (int i = 0; i <= SPANS; ++i) knots.push_back(i);
    for (int i = 0; i < QUERY_POINTS; ++i) {
      // Queries fill a box around the curve: x in [0, 103), y in [-4, 4), z in [-3, 3). The
      // control points reach about 3 in y and 2 in z, so queries fall both among the curve's waves
      // and outside them.
      queries.push_back(CONTROL_POINTS * next_random(state));
      queries.push_back(8.0 * next_random(state) - 4.0);
      queries.push_back(6.0 * next_random(state) - 3.0);
    }
  }
};

const ProjectionData &projection_data() {
  static const ProjectionData data;
  return data;
}

void BM_SplineProjectPoint(benchmark::State &state) {
  const ProjectionData &d = projection_data();
  SplCurve *curve =
      spl_curve_from_arrays(3, 0, DEGREE, SPANS, 1, 0, d.points.data(), d.knots.data());
  int i = 0;
  double t = 0.0;
  int status = 0;
  for (auto _ : state) {
    // Each query is three consecutive doubles. The mask applies to the query number before the
    // multiplication by 3, so i = 1025 wraps to query 1 and reads from index 3.
    const double *p = &d.queries[3 * (i++ & (QUERY_POINTS - 1))];
    benchmark::DoNotOptimize(spl_curve_project_point(curve, p, &t, &status));
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations());
  spl_curve_destroy(&curve);
}
BENCHMARK(BM_SplineProjectPoint)->Name("spl/project_point_100_span_cubic");

void BM_SplineInterpolate(benchmark::State &state) {
  // The list is filled once, outside the loop, so the time covers building and releasing the curve
  // but not appending the points.
  SplPointList *list = spl_plist_create(nullptr, nullptr, 0, 3);
  for (int i = 0; i < INTERPOLATION_POINTS; ++i) {
    double a = 0.01 * i;
    double p[3] = {a, std::sin(a), std::cos(0.3 * a)};
    spl_plist_append_point(list, p, 3);
  }
  int status = 0;
  for (auto _ : state) {
    SplCurve *c = spl_curve_interpolate_tangents(list, nullptr, 0, nullptr, 0, &status);
    benchmark::DoNotOptimize(c);
    spl_curve_destroy(&c);
  }
  // Items are interpolated points, not curves, so the reported rate is points per second.
  state.SetItemsProcessed(state.iterations() * INTERPOLATION_POINTS);
  spl_plist_destroy(&list);
}
BENCHMARK(BM_SplineInterpolate)
    ->Name("spl/interpolate_10000_points")
    ->Unit(benchmark::kMillisecond);

#if defined(BENCH_WITH_OCCT_API) || defined(BENCH_WITH_OCCT_EXTREMA)
Handle(Geom_BSplineCurve) make_occt_curve() {
  const ProjectionData &d = projection_data();
  TColgp_Array1OfPnt poles(1, CONTROL_POINTS);
  for (int i = 0; i < CONTROL_POINTS; ++i)
    poles.SetValue(i + 1, gp_Pnt(d.points[3 * i], d.points[3 * i + 1], d.points[3 * i + 2]));
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, i);
    // End knots of multiplicity 4 and 99 simple inner ones sum to 107, the 103 poles plus degree
    // plus one, as the constructor demands.
    mults.SetValue(i + 1, i == 0 || i == SPANS ? DEGREE + 1 : 1);
  }
  return new Geom_BSplineCurve(poles, knots, mults, DEGREE);
}

void BM_OcctProjectPoint(benchmark::State &state) {
  const ProjectionData &d = projection_data();
  Handle(Geom_BSplineCurve) curve = make_occt_curve();
  int i = 0;
#ifdef BENCH_WITH_OCCT_EXTREMA
  // The search keeps referring to the adaptor, so the adaptor is declared first and outlives it.
  // Initialize runs once here, and each query then costs only a Perform; the API path builds a new
  // projector per query instead.
  GeomAdaptor_Curve adaptor(curve);
  Extrema_ExtPC extrema;
  extrema.Initialize(adaptor, curve->FirstParameter(), curve->LastParameter());
#endif
  // The peer's nearest distances against the kernel's, before timing; a query the peer finds
  // nothing for counts as a disagreement.
  {
    // A curve of the kernel's own for the comparison, released before the timed loop starts.
    SplCurve *mine = spl_curve_from_arrays(3, 0, DEGREE, SPANS, 1, 0, d.points.data(), d.knots.data());
    int agreed = 0, farther = 0;
    for (int k = 0; k < QUERY_POINTS; ++k) {
      const double *q = &d.queries[3 * k];
      double t = 0.0, foot[3];
      int status = 0;
      // The projection yields a parameter, so the curve is evaluated there to get the foot, and
      // the distance is measured from that.
      spl_curve_project_point(mine, q, &t, &status);
      spl_curve_point(t, mine, foot);
      const double kernel = std::sqrt(spl_vec_distance_sq(foot, q, 3));
      // No distance is negative, so -1 marks that the peer has found nothing yet.
      double peer = -1.0;
#ifdef BENCH_WITH_OCCT_API
      GeomAPI_ProjectPointOnCurve projector(gp_Pnt(q[0], q[1], q[2]), curve);
      if (projector.NbPoints() > 0) peer = projector.LowerDistance();
#else
      extrema.Perform(gp_Pnt(q[0], q[1], q[2]));
      // The extrema include local maxima and far minima in no promised order, so all are scanned
      // for the smallest distance. Their numbering starts at 1.
      for (int e = 1; extrema.IsDone() && e <= extrema.NbExt(); ++e)
        if (peer < 0.0 || std::sqrt(extrema.SquareDistance(e)) < peer)
          peer = std::sqrt(extrema.SquareDistance(e));
#endif
      if (peer < 0.0) continue;
      if (std::fabs(peer - kernel) <= 1e-9) ++agreed;
      else if (peer > kernel) ++farther;
    }
    spl_curve_destroy(&mine);
    // The two shares need not add up to 1. With 1000 queries agreeing and 14 farther they are
    // about 0.977 and 0.014; the other 10 are queries where the peer found nothing or came out
    // nearer than the kernel.
    state.counters["agree"] = static_cast<double>(agreed) / QUERY_POINTS;
    state.counters["peer_farther"] = static_cast<double>(farther) / QUERY_POINTS;
  }
  for (auto _ : state) {
    const double *q = &d.queries[3 * (i++ & (QUERY_POINTS - 1))];
    gp_Pnt p(q[0], q[1], q[2]);
#ifdef BENCH_WITH_OCCT_API
    // A query with no extremum found has no nearest parameter to read.
    GeomAPI_ProjectPointOnCurve projector(p, curve);
    if (projector.NbPoints() > 0) benchmark::DoNotOptimize(projector.LowerDistanceParameter());
#else
    extrema.Perform(p);
    // The nearest of the extrema, as the API picks it.
    double best = 1e300;
    double t = 0.0;
    // Squared distances order the extrema just as distances do, so no square root is taken. If the
    // search finds nothing, t keeps its initial 0.
    for (int k = 1; extrema.IsDone() && k <= extrema.NbExt(); ++k) {
      if (extrema.SquareDistance(k) < best) {
        best = extrema.SquareDistance(k);
        t = extrema.Point(k).Parameter();
      }
    }
    benchmark::DoNotOptimize(t);
#endif
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctProjectPoint)->Name("occt/project_point_100_span_cubic");
#endif

}  // namespace
