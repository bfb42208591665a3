// Surface points on a bicubic of 20 x 20 control points: evaluation to the second and third
// derivatives, and the foot point of a space point from a cold start. Where OpenCASCADE is
// installed, Geom_BSplineSurface::D2 and D3 and GeomAPI_ProjectPointOnSurf (made once) run on the
// same surface in the same program, their answers checked against the kernel's first.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_OCCT) && __has_include(<Geom_BSplineSurface.hxx>)
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int CONTROL = 20;
constexpr int DEGREE = 3;
// A cubic with single inner knots has three more control points than spans, so 20 control points
// give 17 spans.
constexpr int SPANS = CONTROL - DEGREE;
constexpr int PARAMS = 4096;  // a power of two: the index wraps with a mask
constexpr int TARGETS = 2000;

// All inputs come from one generator, drawn in a fixed order: control points, then parameters,
// then targets. Adding or moving a draw changes every value after it, and with it the surface or
// the points being timed.
struct BenchData {
  std::vector<double> points;  // x, y, z per control point, v fastest
  std::vector<double> u, v;
  std::vector<double> target_u, target_v, offsets;
  BenchData() {
    unsigned long long state = 24681357;
    auto next = [&state]() {
      // A linear congruential step that relies on unsigned arithmetic wrapping modulo 2^64, which
      // the language defines.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The shift keeps the top 53 bits, as many as a double holds exactly, and dividing by 2^53
      // puts the result in [0, 1).
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < CONTROL; ++i)
      for (int j = 0; j < CONTROL; ++j) {
        // The jitter stays below 0.2 while neighbouring points are 1 apart, so the net is uneven
        // but keeps its grid order in x and y.
        points.push_back(i + 0.2 * next());
        points.push_back(j + 0.2 * next());
        points.push_back(std::sin(0.5 * i) * std::cos(0.4 * j) + 0.1 * next());
      }
    for (int k = 0; k < PARAMS; ++k) {
      u.push_back(SPANS * next());
      v.push_back(SPANS * next());
    }
    for (int k = 0; k < TARGETS; ++k) {
      // Targets keep half a span away from the border, with parameters from 0.5 to 16.5 in a range
      // of 0 to 17, so the surface goes on around each intended foot.
      target_u.push_back(0.5 + (SPANS - 1.0) * next());
      target_v.push_back(0.5 + (SPANS - 1.0) * next());
      offsets.push_back(0.2 * next() - 0.1);
    }
  }
};

const BenchData &data() {
  // Built on the first call and then shared, so both libraries work on the same numbers.
  static BenchData d;
  return d;
}

// The surface, its definition and adaptor, and the targets: points within 0.1 of the surface
// along its normal.
struct KernelSurface {
  KernelSurface() {
    std::vector<double> k;
    // The knots are the integers 0 to 17, each given once; make_occt_surface has to state the
    // repeats at the ends through its multiplicities.
    for (int i = 0; i <= SPANS; ++i) k.push_back(i);
    SplSurface *s = spl_surf_from_arrays(3, 0, DEGREE, DEGREE, SPANS, SPANS, 1, 1, 0, 0,
                                         data().points.data(), k.data(), k.data());
    surface = std::make_unique<SplineSurfaceDef>(
        SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_OPEN));
    adaptor.reset(make_surface_adaptor(surface.get(), nullptr));
    for (int k2 = 0; k2 < TARGETS; ++k2) {
      SurfacePoint at(adaptor.get(), data().target_u[k2], data().target_v[k2]);
      Vector3 n;
      at.normal(n);
      // The offset lies between -0.1 and 0.1 and its sign picks the side: at -0.05 the target lies
      // 0.05 from the surface, against the normal.
      const double h = data().offsets[k2];
      targets.push_back(Point3(at.position.x + h * n.x, at.position.y + h * n.y,
                               at.position.z + h * n.z));
    }
  }
  // Members are destroyed in reverse order, so the adaptor, made from the raw pointer to this
  // surface, goes before the surface does. Keep the declarations in this order.
  std::unique_ptr<SplineSurfaceDef> surface;
  std::unique_ptr<SurfaceAdaptor> adaptor;
  std::vector<Point3> targets;
};

