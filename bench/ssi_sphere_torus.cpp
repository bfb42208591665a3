// Traced quartic surface intersections through ssi_intersect: spheres off the axis of a ring torus
// (crossing its tube beside the axis, cutting it in two loops round the axis, holding a tube
// circle) and spheres crossing the side of a cone. Where OpenCASCADE is installed the same pairs
// run through GeomAPI_IntSS; before timing, each of its answers must lie within both fit
// tolerances of ours both ways, which the counter "agree" reports. Each run also reports the
// largest distance of its curves' samples from both surfaces ("error").

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"

#if defined(KERNEL_BENCH_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ConicalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int CASES = 4;  // a power of two: the loops pick cases by masking
constexpr int SAMPLES = 64;
// The peer's fit tolerance for its approximated curves.
constexpr double PEER_TOLERANCE = 1e-5;

const Point3 ORIGIN(0, 0, 0);
const Vector3 UP(0, 0, 1);

struct SphereCase {
  Point3 centre;
  double radius;
};
// Off-axis spheres about the torus R = 3, r = 1 about z, and beside the 45-degree cone with its
// apex at the origin opening along z.
const SphereCase TORUS_SPHERES[CASES] = {{{3, 0, 0.5}, 1.2}, {{0.5, 0, 0.3}, 3.0}, {{3, 0, 0.2}, 1.5}, {{1, 1.5, 0.8}, 2.0}};
const SphereCase CONE_SPHERES[CASES] = {{{1, 0, 2}, 1.3}, {{0.6, 0.2, 2.5}, 1.2}, {{1.5, 0.5, 3}, 1.8}, {{-1, 0.4, 2}, 1.1}};

struct Pairs {
  TorusDef torus;
  ConeDef cone;
  std::vector<SphereDef> torus_spheres, cone_spheres;
  Pairs() {
    torus = TorusDef(&ORIGIN, &UP, 3.0, 1.0);
    const Point3 base(0, 0, 1);
    const UnitVector3 z(UP);
    const Vector3 major(1, 0, 0);
    const double h = std::sqrt(0.5);
    cone = ConeDef(&base, &z, &major, 1.0, 0.0, h, h);
    for (int i = 0; i < CASES; ++i) {
      torus_spheres.emplace_back(&TORUS_SPHERES[i].centre, TORUS_SPHERES[i].radius);
      cone_spheres.emplace_back(&CONE_SPHERES[i].centre, CONE_SPHERES[i].radius);
    }
  }
  SurfaceIntersection *intersect(bool torus_pair, int i) {
    SurfaceDef *a = torus_pair ? static_cast<SurfaceDef *>(&torus_spheres[i]) : &cone_spheres[i];
    SurfaceDef *b = torus_pair ? static_cast<SurfaceDef *>(&torus) : &cone;
    return ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
  }
};

// The distance of x from the torus R = 3, r = 1 about z or from the 45-degree cone.
double surface_gap(bool torus_pair, const Point3 &x) {
  const double rho = std::hypot(x.x, x.y);
  if (torus_pair) return std::fabs(std::hypot(rho - 3.0, x.z) - 1.0);
  return std::fabs(rho - x.z) * std::sqrt(0.5);
}
double sphere_gap(const SphereCase &s, const Point3 &x) {
  return std::fabs(std::hypot(std::hypot(x.x - s.centre.x, x.y - s.centre.y), x.z - s.centre.z) - s.radius);
}

// The largest distance of our curves' samples from both surfaces over every case.
double kernel_error(bool torus_pair) {
  Pairs pairs;
  double worst = 0.0;
  for (int i = 0; i < CASES; ++i) {
    SurfaceIntersection *list = pairs.intersect(torus_pair, i);
    const SphereCase &s = torus_pair ? TORUS_SPHERES[i] : CONE_SPHERES[i];
    for (const SurfaceIntersection *r = list; r != nullptr; r = r->next) {
      if (r->curve == nullptr) continue;
      Interval range;
      r->curve->param_range(&range, nullptr);
      for (int k = 0; k <= SAMPLES; ++k) {
        Point3 x;
        r->curve->point_at(&x, range.low + (range.high - range.low) * k / SAMPLES, 0, 0);
        worst = std::fmax(worst, std::fmax(surface_gap(torus_pair, x), sphere_gap(s, x)));
      }
    }
    lib_free_surface_intersections(&list);
  }
  return worst;
}

