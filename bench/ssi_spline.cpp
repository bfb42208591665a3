// The general surface-pair intersector on two 10 x 10-span bicubic height fields over the unit
// square that cross in two branches: a trough z = 0.4 (x - 1/2)^2 + 0.03 sin(3 y) against a
// gently waved sheet z = 0.05 + 0.02 cos(4 y), both sampled at their control points. Where
// OpenCASCADE is installed GeomAPI_IntSS runs on the same B-splines; before timing, both answers
// must give two branches within each other's reach, and the counters report the largest distance
// of each answer's curve samples from the two fields ("ours_off" samples our spline itself,
// "peer_off" the peer's curves). Ours runs at the peer's tolerance and at a tighter one where
// ours_off is no larger than peer_off. The same pair also goes through ssi_intersect on both of
// its roads for spline pairs: the default one (the general intersector, "bicubic_pair_ssi", at the
// kernel's fit tolerance and at a tighter one, beside the peer at the kernel's) and the marching
// one (options off, "bicubic_pair_ssi_march"), which reports the error it raises where it is not
// built.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "platform/structured_exception.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "surfint/general/ssi_general_intersector.h"
#include "surfint/records/ssi_intersect.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax3.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int SPANS = 10;
constexpr int POLES = SPANS + 3;
constexpr double TOLERANCE = 1e-5;
constexpr int SAMPLES = 200;

// The Greville abscissae of the clamped uniform cubic knots: the parameters are x and y.
std::vector<double> greville() {
  std::vector<double> knots(3, 0.0);
  for (int i = 0; i <= SPANS; ++i) knots.push_back(static_cast<double>(i) / SPANS);
  knots.insert(knots.end(), 3, 1.0);
  std::vector<double> g;
  for (int i = 0; i < POLES; ++i) g.push_back((knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0);
  return g;
}

double trough(double x, double y) { return 0.4 * (x - 0.5) * (x - 0.5) + 0.03 * std::sin(3 * y); }
double sheet(double, double y) { return 0.05 + 0.02 * std::cos(4 * y); }

std::vector<Point3> poles(double (*height)(double, double)) {
  const std::vector<double> g = greville();
  std::vector<Point3> p;
  for (int i = 0; i < POLES; ++i)
    for (int j = 0; j < POLES; ++j) p.emplace_back(g[i], g[j], height(g[i], g[j]));
  return p;
}

SplineSurfaceData *field(double (*height)(double, double)) {
  const std::vector<Point3> p = poles(height);
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < SPANS; ++i) knots.push_back(static_cast<double>(i) / SPANS);
  knots.insert(knots.end(), 4, 1.0);
  const int n = static_cast<int>(knots.size());
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, POLES, 3, 0, 0, nullptr, POLES, p.data(), nullptr, 0.0, n,
                                        knots.data(), n, knots.data(), g_direction_tolerance);
}

struct Pair {
  SplineSurfaceDef a{field(trough)}, b{field(sheet)};
  SurfaceIntersection *intersect(double tol = TOLERANCE) {
    std::unique_ptr<SurfaceAdaptor> ad(make_surface_adaptor(&a, nullptr)), bd(make_surface_adaptor(&b, nullptr));
    SurfacePairProblem problem(ad.get(), bd.get(), Box3(Point3(-1, -1, -1), Point3(2, 2, 2)), tol);
    SurfaceIntersection *list = intersect_surface_pair(&problem);
    problem.results = nullptr;
    return list;
  }
  // Through the dispatcher, on the road the options choose.
  SurfaceIntersection *dispatch() { return ssi_intersect(&a, nullptr, nullptr, &b, nullptr, nullptr, nullptr); }
  // The larger distance of the point from the two fields, along z (the fields are graphs).
  double off(const Point3 &x) {
    Point3 pa, pb;
    SplineSurfaceData::point_at(pa, Param2(x.x, x.y), a.spline());
    SplineSurfaceData::point_at(pb, Param2(x.x, x.y), b.spline());
    return std::fmax(std::fabs(pa.z - x.z), std::fabs(pb.z - x.z));
  }
};

// One pair for the whole run.
Pair &the_pair() {
  static Pair pair;
  return pair;
}

int curve_count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) n += list->curve != nullptr ? 1 : 0;
  return n;
}

