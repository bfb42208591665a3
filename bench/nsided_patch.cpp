// N-sided patches: the evaluation with first and second derivatives at points spread over the
// domain, and the inversion of points just off the patch, for n = 3 to 12. The patch is a spherical n-gon with great-circle arc sides, one of
// them with an apex. No peer evaluates this surface, so only the kernel is timed there. The
// approximation of a 5- and an 8-sided patch by one bicubic spline runs beside OpenCASCADE's
// plate surface through the same arcs with its spline approximation at the same tolerance (a
// different method, compared for speed), and one grid of it beside GeomAPI_PointsToBSplineSurface
// interpolating the same sampled grid of the same patch, each reporting how far its surface is
// from the arcs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/patch_grid_extension.h"
#include "runtime/values/interval.h"
#include "spline/surfaces/spline_surface_data.h"

#ifdef KERNEL_BENCH_OCCT_PLATE
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomPlate_BuildPlateSurface.hxx>
#include <GeomPlate_CurveConstraint.hxx>
#include <GeomPlate_MakeApprox.hxx>
#include <GeomPlate_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <gp_Ax2.hxx>
#endif

namespace {

constexpr int PARAMS = 1024;  // a power of two: the index wraps with a mask

Point3 on_sphere(double theta, double phi) {
  return Point3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
}

std::vector<Point3> spherical_corners(int n) {
  std::vector<Point3> p;
  for (int k = 0; k < n; ++k)
    p.push_back(on_sphere(0.6 + 0.1 * std::cos(2.0 * k), 2.0 * std::numbers::pi * k / n));
  return p;
}

std::unique_ptr<NSidedPatch> spherical_patch(int n) {
  auto patch = std::make_unique<NSidedPatch>(n);
  const std::vector<Point3> p = spherical_corners(n);
  const Point3 centre(0, 0, 0), apex(0, 0, 1.5);
  for (int k = 0; k < n; ++k) {
    const Point3 &a = p[k], &b = p[(k + 1) % n];
    const Vector3 va(a.x, a.y, a.z), vb(b.x, b.y, b.z);
    const UnitVector3 normal(Vector3(va.y * vb.z - va.z * vb.y, va.z * vb.x - va.x * vb.z,
                                     va.x * vb.y - va.y * vb.x));
    const EllipseDef arc(&centre, &normal, &va, 1.0, 1.0);
    const double angle = std::acos(va.x * vb.x + va.y * vb.y + va.z * vb.z);
    patch->set_side_kind2(k, &arc, 0.0, angle, 0, k == 0 ? 1 : 0, &apex, 1.0);
  }
  return patch;
}

// Points inside the inscribed circle, spread by a fixed sequence.
std::vector<Param2> domain_points() {
  std::vector<Param2> points;
  unsigned long long state = 13572468;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int k = 0; k < PARAMS; ++k) {
    const double r = 0.98 * std::sqrt(next()), a = 2.0 * std::numbers::pi * next();
    points.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  return points;
}

void BM_PatchEvaluateSecond(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const auto patch = spherical_patch(n);
  const std::vector<Param2> points = domain_points();
  Point3 p;
  Vector3 d1[2], d2[3];
  patch->evaluate(&points[0], &p, d1, d2);  // the corner preparation is not timed
  int k = 0;
  for (auto _ : state) {
    patch->evaluate(&points[k], &p, d1, d2);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(d2[1]);
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PatchEvaluateSecond)
    ->Name("nsided/evaluate_second_derivatives")
    ->DenseRange(3, 12)
    ->Unit(benchmark::kMicrosecond);

// Points OFFSET off the patch along its normal at the domain points: their inversion should
// find the domain point again.
constexpr double OFFSET = 0.02;

void BM_PatchInvert(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const auto patch = spherical_patch(n);
  const std::vector<Param2> params = domain_points();
  std::vector<Point3> targets;
  for (const Param2 &uv : params) {
    Point3 p;
    Vector3 d1[2];
    patch->evaluate(&uv, &p, d1, nullptr);
    UnitVector3 normal;
    vec3_normalise(normal, Vector3(d1[0].y * d1[1].z - d1[0].z * d1[1].y,
                                   d1[0].z * d1[1].x - d1[0].x * d1[1].z,
                                   d1[0].x * d1[1].y - d1[0].y * d1[1].x));
    targets.emplace_back(p.x + OFFSET * normal.x, p.y + OFFSET * normal.y, p.z + OFFSET * normal.z);
  }
  // The answers are checked before the timing: a foot farther than OFFSET from its target is a
  // local foot the iteration settled on instead of the nearest point; their share is reported.
  int missed = 0;
  for (const Point3 &target : targets) {
    Param2 uv;
    patch->param_of_point(&uv, &target, nullptr);
    Point3 foot;
    patch->evaluate(&uv, &foot, nullptr, nullptr);
    if (std::hypot(target.x - foot.x, target.y - foot.y, target.z - foot.z) > OFFSET + 1e-9)
      ++missed;
  }
  state.counters["missed_share"] = static_cast<double>(missed) / PARAMS;
  int k = 0;
  for (auto _ : state) {
    Param2 uv;
    patch->param_of_point(&uv, &targets[k], nullptr);
    benchmark::DoNotOptimize(uv);
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PatchInvert)->Name("nsided/invert_point")->DenseRange(3, 12)->Unit(benchmark::kMicrosecond);

constexpr double FIT_TOLERANCE = 1e-4;
constexpr int BOUNDARY_SAMPLES = 50;  // per side

// The great-circle arc from corner k to corner k + 1 at fraction f.
Point3 on_arc(const std::vector<Point3> &p, int k, double f) {
  const Point3 &a = p[k], &b = p[(k + 1) % p.size()];
  const double angle = std::acos(a.x * b.x + a.y * b.y + a.z * b.z);
  const double wa = std::sin((1.0 - f) * angle) / std::sin(angle), wb = std::sin(f * angle) / std::sin(angle);
  return Point3(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z);
}

void BM_PatchFitSpline(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const auto patch = spherical_patch(n);
  // The answer first: the largest distance from the arcs to the fitted spline.
  SplineSurfaceData *fit = patch->fit_spline(FIT_TOLERANCE, nullptr, 0, -1.0);
  if (fit == nullptr) {
    state.SkipWithError("no fit within the attempt limit");
    return;
  }
  const std::vector<Point3> corners = spherical_corners(n);
  double worst = 0.0;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i <= BOUNDARY_SAMPLES; ++i) {
      const Point3 target = on_arc(corners, k, static_cast<double>(i) / BOUNDARY_SAMPLES);
      Point3 foot;
      SplineSurfaceData::invert_point(target, fit, &foot, nullptr, nullptr, nullptr);
      worst = std::max(worst, std::hypot(target.x - foot.x, target.y - foot.y, target.z - foot.z));
    }
  state.counters["boundary_deviation"] = worst;
  state.counters["grid"] = patch->fit_option;
  for (auto _ : state) benchmark::DoNotOptimize(patch->fit_spline(FIT_TOLERANCE, nullptr, 0, -1.0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PatchFitSpline)->Name("spl/nsided_fit_spline")->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);

// The largest distance from the arcs to a spline surface, by the kernel's inversion on it.
double arc_deviation(const std::vector<Point3> &corners, SplineSurfaceData *fit) {
  double worst = 0.0;
  const int n = static_cast<int>(corners.size());
  for (int k = 0; k < n; ++k)
    for (int i = 0; i <= BOUNDARY_SAMPLES; ++i) {
      const Point3 target = on_arc(corners, k, static_cast<double>(i) / BOUNDARY_SAMPLES);
      Point3 foot;
      SplineSurfaceData::invert_point(target, fit, &foot, nullptr, nullptr, nullptr);
      worst = std::max(worst, std::hypot(target.x - foot.x, target.y - foot.y, target.z - foot.z));
    }
  return worst;
}

// One grid of the fit without its deviation estimate: the sampling and the interpolation of the
// grid the fit above settles on, the work the peer below is given the same grid for.
void BM_PatchFitOnGrid(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const auto patch = spherical_patch(n);
  if (patch->fit_spline(FIT_TOLERANCE, nullptr, 0, -1.0) == nullptr) {
    state.SkipWithError("no fit within the attempt limit");
    return;
  }
  const int b = patch->fit_option;
  state.counters["grid"] = b;
  double deviation = 0.0;
  SplineSurfaceData *fit = patch->fit_on_grid(FIT_TOLERANCE, b, 0, &deviation);
  state.counters["boundary_deviation"] = arc_deviation(spherical_corners(n), fit);
  SplineSurfaceData::destroy(&fit);
  for (auto _ : state) {
    deviation = 0.0;
    fit = patch->fit_on_grid(FIT_TOLERANCE, b, 0, &deviation);
    benchmark::DoNotOptimize(fit);
    SplineSurfaceData::destroy(&fit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PatchFitOnGrid)
    ->Name("spl/nsided_fit_on_grid")
    ->Arg(5)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

#ifdef KERNEL_BENCH_OCCT_PLATE
Handle(Geom_BSplineSurface) occt_plate(const std::vector<Point3> &p, double *boundary_error) {
  const int n = static_cast<int>(p.size());
  GeomPlate_BuildPlateSurface builder(3, 15, 2);
  for (int k = 0; k < n; ++k) {
    const Point3 &a = p[k], &b = p[(k + 1) % n];
    const gp_Vec va(a.x, a.y, a.z), vb(b.x, b.y, b.z);
    const gp_Ax2 axes(gp_Pnt(0, 0, 0), gp_Dir(va.Crossed(vb)), gp_Dir(va));
    Handle(Geom_Circle) circle = new Geom_Circle(axes, 1.0);
    Handle(GeomAdaptor_Curve) arc = new GeomAdaptor_Curve(circle, 0.0, va.Angle(vb));
    builder.Add(new GeomPlate_CurveConstraint(arc, 0));
  }
  builder.Perform();
  if (!builder.IsDone()) return nullptr;
  GeomPlate_MakeApprox approx(builder.Surface(), FIT_TOLERANCE, 1, 8, FIT_TOLERANCE * 10.0, 0);
  if (boundary_error != nullptr) *boundary_error = builder.G0Error();
  return approx.Surface();
}

void BM_OcctPlate(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<Point3> corners = spherical_corners(n);
  double plate_error = 0.0;
  Handle(Geom_BSplineSurface) surface = occt_plate(corners, &plate_error);
  if (surface.IsNull()) {
    state.SkipWithError("no plate surface");
    return;
  }
  double worst = 0.0;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i <= BOUNDARY_SAMPLES; ++i) {
      const Point3 t = on_arc(corners, k, static_cast<double>(i) / BOUNDARY_SAMPLES);
      GeomAPI_ProjectPointOnSurf projection(gp_Pnt(t.x, t.y, t.z), surface);
      if (projection.NbPoints() > 0) worst = std::max(worst, projection.LowerDistance());
    }
  state.counters["boundary_deviation"] = worst;
  state.counters["plate_g0_error"] = plate_error;
  for (auto _ : state) benchmark::DoNotOptimize(occt_plate(corners, nullptr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctPlate)
    ->Name("occt_plate/nsided_fit_spline")
    ->Arg(5)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

// The same patch surface on the same grid: the kernel's sampled grid at the count its fit settles
// on (the patch inside the n-gon, its extension outside), interpolated by
// GeomAPI_PointsToBSplineSurface as a C2 bicubic. The peer is handed the grid; the kernel's arms
// above sample it themselves.
std::vector<Point3> patch_grid(NSidedPatch &patch, int b) {
  Interval u_box, v_box;
  patch.u_range(&u_box);
  patch.v_range(&v_box);
  auto params = [b](const Interval &range) {
    std::vector<double> out(b + 4);
    for (int i = 0; i < b; ++i) out[i + 2] = range.low + i * range.length() / (b - 1);
    out[0] = out[1] = out[2];
    out[b + 2] = out[b + 3] = out[b + 1];
    return out;
  };
  std::vector<double> u_array = params(u_box), v_array = params(v_box);
  double *u = u_array.data() + 2, *v = v_array.data() + 2;
  std::vector<Interval> rows(b), columns(b);
  for (int i = 0; i < b; ++i) {
    patch.u_span_at(&rows[i], v[i]);
    patch.v_span_at(&columns[i], u[i]);
  }
  std::vector<Point3> row_grid(static_cast<size_t>(b) * b), column_grid(row_grid.size());
  std::vector<Vector3> row_ends(2 * b), column_ends(2 * b);
  double tol_out = 0.0;
  patch.sample_pass(b, b, 0, u, v, rows.data(), 0.5 * FIT_TOLERANCE, nullptr, row_grid.data(),
                    row_ends.data(), &tol_out);
  patch.sample_pass(b, b, 0, v, u, columns.data(), 0.5 * FIT_TOLERANCE, row_grid.data(),
                    column_grid.data(), column_ends.data(), &tol_out);
  patch_blend_outside(b, b, 0, row_grid.data(), column_grid.data(), u, v, rows.data(),
                      columns.data(), FIT_TOLERANCE, &tol_out);
  return row_grid;
}

Handle(Geom_BSplineSurface) occt_grid_fit(const TColgp_Array2OfPnt &points) {
  GeomAPI_PointsToBSplineSurface fit;
  fit.Interpolate(points);
  return fit.IsDone() ? fit.Surface() : nullptr;
}

void BM_OcctPointsToBSpline(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const auto patch = spherical_patch(n);
  if (patch->fit_spline(FIT_TOLERANCE, nullptr, 0, -1.0) == nullptr) {
    state.SkipWithError("no kernel fit to take the grid from");
    return;
  }
  const int b = patch->fit_option;
  patch->side_params();
  const std::vector<Point3> grid = patch_grid(*patch, b);
  // Row r of the grid is v_r: the peer's first index runs along u.
  TColgp_Array2OfPnt points(1, b, 1, b);
  for (int r = 0; r < b; ++r)
    for (int c = 0; c < b; ++c) {
      const Point3 &p = grid[static_cast<size_t>(r) * b + c];
      points.SetValue(c + 1, r + 1, gp_Pnt(p.x, p.y, p.z));
    }
  Handle(Geom_BSplineSurface) surface = occt_grid_fit(points);
  if (surface.IsNull()) {
    state.SkipWithError("no interpolation");
    return;
  }
  // The answers before the timing: at every arc sample both surfaces lie within the tolerance.
  const std::vector<Point3> corners = spherical_corners(n);
  double worst = 0.0;
  int agreeing = 0, samples = 0;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i <= BOUNDARY_SAMPLES; ++i, ++samples) {
      const Point3 t = on_arc(corners, k, static_cast<double>(i) / BOUNDARY_SAMPLES);
      GeomAPI_ProjectPointOnSurf projection(gp_Pnt(t.x, t.y, t.z), surface);
      const double peer = projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300;
      worst = std::max(worst, peer);
      Point3 foot;
      SplineSurfaceData::invert_point(t, patch->spline, &foot, nullptr, nullptr, nullptr);
      const double ours = std::hypot(t.x - foot.x, t.y - foot.y, t.z - foot.z);
      if (peer <= FIT_TOLERANCE && ours <= FIT_TOLERANCE) ++agreeing;
    }
  state.counters["boundary_deviation"] = worst;
  state.counters["agree"] = static_cast<double>(agreeing) / samples;
  state.counters["grid"] = b;
  for (auto _ : state) benchmark::DoNotOptimize(occt_grid_fit(points));
  state.SetItemsProcessed(state.iterations());
}
// Beside the whole fit and beside its one grid.
BENCHMARK(BM_OcctPointsToBSpline)
    ->Name("occt/nsided_fit_spline")
    ->Arg(5)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctPointsToBSpline)
    ->Name("occt/nsided_fit_on_grid")
    ->Arg(5)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