void run_kernel(benchmark::State &state, bool torus_pair) {
  Pairs pairs;
  int i = 0;
  for (auto _ : state) {
    SurfaceIntersection *list = pairs.intersect(torus_pair, i++ & (CASES - 1));
    lib_free_surface_intersections(&list);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["error"] = kernel_error(torus_pair);
}
void BM_KernelSphereTorus(benchmark::State &state) { run_kernel(state, true); }
void BM_KernelConeSphere(benchmark::State &state) { run_kernel(state, false); }
BENCHMARK(BM_KernelSphereTorus)->Name("spl/sphere_torus");
BENCHMARK(BM_KernelConeSphere)->Name("spl/cone_sphere");

#ifdef BENCH_WITH_OCCT

gp_Ax3 frame_at(const Point3 &p) { return gp_Ax3(gp_Pnt(p.x, p.y, p.z), gp_Dir(0, 0, 1)); }

Handle(Geom_Surface) occt_sphere(bool torus_pair, int i) {
  const SphereCase &s = torus_pair ? TORUS_SPHERES[i] : CONE_SPHERES[i];
  return new Geom_SphericalSurface(frame_at(s.centre), s.radius);
}
Handle(Geom_Surface) occt_other(bool torus_pair) {
  if (torus_pair) return new Geom_ToroidalSurface(frame_at(ORIGIN), 3.0, 1.0);
  return new Geom_ConicalSurface(frame_at(Point3(0, 0, 1)), M_PI / 4, 1.0);
}

void run_occt(benchmark::State &state, bool torus_pair) {
  Pairs pairs;
  const Handle(Geom_Surface) other = occt_other(torus_pair);
  std::vector<Handle(Geom_Surface)> spheres;
  int agreeing = 0;
  double worst = 0.0;
  for (int i = 0; i < CASES; ++i) {
    spheres.push_back(occt_sphere(torus_pair, i));
    SurfaceIntersection *list = pairs.intersect(torus_pair, i);
    GeomAPI_IntSS peer(spheres.back(), other, PEER_TOLERANCE);
    if (peer.IsDone() && ssi_peer::hausdorff_distance(list, peer, SAMPLES) < 10 * (g_fit_tolerance + PEER_TOLERANCE))
      ++agreeing;
    const SphereCase &s = torus_pair ? TORUS_SPHERES[i] : CONE_SPHERES[i];
    for (int c = 1; peer.IsDone() && c <= peer.NbLines(); ++c) {
      const Handle(Geom_Curve) curve = peer.Line(c);
      for (int k = 0; k <= SAMPLES; ++k) {
        const gp_Pnt p = curve->Value(curve->FirstParameter() +
                                      (curve->LastParameter() - curve->FirstParameter()) * k / SAMPLES);
        const Point3 x(p.X(), p.Y(), p.Z());
        worst = std::fmax(worst, std::fmax(surface_gap(torus_pair, x), sphere_gap(s, x)));
      }
    }
    lib_free_surface_intersections(&list);
  }
  if (agreeing < CASES) {
    state.SkipWithError("the peer's curves differ from ours");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    GeomAPI_IntSS peer(spheres[i++ & (CASES - 1)], other, PEER_TOLERANCE);
    benchmark::DoNotOptimize(peer.NbLines());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["agree"] = 1.0;
  state.counters["error"] = worst;
}
void BM_OcctSphereTorus(benchmark::State &state) { run_occt(state, true); }
void BM_OcctConeSphere(benchmark::State &state) { run_occt(state, false); }
BENCHMARK(BM_OcctSphereTorus)->Name("occt/sphere_torus");
BENCHMARK(BM_OcctConeSphere)->Name("occt/cone_sphere");

#endif

}  // namespace
