// Skinning 4 to 32 compatible 20-span cubics. Where OpenCASCADE is installed the same sections
// run through GeomFill_SectionGenerator and GeomFill_AppSurf. Before timing, each surface is
// measured against the sections it should pass through (its "error"), and the kernel's surface,
// sampled on a grid, against the peer's (their largest distance, "surface_distance"); the peer
// agrees when both pass through the sections.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_OCCT_SKIN) && __has_include(<GeomFill_AppSurf.hxx>)
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomFill_AppSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <GeomFill_Line.hxx>
#include <GeomFill_SectionGenerator.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int SPANS = 20;
constexpr int POINTS = SPANS + 3;
// Samples along each section, and of the kernel's surface in each direction.
constexpr int SECTION_SAMPLES = 4 * SPANS;
constexpr int GRID_SAMPLES = 40;
// The distance within which a surface passes through its sections.
constexpr double SECTION_TOLERANCE = 1.0e-6;

// count sections over the knots 0 .. SPANS, wavy and moving along z, linked as a ring.
struct Sections {
  std::vector<SplCurve *> curves;
  explicit Sections(int count) {
    std::vector<double> knots;
    for (int i = 0; i <= SPANS; ++i) knots.push_back(i);
    for (int k = 0; k < count; ++k) {
      std::vector<double> pts;
      for (int i = 0; i < POINTS; ++i) {
        pts.push_back(i);
        pts.push_back(std::sin(0.5 * i + 0.3 * k));
        pts.push_back(k + 0.2 * std::cos(0.7 * i));
      }
      curves.push_back(spl_curve_from_arrays(3, 0, 3, SPANS, 1, 0, pts.data(), knots.data()));
    }
    for (int k = 0; k < count; ++k) {
      curves[k]->next = curves[(k + 1) % count];
      curves[k]->prev = curves[(k + count - 1) % count];
    }
  }
  ~Sections() {
    for (SplCurve *&c : curves) {
      c->next = c->prev = c;
      spl_curve_destroy(&c);
    }
  }
};

SplSurface *kernel_skin(const Sections &sections) {
  int status = 0;
  return spl_surf_skin_curves(static_cast<int>(sections.curves.size()), sections.curves[0], 1.0e-12, 0, 0, 1, 1,
                              &status);
}

// The kernel's surface at (u, v), its cursor moved to the span first.
void kernel_point(SplSurface *surface, double u, double v, double *point) {
  spl_surf_locate(u, v, surface);
  spl_surf_eval_point(u, v, surface, point);
}

// Samples of section k at the parameters along it.
template <class Visit>
void for_section_samples(const Sections &sections, Visit visit) {
  for (size_t k = 0; k < sections.curves.size(); ++k)
    for (int i = 0; i <= SECTION_SAMPLES; ++i) {
      const double t = SPANS * double(i) / SECTION_SAMPLES;
      double point[3];
      spl_curve_point_checked(t, sections.curves[k], point);
      visit(k, t, point);
    }
}

// The kernel's surface against the sections: each is the iso-curve at its chord-length parameter
// across, the mean distance of corresponding control points accumulated over [0, 1].
double kernel_section_error(const Sections &sections, SplSurface *surface) {
  std::vector<double> across{0.0};
  for (size_t k = 1; k < sections.curves.size(); ++k) {
    double sum = 0.0;
    SplCurveNode *a = sections.curves[k - 1]->first_node, *b = sections.curves[k]->first_node;
    for (int i = 0; i < POINTS; ++i, a = a->next, b = b->next)
      sum += std::hypot(a->point[0] - b->point[0], a->point[1] - b->point[1], a->point[2] - b->point[2]);
    across.push_back(across.back() + sum / POINTS);
  }
  double worst = 0.0;
  for_section_samples(sections, [&](size_t k, double t, const double *point) {
    double on_surface[3];
    kernel_point(surface, t, across[k] / across.back(), on_surface);
    worst = std::max(worst, std::hypot(on_surface[0] - point[0], on_surface[1] - point[1], on_surface[2] - point[2]));
  });
  return worst;
}

void BM_KernelSkinCurves(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Sections sections(count);
  {
    SplSurface *s = kernel_skin(sections);
    if (s == nullptr) {
      state.SkipWithError("skinning failed");
      return;
    }
    state.counters["error"] = kernel_section_error(sections, s);
    spl_surf_destroy(&s);
  }
  for (auto _ : state) {
    int status = 0;
    SplSurface *s = spl_surf_skin_curves(count, sections.curves[0], 1.0e-12, 0, 0, 1, 1, &status);
    if (s == nullptr) {
      state.SkipWithError("skinning failed");
      return;
    }
    spl_surf_destroy(&s);
  }
}
BENCHMARK(BM_KernelSkinCurves)->Name("spl/skin_sections")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

