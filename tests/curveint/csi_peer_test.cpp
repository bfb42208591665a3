// Our curve-surface meetings beside OpenCASCADE's on the same random lines, circles and ellipses:
// IntAna_IntConicQuad against planes, cylinders, cones and spheres, IntAna_IntLinTorus for lines
// against tori and GeomAPI_IntCS for circles and ellipses against tori. Every point of either
// answer has one of the other within 1e-9. Built in only where OpenCASCADE is installed; skipped
// otherwise.
#include <gtest/gtest.h>

#include "curveint/csi_intersect.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"

#if defined(KERNEL_TEST_OCCT_CSI) && __has_include(<IntAna_IntConicQuad.hxx>)
#include <GeomAPI_IntCS.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <IntAna_IntConicQuad.hxx>
#include <IntAna_IntLinTorus.hxx>
#include <IntAna_Quadric.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Elips.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Torus.hxx>

#include <cmath>
#include <memory>
#include <random>
#include <vector>
// Defined when the build asks for the comparison and the header is found as well. The same macro
// picks, further down, between the real tests and the single skipped one.
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

// An absolute distance, compared strictly. The random shapes are a few units in size, so it needs
// no scaling.
constexpr double AGREEMENT = 1e-9;

// gp_Dir normalises what it is given, so the vector need not be of unit length but must not be
// zero.
gp_Pnt pnt(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }
gp_Dir dir(const Vector3 &v) { return gp_Dir(v.x, v.y, v.z); }
Point3 point(const gp_Pnt &p) { return Point3(p.X(), p.Y(), p.Z()); }

