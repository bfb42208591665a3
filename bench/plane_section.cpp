// Outlines through plane_section: a ring torus seen obliquely along a direction (marched through
// its seeded points) and a 10 x 10-span bicubic sheet seen obliquely. Where OpenCASCADE is
// installed the same surfaces and views run through Contap_Contour; before timing, every point of
// the peer's walked lines must lie within 1e-6 of one of our curves, which the counter "agree"
// reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "surfint/plane_sections/plane_section.h"

#if defined(KERNEL_BENCH_OCCT_CONTAP) && __has_include(<Contap_Contour.hxx>)
#include <Adaptor3d_TopolTool.hxx>
#include <Contap_Contour.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

// Both libraries build their torus from these two radii, so the outlines compared belong to one
// surface. MAJOR above MINOR keeps the tube clear of the axis, which makes it a ring torus.
constexpr double MAJOR = 3.0, MINOR = 1.0;
// The views are handed to both libraries as written, not scaled to unit length; this one has
// length sqrt(2).
const Vector3 TORUS_VIEW(1.0, 0.0, 1.0);
const Vector3 SHEET_VIEW(1.0, 0.2, -0.25);
constexpr int SHEET_SPANS = 10;

// Knots for a cubic on [0, 1] with every repeat written out. For 10 spans the loop gives 11 values
// from 0 to 1, and three more at each end make 17, so 0 and 1 both stand four times (degree + 1)
// and the sheet ends on its border control points.
std::vector<double> clamped_knots(int spans) {
  std::vector<double> knots(3, 0.0);
  for (int i = 0; i <= spans; ++i) knots.push_back(static_cast<double>(i) / spans);
  knots.insert(knots.end(), 3, 1.0);
  return knots;
}

// The sheet's control net: z = 0.15 sin(3 x + 1) cos(2 y) over the Greville points of [0, 1]^2.
std::vector<Point3> sheet_points() {
  const std::vector<double> knots = clamped_knots(SHEET_SPANS);
  std::vector<double> g;
  // Each abscissa is the mean of three consecutive knots: the first is 0, the second (0 + 0 + 0.1)
  // / 3 = 0.033, the third (0 + 0.1 + 0.2) / 3 = 0.1, the last 1. With these as x and y the spline
  // reproduces x = u and y = v, so only z is curved.
  for (int i = 0; i < SHEET_SPANS + 3; ++i) g.push_back((knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0);
  std::vector<Point3> points;
  // The inner loop runs over y, so the point of row i and column j sits at i * n + j; occt_sheet
  // reads the array by the same rule.
  for (const double x : g)
    for (const double y : g) points.emplace_back(x, y, 0.15 * std::sin(3.0 * x + 1.0) * std::cos(2.0 * y));
  return points;
}

SplineSurfaceDef make_sheet() {
  const std::vector<Point3> points = sheet_points();
  const std::vector<double> knots = clamped_knots(SHEET_SPANS);
  const int n = SHEET_SPANS + 3;
  // The one knot vector serves both directions. Its length must fit the control count: 13 points
  // of degree 3 need 13 + 3 + 1 = 17 knots.
  return SplineSurfaceDef(SplineSurfaceData::from_arrays(3, 0, 0, nullptr, n, 3, 0, 0, nullptr, n, points.data(),
                                                         nullptr, 0.0, static_cast<int>(knots.size()), knots.data(),
                                                         static_cast<int>(knots.size()), knots.data(),
                                                         g_direction_tolerance));
}

TorusDef make_torus() {
  const Point3 origin(0.0, 0.0, 0.0);
  const Vector3 axis(0.0, 0.0, 1.0);
  return TorusDef(&origin, &axis, MAJOR, MINOR);
}

// Times whole calls, each building the outline and giving it back. The surface is made by the
// caller, so its construction stays out of the timing.
void run_kernel(benchmark::State &state, const SurfaceDef &surface, const Vector3 &direction) {
  int curves = 0;
  for (auto _ : state) {
    SurfaceIntersection *list = plane_section_along_direction(&surface, &direction, nullptr, nullptr);
    // Reset in each pass so that the counter reports the curves of one call and not a sum over all
    // iterations.
    curves = 0;
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) ++curves;
    // Every call returns a new list, so it is released inside the loop; left until later, the
    // lists would pile up with the iteration count. The release is therefore part of the measured
    // time.
    lib_free_surface_intersections(&list);  // consumes the list: see bench/ssi_spline.cpp
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["curves"] = curves;
}

// The temporary surface lives until the whole call expression ends, so the reference held by
// run_kernel stays valid through the timed loop.
void BM_KernelTorus(benchmark::State &state) { run_kernel(state, make_torus(), TORUS_VIEW); }
void BM_KernelSheet(benchmark::State &state) { run_kernel(state, make_sheet(), SHEET_VIEW); }
BENCHMARK(BM_KernelTorus)->Name("spl/torus_outline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelSheet)->Name("spl/sheet_outline")->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT

// The centre at the origin and the z axis must stay the same as in make_torus, or the agreement
// test compares two different surfaces.
Handle(Geom_Surface) occt_torus() { return new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), MAJOR, MINOR); }