// The largest distance of the spline samples of the list's curves from the pair's two surfaces.
template <typename SurfacePair>
double spline_off(SurfacePair &pair, const SurfaceIntersection *list) {
  double worst = 0.0;
  for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
    if (r->curve == nullptr) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    const SplineCurveData *spline = static_cast<const SplineCurveDef *>(r->curve)->spline();
    for (int k = 0; k <= SAMPLES; ++k) {
      Point3 x;
      SplineCurveData::point_at(x, range.low + (range.high - range.low) * k / SAMPLES, spline);
      worst = std::fmax(worst, pair.off(x));
    }
  }
  return worst;
}

// The argument is the tolerance's negative decimal exponent: 5 the peer's tolerance, 8 where our
// samples come as close to the fields as the peer's.
void BM_KernelSplinePair(benchmark::State &state) {
  Pair &pair = the_pair();
  const double tol = std::pow(10.0, -static_cast<double>(state.range(0)));
  SurfaceIntersection *first = pair.intersect(tol);
  if (curve_count(first) != 2) state.SkipWithError("not two branches");
  // The spline itself, not the curve's exact evaluation onto both surfaces.
  const double worst = spline_off(pair, first);
  lib_free_surface_intersections(&first);
  for (auto _ : state) {
    // Freeing the list consumes it. No DoNotOptimize(list) on the pointer whose address is then
    // taken: GCC may keep the value in a register for the "+m,r" operand and hand the free a slot
    // it never stored, which here still holds the destroyed problem.
    SurfaceIntersection *list = pair.intersect(tol);
    lib_free_surface_intersections(&list);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ours_off"] = worst;
}
BENCHMARK(BM_KernelSplinePair)->Name("spl/bicubic_pair")->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

// Sets the spline pairs' road options and the fit tolerance for one run and gives them their
// values back.
class RoadSettings {
 public:
  RoadSettings(int value, double fit_tolerance)
      : analytic_(opt_ssi_analytic_second.int_value),
        spline_(opt_ssi_spline_second.int_value),
        fit_tolerance_(g_fit_tolerance) {
    opt_ssi_analytic_second.set_int(value);
    opt_ssi_spline_second.set_int(value);
    g_fit_tolerance = fit_tolerance;
  }
  ~RoadSettings() {
    opt_ssi_analytic_second.set_int(analytic_);
    opt_ssi_spline_second.set_int(spline_);
    g_fit_tolerance = fit_tolerance_;
  }

 private:
  int analytic_, spline_;
  double fit_tolerance_;
};

// The arguments are the options' value (1 the default road, 0 the marching road) and the fit
// tolerance's negative decimal exponent: 6 the kernel's, 8 where our samples come as close to the
// fields as the peer's.
void BM_KernelSplinePairDispatched(benchmark::State &state) {
  Pair &pair = the_pair();
  const RoadSettings road(static_cast<int>(state.range(0)), std::pow(10.0, -static_cast<double>(state.range(1))));
  SurfaceIntersection *first = nullptr;
  try {
    first = pair.dispatch();
  } catch (const PlatformException &error) {
    state.SkipWithError(("the road raised " + std::to_string(error.code())).c_str());
    return;
  }
  const int branches = curve_count(first);
  const double worst = spline_off(pair, first);
  lib_free_surface_intersections(&first);
  if (branches != 2) {
    state.SkipWithError("not two branches");
    return;
  }
  for (auto _ : state) {
    SurfaceIntersection *list = pair.dispatch();
    lib_free_surface_intersections(&list);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ours_off"] = worst;
}
BENCHMARK(BM_KernelSplinePairDispatched)
    ->Name("spl/bicubic_pair_ssi")
    ->Args({1, 6})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSplinePairDispatched)->Name("spl/bicubic_pair_ssi_march")->Args({0, 6})->Unit(benchmark::kMillisecond);

// The trough against analytic surfaces through ssi_intersect, at the kernel's fit tolerance: the
// plane z = 0.05 (two branches across the field), a sphere of radius 1 whose top rises through
// the field (one closed loop) and a cylinder of radius 1 along y whose top does (two branches).
enum AnalyticKind { ANALYTIC_PLANE, ANALYTIC_SPHERE, ANALYTIC_CYLINDER };
constexpr double PLANE_HEIGHT = 0.05;
constexpr double ANALYTIC_RADIUS = 1.0;
// The sphere's centre, and the point of the cylinder's axis, below the middle of the field.
const Point3 ANALYTIC_CENTRE(0.5, 0.5, -0.93);

struct AnalyticPair {
  SplineSurfaceDef field{::field(trough)};
  PlaneDef plane;
  SphereDef sphere;
  ConeDef cylinder;
  AnalyticKind kind;
  int branches;
  explicit AnalyticPair(AnalyticKind k) : kind(k), branches(k == ANALYTIC_SPHERE ? 1 : 2) {
    const Point3 root(0.0, 0.0, PLANE_HEIGHT);
    const Vector3 up(0, 0, 1);
    plane = PlaneDef(&root, &up);
    sphere = SphereDef(&ANALYTIC_CENTRE, ANALYTIC_RADIUS);
    const UnitVector3 along_y(0, 1, 0);
    const Vector3 major(0, 0, ANALYTIC_RADIUS);
    cylinder = ConeDef(&ANALYTIC_CENTRE, &along_y, &major, 1.0, 1.0, 0.0, 1.0);
  }
  SurfaceDef *other() {
    return kind == ANALYTIC_PLANE ? static_cast<SurfaceDef *>(&plane)
                                  : (kind == ANALYTIC_SPHERE ? static_cast<SurfaceDef *>(&sphere) : &cylinder);
  }
  SurfaceIntersection *dispatch() { return ssi_intersect(&field, nullptr, nullptr, other(), nullptr, nullptr, nullptr); }
  // The larger distance of the point from the field (along z) and from the analytic surface.
  double off(const Point3 &x) {
    Point3 pa;
    SplineSurfaceData::point_at(pa, Param2(x.x, x.y), field.spline());
    const double dx = x.x - ANALYTIC_CENTRE.x, dy = x.y - ANALYTIC_CENTRE.y, dz = x.z - ANALYTIC_CENTRE.z;
    const double other = kind == ANALYTIC_PLANE    ? std::fabs(x.z - PLANE_HEIGHT)
                         : kind == ANALYTIC_SPHERE ? std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - ANALYTIC_RADIUS)
                                                   : std::fabs(std::hypot(dx, dz) - ANALYTIC_RADIUS);
    return std::fmax(std::fabs(pa.z - x.z), other);
  }
};