KernelSurface &kernel() {
  // The constructor calls data(), so that static is complete before this one and, by the
  // language's rules, is destroyed after it.
  static KernelSurface k;
  return k;
}

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// The kernel's foot of target k from a cold start, and its distance.
double kernel_foot_distance(int k) {
  // Starting from the unset parameters gives relax_to no guess to begin with, which is what makes
  // the start cold.
  SurfacePoint p(kernel().adaptor.get(), g_unset_param2);
  // A distance cannot be negative, so -1 marks a failed relaxation; BM_OcctProject tests for it
  // before comparing.
  if (p.relax_to(kernel().targets[k]) == 0) return -1.0;
  // The position is evaluated at the relaxed parameters before the distance is measured from it.
  p.evaluate(0);
  return distance(p.position, kernel().targets[k]);
}

void BM_KernelLevel(benchmark::State &state, int level) {
  // One SurfacePoint serves the whole run and only its parameters change, so its construction is
  // not timed.
  SurfacePoint p(kernel().adaptor.get(), 0.0, 0.0);
  const BenchData &d = data();
  int k = 0;
  for (auto _ : state) {
    p.set_param(d.u[k], d.v[k]);
    p.evaluate(level);
    benchmark::DoNotOptimize(p.Suv);
    // The mask replaces a division: after 4095 the sum 4096 & 4095 gives 0. It is right only while
    // PARAMS is a power of two.
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_KernelLevel, level2, 2)->Name("spl/bicubic_20x20_level2");
BENCHMARK_CAPTURE(BM_KernelLevel, level3, 3)->Name("spl/bicubic_20x20_level3");

void BM_KernelRelax(benchmark::State &state) {
  for (auto _ : state) {
    for (int k = 0; k < TARGETS; ++k) {
      // A new point for each target keeps every start cold; reusing one would begin the search at
      // the previous foot.
      SurfacePoint p(kernel().adaptor.get(), g_unset_param2);
      benchmark::DoNotOptimize(p.relax_to(kernel().targets[k]));
    }
  }
  // One iteration relaxes all 2000 targets, so the item count is scaled to give a rate per target.
  state.SetItemsProcessed(state.iterations() * TARGETS);
}
BENCHMARK(BM_KernelRelax)->Name("spl/relax_cold_bicubic_20x20")->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_OCCT
Handle(Geom_BSplineSurface) make_occt_surface() {
  TColgp_Array2OfPnt poles(1, CONTROL, 1, CONTROL);
  for (int i = 0; i < CONTROL; ++i)
    for (int j = 0; j < CONTROL; ++j) {
      // Undoes the packing of BenchData, three doubles per point with j fastest: i = 1, j = 2
      // starts at (20 + 2) * 3 = 66.
      const double *p = &data().points[(i * CONTROL + j) * 3];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
    }
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, i);
    // Fourfold end knots and 16 single inner ones add up to 24, which is the 20 + 3 + 1 that a
    // cubic with 20 poles needs.
    mults.SetValue(i + 1, (i == 0 || i == SPANS) ? DEGREE + 1 : 1);
  }
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, DEGREE, DEGREE);
}

bool close(const gp_Vec &a, const Vector3 &b) {
  // The summed differences are held against a bound that grows with the kernel's value: 1e-9 for a
  // zero vector, 1e-8 when the components of b add up to 9 in size. The 1 keeps the bound from
  // vanishing near zero.
  return std::fabs(a.X() - b.x) + std::fabs(a.Y() - b.y) + std::fabs(a.Z() - b.z) <=
         1e-9 * (1.0 + std::fabs(b.x) + std::fabs(b.y) + std::fabs(b.z));
}

