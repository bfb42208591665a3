// Plane-torus, sphere-torus and cone-sphere beside OpenCASCADE's GeomAPI_IntSS on the same surfaces: the same
// number of curves (the peer's arcs joined where it cuts a curve at a seam) and both answers' curves
// within the two fit tolerances of each other, at our fit tolerances 1e-4 and 1e-6. Built in only where OpenCASCADE is installed;
// skipped otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/runtime/output_capture.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

constexpr int SAMPLES = 64;
// The peer's own fit tolerance for its approximated curves.
constexpr double PEER_TOLERANCE = 1e-5;

int curve_count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) n += list->curve != nullptr;
  return n;
}

// At fit tolerances 1e-4 and 1e-6.
void expect_agreement(SurfaceDef *a, const Handle(Geom_Surface) & peer_a, SurfaceDef *b,
                      const Handle(Geom_Surface) & peer_b) {
  GeomAPI_IntSS peer(peer_a, peer_b, PEER_TOLERANCE);
  ASSERT_TRUE(peer.IsDone());
  for (const double tolerance : {1e-4, 1e-6}) {
    SCOPED_TRACE(testing::Message() << "fit tolerance " << tolerance);
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    SurfaceIntersection *ours = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
    EXPECT_EQ(curve_count(ours), ssi_peer::joined_curve_count(peer, 1e3 * PEER_TOLERANCE));
    EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), 10 * (g_fit_tolerance + PEER_TOLERANCE));
    lib_free_surface_intersections(&ours);
  }
}

gp_Ax3 frame_at(const Point3 &p, const Vector3 &axis) {
  return gp_Ax3(gp_Pnt(p.x, p.y, p.z), gp_Dir(axis.x, axis.y, axis.z));
}

const Vector3 UP(0, 0, 1);

// Oblique planes across a ring torus and a spindle, off every closed form: one loop over the tube,
// two loops round the hole, a curve crossing both sides of the tube, and a tilted torus; in both
// orders.
TEST(SsiQuarticPeer, PlaneTorusAgreesWithThePeer) {
  struct Case {
    Point3 torus_centre;
    Vector3 axis;
    double major, minor;
    Point3 root;
    Vector3 normal;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, 3.0, 1.0, {3.4, 0, 0}, {1, 0.2, 0.3}},
      {{0, 0, 0}, {0, 0, 1}, 3.0, 1.0, {0, 0, 0.3}, {0.1, 0.15, 1}},
      {{0, 0, 0}, {0, 0, 1}, 3.0, 1.0, {0.5, 0.8, 0}, {0.2, 1, 0.7}},
      {{0.2, -0.1, 0.3}, {0.6, 0, 0.8}, 3.0, 1.0, {1.0, 1.5, 0.8}, {0.3, -0.4, 1}},
      {{0, 0, 0}, {0, 0, 1}, 1.0, 2.0, {1.5, 0, 0.2}, {1, 0.3, 0.4}},
  };
  {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "torus R " << c.major << " r " << c.minor << ", plane (" << c.root.x << ", "
                                      << c.root.y << ", " << c.root.z << ")");
      const UnitVector3 axis_unit(c.axis), normal_unit(c.normal);
      const Vector3 axis = axis_unit, normal = normal_unit;
      TorusDef torus(&c.torus_centre, &axis, c.major, c.minor);
      PlaneDef plane(&c.root, &normal);
      const Handle(Geom_Surface) peer_torus =
          new Geom_ToroidalSurface(frame_at(c.torus_centre, axis), c.major, c.minor);
      const Handle(Geom_Surface) peer_plane = new Geom_Plane(gp_Pnt(c.root.x, c.root.y, c.root.z),
                                                            gp_Dir(normal.x, normal.y, normal.z));
      expect_agreement(&plane, peer_plane, &torus, peer_torus);
      expect_agreement(&torus, peer_torus, &plane, peer_plane);
    }
  }
}

// Spheres crossing a ring torus off its axis: one loop beside the tube, two loops round the axis,
// two loops round the tube, and a tilted torus.
TEST(SsiQuarticPeer, SphereTorusAgreesWithThePeer) {
  struct Case {
    Point3 torus_centre;
    Vector3 axis;
    Point3 centre;
    double radius;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {3, 0, 0.5}, 1.2},
      {{0, 0, 0}, {0, 0, 1}, {0.5, 0, 0.3}, 3.0},
      {{0, 0, 0}, {0, 0, 1}, {3, 0, 0.2}, 1.5},
      {{0.2, -0.1, 0.3}, {0.6, 0, 0.8}, {1.0, 1.5, 0.8}, 2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "sphere (" << c.centre.x << ", " << c.centre.y << ", " << c.centre.z
                                    << ") radius " << c.radius);
    const UnitVector3 axis_unit(c.axis);
    const Vector3 axis = axis_unit;
    TorusDef torus(&c.torus_centre, &axis, 3.0, 1.0);
    SphereDef sphere(&c.centre, c.radius);
    const Handle(Geom_Surface) peer_torus = new Geom_ToroidalSurface(frame_at(c.torus_centre, axis), 3.0, 1.0);
    const Handle(Geom_Surface) peer_sphere = new Geom_SphericalSurface(frame_at(c.centre, UP), c.radius);
    expect_agreement(&sphere, peer_sphere, &torus, peer_torus);
    expect_agreement(&torus, peer_torus, &sphere, peer_sphere);
  }
}

// A cone with spheres crossing its side, and a cylinder crossed off its axis. The peer's cone has
// both nappes, ours the one it opens into: no sphere here reaches the apex.
TEST(SsiQuarticPeer, ConeSphereAgreesWithThePeer) {
  const Point3 apex(0, 0, 0), base(0, 0, 1);
  const UnitVector3 z(UP);
  const Vector3 major(1, 0, 0);
  const double h = std::sqrt(0.5);
  ConeDef cone(&base, &z, &major, 1.0, 0.0, h, h);
  ConeDef cylinder(&apex, &z, &major, 1.0, 0.0, 0.0, 1.0);
  const Handle(Geom_Surface) peer_cone = new Geom_ConicalSurface(frame_at(base, UP), M_PI / 4, 1.0);
  const Handle(Geom_Surface) peer_cylinder = new Geom_CylindricalSurface(frame_at(apex, UP), 1.0);
  struct Case {
    bool cylinder;
    Point3 centre;
    double radius;
  };
  const Case cases[] = {
      {false, {1.0, 0, 2.0}, 1.3},
      {false, {0.6, 0.2, 2.5}, 1.2},
      {true, {0.5, 0, 0}, 1.2},
      {true, {1.2, 0.3, 0.5}, 0.9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.cylinder ? "cylinder" : "cone") << ", sphere (" << c.centre.x << ", "
                                    << c.centre.y << ", " << c.centre.z << ") radius " << c.radius);
    SphereDef sphere(&c.centre, c.radius);
    const Handle(Geom_Surface) peer_sphere = new Geom_SphericalSurface(frame_at(c.centre, UP), c.radius);
    ConeDef *k = c.cylinder ? &cylinder : &cone;
    const Handle(Geom_Surface) &peer_k = c.cylinder ? peer_cylinder : peer_cone;
    expect_agreement(k, peer_k, &sphere, peer_sphere);
    expect_agreement(&sphere, peer_sphere, k, peer_k);
  }
}

#else

TEST(SsiQuarticPeer, PlaneTorusAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiQuarticPeer, SphereTorusAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiQuarticPeer, ConeSphereAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
