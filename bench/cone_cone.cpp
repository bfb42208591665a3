// The cone-cone configuration routines called directly, with the silhouette lines that classify
// each pair: two cylinders of equal radius crossing at right angles (two ellipses through the two
// touching points) and a general pair of cones whose apexes lie outside each other (two loops).
// Where OpenCASCADE is installed the same pairs run through GeomAPI_IntSS; before timing, its
// answer must cover the same points as ours, both ways within the agreement tolerance, which the
// counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "runtime/tolerance.h"
#include "surfint/ssi_cone_cone_cases.h"
#include "tests/support/cone_silhouettes.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SAMPLES = 32;

struct ConeSpec {
  Point3 apex;  // a cylinder: a point of its axis
  Vector3 axis;
  Vector3 major;  // across the axis
  double half_angle_deg;  // 0: a cylinder of radius 1
};

// Two cylinders of radius 1 about z and about x.
const ConeSpec CROSSING[2] = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0}};
// A cone about z and one about x, each apex outside the other.
const ConeSpec GENERAL[2] = {{{0, 0, -3}, {0, 0, 1}, {1, 0, 0}, 20}, {{-3, 0, 0.3}, {1, 0, 0}, {0, 1, 0}, 15}};

ConeDef make_cone(const ConeSpec &spec) {
  const UnitVector3 axis(spec.axis);
  if (spec.half_angle_deg == 0.0) return ConeDef(&spec.apex, &axis, &spec.major, 1.0, 1.0, 0.0, 1.0);
  const double alpha = spec.half_angle_deg * PI / 180.0, r = std::tan(alpha);
  const Point3 centre(spec.apex.x + axis.x, spec.apex.y + axis.y, spec.apex.z + axis.z);
  const Vector3 major(spec.major.x * r, spec.major.y * r, spec.major.z * r);
  return ConeDef(&centre, &axis, &major, 1.0, 1.0, std::sin(alpha), std::cos(alpha));
}

// Both apexes outside the other cone: two silhouette lines each.
SurfaceIntersection *kernel_case(const ConeDef &a, const ConeDef &b) {
  SurfaceIntersection *sa = cone_silhouettes(a, b), *sb = cone_silhouettes(b, a);
  SurfaceIntersection *result = ssi_cone_cone_apexes_outside(&a, &b, sa, sb, nullptr);
  lib_free_surface_intersections(&sa);
  lib_free_surface_intersections(&sb);
  return result;
}

void run_kernel(benchmark::State &state, const ConeSpec *pair) {
  const ConeDef a = make_cone(pair[0]), b = make_cone(pair[1]);
  for (auto _ : state) {
    SurfaceIntersection *list = kernel_case(a, b);
    benchmark::DoNotOptimize(list);
    lib_free_surface_intersections(&list);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_KernelCrossingCylinders(benchmark::State &state) { run_kernel(state, CROSSING); }
void BM_KernelGeneralCones(benchmark::State &state) { run_kernel(state, GENERAL); }
BENCHMARK(BM_KernelCrossingCylinders)->Name("spl/crossing_cylinders");
BENCHMARK(BM_KernelGeneralCones)->Name("spl/general_cones");

#ifdef BENCH_WITH_OCCT

// The peer approximates the branches of two quadrics by fitted curves, as we do: they agree to
// the fit tolerance of the two, not to the resolution.
constexpr double AGREEMENT_TOLERANCE = 1.0e-4;

Handle(Geom_Surface) peer_surface(const ConeSpec &spec) {
  const ConeDef cone = make_cone(spec);
  const gp_Ax3 frame(gp_Pnt(cone.base.centre.x, cone.base.centre.y, cone.base.centre.z),
                     gp_Dir(spec.axis.x, spec.axis.y, spec.axis.z), gp_Dir(spec.major.x, spec.major.y, spec.major.z));
  const double radius = vec3_length(cone.base.major_axis);
  if (spec.half_angle_deg == 0.0) return new Geom_CylindricalSurface(frame, radius);
  return new Geom_ConicalSurface(frame, spec.half_angle_deg * PI / 180.0, radius);
}

void run_occt(benchmark::State &state, const ConeSpec *pair) {
  const ConeDef a = make_cone(pair[0]), b = make_cone(pair[1]);
  const Handle(Geom_Surface) peer_a = peer_surface(pair[0]), peer_b = peer_surface(pair[1]);
  SurfaceIntersection *ours = kernel_case(a, b);
  GeomAPI_IntSS check(peer_a, peer_b, g_resolution);
  const double gap = check.IsDone() ? ssi_peer::hausdorff_distance(ours, check, SAMPLES) : INFINITY;
  lib_free_surface_intersections(&ours);
  if (!(gap < AGREEMENT_TOLERANCE)) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  for (auto _ : state) {
    GeomAPI_IntSS peer(peer_a, peer_b, g_resolution);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
}
void BM_OcctCrossingCylinders(benchmark::State &state) { run_occt(state, CROSSING); }
void BM_OcctGeneralCones(benchmark::State &state) { run_occt(state, GENERAL); }
BENCHMARK(BM_OcctCrossingCylinders)->Name("occt/crossing_cylinders");
BENCHMARK(BM_OcctGeneralCones)->Name("occt/general_cones");

#endif

}  // namespace
