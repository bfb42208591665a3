// Spline surface evaluation with first derivatives and point projection on a bicubic of 20 x 20
// control points. Where the SINTEF spline library (s1421, s1958) or OpenCASCADE
// (Geom_BSplineSurface::D1, the Extrema_ExtPS search behind GeomAPI_ProjectPointOnSurf) is
// installed, the same surface runs on it in the same program, its answers checked against the
// kernel's before it is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "splinelib/spline_library.h"

#if defined(KERNEL_BENCH_SISL) && __has_include(<sisl.h>)
#include <sisl.h>
// Set only when the build asks for SISL and its header is found, so a missing install drops those
// benchmarks instead of breaking the compile.
#define BENCH_WITH_SISL 1
#endif

#if defined(KERNEL_BENCH_OCCT) && __has_include(<Geom_BSplineSurface.hxx>)
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#define BENCH_WITH_OCCT 1
#if defined(KERNEL_BENCH_OCCT_EXTREMA) && __has_include(<Extrema_ExtPS.hxx>)
#include <Extrema_ExtPS.hxx>
#include <GeomAdaptor_Surface.hxx>
// Nested inside the OpenCASCADE block, so the projection benchmark can count on the surface
// builder being compiled too.
#define BENCH_WITH_OCCT_EXTREMA 1
#endif
#endif