AnalyticPair &the_analytic_pair(AnalyticKind kind) {
  static AnalyticPair pairs[3] = {AnalyticPair(ANALYTIC_PLANE), AnalyticPair(ANALYTIC_SPHERE),
                                  AnalyticPair(ANALYTIC_CYLINDER)};
  return pairs[kind];
}

// The arguments are the analytic kind and the fit tolerance's negative decimal exponent: 6 the
// kernel's, 8 where our stored curves come as close to both surfaces as the peer's.
void BM_KernelSplineAnalytic(benchmark::State &state) {
  AnalyticPair &pair = the_analytic_pair(static_cast<AnalyticKind>(state.range(0)));
  const RoadSettings road(1, std::pow(10.0, -static_cast<double>(state.range(1))));
  SurfaceIntersection *first = pair.dispatch();
  const int branches = curve_count(first);
  const double worst = spline_off(pair, first);
  lib_free_surface_intersections(&first);
  if (branches != pair.branches) {
    state.SkipWithError("not the branches expected");
    return;
  }
  for (auto _ : state) {
    SurfaceIntersection *list = pair.dispatch();
    lib_free_surface_intersections(&list);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ours_off"] = worst;
}
BENCHMARK(BM_KernelSplineAnalytic)->Name("spl/bicubic_plane")->Args({ANALYTIC_PLANE, 6})->Args({ANALYTIC_PLANE, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSplineAnalytic)->Name("spl/bicubic_sphere")->Args({ANALYTIC_SPHERE, 6})->Args({ANALYTIC_SPHERE, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSplineAnalytic)->Name("spl/bicubic_cylinder")->Args({ANALYTIC_CYLINDER, 6})->Args({ANALYTIC_CYLINDER, 8})->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT

Handle(Geom_BSplineSurface) peer_field(double (*height)(double, double)) {
  const std::vector<Point3> p = poles(height);
  TColgp_Array2OfPnt net(1, POLES, 1, POLES);
  for (int i = 0; i < POLES; ++i)
    for (int j = 0; j < POLES; ++j) net.SetValue(i + 1, j + 1, gp_Pnt(p[i * POLES + j].x, p[i * POLES + j].y, p[i * POLES + j].z));
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int k = 0; k <= SPANS; ++k) {
    knots.SetValue(k + 1, static_cast<double>(k) / SPANS);
    mults.SetValue(k + 1, k == 0 || k == SPANS ? 4 : 1);
  }
  return new Geom_BSplineSurface(net, knots, knots, mults, mults, 3, 3);
}

// The largest distance of the peer's curves, sampled, from the pair's two surfaces.
template <typename SurfacePair>
double peer_curves_off(const GeomAPI_IntSS &check, SurfacePair &pair) {
  double worst = 0.0;
  for (int c = 1; c <= check.NbLines(); ++c) {
    const Handle(Geom_Curve) curve = check.Line(c);
    for (int k = 0; k <= SAMPLES; ++k) {
      const gp_Pnt p = curve->Value(curve->FirstParameter() + (curve->LastParameter() - curve->FirstParameter()) * k / SAMPLES);
      worst = std::fmax(worst, pair.off(Point3(p.X(), p.Y(), p.Z())));
    }
  }
  return worst;
}

// The peer at tol on the same B-splines, once its answer is checked against ours (the list, which
// is freed): two branches within each other's reach.
void run_peer(benchmark::State &state, double tol, SurfaceIntersection *ours) {
  Pair &pair = the_pair();
  const Handle(Geom_BSplineSurface) a = peer_field(trough), b = peer_field(sheet);
  GeomAPI_IntSS check(a, b, tol);
  const bool agree = check.IsDone() && ssi_peer::joined_curve_count(check, 10 * TOLERANCE) == 2 &&
                     curve_count(ours) == 2 && ssi_peer::hausdorff_distance(ours, check, SAMPLES) < 10 * TOLERANCE;
  lib_free_surface_intersections(&ours);
  if (!agree) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  const double worst = peer_curves_off(check, pair);
  for (auto _ : state) {
    GeomAPI_IntSS peer(a, b, tol);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
  state.counters["peer_off"] = worst;
}

void BM_OcctSplinePair(benchmark::State &state) { run_peer(state, TOLERANCE, the_pair().intersect()); }
// The peer runs at TOLERANCE under both arguments, so that each of our runs has its peer beside it.
BENCHMARK(BM_OcctSplinePair)->Name("occt/bicubic_pair")->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

// Beside the default road, at the kernel's fit tolerance under both arguments, which only pair
// the runs with ours.
void BM_OcctSplinePairAtFitTolerance(benchmark::State &state) {
  run_peer(state, g_fit_tolerance, the_pair().dispatch());
}
// The peer on the trough and the analytic surface at the kernel's fit tolerance under both
// arguments, once its curves lie within ten tolerances of ours.
void BM_OcctSplineAnalytic(benchmark::State &state) {
  const auto kind = static_cast<AnalyticKind>(state.range(0));
  AnalyticPair &pair = the_analytic_pair(kind);
  const Handle(Geom_BSplineSurface) a = peer_field(trough);
  const gp_Pnt centre(ANALYTIC_CENTRE.x, ANALYTIC_CENTRE.y, ANALYTIC_CENTRE.z);
  Handle(Geom_Surface) b;
  if (kind == ANALYTIC_PLANE) b = new Geom_Plane(gp_Pnt(0, 0, PLANE_HEIGHT), gp_Dir(0, 0, 1));
  else if (kind == ANALYTIC_SPHERE) b = new Geom_SphericalSurface(gp_Ax3(centre, gp_Dir(0, 0, 1)), ANALYTIC_RADIUS);
  else b = new Geom_CylindricalSurface(gp_Ax3(centre, gp_Dir(0, 1, 0)), ANALYTIC_RADIUS);
  GeomAPI_IntSS check(a, b, g_fit_tolerance);
  SurfaceIntersection *ours = pair.dispatch();
  const bool agree = check.IsDone() && curve_count(ours) == pair.branches &&
                     ssi_peer::hausdorff_distance(ours, check, SAMPLES) < 10 * TOLERANCE;
  lib_free_surface_intersections(&ours);
  if (!agree) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  const double worst = peer_curves_off(check, pair);
  for (auto _ : state) {
    GeomAPI_IntSS peer(a, b, g_fit_tolerance);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
  state.counters["peer_off"] = worst;
}
BENCHMARK(BM_OcctSplineAnalytic)->Name("occt/bicubic_plane")->Args({ANALYTIC_PLANE, 6})->Args({ANALYTIC_PLANE, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctSplineAnalytic)->Name("occt/bicubic_sphere")->Args({ANALYTIC_SPHERE, 6})->Args({ANALYTIC_SPHERE, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctSplineAnalytic)->Name("occt/bicubic_cylinder")->Args({ANALYTIC_CYLINDER, 6})->Args({ANALYTIC_CYLINDER, 8})->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OcctSplinePairAtFitTolerance)
    ->Name("occt/bicubic_pair_ssi")
    ->Args({1, 6})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond);

#endif

}  // namespace
