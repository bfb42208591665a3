// Closed-form curve-surface intersections through csi_intersect, the record list included: lines
// against a plane, a unit sphere, a cylinder and a ring torus, circles against a plane and a unit
// sphere, each over 16 positions that cross. Where OpenCASCADE is installed the same inputs run
// through IntAna_IntConicQuad and IntAna_IntLinTorus; before timing, each of its answers must hold
// the same points as ours, both ways within 1e-9, which the counter "agree" reports.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"

#if defined(KERNEL_BENCH_OCCT_INTANA) && __has_include(<IntAna_IntConicQuad.hxx>)
// The quadric's header uses the gp types without including them.
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Torus.hxx>

#include <IntAna_IntConicQuad.hxx>
#include <IntAna_IntLinTorus.hxx>
#include <IntAna_Quadric.hxx>
// Defined only when the build asks for the peer and its header is found. Everything that names a
// peer type below sits behind this macro, so without it the kernel timings still build and run
// alone.
#define BENCH_WITH_OCCT 1
#endif

namespace {

constexpr int CASES = 16;  // a power of two: the loops pick cases by masking

// The enumerator names are pasted into benchmark function names by KERNEL_CASE and OCCT_CASE, so
// renaming one means changing its macro line too.
enum Pair { LINE_PLANE, LINE_SPHERE, LINE_CYLINDER, CIRCLE_PLANE, CIRCLE_SPHERE, LINE_TORUS };

// Maps 0..15 evenly onto -0.8..0.8 in steps of about 0.107. With an even number of cases none
// lands on 0: cases 7 and 8 give about -0.053 and 0.053, so no curve sits exactly in the symmetric
// position.
double spread(int i) { return -0.8 + 1.6 * i / (CASES - 1); }

// The surfaces: the plane z = 0.1, the unit sphere, the cylinder of radius 1 about z, the torus of
// radii 2 and 0.5 about z.
struct Surfaces {
  PlaneDef plane;
  SphereDef sphere;
  ConeDef cylinder;
  TorusDef torus;
  Surfaces() {
    const Point3 origin(0, 0, 0), root(0, 0, 0.1);
    const Vector3 up(0, 0, 1), x(1, 0, 0);
    const UnitVector3 axis(0, 0, 1);
    plane = PlaneDef(&root, &up);
    sphere = SphereDef(&origin, 1.0);
    cylinder = ConeDef(&origin, &axis, &x, 1.0, 1.0, 0.0, 1.0);
    torus = TorusDef(&origin, &up, 2.0, 0.5);
  }
  // Returns a pointer into this object, so the Surfaces must outlive its use. The default branch
  // serves LINE_TORUS, and a new pair without a case of its own would silently get the torus too.
  const SurfaceDef *of(Pair pair) const {
    switch (pair) {
      case LINE_PLANE:
      case CIRCLE_PLANE: return &plane;
      case LINE_SPHERE:
      case CIRCLE_SPHERE: return &sphere;
      case LINE_CYLINDER: return &cylinder;
      default: return &torus;
    }
  }
};

// Case i of a pair: a line through the surface, or a circle tilted across it.
struct Curves {
  std::vector<LineDef> lines;
  std::vector<EllipseDef> circles;
  // Fills exactly one of the two vectors, chosen by the pair; at() relies on the other staying
  // empty.
  Curves(Pair pair) {
    for (int i = 0; i < CASES; ++i) {
      const double s = spread(i);
      if (pair == CIRCLE_PLANE || pair == CIRCLE_SPHERE) {
        const Point3 centre = pair == CIRCLE_PLANE ? Point3(0.1 * s, 0.3 * s, 0.1 + 0.05 * s) : Point3(0.4, 0.3 * s, 0.2 * s);
        // The fixed y part keeps the circle tilted even where 0.3 + s is close to 0, as in case 5
        // with s = -0.267. Otherwise the circle would lie almost parallel to the plane z = 0.1
        // there and might not cross it.
        const UnitVector3 normal(0.3 + s, 0.2, 1.0);
        const double radius = pair == CIRCLE_PLANE ? 0.8 : 0.9;
        // Perpendicular to the normal, since x*z - z*x = 0. Its length is radius * sqrt(1 -
        // normal.y^2), a little under radius: for s = -0.8 the factor is about 0.984, so 0.8
        // becomes about 0.79. peer_circle therefore measures this vector and does not reuse the
        // nominal radius.
        Vector3 major(radius * normal.z, 0, -radius * normal.x);
        circles.emplace_back(&centre, &normal, &major, 1.0);
      } else if (pair == LINE_TORUS) {
        // Starts outside the torus and runs along x through both sides of the tube. In case 8 (s =
        // 0.053) the line is at z = 0.07 when x = -2 and at z = 0.29 when x = 2, both within the
        // tube radius 0.5, which gives four crossings.
        const Point3 root(-3, 0.9 * s, 0.3 * s);
        const UnitVector3 d(1, 0.1 * s, 0.05 + 0.1 * s);
        lines.emplace_back(&root, &d, 1.0);
      } else {
        const Point3 root(-2, 0.5 * s, 0.3 * s);
        // The sphere gets a shallower climb, which keeps the line well inside it: for s = 0.8 the
        // line passes x = 0 at y = 0.56, z = 0.34, about 0.66 from the centre.
        const UnitVector3 d(1, 0.1 * s, pair == LINE_SPHERE ? 0.05 : 0.3);
        lines.emplace_back(&root, &d, 1.0);
      }
    }
  }
  const CurveDef *at(int i) const {
    // The cast gives both branches a common type, as pointers to two different derived classes
    // would not convert to each other. The result points into the vector and is valid while this
    // Curves lives.
    return lines.empty() ? static_cast<const CurveDef *>(&circles[i]) : &lines[i];
  }
};

// Intersects case i and hands the record list to the caller, who must free it with
// lib_free_intersection_points. Both the timed loop and agreement() come through here, so the call
// that is checked is the call that is timed.
IntersectionPoint *kernel_case(const Curves &curves, const Surfaces &surfaces, Pair pair, int i) {
  const CurveDef *curve = curves.at(i);
  // Open ends matter because a crossing may lie behind the line's root: for LINE_PLANE with s =
  // 0.8 the root is at z = 0.24, already above the plane, and the line climbs away from it.
  CurveBounds bounds(nullptr, 0.0, nullptr, 0.0);  // the whole curve: both ends open
  return csi_intersect(curve, surfaces.of(pair), &bounds, nullptr);
}

void run_kernel(benchmark::State &state, Pair pair) {
  const Surfaces surfaces;
  const Curves curves(pair);
  int i = 0;
  for (auto _ : state) {
    // The mask wraps the counter, so call 16 takes case 0 again and the time is an average over
    // all the positions.
    IntersectionPoint *list = kernel_case(curves, surfaces, pair, i++ & (CASES - 1));
    benchmark::DoNotOptimize(list);
    // Freed inside the loop, so the measured time includes releasing the records, and memory does
    // not grow with the iteration count.
    lib_free_intersection_points(list);
  }
  state.SetItemsProcessed(state.iterations());
}

// Defines and registers one benchmark. The expansion already ends in a semicolon, so the uses
// below carry none.
#define KERNEL_CASE(pair, name)                                              \
  void BM_Kernel_##pair(benchmark::State &state) { run_kernel(state, pair); } \
  BENCHMARK(BM_Kernel_##pair)->Name("spl/" name);
KERNEL_CASE(LINE_PLANE, "line_plane")
KERNEL_CASE(LINE_SPHERE, "line_sphere")
KERNEL_CASE(LINE_CYLINDER, "line_cylinder")
KERNEL_CASE(CIRCLE_PLANE, "circle_plane")
KERNEL_CASE(CIRCLE_SPHERE, "circle_sphere")
KERNEL_CASE(LINE_TORUS, "line_torus")

#ifdef BENCH_WITH_OCCT

gp_Pnt pnt(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }
// gp_Dir normalises what it is given, so the length of a major axis is lost here and peer_circle
// has to pass it separately as the radius.
gp_Dir dir(const Vector3 &v) { return gp_Dir(v.x, v.y, v.z); }
gp_Lin peer_line(const LineDef &l) { return gp_Lin(pnt(l.root), dir(l.direction)); }
gp_Circ peer_circle(const EllipseDef &c) {
  return gp_Circ(gp_Ax2(pnt(c.centre), dir(c.normal), dir(c.major_axis)), vec3_length(c.major_axis));
}

// The peer's surfaces, made once as ours are.
struct PeerSurfaces {
  gp_Pln plane{gp_Pnt(0, 0, 0.1), gp_Dir(0, 0, 1)};
  IntAna_Quadric sphere{gp_Sphere(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0)};
  IntAna_Quadric cylinder{gp_Cylinder(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 1.0)};
  gp_Torus torus{gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2.0, 0.5};
};

constexpr double PLANE_ANGULAR_TOLERANCE = 1e-12;

// The peer's points for case i.
std::vector<Point3> peer_points(const Curves &curves, const PeerSurfaces &peer, Pair pair, int i) {
  std::vector<Point3> out;
  const auto take = [&](const IntAna_IntConicQuad &answer) {
    // The tests run left to right, so NbPoints is read only once the answer is known to be done
    // and to consist of separate points. Any other outcome adds nothing, and the empty result then
    // counts as a disagreement. Peer indices start at 1.
    for (int k = 1; answer.IsDone() && !answer.IsInQuadric() && !answer.IsParallel() && k <= answer.NbPoints(); ++k)
      out.emplace_back(answer.Point(k).X(), answer.Point(k).Y(), answer.Point(k).Z());
  };
  switch (pair) {
    case LINE_PLANE: take(IntAna_IntConicQuad(peer_line(curves.lines[i]), peer.plane, PLANE_ANGULAR_TOLERANCE)); break;
    case LINE_SPHERE: take(IntAna_IntConicQuad(peer_line(curves.lines[i]), peer.sphere)); break;
    case LINE_CYLINDER: take(IntAna_IntConicQuad(peer_line(curves.lines[i]), peer.cylinder)); break;
    case CIRCLE_PLANE:
      take(IntAna_IntConicQuad(peer_circle(curves.circles[i]), peer.plane, PLANE_ANGULAR_TOLERANCE, 1e-12));
      break;
    case CIRCLE_SPHERE: take(IntAna_IntConicQuad(peer_circle(curves.circles[i]), peer.sphere)); break;
    case LINE_TORUS: {
      IntAna_IntLinTorus answer(peer_line(curves.lines[i]), peer.torus);
      for (int k = 1; answer.IsDone() && k <= answer.NbPoints(); ++k)
        out.emplace_back(answer.Value(k).X(), answer.Value(k).Y(), answer.Value(k).Z());
      break;
    }
  }
  return out;
}

// The share of cases where both answers hold the same points within 1e-9, and none is empty.
double agreement(Pair pair) {
  const Surfaces surfaces;
  const Curves curves(pair);
  const PeerSurfaces peer;
  int agreeing = 0;
  for (int i = 0; i < CASES; ++i) {
    std::vector<Point3> ours;
    IntersectionPoint *list = kernel_case(curves, surfaces, pair, i);
    for (IntersectionPoint *r = list; r != nullptr; r = r->next) ours.push_back(r->position);
    // The positions have been copied into ours by now, so the list can go.
    lib_free_intersection_points(list);
    const std::vector<Point3> theirs = peer_points(curves, peer, pair, i);
    const auto covered = [](const std::vector<Point3> &a, const std::vector<Point3> &b) {
      for (const Point3 &p : a) {
        double best = INFINITY;
        Vector3 d;
        for (const Point3 &q : b) best = std::min(best, vec3_length(point3_diff(d, p, q)));
        // With no points in b, best stays infinite and the test fails. The negated form would also
        // reject a NaN.
        if (!(best < 1e-9)) return false;
      }
      return true;
    };
    if (!ours.empty() && ours.size() == theirs.size() && covered(ours, theirs) && covered(theirs, ours)) ++agreeing;
  }
  return static_cast<double>(agreeing) / CASES;
}

void run_occt(benchmark::State &state, Pair pair) {
  const double agree = agreement(pair);
  // The comparison with 1.0 is exact: 16 of 16 divides to exactly 1, while one failing case gives
  // 0.9375 and skips the timing.
  if (agree < 1.0) {
    state.SkipWithError("the peer's points differ from ours");
    return;
  }
  const Curves curves(pair);
  const PeerSurfaces peer;
  // The curves are converted to peer types before the loop, so that only the solving is timed,
  // just as the kernel's curves are built beforehand.
  std::vector<gp_Lin> lines;
  std::vector<gp_Circ> circles;
  for (const LineDef &l : curves.lines) lines.push_back(peer_line(l));
  for (const EllipseDef &c : curves.circles) circles.push_back(peer_circle(c));
  int i = 0;
  for (auto _ : state) {
    const int k = i++ & (CASES - 1);
    switch (pair) {
      case LINE_PLANE: {
        IntAna_IntConicQuad answer(lines[k], peer.plane, PLANE_ANGULAR_TOLERANCE);
        benchmark::DoNotOptimize(answer.NbPoints());
        break;
      }
      case LINE_SPHERE:
      case LINE_CYLINDER: {
        // Both operands are lvalues of the same type, so this binds a reference and copies no
        // quadric inside the timed loop.
        IntAna_IntConicQuad answer(lines[k], pair == LINE_SPHERE ? peer.sphere : peer.cylinder);
        benchmark::DoNotOptimize(answer.NbPoints());
        break;
      }
      case CIRCLE_PLANE: {
        IntAna_IntConicQuad answer(circles[k], peer.plane, PLANE_ANGULAR_TOLERANCE, 1e-12);
        benchmark::DoNotOptimize(answer.NbPoints());
        break;
      }
      case CIRCLE_SPHERE: {
        IntAna_IntConicQuad answer(circles[k], peer.sphere);
        benchmark::DoNotOptimize(answer.NbPoints());
        break;
      }
      case LINE_TORUS: {
        IntAna_IntLinTorus answer(lines[k], peer.torus);
        benchmark::DoNotOptimize(answer.NbPoints());
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
  // Reached only after the early return above has been passed, so a reported value is always 1.
  state.counters["agree"] = agree;
}

// Uses the same name endings as KERNEL_CASE, so that "spl/line_plane" and "occt/line_plane" can be
// set side by side.
#define OCCT_CASE(pair, name)                                            \
  void BM_Occt_##pair(benchmark::State &state) { run_occt(state, pair); } \
  BENCHMARK(BM_Occt_##pair)->Name("occt/" name);
OCCT_CASE(LINE_PLANE, "line_plane")
OCCT_CASE(LINE_SPHERE, "line_sphere")
OCCT_CASE(LINE_CYLINDER, "line_cylinder")
OCCT_CASE(CIRCLE_PLANE, "circle_plane")
OCCT_CASE(CIRCLE_SPHERE, "circle_sphere")
OCCT_CASE(LINE_TORUS, "line_torus")

#endif

}  // namespace
