// Closed-form surface intersections through ssi_intersect: a plane against a unit sphere at
// heights that cut, a unit sphere against a second sphere at distances that cut, and oblique
// planes across a unit cylinder. Where
// OpenCASCADE is installed the same pairs run through GeomAPI_IntSS; before timing, each of its
// answers must cover the same points as ours, both ways within the resolution, which the counter
// "agree" reports. Counts are not compared: the peer cuts a circle on two
// spheres at their seams into two arcs, where ours is one closed circle.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/tolerance.h"
#include "surfint/ssi_intersect.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int CASES = 16;  // a power of two: the loops pick cases by masking
constexpr int SAMPLES = 32;

double height(int i) { return -0.9 + 1.8 * i / (CASES - 1); }   // plane z = height
double distance(int i) { return 0.1 + 1.8 * i / (CASES - 1); }  // second centre on x

struct Pairs {
  std::vector<PlaneDef> planes;
  std::vector<SphereDef> others;
  SphereDef unit;
  Pairs() {
    const Point3 origin(0, 0, 0);
    unit = SphereDef(&origin, 1.0);
    const Vector3 up(0, 0, 1);
    for (int i = 0; i < CASES; ++i) {
      const Point3 root(0.2, -0.1, height(i));
      planes.emplace_back(&root, &up);
      const Point3 centre(distance(i), 0, 0);
      others.emplace_back(&centre, 1.0);
    }
  }
};

SurfaceIntersection *kernel_case(Pairs &pairs, bool spheres, int i) {
  SurfaceDef *b = spheres ? static_cast<SurfaceDef *>(&pairs.others[i]) : &pairs.planes[i];
  return ssi_intersect(&pairs.unit, nullptr, nullptr, b, nullptr, nullptr, nullptr);
}

void run_kernel(benchmark::State &state, bool spheres) {
  Pairs pairs;
  int i = 0;
  for (auto _ : state) {
    SurfaceIntersection *list = kernel_case(pairs, spheres, i++ & (CASES - 1));
    lib_free_surface_intersections(&list);  // consumes the list: see bench/ssi_spline.cpp
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_KernelPlaneSphere(benchmark::State &state) { run_kernel(state, false); }
void BM_KernelSphereSphere(benchmark::State &state) { run_kernel(state, true); }
BENCHMARK(BM_KernelPlaneSphere)->Name("spl/plane_sphere");
BENCHMARK(BM_KernelSphereSphere)->Name("spl/sphere_sphere");

// The unit cylinder about the z axis, cut by planes through (0.1, 0.2, 0) tilted from the axis by
// up to about 60 degrees, turning about it: every section an ellipse.
Vector3 cylinder_plane_normal(int i) {
  const double tilt = 0.1 + 1.0 * i / (CASES - 1), turn = 0.7 * i;
  return Vector3(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
}
const Point3 CYLINDER_PLANE_ROOT(0.1, 0.2, 0.0);

struct CylinderPairs {
  std::vector<PlaneDef> planes;
  ConeDef cylinder;
  CylinderPairs() {
    const Point3 origin(0, 0, 0);
    const UnitVector3 axis(0, 0, 1);
    const Vector3 major(1, 0, 0);
    cylinder = ConeDef(&origin, &axis, &major, 1.0, 1.0, 0.0, 1.0);
    for (int i = 0; i < CASES; ++i) {
      const Vector3 n = cylinder_plane_normal(i);
      planes.emplace_back(&CYLINDER_PLANE_ROOT, &n);
    }
  }
  SurfaceIntersection *intersect(int i) {
    return ssi_intersect(&planes[i], nullptr, nullptr, &cylinder, nullptr, nullptr, nullptr);
  }
};

void BM_KernelPlaneCylinder(benchmark::State &state) {
  CylinderPairs pairs;
  int i = 0;
  for (auto _ : state) {
    SurfaceIntersection *list = pairs.intersect(i++ & (CASES - 1));
    lib_free_surface_intersections(&list);  // consumes the list: see bench/ssi_spline.cpp
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelPlaneCylinder)->Name("spl/plane_cylinder");

#ifdef BENCH_WITH_OCCT

Handle(Geom_Surface) occt_unit() { return new Geom_SphericalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0); }
Handle(Geom_Surface) occt_other(bool spheres, int i) {
  if (spheres) return new Geom_SphericalSurface(gp_Ax3(gp_Pnt(distance(i), 0, 0), gp_Dir(0, 0, 1)), 1.0);
  return new Geom_Plane(gp_Pnt(0.2, -0.1, height(i)), gp_Dir(0, 0, 1));
}

// The share of cases where both answers lie within the resolution of each other.
double agreement(bool spheres) {
  Pairs pairs;
  int agreeing = 0;
  for (int i = 0; i < CASES; ++i) {
    SurfaceIntersection *list = kernel_case(pairs, spheres, i);
    GeomAPI_IntSS peer(occt_unit(), occt_other(spheres, i), g_resolution);
    const bool close = peer.IsDone() && (list == nullptr) == (peer.NbLines() == 0) &&
                       ssi_peer::hausdorff_distance(list, peer, SAMPLES) < g_resolution;
    if (close) ++agreeing;
    lib_free_surface_intersections(&list);
  }
  return static_cast<double>(agreeing) / CASES;
}

void run_occt(benchmark::State &state, bool spheres) {
  const double agree = agreement(spheres);
  if (agree < 1.0) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  std::vector<Handle(Geom_Surface)> others;
  for (int i = 0; i < CASES; ++i) others.push_back(occt_other(spheres, i));
  const Handle(Geom_Surface) unit = occt_unit();
  int i = 0;
  for (auto _ : state) {
    GeomAPI_IntSS peer(unit, others[i++ & (CASES - 1)], g_resolution);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = agree;
}
void BM_OcctPlaneSphere(benchmark::State &state) { run_occt(state, false); }
void BM_OcctSphereSphere(benchmark::State &state) { run_occt(state, true); }
BENCHMARK(BM_OcctPlaneSphere)->Name("occt/plane_sphere");
BENCHMARK(BM_OcctSphereSphere)->Name("occt/sphere_sphere");

Handle(Geom_Surface) occt_cylinder_plane(int i) {
  const Vector3 n = cylinder_plane_normal(i);
  return new Geom_Plane(gp_Pnt(CYLINDER_PLANE_ROOT.x, CYLINDER_PLANE_ROOT.y, CYLINDER_PLANE_ROOT.z),
                        gp_Dir(n.x, n.y, n.z));
}

// Before timing: each of the peer's answers is one ellipse within the resolution of ours.
void BM_OcctPlaneCylinder(benchmark::State &state) {
  CylinderPairs pairs;
  const Handle(Geom_Surface) cylinder =
      new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 1.0);
  std::vector<Handle(Geom_Surface)> planes;
  int agreeing = 0;
  for (int i = 0; i < CASES; ++i) {
    planes.push_back(occt_cylinder_plane(i));
    SurfaceIntersection *list = pairs.intersect(i);
    GeomAPI_IntSS peer(planes.back(), cylinder, g_resolution);
    if (peer.IsDone() && list != nullptr && list->next == nullptr && ssi_peer::joined_curve_count(peer, g_resolution) == 1 &&
        ssi_peer::hausdorff_distance(list, peer, SAMPLES) < g_resolution)
      ++agreeing;
    lib_free_surface_intersections(&list);
  }
  if (agreeing < CASES) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    GeomAPI_IntSS peer(planes[i++ & (CASES - 1)], cylinder, g_resolution);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
}
BENCHMARK(BM_OcctPlaneCylinder)->Name("occt/plane_cylinder");

#endif

}  // namespace
