// The cone-cone configuration routines called directly, with the silhouette lines that classify
// each pair: two cylinders of equal radius crossing at right angles (two ellipses through the two
// touching points) and a general pair of cones whose apexes lie outside each other (two loops);
// and through the pair entry, two cylinders of different radii with crossing axes (two loops).
// Where OpenCASCADE is installed the same pairs run through GeomAPI_IntSS; before timing, its
// answer must cover the same points as ours, both ways within the agreement tolerance, which the
// counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>

#include "runtime/settings/tolerance.h"
#include "surfint/cone_pairs/ssi_cone_cone_cases.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/cone_shapes.h"
#include "tests/support/cone_silhouettes.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include "bench/support/ssi_peer_timing.h"
#include "tests/support/cone_shapes_occt.h"
#define BENCH_WITH_OCCT 1
#endif

namespace {

using cone_shapes::ConeShape;
using cone_shapes::make_cone;

constexpr int SAMPLES = 32;

// Two cylinders of radius 1 about z and about x.
const ConeShape CROSSING[2] = {{{0, 0, 0}, {0, 0, 1}, 0, 1}, {{0, 0, 0}, {1, 0, 0}, 0, 1}};
// Cylinders of radii 1 and 0.6 about z and about a skew axis across it.
const ConeShape UNEQUAL[2] = {{{0, 0, 0}, {0, 0, 1}, 0, 1}, {{0, 0.2, 0}, {1, 0, 0.3}, 0, 0.6}};
// A cone about z and one about x, each apex outside the other.
const ConeShape GENERAL[2] = {{{0, 0, -3}, {0, 0, 1}, 20, 0}, {{-3, 0, 0.3}, {1, 0, 0}, 15, 0}};

// Both apexes outside the other cone: two silhouette lines each.
SurfaceIntersection *kernel_case(const ConeDef &a, const ConeDef &b) {
  SurfaceIntersection *sa = cone_silhouettes(a, b), *sb = cone_silhouettes(b, a);
  SurfaceIntersection *result = ssi_cone_cone_apexes_outside(&a, &b, sa, sb, nullptr);
  lib_free_surface_intersections(&sa);
  lib_free_surface_intersections(&sb);
  return result;
}

// The pair entry classifies the pair itself.
SurfaceIntersection *kernel_entry(const ConeDef &a, const ConeDef &b) { return ssi_cone_cone(&a, &b, nullptr); }

using KernelCall = SurfaceIntersection *(*)(const ConeDef &, const ConeDef &);

void run_kernel(benchmark::State &state, const ConeShape *pair, KernelCall call = kernel_case) {
  const ConeDef a = make_cone(pair[0]), b = make_cone(pair[1]);
  for (auto _ : state) {
    SurfaceIntersection *list = call(a, b);
    lib_free_surface_intersections(&list);  // consumes the list: see bench/ssi_spline.cpp
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_KernelCrossingCylinders(benchmark::State &state) { run_kernel(state, CROSSING); }
void BM_KernelGeneralCones(benchmark::State &state) { run_kernel(state, GENERAL); }
BENCHMARK(BM_KernelCrossingCylinders)->Name("spl/crossing_cylinders");
BENCHMARK(BM_KernelGeneralCones)->Name("spl/general_cones");
void BM_KernelUnequalCylinders(benchmark::State &state) { run_kernel(state, UNEQUAL, kernel_entry); }
BENCHMARK(BM_KernelUnequalCylinders)->Name("spl/unequal_cylinders");

#ifdef BENCH_WITH_OCCT

// The peer approximates the branches of two quadrics by fitted curves, as we do: they agree to
// the fit tolerance of the two, not to the resolution.
constexpr double AGREEMENT_TOLERANCE = 1.0e-4;

using cone_shapes::peer_surface;

void run_occt(benchmark::State &state, const ConeShape *pair, KernelCall call = kernel_case) {
  const ConeDef a = make_cone(pair[0]), b = make_cone(pair[1]);
  const Handle(Geom_Surface) peer_a = peer_surface(pair[0]), peer_b = peer_surface(pair[1]);
  ssi_peer_time_checked(state, call(a, b), peer_a, peer_b, AGREEMENT_TOLERANCE, SAMPLES);
}
void BM_OcctCrossingCylinders(benchmark::State &state) { run_occt(state, CROSSING); }
void BM_OcctGeneralCones(benchmark::State &state) { run_occt(state, GENERAL); }
BENCHMARK(BM_OcctCrossingCylinders)->Name("occt/crossing_cylinders");
BENCHMARK(BM_OcctGeneralCones)->Name("occt/general_cones");
void BM_OcctUnequalCylinders(benchmark::State &state) { run_occt(state, UNEQUAL, kernel_entry); }
BENCHMARK(BM_OcctUnequalCylinders)->Name("occt/unequal_cylinders");

#endif

}  // namespace