Handle(Geom_Surface) occt_sheet() {
  const std::vector<Point3> points = sheet_points();
  const int n = SHEET_SPANS + 3;
  TColgp_Array2OfPnt poles(1, n, 1, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The source array counts from 0 and the OpenCASCADE arrays from 1, hence the + 1 on both
      // indices when the pole is stored.
      const Point3 &p = points[i * n + j];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
    }
  // OpenCASCADE takes distinct knots with multiplicities where clamped_knots writes the repeats
  // out. The 11 knots with multiplicities 4, nine times 1, and 4 add up to the same 17.
  TColStd_Array1OfReal knots(1, SHEET_SPANS + 1);
  TColStd_Array1OfInteger mults(1, SHEET_SPANS + 1);
  for (int i = 0; i <= SHEET_SPANS; ++i) {
    knots.SetValue(i + 1, static_cast<double>(i) / SHEET_SPANS);
    mults.SetValue(i + 1, i == 0 || i == SHEET_SPANS ? 4 : 1);
  }
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

// The share of the peer's walked points within 1e-6 of one of our curves.
double agreement(const SurfaceDef &surface, const Handle(Geom_Surface) &peer_surface, const Vector3 &direction) {
  SurfaceIntersection *list = plane_section_along_direction(&surface, &direction, nullptr, nullptr);
  Handle(GeomAdaptor_Surface) adaptor = new GeomAdaptor_Surface(peer_surface);
  Handle(Adaptor3d_TopolTool) domain = new Adaptor3d_TopolTool(adaptor);
  Contap_Contour contour(gp_Vec(direction.x, direction.y, direction.z));
  contour.Perform(adaptor, domain);
  // If the contour is not done or has no walked line, points stays 0 and the function returns 0,
  // so a comparison that tested nothing counts as a failure in run_occt.
  int points = 0, close = 0;
  if (contour.IsDone()) {
    for (int l = 1; l <= contour.NbLines(); ++l) {
      const Contap_Line &line = contour.Line(l);
      // Only walked lines are sampled; other kinds of line are passed over and change neither
      // count.
      if (line.TypeContour() != Contap_Walking) continue;
      for (int i = 1; i <= line.NbPnts(); ++i) {
        const gp_Pnt q = line.Point(i).Value();
        const Point3 p(q.X(), q.Y(), q.Z());
        // Starts above any real distance, so with no curve to project on the point counts as
        // tested but not close.
        double best = 1e300;
        for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
          if (r->curve == nullptr) continue;
          Point3 foot;
          r->curve->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
          // The nearest foot over all our curves decides, since nothing pairs a peer line with one
          // particular curve of ours.
          best = std::fmin(best, std::hypot(p.x - foot.x, p.y - foot.y, p.z - foot.z));
        }
        ++points;
        if (best < 1e-6) ++close;
      }
    }
  }
  lib_free_surface_intersections(&list);
  return points == 0 ? 0.0 : static_cast<double>(close) / points;
}

void run_occt(benchmark::State &state, const SurfaceDef &surface, const Handle(Geom_Surface) &peer_surface,
              const Vector3 &direction) {
  const double agree = agreement(surface, peer_surface, direction);
  // Comparing with exactly 1.0 works because a count divided by itself gives exactly 1; a single
  // point out of place brings the share below it. The run then stops before its timed loop, with
  // the share still reported.
  if (agree < 1.0) {
    state.counters["agree"] = agree;
    state.SkipWithError("the peer's outline differs from ours");
    return;
  }
  const gp_Vec view(direction.x, direction.y, direction.z);
  for (auto _ : state) {
    // Adaptor, domain and contour are made anew in each pass, so the timing covers the setup as
    // well as the walk. Only the Geom surface is shared between passes.
    Handle(GeomAdaptor_Surface) adaptor = new GeomAdaptor_Surface(peer_surface);
    Handle(Adaptor3d_TopolTool) domain = new Adaptor3d_TopolTool(adaptor);
    Contap_Contour contour(view);
    contour.Perform(adaptor, domain);
    benchmark::DoNotOptimize(contour.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = agree;
}

void BM_OcctTorus(benchmark::State &state) { run_occt(state, make_torus(), occt_torus(), TORUS_VIEW); }
void BM_OcctSheet(benchmark::State &state) { run_occt(state, make_sheet(), occt_sheet(), SHEET_VIEW); }
BENCHMARK(BM_OcctTorus)->Name("occt/torus_outline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OcctSheet)->Name("occt/sheet_outline")->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
