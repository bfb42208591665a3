// A 20-span cubic B-spline curve through csi_intersect against a ring torus, a cylinder and a
// plane, the record list included. The curve runs along x, waving across the plane z = 0.1 at
// every span and through the cylinder of radius 1 and the torus of radii 2 and 0.5 about z. Where
// OpenCASCADE is installed the same curve and surfaces run through GeomAPI_IntCS; before timing,
// its points must match ours, both ways within 1e-9, which the counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"

#if defined(KERNEL_BENCH_OCCT) && __has_include(<GeomAPI_IntCS.hxx>)
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax3.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int SPANS = 20;
constexpr int DEGREE = 3;
// A clamped cubic with simple inner knots has one pole per span plus the degree: 20 + 3 = 23.
constexpr int POLES = SPANS + DEGREE;
// An absolute distance in model units; a pair exactly this far apart does not match.
constexpr double AGREEMENT = 1e-9;

enum Target { TORUS, CYLINDER, PLANE };

Point3 pole(int i) {
  return Point3(-3.0 + 6.0 * i / (POLES - 1), 0.3 * std::sin(1.7 * i), (i % 2 == 0 ? 0.5 : -0.3));
}

// The uniform clamped knots: the span ends 0, 1/20, ..., 1.
double span_end(int i) { return static_cast<double>(i) / SPANS; }

const SplineCurveDef &kernel_curve() {
  static const SplineCurveDef curve = [] {
    std::vector<Point3> points;
    for (int i = 0; i < POLES; ++i) points.push_back(pole(i));
    std::vector<double> knots;
    // Three zeros here and the first span end make the four equal knots of a clamped cubic, and
    // likewise at 1. The total is 3 + 21 + 3 = 27, the 23 poles plus degree plus one.
    for (int i = 0; i < DEGREE; ++i) knots.push_back(0.0);
    for (int i = 0; i <= SPANS; ++i) knots.push_back(span_end(i));
    for (int i = 0; i < DEGREE; ++i) knots.push_back(1.0);
    return SplineCurveDef(SplineCurveData::from_arrays(DEGREE, 0, 0, 0, POLES, points.data(), nullptr, 0.0,
                                                       static_cast<int>(knots.size()), knots.data(),
                                                       g_numeric_tolerance, nullptr),
                          0.0, nullptr, nullptr, nullptr, nullptr);
  }();
  return curve;
}

// The dimensions here must stay equal to those in occt_surface; a change on one side alone shows
// up as a fall in "agree".
struct Surfaces {
  TorusDef torus;
  ConeDef cylinder;
  PlaneDef plane;
  Surfaces() {
    const Point3 origin(0, 0, 0), root(0, 0, 0.1);
    const Vector3 up(0, 0, 1), x(1, 0, 0);
    const UnitVector3 axis(0, 0, 1);
    torus = TorusDef(&origin, &up, 2.0, 0.5);
    cylinder = ConeDef(&origin, &axis, &x, 1.0, 1.0, 0.0, 1.0);
    plane = PlaneDef(&root, &up);
  }
  // The pointer refers to a member, so it lives as long as this object, which for surfaces() is
  // the whole program. The casts give the conditional's branches a common type, as pointers to
  // unrelated derived classes have none.
  const SurfaceDef *of(Target t) const {
    return t == TORUS ? static_cast<const SurfaceDef *>(&torus)
                      : (t == CYLINDER ? static_cast<const SurfaceDef *>(&cylinder) : &plane);
  }
};

const Surfaces &surfaces() {
  static const Surfaces s;
  return s;
}

// An untimed run that yields only the positions. They are copied out before the list is freed,
// since the records go with it; a null list gives an empty vector.
std::vector<Point3> kernel_points(Target target) {
  const SplineCurveDef &curve = kernel_curve();
  CurveBounds bounds(&curve, nullptr, nullptr);
  IntersectionPoint *list = csi_intersect(&curve, surfaces().of(target), &bounds, nullptr);
  std::vector<Point3> points;
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) points.push_back(r->position);
  lib_free_intersection_points(list);
  return points;
}

void run_kernel(benchmark::State &state, Target target) {
  const SplineCurveDef &curve = kernel_curve();
  const SurfaceDef *surface = surfaces().of(target);
  for (auto _ : state) {
    // The bounds are made anew for each call and the list is freed inside the loop, so the time
    // covers the setup and release of one intersection as well as the search.
    CurveBounds bounds(&curve, nullptr, nullptr);
    IntersectionPoint *list = csi_intersect(&curve, surface, &bounds, nullptr);
    benchmark::DoNotOptimize(list);
    lib_free_intersection_points(list);
  }
  state.SetItemsProcessed(state.iterations());
  // Counted by a separate intersection after the loop, so walking the list adds nothing to the
  // timing.
  state.counters["points"] = static_cast<double>(kernel_points(target).size());
}

