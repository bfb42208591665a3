// Our plane-cone and plane-cylinder sections beside OpenCASCADE's GeomAPI_IntSS: on 50 seeded
// closed pairs the same number of curves, each within the resolution of the other answer; on open
// pairs the same curves inside a box. Built in only
// where OpenCASCADE is installed; skipped otherwise. The peer's cones have both nappes, so the
// pairs are oblique cuts that close on the nappe our cone has.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/records/ssi_intersect.h"

#if defined(KERNEL_TEST_OCCT_INTSS) && __has_include(<GeomAPI_IntSS.hxx>)
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <gp_Ax3.hxx>

#include "tests/support/ssi_peer_agreement.h"
// Needs both the build switch KERNEL_TEST_OCCT_INTSS and the header on the include path; otherwise
// the skipping stubs at the end are compiled instead of the real tests.
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

constexpr int PAIRS = 50;
// The closed test takes 65 points per curve from this (both ends included), the open test the 63
// inner points of each arc.
constexpr int SAMPLES = 64;
constexpr double PI = 3.14159265358979323846;

// Counts every record, with or without a curve, so a lone contact point would count as well.
int count(const SurfaceIntersection *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST(SsiPeer, PlaneConeAndCylinderAgreeWithThePeer) {
  // The fixed seed makes the pairs repeatable. All draws share this generator, so adding or
  // removing one changes every pair after it.
  std::mt19937 rng(4612);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), positive(0.0, 1.0);
  for (int pair = 0; pair < PAIRS; ++pair) {
    SCOPED_TRACE(pair);
    const bool cylinder = pair % 2 == 0;
    const Point3 centre(unit(rng), unit(rng), unit(rng));
    // z is drawn from 1 to 3 while x and y stay within 1, so the axis is never parallel to the
    // seed (1, 0, 0) and the cross product below cannot vanish.
    const UnitVector3 a(unit(rng), unit(rng), unit(rng) + 2.0);
    Vector3 seed(1, 0, 0), across, major;
    UnitVector3 m;
    vec3_normalise(m, vec3_cross(across, seed, a));
    const double r = 0.5 + positive(rng);
    const double half_angle = cylinder ? 0.0 : 0.1 + 0.9 * positive(rng);
    vec3_scale(major, r, m);
    ConeDef cone(&centre, &a, &major, 1.0, 1.0, std::sin(half_angle), std::cos(half_angle));
    const gp_Ax3 frame(gp_Pnt(centre.x, centre.y, centre.z), gp_Dir(a.x, a.y, a.z), gp_Dir(m.x, m.y, m.z));
    // A cylinder needs its own class, since Geom_ConicalSurface rejects a zero half-angle; our
    // ConeDef takes it as sine 0 and cosine 1. The casts give both branches of the conditional one
    // type.
    const Handle(Geom_Surface) peer_cone = cylinder ? Handle(Geom_Surface)(new Geom_CylindricalSurface(frame, r))
                                                    : Handle(Geom_Surface)(new Geom_ConicalSurface(frame, half_angle, r));
    // Tilted by less than the rulings' angle to the base, through the axis above the apex.
    const double tilt = (0.5 * PI - half_angle) * 0.8 * positive(rng);
    Vector3 side, normal, offset;
    UnitVector3 w;
    vec3_normalise(w, vec3_cross(side, a, Vector3(unit(rng), unit(rng), unit(rng))));
    // w is a unit vector across the axis, so the sum has length 1 and leans from the axis by
    // exactly tilt. side is only scratch space once w has been taken from it.
    vec3_add(normal, vec3_scale(normal, std::cos(tilt), a), vec3_scale(side, std::sin(tilt), w));
    Point3 root;
    // The apex lies r / tan(half_angle) below the centre. With r = 1 and a half-angle of 0.5 it is
    // at -1.83, so the root falls between -1.73 and 2.27 along the axis, on our nappe.
    const double above_apex = cylinder ? -2.0 : -r / std::tan(half_angle) + 0.1;
    point3_add_vec(root, centre, vec3_scale(offset, above_apex + 4.0 * positive(rng), a));
    const UnitVector3 n(normal);
    const Vector3 unit_normal = n;
    PlaneDef plane(&root, &unit_normal);
    const Handle(Geom_Surface) peer_plane = new Geom_Plane(gp_Pnt(root.x, root.y, root.z), gp_Dir(n.x, n.y, n.z));
    // The same pair in both argument orders; the peer gets its surfaces in the matching order.
    for (int order = 0; order < 2; ++order) {
      SurfaceIntersection *ours = order == 0 ? ssi_intersect(&plane, nullptr, nullptr, &cone, nullptr, nullptr, nullptr)
                                             : ssi_intersect(&cone, nullptr, nullptr, &plane, nullptr, nullptr, nullptr);
      GeomAPI_IntSS peer(order == 0 ? peer_plane : peer_cone, order == 0 ? peer_cone : peer_plane, g_resolution);
      ASSERT_TRUE(peer.IsDone());
      EXPECT_EQ(count(ours), 1);
      // Joined, not raw, curves are compared, because the peer may return one closed section as
      // several arcs.
      EXPECT_EQ(count(ours), ssi_peer::joined_curve_count(peer, g_resolution));
      EXPECT_LT(ssi_peer::hausdorff_distance(ours, peer, SAMPLES), g_resolution);
      lib_free_surface_intersections(&ours);
    }
  }
}

