// Intersection of two planar cubics that zigzag across each other, with 2 to 50 crossings (the
// counter reports them): 20 spans up to 20 crossings, one span a crossing beyond. Each run's
// "error" is the largest distance between the two curves at the crossings it reports. Where OpenCASCADE is installed the same pairs run through
// GeomAPI_ExtremaCurveCurve (minima closer than the resolution) and Geom2dAPI_InterCurveCurve (points and segments); each
// peer's count is checked against ours before it is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_OCCT_INTERSECT) && __has_include(<GeomAPI_ExtremaCurveCurve.hxx>)
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int SAMPLES = 21;  // interpolated: 20 spans, more where there are more zigzags
constexpr double RESOLUTION = 1.0e-8;

// The curve through SAMPLES points along x (or one a zigzag beyond); the first `zigzags` samples
// alternate between +1 and -1 (the second curve half a step later and in the other phase), the
// rest lie off to one side so that they do not cross.
SplCurve *zigzag(int zigzags, bool second) {
  const int samples = std::max(SAMPLES, zigzags);
  SplPointList *list = spl_plist_create(nullptr, nullptr, samples, 3);
  SplPointNode *n = list->head;
  for (int i = 0; i < samples; ++i, n = n->next) {
    const double x = i + (second ? 0.5 : 0.0);
    const double side = second ? -1.0 : 1.0;
    n->point[0] = x;
    n->point[1] = i < zigzags ? ((i % 2 == 0) ? side : -side) : 0.3 * side;
    n->point[2] = 0.0;
  }
  int status = 0;
  SplCurve *c = spl_curve_interpolate_cubic(list, nullptr, 3, nullptr, 3, SPL_KNOTS_CHORD, &status);
  spl_plist_destroy(&list);
  return c;
}

// The number of meetings; error, when given, receives the largest distance between the curves'
// points at them.
int meet_count(SplComposite *a, SplComposite *b, double *error = nullptr) {
  SplIntersectRequest request{{0, 0}, RESOLUTION, a, b, nullptr};
  int status = 0;
  const double saved = g_spl_tol_param;
  g_spl_tol_param = 1.0e-9;
  spl_ccurve_intersect(&request, &status);
  g_spl_tol_param = saved;
  int count = 0;
  if (error != nullptr) *error = 0.0;
  for (SplMeeting *r = request.result; r != nullptr;) {
    SplMeeting *next = r->next == request.result ? nullptr : r->next;
    ++count;
    if (error != nullptr) {
      double pa[3], pb[3];
      double ta = r->param_a, tb = r->param_b;
      spl_ccurve_locate(a, &ta);
      spl_ccurve_point(ta, a, pa);
      spl_ccurve_locate(b, &tb);
      spl_ccurve_point(tb, b, pb);
      *error = std::max(*error, std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]));
    }
    spl_meeting_free(&r);
    r = next;
  }
  return count;
}

struct Pair {
  SplComposite *a;
  SplComposite *b;
  explicit Pair(int zigzags)
      : a(spl_ccurve_from_curve(zigzag(zigzags, false))), b(spl_ccurve_from_curve(zigzag(zigzags, true))) {}
  ~Pair() {
    spl_ccurve_destroy(&a);
    spl_ccurve_destroy(&b);
  }
};

void BM_KernelCurveIntersect(benchmark::State &state) {
  Pair pair(static_cast<int>(state.range(0)));
  double error = 0.0;
  meet_count(pair.a, pair.b, &error);
  state.counters["error"] = error;
  int found = 0;
  for (auto _ : state) {
    found = meet_count(pair.a, pair.b);
    benchmark::DoNotOptimize(found);
  }
  state.counters["crossings"] = found;
}
BENCHMARK(BM_KernelCurveIntersect)->Name("spl/crossings")->Arg(2)->Arg(6)->Arg(11)->Arg(21)->Arg(31)->Arg(41)->Arg(51)->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
// The distinct knots with their multiplicities, the ends at full multiplicity.
void occt_knots(SplCurve *c, std::vector<double> &knots, std::vector<int> &mults) {
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next) {
    if (!knots.empty() && knots.back() == *n->knot) {
      ++mults.back();
    } else {
      knots.push_back(*n->knot);
      mults.push_back(1);
    }
  }
  ++mults.front();
  ++mults.back();
}

