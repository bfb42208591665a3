// Torus intersections through point lists, end to end: a plane and a sphere in general position
// against ring and spindle tori, seeded at turn angle zero, refined and fitted. Every fitted curve
// lies on both surfaces at dense samples and is closed; where OpenCASCADE is installed, the number
// of curves is the one GeomAPI_IntSS finds on the same pair.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/ssi_curve_from_point_list.h"
#include "surfint/point_lists/torus_point_lists.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

struct TorusCase {
  const char *name;
  Point3 centre;
  Vector3 axis;
  double major, minor;
  bool sphere;           // else a plane
  Point3 root;           // the plane's root or the sphere's centre
  Vector3 normal;        // the plane's
  double radius;         // the sphere's
  int curves;
  // The peer's spindle torus has its inner, lemon-shaped part too, which ours leaves out: only
  // pairs that miss it are compared.
  bool peer_comparable;
};

const TorusCase CASES[] = {
    {"ring torus, tilted plane", {0.1, -0.2, 0.05}, {0, 0, 1}, 2.0, 0.7, false, {0.1, 0.2, 0.3}, {0.1, 0.05, 1}, 0, 2, true},
    {"ring torus, off-centre sphere", {0, 0, 0}, {0, 0.6, 0.8}, 2.0, 0.7, true, {0.2, -0.1, 0.15}, {0, 0, 0}, 2.1, 2, true},
    {"reversed ring torus, sphere", {0, 0, 0}, {0, 0, 1}, 3.0, -1.0, true, {0.3, 0.1, -0.2}, {0, 0, 0}, 3.2, 2, true},
    {"spindle torus, tilted plane across", {0, 0, 0}, {0, 0, 1}, 1.0, 1.5, false, {0, 0, 0.4}, {0.1, -0.1, 1}, 0, 1, false},
    {"spindle torus, tilted plane over the dimple", {0, 0, 0}, {0, 0, 1}, 1.0, 1.5, false, {0, 0, 1.3}, {0.05, -0.05, 1}, 0, 2,
     true},
    {"spindle torus, sphere", {0, 0, 0.1}, {0, 0, 1}, 1.0, 1.5, true, {0.1, 0, 0.2}, {0, 0, 0}, 2.0, 2, true},
};

std::unique_ptr<SurfaceDef> other_surface(const TorusCase &c) {
  if (c.sphere) return std::make_unique<SphereDef>(&c.root, c.radius);
  const UnitVector3 n(c.normal);
  const Vector3 normal = n;
  return std::make_unique<PlaneDef>(&c.root, &normal);
}

TorusDef torus_of(const TorusCase &c) {
  const UnitVector3 axis(c.axis);
  const Vector3 a = axis;
  return TorusDef(&c.centre, &a, c.major, c.minor);
}

double off(const SurfaceDef &s, const Point3 &p) {
  Point3 foot;
  s.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_length(point3_diff(d, p, foot));
}

// The curves of the pair through seeded, refined and fitted point lists.
SurfaceIntersection *torus_curves(const TorusDef &torus, const SurfaceDef &other) {
  UnitVector3 d;
  torus.reference_direction(&d);
  PointListPair lists;
  int sense1, sense2;
  ssi_torus_seed_point_lists(&torus, &other, d, 1, &lists.head1, &lists.head2, &sense1, &sense2);
  ssi_refine_point_list(&torus, &other, d, 1, lists.head1, lists.head2, sense1, sense2);
  IntersectionPointNode *first = lists.head1, *second = lists.head2;
  lists.head1 = lists.head2 = nullptr;
  SurfaceIntersection *curves = ssi_curve_from_point_list(first, &torus, &other, nullptr, nullptr, nullptr);
  SurfaceIntersection *more = ssi_curve_from_point_list(second, &torus, &other, nullptr, nullptr, nullptr);
  if (curves == nullptr) return more;
  SurfaceIntersection *last = curves;
  while (last->next != nullptr) last = last->next;
  last->next = more;
  return curves;
}

int count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST(TorusPointListCurves, FittedCurvesLieOnBothSurfacesAndClose) {
  const int samples = sanitized_sample_count(500);
  for (const double tolerance : {1e-4, 1e-6, 1e-7}) {
    for (const TorusCase &c : CASES) {
      SCOPED_TRACE(testing::Message() << c.name << " at fit tolerance " << tolerance);
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      const TorusDef torus = torus_of(c);
      const std::unique_ptr<SurfaceDef> other = other_surface(c);
      SurfaceIntersection *curves = torus_curves(torus, *other);
      EXPECT_EQ(count(curves), c.curves);
      for (const SurfaceIntersection *r = curves; r != nullptr; r = r->next) {
        ASSERT_NE(r->curve, nullptr);
        EXPECT_EQ(r->curve->is_closed(), 1);
        Interval range;
        r->curve->param_range(&range, nullptr);
        // The fitted spline itself (approximate evaluation), not its points refined onto both.
        double worst = 0;
        for (int k = 0; k <= samples; ++k) {
          Point3 p;
          r->curve->point_at(&p, range.low + (range.high - range.low) * k / samples, 0, 1);
          worst = std::fmax(worst, std::fmax(off(torus, p), off(*other, p)));
        }
        EXPECT_LE(worst, g_fit_tolerance);
      }
      lib_free_surface_intersections(&curves);
    }
  }
}

#ifdef TEST_WITH_OCCT

gp_Ax3 frame_at(const Point3 &p, const Vector3 &axis) {
  return gp_Ax3(gp_Pnt(p.x, p.y, p.z), gp_Dir(axis.x, axis.y, axis.z));
}

TEST(TorusPointListCurves, CurveCountsAgreeWithThePeer) {
  for (const TorusCase &c : CASES) {
    if (!c.peer_comparable) continue;
    SCOPED_TRACE(c.name);
    const TorusDef torus = torus_of(c);
    const std::unique_ptr<SurfaceDef> other = other_surface(c);
    const Handle(Geom_Surface) peer_torus =
        new Geom_ToroidalSurface(frame_at(c.centre, c.axis), c.major, std::fabs(c.minor));
    const Handle(Geom_Surface) peer_other =
        c.sphere ? Handle(Geom_Surface)(new Geom_SphericalSurface(frame_at(c.root, Vector3(0, 0, 1)), c.radius))
                 : Handle(Geom_Surface)(new Geom_Plane(gp_Pnt(c.root.x, c.root.y, c.root.z),
                                                      gp_Dir(c.normal.x, c.normal.y, c.normal.z)));
    GeomAPI_IntSS peer(peer_torus, peer_other, g_fit_tolerance);
    ASSERT_TRUE(peer.IsDone());
    SurfaceIntersection *curves = torus_curves(torus, *other);
    EXPECT_EQ(count(curves), ssi_peer::joined_curve_count(peer, 1e3 * g_fit_tolerance));
    lib_free_surface_intersections(&curves);
  }
}

#endif

}  // namespace