// Open sections inside a box: the peer's curves are unbounded and run over both nappes, so only
// their points inside the box and on our nappe are compared, and our arcs against them.
TEST(SsiPeer, OpenPlaneConeSectionsAgreeWithThePeerInsideTheBox) {
  std::mt19937 rng(4613);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), positive(0.0, 1.0);
  const Box3 box(Point3(-3, -3, -1), Point3(3, 3, 2));
  // An unbounded curve is sampled over a parameter length of 20, so the step is 0.005; it is this
  // fine because only points inside the box count.
  constexpr int PEER_SAMPLES = 4000;
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE(pair);
    const Point3 centre(0.2 * unit(rng), 0.2 * unit(rng), 0.0);
    const UnitVector3 a(0, 0, 1);
    const Vector3 major(1, 0, 0);
    const double half_angle = 0.3 + 0.6 * positive(rng);
    ConeDef cone(&centre, &a, &major, 1.0, 1.0, std::sin(half_angle), std::cos(half_angle));
    const Handle(Geom_Surface) peer_cone =
        new Geom_ConicalSurface(gp_Ax3(gp_Pnt(centre.x, centre.y, centre.z), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)),
                                half_angle, 1.0);
    // Steeper than the rulings: a parabola or hyperbola.
    const double tilt = 0.5 * PI - half_angle * positive(rng), turn = PI * unit(rng);
    const Point3 root(0.5 * unit(rng), 0.5 * unit(rng), 0.5 * unit(rng));
    // tilt is the normal's angle from the axis and turn its azimuth. A tilt of a quarter turn
    // makes the plane parallel to the axis.
    const Vector3 n(std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), std::cos(tilt));
    PlaneDef plane(&root, &n);
    const Handle(Geom_Surface) peer_plane = new Geom_Plane(gp_Pnt(root.x, root.y, root.z), gp_Dir(n.x, n.y, n.z));
    SurfaceIntersection *ours = ssi_intersect(&plane, nullptr, nullptr, &cone, nullptr, nullptr, const_cast<Box3 *>(&box));
    GeomAPI_IntSS peer(peer_plane, peer_cone, g_resolution);
    ASSERT_TRUE(peer.IsDone());
    // Half-angles from 0.3 to 0.9 put the apex between about -3.23 and -0.79. The box starts at
    // -1, so with wide cones it also holds part of the other nappe, which the height test below
    // drops.
    const double apex_height = centre.z - 1.0 / std::tan(half_angle);
    int inside = 0;
    for (int c = 1; c <= peer.NbLines(); ++c) {
      const Handle(Geom_Curve) curve = peer.Line(c);
      const double low = ssi_peer::clamp_reach(curve->FirstParameter());
      const double high = ssi_peer::clamp_reach(curve->LastParameter());
      for (int k = 0; k <= PEER_SAMPLES; ++k) {
        const gp_Pnt q = curve->Value(low + (high - low) * k / PEER_SAMPLES);
        const Point3 x(q.X(), q.Y(), q.Z());
        if (!Box3::contains_point(&box, x) || x.z < apex_height) continue;
        ++inside;
        // kernel_distance is infinite for an empty list, so a section we miss entirely fails here.
        EXPECT_LT(ssi_peer::kernel_distance(ours, x), g_resolution);
      }
    }
    for (const SurfaceIntersection *rec = ours; rec != nullptr; rec = rec->next) {
      Interval range;
      rec->curve->param_range(&range, nullptr);
      for (int k = 1; k < SAMPLES; ++k) {
        Point3 x;
        rec->curve->point_at(&x, range.low + range.length() * k / SAMPLES, 0, 0);
        // An arc may leave through the box's sides, and such points are not compared.
        if (Box3::contains_point(&box, x)) {
          EXPECT_LT(ssi_peer::peer_distance(peer, x), g_resolution);
        }
      }
    }
    // Catches what the loops cannot: records of ours when no peer sample lies in the box, where
    // every comparison may have been skipped.
    EXPECT_EQ(ours == nullptr, inside == 0);
    lib_free_surface_intersections(&ours);
  }
}

#else

// The stubs keep the names of the real tests, so a build without the peer reports them as skipped
// instead of lacking them.
TEST(SsiPeer, PlaneConeAndCylinderAgreeWithThePeer) { GTEST_SKIP() << "OpenCASCADE is not installed"; }
TEST(SsiPeer, OpenPlaneConeSectionsAgreeWithThePeerInsideTheBox) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
