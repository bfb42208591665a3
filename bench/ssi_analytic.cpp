// Closed-form surface intersections through ssi_intersect: a plane against a unit sphere at
// heights that cut, a unit sphere against a second sphere at distances that cut, and oblique
// planes across a unit cylinder, and two tori of equal size with perpendicular axes whose tubes
// cross (traced by the marcher). Where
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
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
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

// Tori of major radius 3 and tube 1, the first about the z axis, the second about the y axis
// through a centre moved along x and z: the second tube passes through the first on both sides.
constexpr int TORUS_CASES = 4;  // a power of two
Point3 crossing_torus_centre(int i) { return Point3(0.8 + 0.1 * i, 0.0, 0.1 * i); }

struct TorusPairs {
  TorusDef upright;
  std::vector<TorusDef> crossing;
  TorusPairs() {
    const Point3 origin(0, 0, 0);
    const Vector3 z(0, 0, 1), y(0, 1, 0);
    upright = TorusDef(&origin, &z, 3.0, 1.0);
    for (int i = 0; i < TORUS_CASES; ++i) {
      const Point3 centre = crossing_torus_centre(i);
      crossing.emplace_back(&centre, &y, 3.0, 1.0);
    }
  }
  SurfaceIntersection *intersect(int i) {
    return ssi_intersect(&upright, nullptr, nullptr, &crossing[i], nullptr, nullptr, nullptr);
  }
};

void BM_KernelTorusTorus(benchmark::State &state) {
  TorusPairs pairs;
  int i = 0;
  for (auto _ : state) {
    SurfaceIntersection *list = pairs.intersect(i++ & (TORUS_CASES - 1));
    lib_free_surface_intersections(&list);  // consumes the list: see bench/ssi_spline.cpp
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KernelTorusTorus)->Name("spl/torus_torus_perpendicular")->Unit(benchmark::kMillisecond);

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

// The largest distance of a curve sample from either surface: how closely an answer follows them.
double torus_gap(const TorusDef &t, const Point3 &p) {
  Vector3 v;
  point3_diff(v, p, t.centre);
  const double h = vec3_dot(v, t.axis);
  const double radial = std::sqrt(std::fmax(vec3_dot(v, v) - h * h, 0.0));
  return std::fabs(std::hypot(radial - t.major_radius, h) - std::fabs(t.minor_radius));
}

// Before timing: each of the peer's answers has as many curves as ours and lies within our fit
// tolerance of ours; the counters give both answers' largest distance from the tori.
void BM_OcctTorusTorus(benchmark::State &state) {
  TorusPairs pairs;
  const Handle(Geom_Surface) upright = new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 3.0, 1.0);
  std::vector<Handle(Geom_Surface)> crossing;
  int agreeing = 0;
  double kernel_gap = 0.0, peer_gap = 0.0;
  for (int i = 0; i < TORUS_CASES; ++i) {
    const Point3 c = crossing_torus_centre(i);
    crossing.push_back(new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(c.x, c.y, c.z), gp_Dir(0, 1, 0)), 3.0, 1.0));
    SurfaceIntersection *list = pairs.intersect(i);
    GeomAPI_IntSS peer(upright, crossing.back(), g_resolution);
    int count = 0;
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next, ++count) {
      Interval range;
      r->curve->param_range(&range, nullptr);
      for (int k = 0; k <= SAMPLES; ++k) {
        Point3 p;
        r->curve->point_at(&p, range.low + (range.high - range.low) * k / SAMPLES, 0, 0);
        kernel_gap = std::fmax(kernel_gap, std::fmax(torus_gap(pairs.upright, p), torus_gap(pairs.crossing[i], p)));
      }
    }
    for (int c2 = 1; peer.IsDone() && c2 <= peer.NbLines(); ++c2) {
      const Handle(Geom_Curve) curve = peer.Line(c2);
      for (int k = 0; k <= SAMPLES; ++k) {
        const gp_Pnt q = curve->Value(curve->FirstParameter() + (curve->LastParameter() - curve->FirstParameter()) * k / SAMPLES);
        const Point3 p(q.X(), q.Y(), q.Z());
        peer_gap = std::fmax(peer_gap, std::fmax(torus_gap(pairs.upright, p), torus_gap(pairs.crossing[i], p)));
      }
    }
    if (peer.IsDone() && count == ssi_peer::joined_curve_count(peer, g_fit_tolerance) &&
        ssi_peer::hausdorff_distance(list, peer, SAMPLES) < g_fit_tolerance)
      ++agreeing;
    lib_free_surface_intersections(&list);
  }
  if (agreeing < TORUS_CASES) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    GeomAPI_IntSS peer(upright, crossing[i++ & (TORUS_CASES - 1)], g_resolution);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
  state.counters["kernel_gap"] = kernel_gap;
  state.counters["peer_gap"] = peer_gap;
}
BENCHMARK(BM_OcctTorusTorus)->Name("occt/torus_torus_perpendicular")->Unit(benchmark::kMillisecond);

#endif

}  // namespace
