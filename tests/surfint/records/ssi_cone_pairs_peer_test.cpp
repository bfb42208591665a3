// Our cone-cone and cone-torus pairs beside OpenCASCADE's GeomAPI_IntSS on the same surfaces: the
// same number of curves (the peer's arcs joined where it cuts a closed curve at a seam) and the
// curves of both answers within the two tolerances of each other. The peer's cones have both
// nappes, so the pairs are chosen where the second nappe stays clear. Built in only where
// OpenCASCADE is installed; skipped otherwise.
#include <gtest/gtest.h>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/cone_shapes.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/cone_shapes_occt.h"
#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

using cone_shapes::ConeShape;
using cone_shapes::make_cone;
using cone_shapes::peer_surface;

constexpr int SAMPLES = 64;
const Vector3 Z(0, 0, 1), X(1, 0, 0);

int count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// In both orders, at fit tolerances 1e-4 and 1e-6.
void expect_agreement(SurfaceDef *a, const Handle(Geom_Surface) & peer_a, SurfaceDef *b,
                      const Handle(Geom_Surface) & peer_b) {
  for (const double tolerance : {1e-4, 1e-6}) {
    const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
    for (const bool exchange : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fit tolerance " << tolerance << (exchange ? ", B first" : ", A first"));
      SurfaceIntersection *ours = exchange ? ssi_intersect(b, nullptr, nullptr, a, nullptr, nullptr, nullptr)
                                           : ssi_intersect(a, nullptr, nullptr, b, nullptr, nullptr, nullptr);
      GeomAPI_IntSS peer(exchange ? peer_b : peer_a, exchange ? peer_a : peer_b, g_resolution);
      ASSERT_TRUE(peer.IsDone());
      EXPECT_EQ(count(ours), ssi_peer::joined_curve_count(peer, 1e-6));
      EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), g_fit_tolerance + g_resolution);
      lib_free_surface_intersections(&ours);
    }
  }
}

TEST(SsiConePairsPeer, ConeConeAgreesWithThePeer) {
  struct Case {
    const char *name;
    ConeShape a, b;
  } cases[] = {
      {"perpendicular cylinders of radii 1 and 0.6", {{0, 0, 0}, Z, 0, 1}, {{0, 0, 0}, X, 0, 0.6}},
      {"cylinders with crossing axes, offset", {{0, 0, 0}, Z, 0, 1}, {{0, 0.2, 0}, {1, 0, 0.3}, 0, 0.5}},
      {"one loop around both cylinders", {{0, 0, 0}, Z, 0, 1}, {{0, 1, 0}, X, 0, 1}},
      {"cone through a cylinder", {{0, 0, -3}, Z, 20, 0}, {{0, 0, 0}, X, 0, 0.5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ConeDef a = make_cone(c.a), b = make_cone(c.b);
    expect_agreement(&a, peer_surface(c.a), &b, peer_surface(c.b));
  }
}

TEST(SsiConePairsPeer, ConeTorusAgreesWithThePeer) {
  struct Case {
    const char *name;
    ConeShape cone;
  } cases[] = {
      {"45 degree cone crossing the tube twice", {{0, 0, -3}, Z, 45, 0}},
      {"cone opening downwards crossing the tube", {{0, 0, 4}, {0, 0, -1}, 30, 0}},
      {"cylinder through the tube", {{0, 0, 0}, Z, 0, 3.5}},
      // Marched: off the axis.
      {"cylinder along the spine's tangent inside the tube", {{0, 3, 0}, X, 0, 0.5}},
      {"oblique cylinder through the top and bottom of the tube", {{2.5, 0, 0}, {0.5, 0, 1}, 0, 0.4}},
  };
  const Point3 origin(0, 0, 0);
  TorusDef torus(&origin, &Z, 3.0, 1.0);
  const Handle(Geom_Surface) peer_torus = new Geom_ToroidalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 3.0, 1.0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ConeDef cone = make_cone(c.cone);
    expect_agreement(&cone, peer_surface(c.cone), &torus, peer_torus);
  }
}

#else

TEST(SsiConePairsPeer, ConeConeAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiConePairsPeer, ConeTorusAgreesWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