namespace {

constexpr int CONTROL = 20;
constexpr int DEGREE = 3;
// A clamped spline with simple interior knots has spans + degree control points per direction: 17
// + 3 = 20.
constexpr int SPANS = CONTROL - DEGREE;
constexpr int PARAMS = 4096;  // a power of two: the index wraps with a mask
constexpr int PROJECTIONS = 20000;

// One seeded generator feeds all the arrays in turn, so each run sees the same data. Changing a
// count or the order of the loops shifts every number drawn afterwards.
struct SurfaceData {
  std::vector<double> points;  // x, y, z per control point, v fastest
  std::vector<double> u, v;    // evaluation parameters at random
  std::vector<double> targets; // points near the surface to project
  SurfaceData() {
    unsigned long long state = 987654321;
    auto next = [&state]() {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Dropping 11 of the 64 bits leaves 53, which a double holds exactly; dividing by 2^53 gives
      // a value in [0, 1).
      return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    // Control point (i, j) starts at index (i * 20 + j) * 3, so (2, 5) starts at 135. The peer
    // builders rely on this layout.
    for (int i = 0; i < CONTROL; ++i)
      for (int j = 0; j < CONTROL; ++j) {
        points.push_back(i + 0.2 * next());
        points.push_back(j + 0.2 * next());
        points.push_back(std::sin(0.5 * i) * std::cos(0.4 * j) + 0.1 * next());
      }
    // Parameters fall in [0, 17), inside the knot range that boundaries() spans.
    for (int k = 0; k < PARAMS; ++k) {
      u.push_back(SPANS * next());
      v.push_back(SPANS * next());
    }
    for (int k = 0; k < PROJECTIONS; ++k) {
      // x and y run over [-0.5, 19.5), a little past the control net, so some targets lie beyond
      // the surface's edges.
      targets.push_back(CONTROL * next() - 0.5);
      targets.push_back(CONTROL * next() - 0.5);
      targets.push_back(2.0 * next() - 1.0);
    }
  }
};

// Built on the first call and shared from then on, which gives every library the same control
// points, parameters and targets.
const SurfaceData &data() {
  static SurfaceData d;
  return d;
}

// The 18 distinct values 0 to 17, without repeated end knots; the SISL and OpenCASCADE builders
// spell out the end multiplicity themselves.
std::vector<double> boundaries() {
  std::vector<double> k;
  for (int i = 0; i <= SPANS; ++i) k.push_back(i);
  return k;
}

// The caller owns the result and releases it with spl_surf_destroy. Both directions take the same
// boundaries.
SplSurface *make_spl_surface() {
  std::vector<double> k = boundaries();
  return spl_surf_from_arrays(3, 0, DEGREE, DEGREE, SPANS, SPANS, 1, 1, 0, 0, data().points.data(),
                              k.data(), k.data());
}

void BM_SplineLibraryD1(benchmark::State &state) {
  SplSurface *s = make_spl_surface();
  const SurfaceData &d = data();
  double p[3], du[3], dv[3];
  int k = 0;
  for (auto _ : state) {
    spl_surf_eval_d1(d.u[k], d.v[k], s, p, du, dv);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(du);
    benchmark::DoNotOptimize(dv);
    // Wraps without a branch or division: 4095 + 1 = 4096, and 4096 & 4095 = 0.
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
  spl_surf_destroy(&s);
}
BENCHMARK(BM_SplineLibraryD1)->Name("spl/bicubic_20x20_d1");

// The kernel's nearest distances to the targets, the reference for the peers' answers.
const std::vector<double> &kernel_distances() {
  // Runs once, on the first call, and is kept for later ones. Peers reach it through
  // projection_agreement ahead of their timed loops, so its cost stays out of the timings.
  static const std::vector<double> distances = [] {
    SplSurface *s = make_spl_surface();
    const SurfaceData &d = data();
    std::vector<double> out;
    for (int k = 0; k < PROJECTIONS; ++k) {
      double u = 0, v = 0, foot[3];
      int status = 0;
      spl_surf_project_point(s, &d.targets[3 * k], &u, &v, g_spl_tol_point, &status);
      spl_surf_eval_point(u, v, s, foot);
      // The distance is measured to the point evaluated at the returned parameters, so it reflects
      // the foot actually found.
      out.push_back(std::sqrt(spl_vec_distance_sq(foot, &d.targets[3 * k], 3)));
    }
    spl_surf_destroy(&s);
    return out;
  }();
  return distances;
}

#if defined(BENCH_WITH_SISL) || defined(BENCH_WITH_OCCT)
// Share of the evaluation parameters at which a peer's point and first partials (nine values;
// false when the peer reports a failure) match the kernel's.
template <typename Peer>
double d1_agreement(Peer peer) {
  SplSurface *s = make_spl_surface();
  const SurfaceData &d = data();
  int agreed = 0;
  for (int k = 0; k < PARAMS; ++k) {
    double mine[9], theirs[9];
    // Layout a peer must follow: point in 0 to 2, u partial in 3 to 5, v partial in 6 to 8.
    spl_surf_eval_d1(d.u[k], d.v[k], s, mine, mine + 3, mine + 6);
    bool same = peer(d.u[k], d.v[k], theirs);
    // The tolerance is absolute near zero and relative for large values: 19 allows 2e-8. A failed
    // peer skips the loop, so its unset output is never read, and a NaN counts as a mismatch.
    for (int c = 0; same && c < 9; ++c)
      same = std::fabs(mine[c] - theirs[c]) <= 1e-9 * (1.0 + std::fabs(mine[c]));
    agreed += same ? 1 : 0;
  }
  spl_surf_destroy(&s);
  return static_cast<double>(agreed) / PARAMS;
}

// Shares of the targets whose nearest distance by a peer (negative when the peer found
// nothing) equals the kernel's, and is farther than it.
template <typename Peer>
void projection_agreement(benchmark::State &state, Peer peer) {
  const std::vector<double> &mine = kernel_distances();
  int agreed = 0, farther = 0;
  for (int k = 0; k < PROJECTIONS; ++k) {
    const double theirs = peer(&data().targets[3 * k]);
    // A target without an answer enters neither count but stays in the divisor. The two shares can
    // therefore sum to less than 1; the rest are targets with no answer or a nearer one.
    if (theirs < 0.0) continue;
    if (std::fabs(theirs - mine[k]) <= 1e-9) ++agreed;
    else if (theirs > mine[k]) ++farther;
  }
  state.counters["agree"] = static_cast<double>(agreed) / PROJECTIONS;
  state.counters["peer_farther"] = static_cast<double>(farther) / PROJECTIONS;
}
#endif

void BM_SplineLibraryProject(benchmark::State &state) {
  SplSurface *s = make_spl_surface();
  const SurfaceData &d = data();
  for (auto _ : state) {
    for (int k = 0; k < PROJECTIONS; ++k) {
      double u = 0, v = 0;
      int status = 0;
      spl_surf_project_point(s, &d.targets[3 * k], &u, &v, g_spl_tol_point, &status);
      benchmark::DoNotOptimize(u);
    }
  }
  // One iteration projects all the targets, so the item rate is per projection while the reported
  // time is per full batch.
  state.SetItemsProcessed(state.iterations() * PROJECTIONS);
  spl_surf_destroy(&s);
}
BENCHMARK(BM_SplineLibraryProject)->Name("spl/project_point_bicubic_20x20")->Unit(benchmark::kMillisecond);

#ifdef BENCH_WITH_SISL
SISLSurf *make_sisl_surface() {
  // SISL wants the full knot vector: 3 zeros, 0 to 17, then 3 more 17s make 24 = 20 control points
  // + order 4.
  std::vector<double> knots;
  for (int i = 0; i < DEGREE; ++i) knots.push_back(0.0);
  for (int i = 0; i <= SPANS; ++i) knots.push_back(i);
  for (int i = 0; i < DEGREE; ++i) knots.push_back(SPANS);
  // SISL runs the first parameter fastest.
  std::vector<double> coef;
  // Looping j outside i transposes the shared layout: the second point written is (1, 0), read
  // from index 60.
  for (int j = 0; j < CONTROL; ++j)
    for (int i = 0; i < CONTROL; ++i)
      for (int c = 0; c < 3; ++c) coef.push_back(data().points[(i * CONTROL + j) * 3 + c]);
  // SISL takes orders, hence degree + 1. The last argument makes it copy the arrays, which is
  // needed because these vectors die on return.
  return newSurf(CONTROL, CONTROL, DEGREE + 1, DEGREE + 1, knots.data(), knots.data(), coef.data(),
                 1, 3, 1);
}

void BM_SislD1(benchmark::State &state) {
  SISLSurf *s = make_sisl_surface();
  const SurfaceData &d = data();
  double der[9], normal[3];
  // s1421 reads and updates left1 and left2 as its guess of the knot span. The check and the timed
  // loop share them, so timing starts from the last span checked.
  int left1 = 0, left2 = 0, stat = 0, k = 0;
  state.counters["agree"] = d1_agreement([&](double u, double v, double *out) {
    double par[2] = {u, v};
    int st = 0;
    s1421(s, 1, par, &left1, &left2, out, normal, &st);
    // SISL reports errors as negative status and warnings as positive, so a warning still counts
    // as an answer.
    return st >= 0;
  });
  for (auto _ : state) {
    double par[2] = {d.u[k], d.v[k]};
    s1421(s, 1, par, &left1, &left2, der, normal, &stat);
    benchmark::DoNotOptimize(der);
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
  freeSurf(s);
}
BENCHMARK(BM_SislD1)->Name("sisl/bicubic_20x20_d1");

void BM_SislProject(benchmark::State &state) {
  SISLSurf *s = make_sisl_surface();
  const SurfaceData &d = data();
  projection_agreement(state, [&](const double *target) {
    double par[2], dist;
    int stat = 0;
    // s1958 takes a non-const pointer, hence the cast on shared data.
    s1958(s, const_cast<double *>(target), 3, 1e-12, 1e-9, par, &dist, &stat);
    return stat < 0 ? -1.0 : dist;
  });
  for (auto _ : state) {
    for (int k = 0; k < PROJECTIONS; ++k) {
      double par[2], dist;
      int stat = 0;
      s1958(s, const_cast<double *>(&d.targets[3 * k]), 3, 1e-12, 1e-9, par, &dist, &stat);
      benchmark::DoNotOptimize(par);
    }
  }
  state.SetItemsProcessed(state.iterations() * PROJECTIONS);
  freeSurf(s);
}
BENCHMARK(BM_SislProject)->Name("sisl/project_point_bicubic_20x20")->Unit(benchmark::kMillisecond);
#endif

#ifdef BENCH_WITH_OCCT
// The handle is reference counted, so the benchmarks using it need no explicit release.
Handle(Geom_BSplineSurface) make_occt_surface() {
  // OpenCASCADE arrays here are indexed from 1, hence the i + 1 and j + 1 below.
  TColgp_Array2OfPnt poles(1, CONTROL, 1, CONTROL);
  for (int i = 0; i < CONTROL; ++i)
    for (int j = 0; j < CONTROL; ++j) {
      const double *p = &data().points[(i * CONTROL + j) * 3];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
    }
  TColStd_Array1OfReal knots(1, SPANS + 1);
  TColStd_Array1OfInteger mults(1, SPANS + 1);
  for (int i = 0; i <= SPANS; ++i) {
    knots.SetValue(i + 1, i);
    // Knots are stored once with a multiplicity: 4 at each end and 1 at the 16 inside give 24,
    // matching the knot vector built for SISL.
    mults.SetValue(i + 1, (i == 0 || i == SPANS) ? DEGREE + 1 : 1);
  }
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, DEGREE, DEGREE);
}

void BM_OcctD1(benchmark::State &state) {
  Handle(Geom_BSplineSurface) s = make_occt_surface();
  const SurfaceData &d = data();
  gp_Pnt p;
  gp_Vec du, dv;
  int k = 0;
  state.counters["agree"] = d1_agreement([&](double u, double v, double *out) {
    s->D1(u, v, p, du, dv);
    const double rows[9] = {p.X(), p.Y(), p.Z(), du.X(), du.Y(), du.Z(), dv.X(), dv.Y(), dv.Z()};
    for (int c = 0; c < 9; ++c) out[c] = rows[c];
    return true;
  });
  for (auto _ : state) {
    s->D1(d.u[k], d.v[k], p, du, dv);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(du);
    k = (k + 1) & (PARAMS - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OcctD1)->Name("occt/bicubic_20x20_d1");

#ifdef BENCH_WITH_OCCT_EXTREMA
void BM_OcctProject(benchmark::State &state) {
  Handle(Geom_BSplineSurface) s = make_occt_surface();
  GeomAdaptor_Surface adaptor(s);
  const SurfaceData &d = data();
  Extrema_ExtPS extrema;
  // Must come before any Perform. It fixes the surface, the range 0 to 17 and the tolerances once,
  // so the timed loop pays only for the searches.
  extrema.Initialize(adaptor, 0.0, SPANS, 0.0, SPANS, 1e-9, 1e-9);
  projection_agreement(state, [&](const double *t) {
    extrema.Perform(gp_Pnt(t[0], t[1], t[2]));
    // The search can finish without an extremum; -1.0 tells projection_agreement that there is no
    // answer.
    if (!extrema.IsDone() || extrema.NbExt() < 1) return -1.0;
    // Solutions are numbered from 1. Squared distances are compared and a single root is taken at
    // the end.
    double best = extrema.SquareDistance(1);
    for (int i = 2; i <= extrema.NbExt(); ++i) best = std::min(best, extrema.SquareDistance(i));
    return std::sqrt(best);
  });
  for (auto _ : state) {
    for (int k = 0; k < PROJECTIONS; ++k) {
      const double *t = &d.targets[3 * k];
      extrema.Perform(gp_Pnt(t[0], t[1], t[2]));
      // Stays at 1e300 if the search fails or finds nothing, so the loop needs no separate case.
      double best = 1e300;
      if (extrema.IsDone())
        for (int i = 1; i <= extrema.NbExt(); ++i) best = std::min(best, extrema.SquareDistance(i));
      benchmark::DoNotOptimize(best);
    }
  }
  state.SetItemsProcessed(state.iterations() * PROJECTIONS);
}
BENCHMARK(BM_OcctProject)->Name("occt/project_point_bicubic_20x20")->Unit(benchmark::kMillisecond);
#endif
#endif

}  // namespace