#ifdef BENCH_WITH_OCCT
Handle(Geom_BSplineCurve) occt_curve(SplCurve *c) {
  TColgp_Array1OfPnt poles(1, POINTS);
  SplCurveNode *n = c->first_node;
  for (int i = 1; i <= POINTS; ++i, n = n->next) poles.SetValue(i, gp_Pnt(n->point[0], n->point[1], n->point[2]));
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, i);
    mults.SetValue(i + 1, i == 0 || i == SPANS ? 4 : 1);
  }
  return new Geom_BSplineCurve(poles, knots, mults, 3);
}

// The peer's skin, null where it fails.
Handle(Geom_BSplineSurface) occt_skin(const std::vector<Handle(Geom_BSplineCurve)> &curves) {
  GeomFill_SectionGenerator generator;
  for (const auto &c : curves) generator.AddCurve(c);
  generator.Perform(1.0e-9);
  Handle(GeomFill_Line) line = new GeomFill_Line(static_cast<int>(curves.size()));
  GeomFill_AppSurf app(2, 8, 1.0e-7, 1.0e-7, 0);
  app.Perform(line, generator);
  if (!app.IsDone()) return nullptr;
  return new Geom_BSplineSurface(app.SurfPoles(), app.SurfWeights(), app.SurfUKnots(), app.SurfVKnots(),
                                 app.SurfUMults(), app.SurfVMults(), app.UDegree(), app.VDegree());
}

double distance_to(GeomAPI_ProjectPointOnSurf &projector, const double *point) {
  projector.Perform(gp_Pnt(point[0], point[1], point[2]));
  return projector.NbPoints() > 0 ? projector.LowerDistance() : 1e300;
}

// The peer's surface against the sections, and the kernel's against the peer's.
void compare_with_kernel(benchmark::State &state, const Sections &sections, const Handle(Geom_BSplineSurface) & peer) {
  GeomAPI_ProjectPointOnSurf projector;
  double u0, u1, v0, v1;
  peer->Bounds(u0, u1, v0, v1);
  projector.Init(peer, u0, u1, v0, v1);
  double peer_error = 0.0;
  for_section_samples(sections, [&](size_t, double, const double *point) {
    peer_error = std::max(peer_error, distance_to(projector, point));
  });
  SplSurface *ours = kernel_skin(sections);
  double surface_distance = 1e300, kernel_error = 1e300;
  if (ours != nullptr) {
    kernel_error = kernel_section_error(sections, ours);
    double u_range[2], v_range[2];
    spl_surf_ranges(ours, u_range, v_range);
    surface_distance = 0.0;
    for (int i = 0; i <= GRID_SAMPLES; ++i)
      for (int j = 0; j <= GRID_SAMPLES; ++j) {
        double point[3];
        kernel_point(ours, u_range[0] + (u_range[1] - u_range[0]) * i / GRID_SAMPLES,
                     v_range[0] + (v_range[1] - v_range[0]) * j / GRID_SAMPLES, point);
        surface_distance = std::max(surface_distance, distance_to(projector, point));
      }
    spl_surf_destroy(&ours);
  }
  state.counters["error"] = peer_error;
  state.counters["kernel_error"] = kernel_error;
  state.counters["surface_distance"] = surface_distance;
  state.counters["agree"] = peer_error <= SECTION_TOLERANCE && kernel_error <= SECTION_TOLERANCE ? 1.0 : 0.0;
}

void BM_OcctGeomFillAppSurf(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Sections sections(count);
  std::vector<Handle(Geom_BSplineCurve)> curves;
  for (SplCurve *c : sections.curves) curves.push_back(occt_curve(c));
  const Handle(Geom_BSplineSurface) peer = occt_skin(curves);
  if (peer.IsNull()) {
    state.SkipWithError("the peer does not skin the sections");
    return;
  }
  compare_with_kernel(state, sections, peer);
  // Timed as far as its surface's data, as the kernel's run ends with its surface made.
  for (auto _ : state) benchmark::DoNotOptimize(occt_skin(curves));
}
BENCHMARK(BM_OcctGeomFillAppSurf)->Name("occt/skin_sections")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
