// Point projection onto a surface of revolution of a cubic profile, through the surface
// definition as the rest of the kernel calls it (the foot on the spline, refined on the exact
// surface). Where OpenCASCADE is installed, the same profile revolved as a
// Geom_SurfaceOfRevolution is projected with GeomAPI_ProjectPointOnSurf in the same program; its
// distances are checked against the kernel's before it is timed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/spline/revolved_spline_surface_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "spline/curves/spline_curve_data.h"

#if defined(KERNEL_BENCH_OCCT_REVOLVED) && __has_include(<GeomAPI_ProjectPointOnSurf.hxx>)
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int PROJECTIONS = 20000;
constexpr int POLES = 5;
// The clamped cubic's knots: one inner knot at 0.5.
const double k_knots[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
const Point3 k_poles[POLES] = {
    {1, 0, 0}, {1.6, 0, 0.4}, {0.8, 0, 1.0}, {1.4, 0, 1.6}, {1.0, 0, 2.0}};
const Point3 k_axis_point(0, 0, 0);
const UnitVector3 k_axis_direction(0, 0, 1);

// Points around the surface: radii 0.3 to 2.5 from the axis at every angle, heights a little
// beyond the profile's ends.
const std::vector<Point3> &targets() {
  static const std::vector<Point3> points = [] {
    std::vector<Point3> out;
    unsigned long long state = 20261227;
    auto next = [&state]() {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < PROJECTIONS; ++i) {
      const double r = 0.3 + 2.2 * next(), a = 6.283185307179586 * next(), z = -0.3 + 2.6 * next();
      out.emplace_back(r * std::cos(a), r * std::sin(a), z);
    }
    return out;
  }();
  return points;
}

SplineSurfaceDef kernel_surface() {
  SplineCurveData *data = SplineCurveData::from_arrays(3, 0, 0, 0, POLES, k_poles, nullptr, 0.0, 9,
                                                       k_knots, g_direction_tolerance, nullptr);
  const SplineCurveDef profile(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  return SplineSurfaceDef(
      new RevolvedSplineSurfaceImpl(&profile, &k_axis_point, &k_axis_direction, nullptr, nullptr));
}

double kernel_distance(const SplineSurfaceDef &surface, const Point3 &p) {
  Point3 foot;
  surface.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  return std::sqrt((p.x - foot.x) * (p.x - foot.x) + (p.y - foot.y) * (p.y - foot.y) +
                   (p.z - foot.z) * (p.z - foot.z));
}

void BM_KernelRevolvedProjection(benchmark::State &state) {
  const SplineSurfaceDef surface = kernel_surface();
  const std::vector<Point3> &points = targets();
  for (auto _ : state) {
    for (const Point3 &p : points) {
      Point3 foot;
      Param2 uv;
      surface.project_point(&p, &foot, nullptr, nullptr, nullptr, &uv);
      benchmark::DoNotOptimize(foot);
    }
  }
  state.SetItemsProcessed(state.iterations() * PROJECTIONS);
}
BENCHMARK(BM_KernelRevolvedProjection)
    ->Name("spl/project_point_revolved_cubic")
    ->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT
Handle(Geom_SurfaceOfRevolution) occt_surface() {
  TColgp_Array1OfPnt poles(1, POLES);
  for (int i = 0; i < POLES; ++i)
    poles.SetValue(i + 1, gp_Pnt(k_poles[i].x, k_poles[i].y, k_poles[i].z));
  TColStd_Array1OfReal knots(1, 3);
  TColStd_Array1OfInteger mults(1, 3);
  knots.SetValue(1, 0.0);
  knots.SetValue(2, 0.5);
  knots.SetValue(3, 1.0);
  mults.SetValue(1, 4);
  mults.SetValue(2, 1);
  mults.SetValue(3, 4);
  Handle(Geom_BSplineCurve) profile = new Geom_BSplineCurve(poles, knots, mults, 3);
  const gp_Ax1 axis(gp_Pnt(k_axis_point.x, k_axis_point.y, k_axis_point.z),
                    gp_Dir(k_axis_direction.x, k_axis_direction.y, k_axis_direction.z));
  return new Geom_SurfaceOfRevolution(profile, axis);
}

void BM_OcctRevolvedProjection(benchmark::State &state) {
  Handle(Geom_SurfaceOfRevolution) surface = occt_surface();
  const std::vector<Point3> &points = targets();
  // The kernel's distance is never more than the peer's (the peer may miss the nearest foot at
  // a boundary, never the kernel beat it by more than round-off); checked before timing.
  {
    const SplineSurfaceDef mine = kernel_surface();
    int agreed = 0, farther = 0, worse = 0;
    for (const Point3 &p : points) {
      GeomAPI_ProjectPointOnSurf projector(gp_Pnt(p.x, p.y, p.z), surface);
      if (projector.NbPoints() == 0) continue;
      const double peer = projector.LowerDistance(), kernel = kernel_distance(mine, p);
      if (std::fabs(peer - kernel) <= 1e-9)
        ++agreed;
      else if (peer > kernel)
        ++farther;
      else
        ++worse;
    }
    state.counters["agree"] = static_cast<double>(agreed) / PROJECTIONS;
    state.counters["peer_farther"] = static_cast<double>(farther) / PROJECTIONS;
    if (worse != 0) {
      state.SkipWithError("the kernel's foot is farther than the peer's");
      return;
    }
  }
  for (auto _ : state) {
    for (const Point3 &p : points) {
      GeomAPI_ProjectPointOnSurf projector(gp_Pnt(p.x, p.y, p.z), surface);
      if (projector.NbPoints() > 0) benchmark::DoNotOptimize(projector.LowerDistance());
    }
  }
  state.SetItemsProcessed(state.iterations() * PROJECTIONS);
}
BENCHMARK(BM_OcctRevolvedProjection)
    ->Name("occt/project_point_revolved_cubic")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
