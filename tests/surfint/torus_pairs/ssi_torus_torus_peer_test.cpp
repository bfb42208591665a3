// Our torus pairs beside OpenCASCADE's GeomAPI_IntSS on the same tori: coaxial tori whose tubes
// cross, in several frames, seeded pairs in general position, and tubes of one radius on touching
// spines (there only the peer's curves are held to ours). The
// same number of curves (the peer's arcs joined where it cuts a circle at a seam) and the curves of
// both answers within the two tolerances of each other. Built in only where OpenCASCADE is
// installed; skipped otherwise.
#include <gtest/gtest.h>

#include <random>

#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"
#include "tests/runtime/output_capture.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

constexpr int SAMPLES = 64;
// The peer's own tolerance on its intersection curves of tori.
constexpr double PEER_TOLERANCE = 1e-7;

int count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

struct PeerTorus {
  TorusDef ours;
  Handle(Geom_Surface) peer;
};

PeerTorus peer_torus(const Point3 &centre, const Vector3 &axis, double major, double minor) {
  const gp_Ax3 frame(gp_Pnt(centre.x, centre.y, centre.z), gp_Dir(axis.x, axis.y, axis.z));
  return {TorusDef(&centre, &axis, major, minor), new Geom_ToroidalSurface(frame, major, minor)};
}

// Our curves lie within our tolerance of the surfaces, the peer's within its own.
void expect_agreement(PeerTorus &a, PeerTorus &b, double ours_tolerance) {
  SurfaceIntersection *ours = ssi_intersect(&a.ours, nullptr, nullptr, &b.ours, nullptr, nullptr, nullptr);
  GeomAPI_IntSS peer(a.peer, b.peer, g_resolution);
  ASSERT_TRUE(peer.IsDone());
  EXPECT_EQ(count(ours), ssi_peer::joined_curve_count(peer, PEER_TOLERANCE));
  EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), ours_tolerance + PEER_TOLERANCE);
  lib_free_surface_intersections(&ours);
}

TEST(SsiTorusTorusPeer, CoaxialToriAgreeWithThePeer) {
  struct Case {
    const char *name;
    double major_b, minor_b, shift;  // B's radii and its centre's offset along the common axis
  } cases[] = {
      {"tubes crossing side by side", 4, 1, 0},
      {"equal tori shifted along the axis", 3, 1, 1},
      {"a thin tube crossing a wide one", 3.5, 0.4, 0.9},
      {"a wide tube crossing a thin one", 2.5, 2, 1.5},
  };
  const Vector3 axes[] = {Vector3(0, 0, 1), Vector3(0.48, 0.6, 0.64)};
  const Point3 centre(0.3, -0.2, 0.1);
  for (const Vector3 &axis : axes) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", axis (" << axis.x << ", " << axis.y << ", " << axis.z << ")");
      const Point3 centre_b(centre.x + c.shift * axis.x, centre.y + c.shift * axis.y, centre.z + c.shift * axis.z);
      PeerTorus a = peer_torus(centre, axis, 3, 1), b = peer_torus(centre_b, axis, c.major_b, c.minor_b);
      expect_agreement(a, b, g_resolution);
      expect_agreement(b, a, g_resolution);
    }
  }
}

// Seeded ring tori in general position about a torus at the origin, traced by our marcher.
TEST(SsiTorusTorusPeer, GeneralPositionsAgreeWithThePeer) {
  std::mt19937 random(4711);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(testing::Message() << "pair " << k);
    const Point3 centre(2 * unit(random), 2 * unit(random), unit(random));
    Vector3 axis(unit(random), unit(random), unit(random));
    vec3_scale_in_place(axis, 1.0 / vec3_length(axis));
    PeerTorus a = peer_torus(Point3(0, 0, 0), Vector3(0, 0, 1), 3, 1 + 0.5 * unit(random));
    PeerTorus b = peer_torus(centre, axis, 2.5 + unit(random), 0.8 + 0.3 * unit(random));
    for (const double tolerance : {1e-4, 1e-6}) {
      SCOPED_TRACE(testing::Message() << "fit tolerance " << tolerance);
      const ScopedValue<double> fit_tolerance(g_fit_tolerance, tolerance);
      expect_agreement(a, b, tolerance);
      expect_agreement(b, a, tolerance);
    }
  }
}

// Tubes of one radius on touching or nearly touching spines. The peer finds no contact circle and
// misses curves that leave it, so only one way holds where they touch: every curve of the peer
// lies on ours. Where the spines miss touching both answers lie on each other.
TEST(SsiTorusTorusPeer, SpineContactsHoldThePeersCurves) {
  struct Case {
    const char *name;
    Point3 centre_b;
    Vector3 axis_b;
    double major_a, major_b;
    bool touching;
  } cases[] = {
      {"side by side", {6, 0, 0}, {0, 0, 1}, 3, 3, true},
      {"from inside, centres closer than the tube's diameter", {1.5, 0, 0}, {0, 0, 1}, 3, 1.5, true},
      {"from inside, loops", {0.5, 0, 0}, {0, 0, 1}, 3, 2.5, true},
      {"a spindle beside a ring", {2.6, 0, 0}, {0, 0, 1}, 0.8, 1.8, true},
      {"axes not parallel", {5.4, 0, -1.8}, {0.6, 0, 0.8}, 3, 3, true},
      {"spines just crossing", {5.9999, 0, 0}, {0, 0, 1}, 3, 3, true},
      {"spines just apart", {6.0001, 0, 0}, {0, 0, 1}, 3, 3, false},
  };
  for (const Case &c : cases) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << ", swapped " << swapped);
      PeerTorus first = peer_torus(Point3(0, 0, 0), Vector3(0, 0, 1), c.major_a, 1);
      PeerTorus second = peer_torus(c.centre_b, c.axis_b, c.major_b, 1);
      PeerTorus &a = swapped ? second : first, &b = swapped ? first : second;
      SurfaceIntersection *ours = ssi_intersect(&a.ours, nullptr, nullptr, &b.ours, nullptr, nullptr, nullptr);
      GeomAPI_IntSS peer(a.peer, b.peer, g_resolution);
      ASSERT_TRUE(peer.IsDone());
      EXPECT_GT(peer.NbLines(), 0);
      // Where they miss, ours is split where the curve reaches the tubes' equators.
      if (!c.touching) {
        EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), g_fit_tolerance + PEER_TOLERANCE);
      }
      for (int k = 1; k <= peer.NbLines(); ++k) {
        const Handle(Geom_Curve) curve = peer.Line(k);
        const double low = ssi_peer::clamp_reach(curve->FirstParameter());
        const double high = ssi_peer::clamp_reach(curve->LastParameter());
        for (int i = 0; i <= SAMPLES; ++i) {
          const gp_Pnt p = curve->Value(low + (high - low) * i / SAMPLES);
          EXPECT_LT(ssi_peer::kernel_distance(ours, Point3(p.X(), p.Y(), p.Z())), g_fit_tolerance + PEER_TOLERANCE);
        }
      }
      lib_free_surface_intersections(&ours);
    }
  }
}

#else

TEST(SsiTorusTorusPeer, CoaxialToriAgreeWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiTorusTorusPeer, GeneralPositionsAgreeWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiTorusTorusPeer, SpineContactsHoldThePeersCurves) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