// Google Benchmark registers a function that takes only the state, so each target gets its own
// wrapper. KERNEL_CASE(TORUS, "cubic_torus") defines BM_Kernel_TORUS and names it
// "spl/cubic_torus". The macro ends in its own semicolon, so its uses have none.
#define KERNEL_CASE(target, name)                                                 \
  void BM_Kernel_##target(benchmark::State &state) { run_kernel(state, target); } \
  BENCHMARK(BM_Kernel_##target)->Name("spl/" name);
KERNEL_CASE(TORUS, "cubic_torus")
KERNEL_CASE(CYLINDER, "cubic_cylinder")
KERNEL_CASE(PLANE, "cubic_plane")

#ifdef BENCH_WITH_OCCT

Handle(Geom_BSplineCurve) occt_curve() {
  TColgp_Array1OfPnt poles(1, POLES);
  for (int i = 0; i < POLES; ++i) {
    const Point3 p = pole(i);
    poles.SetValue(i + 1, gp_Pnt(p.x, p.y, p.z));
  }
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, span_end(i));
    // The same knots as kernel_curve in OpenCASCADE's form, distinct values with multiplicities: 4
    // + 19 + 4 = 27.
    mults.SetValue(i + 1, i == 0 || i == SPANS ? DEGREE + 1 : 1);
  }
  return new Geom_BSplineCurve(poles, knots, mults, DEGREE);
}

Handle(Geom_Surface) occt_surface(Target target) {
  const gp_Ax3 frame(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
  switch (target) {
    case TORUS: return new Geom_ToroidalSurface(frame, 2.0, 0.5);
    case CYLINDER: return new Geom_CylindricalSurface(frame, 1.0);
    default: return new Geom_Plane(gp_Pnt(0, 0, 0.1), gp_Dir(0, 0, 1));
  }
}

// Any point within the tolerance will do, and points are not used up: two close points may match
// the same one. An empty list matches nothing.
bool near_one_of(const Point3 &p, const std::vector<Point3> &points) {
  for (const Point3 &q : points) {
    Vector3 d;
    if (vec3_length(point3_diff(d, p, q)) < AGREEMENT) return true;
  }
  return false;
}

void run_occt(benchmark::State &state, Target target) {
  const Handle(Geom_BSplineCurve) curve = occt_curve();
  const Handle(Geom_Surface) surface = occt_surface(target);
  // Before timing: the same points both ways.
  const std::vector<Point3> ours = kernel_points(target);
  std::vector<Point3> theirs;
  {
    GeomAPI_IntCS answer(curve, surface);
    // Points are numbered from 1. If the intersection did not finish, the list stays empty and the
    // kernel's points count as unmatched.
    for (int i = 1; answer.IsDone() && i <= answer.NbPoints(); ++i) {
      const gp_Pnt p = answer.Point(i);
      theirs.emplace_back(p.X(), p.Y(), p.Z());
    }
  }
  // Counting from both sides makes a point found by only one library lower the score. If the
  // kernel has 20 points and the peer 19 of them, 19 + 19 = 38 of 39 match, about 0.974; counting
  // the peer's points alone would give 1.
  int matched = 0;
  for (const Point3 &p : theirs) matched += near_one_of(p, ours) ? 1 : 0;
  for (const Point3 &p : ours) matched += near_one_of(p, theirs) ? 1 : 0;
  const double total = static_cast<double>(theirs.size() + ours.size());
  for (auto _ : state) {
    GeomAPI_IntCS answer(curve, surface);
    benchmark::DoNotOptimize(answer.NbPoints());
  }
  state.SetItemsProcessed(state.iterations());
  // When neither library finds a point they agree, and the test also avoids dividing zero by zero.
  state.counters["agree"] = total > 0 ? matched / total : 1.0;
  state.counters["points"] = static_cast<double>(theirs.size());
}

#define OCCT_CASE(target, name)                                               \
  void BM_Occt_##target(benchmark::State &state) { run_occt(state, target); } \
  BENCHMARK(BM_Occt_##target)->Name("occt/" name);
OCCT_CASE(TORUS, "cubic_torus")
OCCT_CASE(CYLINDER, "cubic_cylinder")
OCCT_CASE(PLANE, "cubic_plane")

#endif

}  // namespace
