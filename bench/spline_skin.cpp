// Skinning 4 to 32 compatible 20-span cubics. Where OpenCASCADE is installed the same sections
// run through GeomFill_SectionGenerator and GeomFill_AppSurf, whose result is checked for
// success before it is timed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_OCCT_SKIN) && __has_include(<GeomFill_AppSurf.hxx>)
#include <GeomFill_AppSurf.hxx>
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

void BM_KernelSkinCurves(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Sections sections(count);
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

bool occt_skin(const std::vector<Handle(Geom_BSplineCurve)> &curves) {
  GeomFill_SectionGenerator generator;
  for (const auto &c : curves) generator.AddCurve(c);
  generator.Perform(1.0e-9);
  Handle(GeomFill_Line) line = new GeomFill_Line(static_cast<int>(curves.size()));
  GeomFill_AppSurf app(2, 8, 1.0e-7, 1.0e-7, 0);
  app.Perform(line, generator);
  return app.IsDone();
}

void BM_OcctGeomFillAppSurf(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Sections sections(count);
  std::vector<Handle(Geom_BSplineCurve)> curves;
  for (SplCurve *c : sections.curves) curves.push_back(occt_curve(c));
  if (!occt_skin(curves)) {
    state.SkipWithError("the peer does not skin the sections");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(occt_skin(curves));
}
BENCHMARK(BM_OcctGeomFillAppSurf)->Name("occt/skin_sections")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
