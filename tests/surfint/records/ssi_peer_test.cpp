// Our plane and sphere pairs beside OpenCASCADE's GeomAPI_IntSS on the same surfaces: the same
// number of curves (the peer's arcs joined where it cuts a circle at a seam), and the curves of both
// answers within the resolution of each other. Built in
// only where OpenCASCADE is installed; skipped otherwise.
#include <gtest/gtest.h>

#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

constexpr int SAMPLES = 64;

int count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

void expect_agreement(SurfaceDef *a, const Handle(Geom_Surface) & peer_a, SurfaceDef *b,
                      const Handle(Geom_Surface) & peer_b) {
  SurfaceIntersection *ours = ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
  GeomAPI_IntSS peer(peer_a, peer_b, g_resolution);
  ASSERT_TRUE(peer.IsDone());
  EXPECT_EQ(count(ours), ssi_peer::joined_curve_count(peer, g_resolution));
  EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), g_resolution);
  lib_free_surface_intersections(&ours);
}

gp_Ax3 frame_at(const Point3 &p, const Vector3 &axis) {
  return gp_Ax3(gp_Pnt(p.x, p.y, p.z), gp_Dir(axis.x, axis.y, axis.z));
}

// A unit sphere cut by tilted planes at offsets from the centre to just inside the touching one.
TEST(SsiPeer, PlaneSphereAgreesWithThePeer) {
  const Point3 centre(0.3, -0.2, 0.1);
  SphereDef unit(&centre, 1.0);
  const Handle(Geom_Surface) peer_unit = new Geom_SphericalSurface(frame_at(centre, Vector3(0, 0, 1)), 1.0);
  const Vector3 normals[] = {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0.6, 0, 0.8), Vector3(1 / 3.0, 2 / 3.0, 2 / 3.0)};
  for (const Vector3 &n : normals) {
    for (double offset : {0.0, 0.3, -0.7, 0.999}) {
      SCOPED_TRACE(testing::Message() << "normal (" << n.x << ", " << n.y << ", " << n.z << "), offset " << offset);
      const Point3 root(centre.x + offset * n.x, centre.y + offset * n.y, centre.z + offset * n.z);
      PlaneDef plane(&root, &n);
      const Handle(Geom_Surface) peer_plane = new Geom_Plane(gp_Pnt(root.x, root.y, root.z), gp_Dir(n.x, n.y, n.z));
      expect_agreement(&plane, peer_plane, &unit, peer_unit);
      expect_agreement(&unit, peer_unit, &plane, peer_plane);
    }
  }
}

// A unit sphere and a second sphere crossing it at several distances and radii, the second centre
// along the first one's pole axis and across it.
TEST(SsiPeer, SphereSphereAgreesWithThePeer) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  struct Case { double radius_b, distance; };
  const Case cases[] = {{1.0, 1.0}, {1.0, 0.1}, {1.0, 1.9}, {0.5, 1.2}, {2.0, 1.5}};
  const Vector3 directions[] = {Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0.48, 0.6, 0.64)};
  for (const Vector3 &d : directions) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "direction (" << d.x << ", " << d.y << ", " << d.z << "), radius "
                                      << c.radius_b << ", distance " << c.distance);
      const Point3 centre_b(c.distance * d.x, c.distance * d.y, c.distance * d.z);
      SphereDef a(&origin, 1.0), b(&centre_b, c.radius_b);
      const Handle(Geom_Surface) peer_a = new Geom_SphericalSurface(frame_at(origin, up), 1.0);
      const Handle(Geom_Surface) peer_b = new Geom_SphericalSurface(frame_at(centre_b, up), c.radius_b);
      expect_agreement(&a, peer_a, &b, peer_b);
    }
  }
}

#else

TEST(SsiPeer, PlaneSphereAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiPeer, SphereSphereAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
