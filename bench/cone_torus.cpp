// Cone and torus through the pair routine: a cone coaxial with the torus (two circles in closed
// form) and an oblique cylinder through the top and bottom of the tube (two marched loops). Where
// OpenCASCADE is installed the same pairs run through GeomAPI_IntSS; before timing, its answer
// must cover the same points as ours, both ways within the agreement tolerance, which the counter
// "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_pair_routines.h"
#include "tests/support/cone_shapes.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "bench/support/ssi_peer_timing.h"
#include "tests/support/cone_shapes_occt.h"
#define BENCH_WITH_OCCT 1
#endif

namespace {

using cone_shapes::ConeShape;
using cone_shapes::make_cone;

constexpr int SAMPLES = 32;
constexpr double BIG_R = 3.0, RHO = 1.0;

const ConeShape COAXIAL = {{0, 0, -3}, {0, 0, 1}, 45, 0};
const ConeShape OBLIQUE = {{2.5, 0, 0}, {0.5, 0, 1}, 0, 0.4};

TorusDef make_torus() {
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  return TorusDef(&origin, &z, BIG_R, RHO);
}

void run_kernel(benchmark::State &state, const ConeShape &shape) {
  const ConeDef cone = make_cone(shape);
  const TorusDef torus = make_torus();
  for (auto _ : state) {
    SurfaceIntersection *list = ssi_cone_torus(&cone, &torus, 0, nullptr);
    lib_free_surface_intersections(&list);  // consumes the list: see bench/ssi_spline.cpp
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_KernelCoaxial(benchmark::State &state) { run_kernel(state, COAXIAL); }
void BM_KernelOblique(benchmark::State &state) { run_kernel(state, OBLIQUE); }
BENCHMARK(BM_KernelCoaxial)->Name("spl/coaxial_cone_torus");
BENCHMARK(BM_KernelOblique)->Name("spl/oblique_cylinder_torus");

#ifdef BENCH_WITH_OCCT

// Both answers are fitted curves: they agree to the fit tolerance of the two.
constexpr double AGREEMENT_TOLERANCE = 1.0e-4;

void run_occt(benchmark::State &state, const ConeShape &shape) {
  const ConeDef cone = make_cone(shape);
  const TorusDef torus = make_torus();
  const Handle(Geom_Surface) peer_cone = cone_shapes::peer_surface(shape);
  const Handle(Geom_Surface) peer_torus =
      new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), BIG_R, RHO);
  ssi_peer_time_checked(state, ssi_cone_torus(&cone, &torus, 0, nullptr), peer_cone, peer_torus,
                        AGREEMENT_TOLERANCE, SAMPLES);
}
void BM_OcctCoaxial(benchmark::State &state) { run_occt(state, COAXIAL); }
void BM_OcctOblique(benchmark::State &state) { run_occt(state, OBLIQUE); }
BENCHMARK(BM_OcctCoaxial)->Name("occt/coaxial_cone_torus");
BENCHMARK(BM_OcctOblique)->Name("occt/oblique_cylinder_torus");

#endif

}  // namespace