template <typename Poles, typename Point, typename Curve>
Handle(Curve) occt_curve(SplCurve *c) {
  std::vector<double> knots;
  std::vector<int> mults;
  occt_knots(c, knots, mults);
  const int count = c->degree + c->span_count;
  Poles poles(1, count);
  SplCurveNode *n = c->first_node;
  for (int i = 1; i <= count; ++i, n = n->next) {
    if constexpr (sizeof(Point) == sizeof(gp_Pnt2d)) poles.SetValue(i, Point(n->point[0], n->point[1]));
    else poles.SetValue(i, Point(n->point[0], n->point[1], n->point[2]));
  }
  TColStd_Array1OfReal k(1, static_cast<int>(knots.size()));
  TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
  for (size_t i = 0; i < knots.size(); ++i) {
    k.SetValue(static_cast<int>(i) + 1, knots[i]);
    m.SetValue(static_cast<int>(i) + 1, mults[i]);
  }
  return new Curve(poles, k, m, c->degree);
}

int extrema_count(const Handle(Geom_BSplineCurve) & a, const Handle(Geom_BSplineCurve) & b, double *error = nullptr) {
  GeomAPI_ExtremaCurveCurve extrema(a, b);
  int count = 0;
  if (error != nullptr) *error = 0.0;
  for (int i = 1; i <= extrema.NbExtrema(); ++i)
    if (extrema.Distance(i) < RESOLUTION) {
      ++count;
      if (error != nullptr) *error = std::max(*error, extrema.Distance(i));
    }
  return count;
}

int inter_count(const Handle(Geom2d_BSplineCurve) & a, const Handle(Geom2d_BSplineCurve) & b, double *error = nullptr) {
  Geom2dAPI_InterCurveCurve inter(a, b, RESOLUTION);
  if (error != nullptr) {
    *error = 0.0;
    for (int i = 1; i <= inter.NbPoints(); ++i) {
      const IntRes2d_IntersectionPoint &p = inter.Intersector().Point(i);
      *error = std::max(*error, a->Value(p.ParamOnFirst()).Distance(b->Value(p.ParamOnSecond())));
    }
  }
  return inter.NbPoints() + inter.NbSegments();
}

void BM_OcctExtremaCurveCurve(benchmark::State &state) {
  Pair pair(static_cast<int>(state.range(0)));
  const int ours = meet_count(pair.a, pair.b);
  auto a = occt_curve<TColgp_Array1OfPnt, gp_Pnt, Geom_BSplineCurve>(pair.a->first);
  auto b = occt_curve<TColgp_Array1OfPnt, gp_Pnt, Geom_BSplineCurve>(pair.b->first);
  double error = 0.0;
  if (extrema_count(a, b, &error) != ours) {
    state.SkipWithError("the peer finds another number of crossings");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(extrema_count(a, b));
  state.counters["crossings"] = ours;
  state.counters["agree"] = 1.0;
  state.counters["error"] = error;
}
BENCHMARK(BM_OcctExtremaCurveCurve)->Name("occt_extrema/crossings")->Arg(2)->Arg(6)->Arg(11)->Arg(21)->Arg(31)->Arg(41)->Arg(51)->Unit(benchmark::kMicrosecond);

void BM_OcctInterCurveCurve2d(benchmark::State &state) {
  Pair pair(static_cast<int>(state.range(0)));
  const int ours = meet_count(pair.a, pair.b);
  auto a = occt_curve<TColgp_Array1OfPnt2d, gp_Pnt2d, Geom2d_BSplineCurve>(pair.a->first);
  auto b = occt_curve<TColgp_Array1OfPnt2d, gp_Pnt2d, Geom2d_BSplineCurve>(pair.b->first);
  double error = 0.0;
  if (inter_count(a, b, &error) != ours) {
    state.SkipWithError("the peer finds another number of crossings");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(inter_count(a, b));
  state.counters["crossings"] = ours;
  state.counters["agree"] = 1.0;
  state.counters["error"] = error;
}
BENCHMARK(BM_OcctInterCurveCurve2d)->Name("occt_2d/crossings")->Arg(2)->Arg(6)->Arg(11)->Arg(21)->Arg(31)->Arg(41)->Arg(51)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