// A fixed seed makes a failing trial repeatable. The trials share one engine, so an added or
// removed draw changes the shapes of the trials after it.
struct Random {
  std::mt19937 engine;
  explicit Random(unsigned seed) : engine(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  Vector3 offset(double r) { return Vector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
  UnitVector3 direction() {
    // Rejecting what falls outside the unit ball keeps the directions evenly spread instead of
    // crowding towards the cube's corners. The lower limit avoids normalising a very short vector.
    for (;;) {
      const Vector3 v = offset(1.0);
      if (vec3_length(v) > 0.2 && vec3_length(v) <= 1) return UnitVector3(v);
    }
  }
  // A unit vector perpendicular to n. The cross product of two unit vectors has the sine of their
  // angle as its length, so above 0.2 means d is at least about 11.5 degrees off n's line, and the
  // direction of c is well determined.
  UnitVector3 across(const UnitVector3 &n) {
    Vector3 c;
    for (;;) {
      const UnitVector3 d = direction();
      if (vec3_length(vec3_cross(c, n, d)) > 0.2) return UnitVector3(c);
    }
  }
};

// Our answer without tangential records (the peers answer contacts in their own ways), or false
// when it has one.
bool crossing_points(const CurveDef &curve, const SurfaceDef &surface, std::vector<Point3> *out) {
  CurveBounds bounds(&curve, nullptr, nullptr);
  IntersectionPoint *list = csi_intersect(&curve, &surface, &bounds, nullptr);
  bool plain = true;
  for (IntersectionPoint *r = list; r != nullptr; r = r->next) {
    // One touching record, or one spread over a range, spoils the whole answer. The points are
    // still collected, so the caller must drop them on false. An empty list gives true: the peer
    // is then expected to find nothing either.
    plain = plain && r->range_flag == 0 && r->relation_before != r->relation_after &&
            r->relation_before <= CS_OUTSIDE && r->relation_after <= CS_OUTSIDE;
    out->push_back(r->position);
  }
  lib_free_intersection_points(list);
  return plain;
}

// Infinity when there are no points, so a point facing an empty answer fails the comparison.
double nearest(const std::vector<Point3> &points, const Point3 &p) {
  double best = INFINITY;
  Vector3 d;
  for (const Point3 &q : points) best = std::min(best, vec3_length(point3_diff(d, p, q)));
  return best;
}

// Both directions are needed. With ours {A, A} and the peer's {A, B} the counts match and our
// points are near the peer's, but B has no partner and the second loop reports it.
void expect_same_points(const std::vector<Point3> &ours, const std::vector<Point3> &peer) {
  EXPECT_EQ(ours.size(), peer.size());
  for (const Point3 &p : ours) EXPECT_LT(nearest(peer, p), AGREEMENT);
  for (const Point3 &p : peer) EXPECT_LT(nearest(ours, p), AGREEMENT);
}

// A random surface of each kind, ours and the peer's.
struct Surface {
  std::unique_ptr<SurfaceDef> ours;
  IntAna_Quadric quadric;  // planes, cylinders, cones, spheres
  // Set for kinds 4 and 5, as the quadric is for kinds 0 to 3; the other one stays
  // default-constructed and must not be intersected.
  gp_Torus torus;
  int kind;  // 0 plane, 1 cylinder, 2 cone, 3 sphere, 4 ring torus, 5 spindle torus
  Point3 origin;
  UnitVector3 axis;
  // Distance of the tube's centre from the axis, and the tube's radius. Both remain 0 for surfaces
  // other than tori.
  double big = 0, small = 0;
  // Whether a point of the peer's answer lies on our surface: the peer's cone has both nappes
  // and its torus also the inner part of a spindle.
  bool keeps(const Point3 &p) const {
    Vector3 d, lift, across;
    point3_diff(d, p, origin);
    const double h = vec3_dot(d, axis);
    // Our cone opens along the axis from its apex, so a point of the other nappe has a negative
    // height above the apex.
    if (kind == 2) {
      Point3 apex;
      static_cast<const ConeDef &>(*ours).apex(&apex);
      Vector3 from_apex;
      return vec3_dot(point3_diff(from_apex, p, apex), axis) >= 0;
    }
    // Measures from the tube's centre on the point's own side of the axis. With big 0.5 and small
    // 1, at height 0, the outer point at r = 1.5 gives |1 - 1| = 0 and stays; the inner one at r =
    // 0.5 gives |0 - 1| = 1 and goes.
    if (kind == 5) {
      const double r = vec3_length(vec3_sub(across, d, vec3_scale(lift, h, axis)));
      return std::fabs(std::hypot(r - big, h) - small) < 1e-7;
    }
    return true;
  }
};

Surface random_surface(Random &rng, int kind) {
  Surface s;
  s.kind = kind;
  const Vector3 shift = rng.offset(0.5);
  s.origin = Point3(shift.x, shift.y, shift.z);
  s.axis = rng.direction();
  const Vector3 axis = s.axis;
  // The peer picks the frame's x direction itself. That does no harm, as these surfaces are
  // symmetric about the axis.
  const gp_Ax3 frame(pnt(s.origin), dir(axis));
  switch (kind) {
    case 0:
      s.ours = std::make_unique<PlaneDef>(&s.origin, &axis);
      s.quadric = IntAna_Quadric(gp_Pln(frame));
      break;
    case 1:
    case 2: {
      // A cylinder is built as a cone of angle 0, with sine 0 and cosine 1. The radius is the one
      // at the origin, for our cone through the length of major and for the peer's as an argument.
      const double radius = rng.uniform(0.5, 2), angle = kind == 1 ? 0.0 : rng.uniform(0.2, 1.2);
      Vector3 major = rng.across(s.axis);
      vec3_scale_in_place(major, radius);
      s.ours = std::make_unique<ConeDef>(&s.origin, &s.axis, &major, 1.0, 1.0, std::sin(angle), std::cos(angle));
      s.quadric = kind == 1 ? IntAna_Quadric(gp_Cylinder(frame, radius)) : IntAna_Quadric(gp_Cone(frame, angle, radius));
      break;
    }
    case 3: {
      const double radius = rng.uniform(0.5, 2.5);
      s.ours = std::make_unique<SphereDef>(&s.origin, radius);
      s.quadric = IntAna_Quadric(gp_Sphere(frame, radius));
      break;
    }
    default:
      s.small = rng.uniform(0.3, 1.2);
      // A factor above 1 leaves a hole, one below 1 makes the tube cross the axis. The gap from
      // 0.9 to 1.3 keeps away from the border case where the radii are equal.
      s.big = kind == 4 ? s.small * rng.uniform(1.3, 3.0) : s.small * rng.uniform(0.3, 0.9);
      s.ours = std::make_unique<TorusDef>(&s.origin, &axis, s.big, s.small);
      s.torus = gp_Torus(frame, s.big, s.small);
      break;
  }
  return s;
}

TEST(CsiPeer, LinesAgreeWithThePeer) {
  Random rng(31);
  int compared = 0;  // points
  for (int kind = 0; kind <= 5; ++kind) {
    for (int trial = 0; trial < 60; ++trial) {
      SCOPED_TRACE(testing::Message() << "surface kind " << kind << ", trial " << trial);
      const Surface s = random_surface(rng, kind);
      Vector3 shift = rng.offset(2.0);
      Point3 root = s.origin;
      point3_add_vec_in_place(root, shift);
      const UnitVector3 d = rng.direction();
      // The scale stretches the line's parameter but not its path, so the peer's line does without
      // it and positions are compared, not parameters.
      const LineDef line(&root, &d, rng.uniform(0.5, 3.0));
      std::vector<Point3> ours, peer;
      // The trial's random draws are done by now, so skipping it leaves the later trials
      // unchanged.
      if (!crossing_points(line, *s.ours, &ours)) continue;
      const gp_Lin peer_line(pnt(root), dir(d));
      if (kind <= 3) {
        IntAna_IntConicQuad answer(peer_line, s.quadric);
        ASSERT_TRUE(answer.IsDone());
        // A line lying in the quadric or parallel to it has no separate points to compare.
        if (answer.IsInQuadric() || answer.IsParallel()) continue;
        for (int i = 1; i <= answer.NbPoints(); ++i)
          if (s.keeps(point(answer.Point(i)))) peer.push_back(point(answer.Point(i)));
      } else {
        IntAna_IntLinTorus answer(peer_line, s.torus);
        ASSERT_TRUE(answer.IsDone());
        for (int i = 1; i <= answer.NbPoints(); ++i)
          if (s.keeps(point(answer.Value(i)))) peer.push_back(point(answer.Value(i)));
      }
      expect_same_points(ours, peer);
      compared += static_cast<int>(peer.size());
    }
  }
  // Guards against a run that passes because nearly everything was skipped or missed.
  EXPECT_GT(compared, 300);
}

TEST(CsiPeer, CirclesAndEllipsesAgreeWithThePeer) {
  Random rng(32);
  int compared = 0;  // points
  for (int kind = 0; kind <= 5; ++kind) {
    for (int trial = 0; trial < 60; ++trial) {
      SCOPED_TRACE(testing::Message() << "surface kind " << kind << ", trial " << trial);
      const Surface s = random_surface(rng, kind);
      Point3 centre = s.origin;
      UnitVector3 normal = rng.direction();
      if (trial % 3 == 0) {
        // In a plane across the axis, centred on it: the closed forms.
        Vector3 lift;
        point3_add_vec_in_place(centre, vec3_scale(lift, rng.uniform(-1.5, 1.5), s.axis));
        normal = s.axis;
      } else {
        point3_add_vec_in_place(centre, rng.offset(1.5));
      }
      // Even trials are circles and odd ones ellipses, while every third is centred on the axis.
      // Both shapes so meet both placements: trial 0 is a centred circle, trial 3 a centred
      // ellipse.
      const double radius = rng.uniform(0.4, 3.0), ratio = trial % 2 == 0 ? 1.0 : rng.uniform(0.3, 0.95);
      const UnitVector3 major_dir = rng.across(normal);
      Vector3 major = major_dir;
      vec3_scale_in_place(major, radius);
      const EllipseDef ellipse(&centre, &normal, &major, ratio);
      std::vector<Point3> ours, peer;
      if (!crossing_points(ellipse, *s.ours, &ours)) continue;
      // Here the x direction matters: it must be our major axis, or the peer's ellipse would be
      // turned within its plane.
      const gp_Ax2 frame(pnt(centre), dir(normal), dir(major_dir));
      if (kind <= 3) {
        // The exact comparison works because a circle's ratio is the literal 1.0 and an ellipse's
        // stays near 0.95 or below.
        IntAna_IntConicQuad answer = ratio == 1.0 ? IntAna_IntConicQuad(gp_Circ(frame, radius), s.quadric)
                                                  : IntAna_IntConicQuad(gp_Elips(frame, radius, radius * ratio), s.quadric);
        ASSERT_TRUE(answer.IsDone());
        if (answer.IsInQuadric() || answer.IsParallel()) continue;
        for (int i = 1; i <= answer.NbPoints(); ++i)
          if (s.keeps(point(answer.Point(i)))) peer.push_back(point(answer.Point(i)));
      } else {
        // Circles pass through here too, as ellipses with equal radii. The handles own the new
        // objects and release them.
        const Handle(Geom_Curve) curve = new Geom_Ellipse(gp_Elips(frame, radius, radius * ratio));
        const Handle(Geom_Surface) surface = new Geom_ToroidalSurface(s.torus);
        GeomAPI_IntCS answer(curve, surface);
        ASSERT_TRUE(answer.IsDone());
        // A segment means the curve runs along the torus for a stretch, which has no single point
        // to match.
        if (answer.NbSegments() > 0) continue;
        for (int i = 1; i <= answer.NbPoints(); ++i)
          if (s.keeps(point(answer.Point(i)))) peer.push_back(point(answer.Point(i)));
      }
      expect_same_points(ours, peer);
      compared += static_cast<int>(peer.size());
    }
  }
  EXPECT_GT(compared, 300);
}

#else

TEST(CsiPeer, NeedsOpenCascade) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