// Share of the parameters where the peer's derivatives up to the level match the kernel's.
double derivative_agreement(const Handle(Geom_BSplineSurface) & s, int level) {
  SurfacePoint p(kernel().adaptor.get(), 0.0, 0.0);
  int agreed = 0;
  for (int k = 0; k < PARAMS; ++k) {
    p.set_param(data().u[k], data().v[k]);
    p.evaluate(level);
    gp_Pnt q;
    gp_Vec du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv;
    if (level == 3) {
      s->D3(data().u[k], data().v[k], q, du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv);
    } else {
      s->D2(data().u[k], data().v[k], q, du, dv, duu, dvv, duv);
    }
    // The position is wrapped as a vector so that close can test it too. One mismatch in any
    // quantity makes the whole parameter count as disagreeing.
    bool same = close(gp_Vec(q.X(), q.Y(), q.Z()),
                      Vector3(p.position.x, p.position.y, p.position.z)) &&
                close(du, p.Su) && close(dv, p.Sv) && close(duu, p.Suu) && close(duv, p.Suv) &&
                close(dvv, p.Svv);
    // The array third holds the derivatives in the order uuu, uuv, uvv, vvv, while D3 returns dvvv
    // before the mixed ones, so they are paired by name and not by position. Below level 3 these
    // vectors are not filled and must not be compared.
    if (level == 3)
      same = same && close(duuu, p.third[0]) && close(duuv, p.third[1]) &&
             close(duvv, p.third[2]) && close(dvvv, p.third[3]);
    agreed += same ? 1 : 0;
  }
  return static_cast<double>(agreed) / PARAMS;
}

void BM_OcctD2(benchmark::State &state) {
  Handle(Geom_BSplineSurface) s = make_occt_surface();
  // The check runs ahead of the timed loop and is only reported; a share below 1 does not stop the
  // run.
  state.counters["agree"] = derivative_agreement(s, 2);
  gp_Pnt q;
  gp_Vec du, dv, duu, dvv, duv;
  int k = 0;
  for (auto _ : state) {
    s->D2(data().u[k], data().v[k], q, du, dv, duu, dvv, duv);
    benchmark::DoNotOptimize(duv);
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctD2)->Name("occt/bicubic_20x20_level2");

void BM_OcctD3(benchmark::State &state) {
  Handle(Geom_BSplineSurface) s = make_occt_surface();
  state.counters["agree"] = derivative_agreement(s, 3);
  gp_Pnt q;
  gp_Vec du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv;
  int k = 0;
  for (auto _ : state) {
    s->D3(data().u[k], data().v[k], q, du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv);
    benchmark::DoNotOptimize(duvv);
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctD3)->Name("occt/bicubic_20x20_level3");

void BM_OcctProject(benchmark::State &state) {
  Handle(Geom_BSplineSurface) s = make_occt_surface();
  GeomAPI_ProjectPointOnSurf projector;
  // The surface and its full parameter range, 0 to 17 both ways, are set once; each Perform then
  // changes only the point.
  projector.Init(s, 0.0, SPANS, 0.0, SPANS);
  int agreed = 0, farther = 0;
  for (int k = 0; k < TARGETS; ++k) {
    const Point3 &t = kernel().targets[k];
    projector.Perform(gp_Pnt(t.x, t.y, t.z));
    if (projector.NbPoints() < 1) continue;
    const double theirs = projector.LowerDistance();
    const double mine = kernel_foot_distance(k);
    // Equal distances count as agreement, without comparing the feet themselves. A peer distance
    // larger by more than 1e-9 goes to farther; targets where either side finds no foot, or where
    // the peer is nearer, go to neither count, so the two shares need not add up to 1.
    if (mine >= 0.0 && std::fabs(theirs - mine) <= 1e-9) ++agreed;
    else if (mine >= 0.0 && theirs > mine) ++farther;
  }
  state.counters["agree"] = static_cast<double>(agreed) / TARGETS;
  state.counters["peer_farther"] = static_cast<double>(farther) / TARGETS;
  for (auto _ : state) {
    for (int k = 0; k < TARGETS; ++k) {
      const Point3 &t = kernel().targets[k];
      projector.Perform(gp_Pnt(t.x, t.y, t.z));
      benchmark::DoNotOptimize(projector.NbPoints());
    }
  }
  state.SetItemsProcessed(state.iterations() * TARGETS);
}
BENCHMARK(BM_OcctProject)->Name("occt/relax_cold_bicubic_20x20")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
