/*
 * Checks how curves (lines, ellipses, curves known just by their ends) meet planes, cones, spheres
 * and tori, with emphasis on tangency, coincidence, apexes, seams and bounds. A test builds a
 * curve and a surface, hands them to csi_intersect or to a list, refinement or apex routine, and
 * turns the returned linked list into a vector through take, which also frees it. expect_hits then
 * compares the side states, the positions where given, and the parameter order. The list tests
 * build their input by hand with list_of, so they need no geometry solve. The tests share no state
 * except the debug stream and trace level, which the tracing test changes and puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "curveint/csi_hit_lists.h"
#include "curveint/csi_intersect.h"
#include "curveint/csi_pair_routines.h"
#include "curveint/csi_refine_hits.h"
#include "curveint/csi_tangent_ranges.h"
#include "curveint/csi_trace.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/support/raised_code.h"

namespace {

constexpr double PI_ = 3.14159265358979323846;
constexpr double CHORD = 2.0;  // the half-chord factor: sqrt(2 r d)

// scale is the distance covered per unit of parameter. With scale 4 a point one unit from the root
// lies at t = 0.25, so a tolerance in distance has to be divided by scale before it is compared
// with a parameter.
LineDef line(Point3 root, Vector3 direction, double scale = 1.0) {
  const UnitVector3 d(direction);
  return LineDef(&root, &d, scale);
}
// major carries the length as well as the direction of the first half-axis, and ratio gives the
// second one relative to it. A major of {2, 0, 0} with ratio 0.5 makes an ellipse with half-axes 2
// and 1.
EllipseDef circle(Point3 centre, Vector3 normal, Vector3 major, double ratio = 1.0) {
  const UnitVector3 n(normal);
  return EllipseDef(&centre, &n, &major, ratio);
}
PlaneDef plane(Point3 root, Vector3 normal) { return PlaneDef(&root, &normal); }
SphereDef sphere(Point3 centre, double radius) { return SphereDef(&centre, radius); }
TorusDef torus(double major, double minor) {
  const Point3 o(0, 0, 0);
  const Vector3 a(0, 0, 1);
  return TorusDef(&o, &a, major, minor);
}
// The cone about the z axis through the unit circle at z = 0, opening towards +z with half-angle
// alpha (negative shape values for the reversed sense).
ConeDef cone(double alpha, bool reversed = false) {
  const Point3 c(0, 0, 0);
  const UnitVector3 n(0, 0, 1);
  const Vector3 m(1, 0, 0);
  const double s = reversed ? -1.0 : 1.0;
  // The radius at height z is 1 + z tan(alpha), so alpha = 30 degrees puts the apex at z =
  // -sqrt(3), and alpha = 0 gives the unit cylinder. Negating both sine and cosine leaves their
  // quotient, and so the shape, alone and flips just the side that counts as inside.
  return ConeDef(&c, &n, &m, 1.0, 1.0, s * std::sin(alpha), s * std::cos(alpha));
}

// A plain copy of one intersection record, which stays valid after the list it came from has been
// freed.
struct Hit {
  Point3 at;
  double t, low, high;
  // State codes as the tests use them: 2 is the side the surface normal points to, 1 the opposite
  // side, 3 a touch from side 1, 4 a touch from side 2. The codes 5 and 6 say the curve lies in
  // the surface, 5 at an end found on it and 6 where the piece is open or cut. 0 is undecided.
  int flag, before, after;
};

// Takes ownership of the list: the values are copied out first, then the whole list is freed, so
// the caller must not touch the pointer again. A null list gives an empty vector.
std::vector<Hit> take(IntersectionPoint *list) {
  std::vector<Hit> out;
  for (IntersectionPoint *r = list; r != nullptr; r = r->next)
    out.push_back({r->position, r->parameter, r->range_low, r->range_high, r->range_flag, r->relation_before,
                   r->relation_after});
  lib_free_intersection_points(list);
  return out;
}

// bounds is taken by value because csi_intersect wants a pointer to a non-const object; a
// temporary can be passed in, and the caller's own bounds stay as they were.
std::vector<Hit> run(const CurveDef &curve, const SurfaceDef &surface, CurveBounds bounds, const Box3 *box = nullptr) {
  return take(csi_intersect(&curve, &surface, &bounds, box));
}
// Null end points make both ends open. A line is then unlimited, while a full ellipse runs from
// -pi to pi, which fixes the order of the expected records in the circle cases.
CurveBounds open_bounds(const CurveDef &curve) { return CurveBounds(&curve, nullptr, nullptr); }
CurveBounds given(const CurveDef &curve, Point3 p0, Point3 p1) { return CurveBounds(&curve, &p0, &p1); }

double dist(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

// The expected answer: states and, where given, positions.
struct Want {
  int before, after;
  bool has_point = false;
  Point3 at{0, 0, 0};
};
Want st(int b, int a) { return Want{b, a}; }
Want at(int b, int a, Point3 p) { return Want{b, a, true, p}; }

void expect_hits(const std::vector<Hit> &got, const std::vector<Want> &want, double tol = 1e-9) {
  // A failed ASSERT returns from this helper alone, and the calling test carries on. That is why a
  // caller that goes on to index the hits may repeat the size check itself.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].before, want[i].before);
    EXPECT_EQ(got[i].after, want[i].after);
    if (want[i].has_point) {
      EXPECT_LT(dist(got[i].at, want[i].at), tol);
    }
    // Hits must come in rising parameter order. Equal parameters are allowed, so two records at
    // one point do not fail here.
    if (i > 0) {
      EXPECT_LE(got[i - 1].t, got[i].t);
    }
  }
}

// solve is a stored function, so a case's curve and surface are built when the loop reaches it,
// under the trace that names the case.
struct PairCase {
  std::string name;
  std::function<std::vector<Hit>()> solve;
  std::vector<Want> want;
};

TEST(CsiEdgeCases, PairRoutinesGiveTheStatesOfTheirPositions) {
  // Being static, root3 can be used inside the lambdas below without a capture; an ordinary local
  // would have to be captured.
  static const double root3 = std::sqrt(3.0);
  const std::vector<PairCase> cases = {
      {"line through a sphere",
       [] {
         // At height y = 1 the sphere of radius 2 is cut at x = -+sqrt(4 - 1). The line comes from
         // outside, state 2, is inside, state 1, between the two points, and leaves again.
         const LineDef l = line({-5, 1, 0}, {1, 0, 0});
         return run(l, sphere({0, 0, 0}, 2), open_bounds(l));
       },
       {at(2, 1, {-root3, 1, 0}), at(1, 2, {root3, 1, 0})}},
      {"line through a sphere of reversed sense",
       [] {
         // A negative radius keeps the points and exchanges the states: the normal now points
         // inwards, so the interior is side 2.
         const LineDef l = line({-5, 1, 0}, {1, 0, 0});
         return run(l, sphere({0, 0, 0}, -2), open_bounds(l));
       },
       {at(1, 2, {-root3, 1, 0}), at(2, 1, {root3, 1, 0})}},
      {"line in a plane, both ends on it",
       [] {
         const LineDef l = line({0, 0, 0}, {1, 1, 0}, 2.0);
         return run(l, plane({0, 0, 0}, {0, 0, 1}), given(l, {-1, -1, 0}, {3, 3, 0}));
       },
       {at(5, 5, {-1, -1, 0}), at(5, 5, {3, 3, 0})}},
      {"line in a plane, open ends", [] {
         const LineDef l = line({0, 0, 0}, {1, 1, 0});
         return run(l, plane({0, 0, 0}, {0, 0, 1}), open_bounds(l));
       },
       {st(6, 6)}},
      {"line across a plane",
       [] {
         // The line runs down from z = 2, the side the normal points to, so it goes from 2 to 1 on
         // crossing z = 1.
         const LineDef l = line({0, 0, 2}, {0, 0, -1}, 3.0);
         return run(l, plane({0, 0, 1}, {0, 0, 1}), open_bounds(l));
       },
       {at(2, 1, {0, 0, 1})}},
      {"line along a cone's axis through the apex, in the axis direction",
       [] {
         // The cone is one-sided: below its apex at z = -sqrt(3) the axis is outside, above it
         // inside. Meeting the apex this way is a crossing, although there is no single normal
         // there.
         const LineDef l = line({0, 0, -5}, {0, 0, 1});
         return run(l, cone(PI_ / 6), open_bounds(l));
       },
       {at(2, 1, {0, 0, -root3})}},
      {"line along a cone's axis through the apex, against it",
       [] {
         const LineDef l = line({0, 0, 5}, {0, 0, -1});
         return run(l, cone(PI_ / 6), open_bounds(l));
       },
       {at(1, 2, {0, 0, -root3})}},
      {"line through a cone's apex outside its opening",
       [] {
         // The line rises just 0.2 per unit of x, far flatter than the cone's side, so it meets
         // the surface at the apex and is outside both before and after. That gives {2, 2} and not
         // a touch code, since there is no tangent plane to touch.
         const LineDef l = line({0, 0, -root3}, {1, 0, 0.2});
         return run(l, cone(PI_ / 6), open_bounds(l));
       },
       {at(2, 2, {0, 0, -root3})}},
      {"line along a generator, open", [] {
         const LineDef l = line({1, 0, 0}, {0.5, 0, root3 / 2});
         return run(l, cone(PI_ / 6), open_bounds(l));
       },
       {st(6, 6)}},
      {"line along a generator, bounded on the cone",
       [] {
         // The direction is (sin 30, 0, cos 30), the slope of the cone's side, and one unit along
         // it leads from (1, 0, 0) to (1.5, 0, sqrt(3)/2). With both ends given on the cone the
         // answer is one record at each of them.
         const LineDef l = line({1, 0, 0}, {0.5, 0, root3 / 2});
         return run(l, cone(PI_ / 6), given(l, {1, 0, 0}, {1.5, 0, root3 / 2}));
       },
       {at(5, 5, {1, 0, 0}), at(5, 5, {1.5, 0, root3 / 2})}},
      {"line across a cylinder",
       [] {
         const LineDef l = line({-3, 0, 0.5}, {1, 0, 0});
         return run(l, cone(0.0), open_bounds(l));
       },
       {at(2, 1, {-1, 0, 0.5}), at(1, 2, {1, 0, 0.5})}},
      {"line across a cone off its apex",
       [] {
         const LineDef l = line({-3, 0, 0}, {1, 0, 0});
         return run(l, cone(PI_ / 6), open_bounds(l));
       },
       {at(2, 1, {-1, 0, 0}), at(1, 2, {1, 0, 0})}},
      {"line across a cone of reversed sense",
       [] {
         const LineDef l = line({3, 0, 0}, {-1, 0, 0});
         return run(l, cone(PI_ / 6, true), open_bounds(l));
       },
       {at(1, 2, {1, 0, 0}), at(2, 1, {-1, 0, 0})}},
      {"line in a cylinder along its axis direction", [] {
         const LineDef l = line({1, 0, 0}, {0, 0, 1});
         return run(l, cone(0.0), open_bounds(l));
       },
       {st(6, 6)}},
      {"line in a torus's equatorial plane through the centre",
       [] {
         // In the plane z = 0 the tube lies between radius 3 - 1 = 2 and 3 + 1 = 4, so the line
         // enters and leaves it once on either side of the centre hole.
         const LineDef l = line({-6, 0, 0}, {1, 0, 0});
         return run(l, torus(3, 1), open_bounds(l));
       },
       {at(2, 1, {-4, 0, 0}), at(1, 2, {-2, 0, 0}), at(2, 1, {2, 0, 0}), at(1, 2, {4, 0, 0})}},
      {"the same line against the torus of reversed sense",
       [] {
         const LineDef l = line({-6, 0, 0}, {1, 0, 0});
         return run(l, torus(3, -1), open_bounds(l));
       },
       {at(1, 2, {-4, 0, 0}), at(2, 1, {-2, 0, 0}), at(1, 2, {2, 0, 0}), at(2, 1, {4, 0, 0})}},
      {"line parallel to a torus's axis at distance R",
       [] {
         const LineDef l = line({3, 0, -5}, {0, 0, 1}, 0.5);
         return run(l, torus(3, 1), open_bounds(l));
       },
       {at(2, 1, {3, 0, -1}), at(1, 2, {3, 0, 1})}},
      {"line in the top tangent plane of a torus",
       [] {
         // The plane z = 1 rests on the tube along the circle of radius 3. The line crosses that
         // circle at x = -+3 and stays outside otherwise, so both records are touches from side 2.
         const LineDef l = line({-6, 0, 1}, {1, 0, 0});
         return run(l, torus(3, 1), open_bounds(l));
       },
       {at(4, 4, {-3, 0, 1}), at(4, 4, {3, 0, 1})}},
      {"line in a torus's plane touching the inner circle",
       [] {
         // At x = 2 the line grazes the inner circle of radius 2 at y = 0 while it is inside the
         // tube, hence {3, 3}. It meets the outer circle of radius 4 at y = -+sqrt(16 - 4).
         const LineDef l = line({2, -6, 0}, {0, 1, 0});
         return run(l, torus(3, 1), open_bounds(l));
       },
       {at(2, 1, {2, -std::sqrt(12.0), 0}), at(3, 3, {2, 0, 0}), at(1, 2, {2, std::sqrt(12.0), 0})}},
      {"line in the plane of a horn torus through its axis point",
       [] {
         // With equal radii the hole closes to a point. The line is inside from y = -2 to y = 2
         // and meets the surface at the origin without leaving, so the record there reads {1, 1},
         // the counterpart of {2, 2} at a cone's apex.
         const LineDef l = line({0, -6, 0}, {0, 1, 0});
         return run(l, torus(1, 1), open_bounds(l));
       },
       {at(2, 1, {0, -2, 0}), at(1, 1, {0, 0, 0}), at(1, 2, {0, 2, 0})}},
      {"line in a general position through a ring torus",
       [] {
         const LineDef l = line({-6, 0, 0.5}, {1, 0, 0.01});
         return run(l, torus(3, 1), open_bounds(l));
       },
       {st(2, 1), st(1, 2), st(2, 1), st(1, 2)}},
      {"line through a spindle torus's apex inside the touching cone",
       [] {
         // With major radius 0.5 and minor radius 1 the surface meets its axis at z = -+sqrt(1 -
         // 0.25). The line starts in the lower one of these points, and the open bounds let it
         // extend to both sides of it.
         const LineDef l = line({0, 0, -std::sqrt(0.75)}, {0.1, 0, 1});
         return run(l, torus(0.5, 1), open_bounds(l));
       },
       {at(2, 1, {0, 0, -std::sqrt(0.75)}), st(1, 2)}},
      {"unit circle against x = 0",
       [] {
         // An open circle starts at t = -pi, here at (-1, 0, 0), on side 1 of the plane. It
         // therefore reaches (0, -1, 0) at t = -pi/2 first and goes over to side 2.
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
         return run(c, plane({0, 0, 0}, {1, 0, 0}), open_bounds(c));
       },
       {at(1, 2, {0, -1, 0}), at(2, 1, {0, 1, 0})}},
      {"circle in a plane, both ends on it",
       [] {
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
         return run(c, plane({0, 0, 0}, {0, 0, 1}), given(c, {1, 0, 0}, {0, 1, 0}));
       },
       {at(5, 5, {1, 0, 0}), at(5, 5, {0, 1, 0})}},
      {"circle in a plane, open ends", [] {
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
         return run(c, plane({0, 0, 0}, {0, 0, 1}), open_bounds(c));
       },
       {st(6, 6)}},
      {"circle tangent to a plane from its normal side",
       [] {
         const EllipseDef c = circle({0, 0, 1}, {0, 1, 0}, {1, 0, 0});
         return run(c, plane({0, 0, 0}, {0, 0, 1}), open_bounds(c));
       },
       {at(4, 4, {0, 0, 0})}},
      {"ellipse across a plane",
       [] {
         // With half-axes 2 and 1, x = 1 gives y = -+sqrt(1 - 1/4).
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5);
         return run(c, plane({1, 0, 0}, {1, 0, 0}), open_bounds(c));
       },
       {at(1, 2, {1, -std::sqrt(0.75), 0}), at(2, 1, {1, std::sqrt(0.75), 0})}},
      {"great circle of a sphere", [] {
         const EllipseDef c = circle({0, 0, 0}, {1, 1, 0}, {0, 0, 2});
         return run(c, sphere({0, 0, 0}, 2), open_bounds(c));
       },
       {st(6, 6)}},
      {"circle of latitude of a sphere", [] {
         // At height 1 a sphere of radius 2 has a section of radius sqrt(4 - 1), so this circle
         // lies on the surface throughout and gives one open record.
         const EllipseDef c = circle({0, 0, 1}, {0, 0, 1}, {root3, 0, 0});
         return run(c, sphere({0, 0, 0}, 2), open_bounds(c));
       },
       {st(6, 6)}},
      {"circle inside a section circle touching it from within",
       [] {
         // The farthest point of the circle from the origin is at 0.5 + 1.5 = 2, just on the
         // sphere. Everything else is inside, which makes it a touch from side 1.
         const EllipseDef c = circle({0.5, 0, 0}, {0, 0, 1}, {1.5, 0, 0});
         return run(c, sphere({0, 0, 0}, 2), open_bounds(c));
       },
       {at(3, 3, {2, 0, 0})}},
      {"circle across a sphere",
       [] {
         // Subtracting the two circle equations, x^2 + y^2 = 4 and (x - 2)^2 + y^2 = 4, leaves x =
         // 1 and y = -+sqrt(3). At t = -pi the circle is at the origin, inside the sphere, so the
         // first record leaves it.
         const EllipseDef c = circle({2, 0, 0}, {0, 0, 1}, {2, 0, 0});
         return run(c, sphere({0, 0, 0}, 2), open_bounds(c));
       },
       {at(1, 2, {1, -root3, 0}), at(2, 1, {1, root3, 0})}},
      {"ellipse across a sphere",
       [] {
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {3, 0, 0}, 0.5);
         return run(c, sphere({0, 0, 0}, 2), open_bounds(c));
       },
       {st(2, 1), st(1, 2), st(2, 1), st(1, 2)}},
      {"circle of latitude of a torus", [] {
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {4, 0, 0});
         return run(c, torus(3, 1), open_bounds(c));
       },
       {st(6, 6)}},
      {"circle of radius R in a torus's plane", [] {
         // This is the centre line of the tube, at distance 1 from the surface everywhere. It
         // keeps a constant distance just as a coincident circle does, but the distance is not
         // zero, so no record may come out.
         const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {3, 0, 0});
         return run(c, torus(3, 1), open_bounds(c));
       },
       {}},
      {"circle across a torus's tube in its plane",
       [] {
         const EllipseDef c = circle({4, 0, 0}, {0, 0, 1}, {1.5, 0, 0});
         return run(c, torus(4, 1), open_bounds(c));
       },
       {st(2, 1), st(1, 2), st(2, 1), st(1, 2)}},
      {"circle of a cone's section",
       [] {
         // The section radius at z = 1 is 1 + tan(30 degrees) = 1 + 1/sqrt(3).
         const EllipseDef c = circle({0, 0, 1}, {0, 0, 1}, {1 + 1 / root3, 0, 0});
         return run(c, cone(PI_ / 6), open_bounds(c));
       },
       {st(6, 6)}},
      {"circle across a cone in a plane across its axis",
       [] {
         const EllipseDef c = circle({1, 0, 0}, {0, 0, 1}, {1, 0, 0});
         return run(c, cone(PI_ / 6), open_bounds(c));
       },
       {at(1, 2, {0.5, -root3 / 2, 0}), at(2, 1, {0.5, root3 / 2, 0})}},
      {"circle in a tilted plane across a cylinder",
       [] {
         // The circle passes through the cylinder's axis at t = -pi, so it starts inside and the
         // first record leaves the cylinder.
         const EllipseDef c = circle({1, 0, 0}, {0, 1, 1}, {1, 0, 0});
         return run(c, cone(0.0), open_bounds(c));
       },
       {st(1, 2), st(2, 1)}},
  };
  for (const PairCase &c : cases) {
    SCOPED_TRACE(c.name);
    expect_hits(c.solve(), c.want, 1e-8);
  }
}

TEST(CsiEdgeCases, TangentRecordsAreRangesOfTheChordHalfWidth) {
  const double res = g_resolution;
  for (double scale : {1.0, 3.0, 0.25}) {
    SCOPED_TRACE(scale);
    const LineDef l = line({-5, 2, 0}, {1, 0, 0}, scale);
    const std::vector<Hit> sphere_hits = run(l, sphere({0, 0, 0}, 2), open_bounds(l));
    expect_hits(sphere_hits, {at(4, 4, {0, 2, 0})});
    ASSERT_EQ(sphere_hits.size(), 1u);
    EXPECT_EQ(sphere_hits[0].flag, 1);
    // Near a touch the gap grows as s^2 / (2 r), so it reaches res at s = sqrt(2 r res). For r = 2
    // that is sqrt(4 res), a distance, and dividing by the scale turns it into a line parameter.
    const double want = std::sqrt(2.0 * res * CHORD) / scale;
    EXPECT_NEAR(sphere_hits[0].high - sphere_hits[0].t, want, want * 1e-6);
    EXPECT_NEAR(sphere_hits[0].t - sphere_hits[0].low, want, want * 1e-6);

    // The line in a torus's top tangent plane crosses the top circle at x = -+3: its half-width
    // there is sqrt(rho res k) R / w, a distance, in line parameter divided by the scale.
    const LineDef top = line({-6, 0, 1}, {1, 0, 0}, scale);
    const std::vector<Hit> torus_hits = run(top, torus(3, 1), open_bounds(top));
    ASSERT_EQ(torus_hits.size(), 2u);
    // The tube's radius is 1 here, so the same rule gives sqrt(2 res). The third line, touching
    // the outer circle along the axis direction, sees the same tube radius and so shares this
    // value.
    const double torus_want = std::sqrt(res * CHORD) / scale;
    for (const Hit &h : torus_hits) {
      EXPECT_EQ(h.flag, 1);
      EXPECT_NEAR(h.high - h.t, torus_want, torus_want * 1e-6);
    }
    // A line parallel to the axis touching the tube from outside.
    const LineDef side = line({4, 0, -5}, {0, 0, 1}, scale);
    const std::vector<Hit> side_hits = run(side, torus(3, 1), open_bounds(side));
    expect_hits(side_hits, {at(4, 4, {4, 0, 0})});
    ASSERT_EQ(side_hits.size(), 1u);
    EXPECT_NEAR(side_hits[0].high - side_hits[0].t, torus_want, torus_want * 1e-6);
  }
}

TEST(CsiEdgeCases, LinePlaneMeetingJustOutsideTheBoundsIsKept) {
  const double res = g_resolution;
  for (double scale : {1.0, 4.0}) {
    for (double outside : {0.4, 2.0}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " outside by " << outside << " res");
      // The line meets z = 0 at t = 1 / scale; the bounds are given as off the plane.
      const LineDef l = line({0, 0, -1}, {0, 0, 1}, scale);
      const PlaneDef p = plane({0, 0, 0}, {0, 0, 1});
      // The shift is a distance turned into a parameter: at scale 4 and 0.4 res it is 0.1 res in
      // t. The cut-off lies at a distance of res, so a check made on the bare parameter would give
      // a different answer for the two scales.
      const double meet = 1.0 / scale, shift = outside * res / scale;
      Point3 a, b;
      l.point_at(&a, meet + shift, 0, 0);
      l.point_at(&b, meet + 1.0, 0, 0);
      // The leading 0 marks this end as off the plane. The meeting is therefore judged by its
      // distance from the bound and not taken over from an end lying on the surface.
      CurveBounds after_start(0, &a, meet + shift, 0, &b, meet + 1.0);
      const std::vector<Hit> got = take(csi_intersect(&l, &p, &after_start, nullptr));
      EXPECT_EQ(got.size(), outside < 1.0 ? 1u : 0u);
      l.point_at(&a, meet - 1.0, 0, 0);
      l.point_at(&b, meet - shift, 0, 0);
      CurveBounds before_end(0, &a, meet - 1.0, 0, &b, meet - shift);
      EXPECT_EQ(take(csi_intersect(&l, &p, &before_end, nullptr)).size(), outside < 1.0 ? 1u : 0u);
    }
  }
}

TEST(CsiEdgeCases, BoxAndBoundsCutTheAnswer) {
  // Both sphere crossings at x = -+sqrt(3); a box holding only the second keeps it.
  const LineDef l = line({-5, 1, 0}, {1, 0, 0});
  const SphereDef s = sphere({0, 0, 0}, 2);
  const Box3 box(Point3(0, 0, -1), Point3(3, 2, 1));
  expect_hits(run(l, s, open_bounds(l), &box), {st(1, 2)});
  // Bounds from x = 0 to x = 5 keep the second too; an end on the surface takes its point.
  expect_hits(run(l, s, given(l, {0, 1, 0}, {5, 1, 0})), {st(1, 2)});
  const std::vector<Hit> on_end = run(l, s, given(l, {-5, 1, 0}, {std::sqrt(3.0), 1, 0}));
  ASSERT_EQ(on_end.size(), 2u);
  // The line's root is at x = -5, so the end at x = sqrt(3) has the parameter sqrt(3) + 5. The
  // tight comparison holds because the record takes over the bound's own values in place of the
  // solved ones.
  EXPECT_DOUBLE_EQ(on_end[1].t, std::sqrt(3.0) + 5.0);
  // A coincident line cut by the box: its end record lies outside it, {6, 0}.
  const LineDef in_plane = line({0, 0, 0}, {1, 0, 0});
  const PlaneDef p = plane({0, 0, 0}, {0, 0, 1});
  const Box3 half(Point3(-10, -1, -1), Point3(1, 1, 1));
  const Point3 from(-1, 0, 0), to(2, 0, 0);
  // The piece runs from x = -1 to x = 2 and the box stops at x = 1. The start keeps {5, 5}, while
  // what happens past the far end can no longer be told.
  const std::vector<Hit> cut = run(in_plane, p, CurveBounds(1, &from, -1.0, 1, &to, 2.0), &half);
  expect_hits(cut, {st(5, 5), st(6, 0)});
}

TEST(CsiEdgeCases, RecordAndBoundsConstructors) {
  const Point3 o(0, 0, 0);
  struct Case {
    int before, want_before, want_after;
  } cases[] = {{1, 1, 2}, {2, 2, 1}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    IntersectionPoint *r = new IntersectionPoint(nullptr, o, 1.5, c.before, 0);
    EXPECT_EQ(r->relation_before, c.want_before);
    EXPECT_EQ(r->relation_after, c.want_after);
    // A new record has no range yet: both limits equal the parameter, and the flag stays 0 until a
    // tangent range has been worked out.
    EXPECT_EQ(r->range_flag, 0);
    EXPECT_EQ(r->range_low, 1.5);
    EXPECT_EQ(r->range_high, 1.5);
    delete r;
  }
  // A closed periodic curve with p0 = p1 is the whole curve once.
  const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const Point3 p(0, 1, 0);
  const CurveBounds whole(&c, &p, &p);
  EXPECT_NEAR(whole.start.parameter, PI_ / 2, 1e-12);
  // The same point at both ends would otherwise mean an empty interval. The end is moved up one
  // period, so the curve runs from pi/2 to pi/2 + 2 pi.
  EXPECT_NEAR(whole.end.parameter, PI_ / 2 + 2 * PI_, 1e-12);
  EXPECT_EQ(whole.start.kind, BOUND_POINT);
  const CurveBounds open(&c, nullptr, nullptr);
  EXPECT_EQ(open.start.kind, BOUND_OPEN);
  EXPECT_NEAR(open.start.parameter, -PI_, 1e-12);
  EXPECT_NEAR(open.end.parameter, PI_, 1e-12);
  // In this form the caller states for each end whether it is on the surface: 1 gives BOUND_ON and
  // 0 gives BOUND_OFF. A null point gives BOUND_OPEN whatever that number says.
  const CurveBounds given_on(1, &p, 0.5, 0, nullptr, 0.0);
  EXPECT_EQ(given_on.start.kind, BOUND_ON);
  EXPECT_EQ(given_on.end.kind, BOUND_OPEN);
  const CurveBounds given_off(0, &p, 0.5, 0, &p, 0.0);
  EXPECT_EQ(given_off.end.kind, BOUND_OFF);
}

TEST(CsiEdgeCases, EndDataCurvesAreJudgedAtTheirEnds) {
  const PlaneDef p = plane({0, 0, 0}, {0, 0, 1});
  const SphereDef s = sphere({0, 0, 1}, 1);  // touches the plane at the origin, bending away
  // The far end is off both surfaces, at height 3 above the plane and well outside the unit
  // sphere, so the records can come from the start alone.
  const Point3 origin(0, 0, 0), off(5, 0, 3);
  const UnitVector3 x(1, 0, 0), up(0, 0, 1), down(0, 0, -1);
  const Vector3 k_up(0, 0, 1), k_down(0, 0, -1), k_none(0, 0, 0);
  struct Case {
    std::string name;
    const SurfaceDef *surface;
    Point3 start;
    UnitVector3 tangent;
    Vector3 curvature;
    std::vector<Want> want;
  } cases[] = {
      {"tangent, bending along the normal", &p, origin, x, k_up, {st(4, 4)}},
      {"tangent, bending against the normal", &p, origin, x, k_down, {st(3, 3)}},
      {"tangent and straight on a flat plane", &p, origin, x, k_none, {st(0, 0)}},
      {"leaving along the normal", &p, origin, up, k_none, {st(1, 2)}},
      {"entering against the normal", &p, origin, down, k_none, {st(2, 1)}},
      {"tangent, bending less than the sphere", &s, origin, x, Vector3(0, 0, 0.5), {st(4, 4)}},
      {"tangent, bending more than the sphere", &s, origin, x, Vector3(0, 0, 2), {st(3, 3)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const EndDataCurveDef curve(&c.start, &c.tangent, &c.curvature, &off, &x, &k_none);
    CurveBounds bounds(&curve, nullptr, nullptr);
    expect_hits(take(csi_intersect(&curve, c.surface, &bounds, nullptr)), c.want);
    // Null bounds are accepted: the records come unclipped.
    expect_hits(take(csi_intersect(&curve, c.surface, nullptr, nullptr)), c.want);
  }
  // Both ends off the plane: nothing, though the curve would cross it in between.
  const Point3 a(0, 0, -1), b(0, 0, 1);
  // Nothing is known of such a curve between its ends, so a change of side from z = -1 to z = 1
  // must not be reported as a crossing.
  const EndDataCurveDef crossing(&a, &up, &k_none, &b, &up, &k_none);
  CurveBounds bounds(&crossing, nullptr, nullptr);
  EXPECT_TRUE(take(csi_intersect(&crossing, &p, &bounds, nullptr)).empty());
}

TEST(CsiEdgeCases, BadInputs) {
  const LineDef l = line({-5, 0, 0}, {1, 0, 0});
  const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const PlaneDef p = plane({0, 0, 0}, {1, 0, 0});
  const SphereDef s = sphere({0, 0, 0}, 2);
  const ConeDef k = cone(PI_ / 6);
  const TorusDef t = torus(3, 1);
  const SurfaceDef *surfaces[] = {&p, &k, &s, &t};
  for (const SurfaceDef *surface : surfaces) {
    SCOPED_TRACE(surface->kind());
    // Null bounds are an error for lines and ellipses, unlike for the curves known by their ends
    // above. A null curve or surface is not an error and gives an empty list.
    EXPECT_EQ(raised_code([&] { take(csi_intersect(&l, surface, nullptr, nullptr)); }), 19001);
    EXPECT_EQ(raised_code([&] { take(csi_intersect(&c, surface, nullptr, nullptr)); }), 19001);
    CurveBounds bounds = open_bounds(l);
    EXPECT_TRUE(take(csi_intersect(nullptr, surface, &bounds, nullptr)).empty());
  }
  // The routines reached directly raise it too, the ellipse-cone one before its coincidence test.
  EXPECT_EQ(raised_code([&] { csi_line_plane(&l, &p, nullptr, nullptr); }), 19001);
  EXPECT_EQ(raised_code([&] { csi_ellipse_plane(&c, &p, nullptr, nullptr); }), 19001);
  // The cone's own base ellipse lies on the cone, so a coincidence answer would be at hand; the
  // missing bounds have to be reported all the same.
  const EllipseDef base = k.base;
  EXPECT_EQ(raised_code([&] { csi_ellipse_cone(&base, &k, nullptr, nullptr); }), 19001);
  CurveBounds bounds = open_bounds(l);
  EXPECT_TRUE(take(csi_intersect(&l, nullptr, &bounds, nullptr)).empty());
  CurveBounds circle_bounds = open_bounds(c);
  EXPECT_TRUE(take(csi_intersect(&c, nullptr, &circle_bounds, nullptr)).empty());
}

TEST(CsiEdgeCases, TracingPrintsEveryStage) {
  FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  // The stream and level are globals that other tests see too. No ASSERT stands between this point
  // and the restoring lines, since an early return would leave the globals pointing at this test's
  // stream.
  FILE *saved = g_debug_file;
  g_debug_file = stream;
  trace_curve_surface_intersection.level = 40;
  const LineDef l = line({-6, 0.3, 0.2}, {1, 0.1, 0.05});
  const EllipseDef tilted = circle({3, 0, 0}, {1, 0, 1}, {0, 1, 0}, 0.7);
  const TorusDef t = torus(3, 1);
  const PlaneDef p = plane({0, 0, 0}, {1, 0, 0});
  const Point3 a(0, 0, 0), b(1, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const Vector3 k(0, 0, 1);
  const EndDataCurveDef ends(&a, &x, &k, &b, &x, &k);
  // The sizes are collected now and checked after the globals are back. Apart from the first,
  // these runs are here to take the ellipse, end-data and null-curve paths with tracing on, and
  // their sizes are not checked.
  const size_t counts[] = {run(l, t, open_bounds(l)).size(), run(tilted, t, open_bounds(tilted)).size(),
                           run(tilted, p, given(tilted, {3, 0, 0}, {3, 0.7, 0})).size(),
                           run(ends, p, CurveBounds(&ends, nullptr, nullptr)).size(),
                           take(csi_intersect(nullptr, &p, nullptr, nullptr)).size()};
  trace_curve_surface_intersection.level = 0;
  g_debug_file = saved;
  EXPECT_EQ(counts[0], 4u);
  // The temporary file starts empty, so a position above 0 proves that something was printed.
  EXPECT_GT(std::ftell(stream), 0);
  std::fclose(stream);
}

// --- list operations ---------------------------------------------------------------------------

IntersectionPoint *list_of(std::vector<std::pair<double, std::pair<int, int>>> records) {
  IntersectionPoint *list = nullptr;
  for (auto r = records.rbegin(); r != records.rend(); ++r)
    list = new IntersectionPoint(list, Point3(r->first, 0, 0), r->first, r->second.first, r->second.second);
  return list;
}

TEST(CsiEdgeCases, CoincidentResultAndClipping) {
  const Point3 a(0, 0, 0), b(2, 0, 0);
  const Box3 all(Point3(-5, -5, -5), Point3(5, 5, 5));
  const Box3 short_box(Point3(-5, -5, -5), Point3(1, 5, 5));
  const CurveBounds on_on(1, &a, 0.0, 1, &b, 2.0);
  expect_hits(take(csi_coincident_result(&all, &on_on)), {at(5, 5, a), at(5, 5, b)});
  // The end at x = 2 lies beyond the box limit of x = 1. It is kept as the end of the piece, but
  // with 6 for the coincidence and 0 for what follows.
  expect_hits(take(csi_coincident_result(&short_box, &on_on)), {at(5, 5, a), at(6, 0, b)});
  const CurveBounds open(nullptr, 0.0, nullptr, 0.0);
  expect_hits(take(csi_coincident_result(&all, &open)), {st(6, 6)});

  // One {5, 5} record clipped to ends of kinds 3 and 2: one at each end.
  const CurveBounds on_off(1, &a, 0.0, 0, &b, 2.0);
  expect_hits(take(csi_clip_to_bounds(list_of({{1.0, {5, 5}}}), &on_off, 0.0)), {at(5, 5, a), at(6, 6, b)});
  // A coincident piece that begins before the start: cut at the start.
  const CurveBounds off_off(0, &a, 0.0, 0, &b, 2.0);
  // The start record at -1 is pulled up to the bound at 0. What came before it is outside the
  // interval now, so its 2 turns into 0 while the 5 stays.
  const std::vector<Hit> cut = take(csi_clip_to_bounds(list_of({{-1.0, {2, 5}}, {1.0, {5, 1}}}), &off_off, 0.0));
  expect_hits(cut, {st(0, 5), st(5, 1)});
  EXPECT_EQ(cut[0].t, 0.0);
  // ... and one that ends after the end.
  const std::vector<Hit> cut_end = take(csi_clip_to_bounds(list_of({{1.0, {2, 5}}, {3.0, {5, 1}}}), &off_off, 0.0));
  expect_hits(cut_end, {st(2, 5), st(5, 0)});
  EXPECT_EQ(cut_end[1].t, 2.0);
  // Records beyond the bounds go; the record nearest an end on the surface moves onto it.
  const CurveBounds off_on(0, &a, 0.0, 1, &b, 2.0);
  const std::vector<Hit> snapped =
      take(csi_clip_to_bounds(list_of({{-1.0, {2, 1}}, {0.5, {1, 2}}, {2.0 + 1e-9, {2, 1}}, {3.0, {1, 2}}}),
                              &off_on, 0.0));
  expect_hits(snapped, {st(1, 2), at(2, 1, b)});
  EXPECT_EQ(snapped[1].t, 2.0);

  // Box clipping: a crossing outside goes, a coincident end outside stays undecided outward.
  const Box3 box(Point3(-0.5, -1, -1), Point3(0.5, 1, 1));
  expect_hits(take(csi_clip_to_box(list_of({{0.0, {1, 2}}, {2.0, {1, 2}}, {3.0, {2, 5}}}), &box)),
              {st(1, 2), st(0, 6)});
  expect_hits(take(csi_clip_to_box(list_of({{2.0, {1, 2}}}), nullptr)), {st(1, 2)});
}

TEST(CsiEdgeCases, PeriodicWindowReversalAndSideSwap) {
  const double period = 2 * PI_;
  // 6.2 is beyond the window, and taking off one period gives about -0.083. That is now the
  // smaller parameter, so the list has to be put in order again; the record at 0.1 keeps its exact
  // value.
  const std::vector<Hit> wrapped = take(csi_normalise_periodic(list_of({{0.1, {1, 2}}, {6.2, {2, 1}}}), -1, 1, period));
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_NEAR(wrapped[0].t, 6.2 - period, 1e-15);
  EXPECT_EQ(wrapped[0].before, 2);
  EXPECT_EQ(wrapped[1].t, 0.1);
  // A list a whole number of periods away is shifted into the window.
  const std::vector<Hit> shifted = take(csi_normalise_periodic(list_of({{0.1 + 2 * period, {1, 2}}}), -1, 1, period));
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_NEAR(shifted[0].t, 0.1, 1e-12);
  // One point seen from both sides of the seam becomes one.
  const std::vector<Hit> seam = take(csi_normalise_periodic(list_of({{0.0, {4, 4}}, {period, {4, 4}}}), -1, 1, period));
  EXPECT_EQ(seam.size(), 1u);
  // A closed piece on the surface gets both end records.
  const EllipseDef c = circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const Point3 p(1, 0, 0);
  CurveBounds whole(&c, &p, &p);
  // Bounds built from points carry a kind that has not been judged against a surface yet. The
  // clipping routine is called directly here, so the test sets the outcome itself.
  whole.start.kind = whole.end.kind = BOUND_ON;
  // The start at 0 and the end at one period are the same point of the circle. One record must
  // therefore serve both, and a second is made at the far end.
  const std::vector<Hit> closed = take(csi_clip_to_bounds(list_of({{0.0, {2, 1}}}), &whole, period));
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_NEAR(closed[0].t, 0.0, 1e-15);
  EXPECT_NEAR(closed[1].t, period, 1e-15);

  // Reversing negates the parameters, turns the order round and exchanges before with after. The
  // {1, 2} at 3 becomes {2, 1} at -3 and now comes first.
  const std::vector<Hit> reversed = take(csi_reverse_hits(list_of({{1.0, {2, 1}}, {3.0, {1, 2}}})));
  expect_hits(reversed, {st(2, 1), st(1, 2)});
  EXPECT_EQ(reversed[0].t, -3.0);
  EXPECT_EQ(reversed[1].t, -1.0);
  // Changing the surface's sense exchanges 1 with 2 and 3 with 4. The codes 0, 5 and 6 name no
  // side and stay.
  expect_hits(take(csi_swap_sides(list_of({{1.0, {1, 2}}, {2.0, {3, 4}}, {3.0, {0, 5}}, {4.0, {6, 6}}}))),
              {st(2, 1), st(4, 3), st(0, 5), st(6, 6)});
}

TEST(CsiEdgeCases, InsertHitAndInsertSorted) {
  const Point3 p(9, 9, 9);
  const double dt = 0.01;
  // Within dt of a record: that record takes the position and parameter, keeps its range and a 5.
  IntersectionPoint *list = list_of({{1.0, {2, 5}}, {2.0, {1, 2}}});
  // The new {1, 2} meets a stored {2, 5}: the first state is replaced, but the 5 stays, because a
  // plain crossing must not end a coincident piece that begins here.
  list = csi_insert_hit(list, p, 1.005, dt, 0.0, 1, 2);
  std::vector<Hit> got = take(list);
  expect_hits(got, {at(1, 5, p), st(1, 2)});
  EXPECT_EQ(got[0].t, 1.005);
  EXPECT_EQ(got[0].low, 1.0);
  // Between records, before all and after all: new records in order.
  got = take(csi_insert_hit(csi_insert_hit(csi_insert_hit(list_of({{1.0, {2, 1}}, {2.0, {1, 2}}}), p, 1.5, dt, 0.0,
                                                          3, 3),
                                           p, 0.5, dt, 0.0, 4, 4),
                            p, 2.5, dt, 0.0, 1, 1));
  ASSERT_EQ(got.size(), 5u);
  const double ts[] = {0.5, 1.0, 1.5, 2.0, 2.5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i].t, ts[i]);
  // Across the seam: the first record takes a point one period above it.
  got = take(csi_insert_hit(list_of({{0.0, {2, 1}}, {2.0, {1, 2}}}), p, 2 * PI_ + 0.001, dt, 2 * PI_, 1, 2));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].before, 1);
  EXPECT_NEAR(got[0].t, 0.001, 1e-12);
  // Records following the merged one within dt are removed.
  got = take(csi_insert_hit(list_of({{1.0, {2, 1}}, {1.004, {1, 2}}, {2.0, {2, 1}}}), p, 1.0, dt, 0.0, 4, 4));
  expect_hits(got, {st(4, 4), st(2, 1)});

  IntersectionPoint *sorted = nullptr;
  // Unlike csi_insert_hit, this insertion does not merge: the second record at 2.0 is kept beside
  // the first.
  for (double t : {2.0, 1.0, 3.0, 2.0}) sorted = csi_insert_sorted(sorted, new IntersectionPoint(nullptr, p, t, 1, 2));
  got = take(sorted);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].t, 1.0);
  EXPECT_EQ(got[1].t, 2.0);
  EXPECT_EQ(got[2].t, 2.0);
  EXPECT_EQ(got[3].t, 3.0);
}

// --- refinement and tangent ranges -------------------------------------------------------------

TEST(CsiEdgeCases, RefinementNormalisesStatesAndTolZeroMovesNothing) {
  const double res = g_resolution;
  const LineDef l = line({-5, 0, 0}, {1, 0, 0});
  const SphereDef s = sphere({0, 0, 0}, 2);
  struct Case {
    // Rows with a 0 as second state are filled in by the record's constructor before the
    // refinement sees them. In the others a known side gives the missing one, as {0, 2} becomes
    // {1, 2}, and a touch code wins over a side, as {2, 4} becomes {4, 4}.
    int before, after, want_before, want_after;
  } cases[] = {{0, 2, 1, 2}, {2, 0, 2, 1}, {3, 0, 3, 3}, {2, 4, 4, 4}, {1, 3, 3, 3}, {0, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << "," << c.after);
    // tol 0: the states are normalised and nothing moves.
    const std::vector<Hit> got = take(csi_spline_curve_core(
        new IntersectionPoint(nullptr, Point3(-2 + 1e-5, 0, 0), 3.0 + 1e-5, c.before, c.after), &l, &s, 0.0));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].before, c.want_before);
    EXPECT_EQ(got[0].after, c.want_after);
    EXPECT_EQ(got[0].t, 3.0 + 1e-5);
    EXPECT_EQ(got[0].at.x, -2 + 1e-5);
    // A touch is marked as a range even at tolerance 0; crossings and undecided records keep the
    // flag at 0.
    EXPECT_EQ(got[0].flag, c.want_before == 3 || c.want_before == 4 ? 1 : 0);
  }
  // With a tolerance a {0, 1} record becomes {2, 1} and is refined as a crossing onto the sphere.
  const std::vector<Hit> refined = take(csi_spline_curve_core(
      new IntersectionPoint(nullptr, Point3(-2 + 1e-5, 0, 0), 3.0 + 1e-5, 0, 1), &l, &s, 1e-4));
  ASSERT_EQ(refined.size(), 1u);
  EXPECT_EQ(refined[0].before, 2);
  EXPECT_EQ(refined[0].after, 1);
  EXPECT_LT(dist(refined[0].at, Point3(-2, 0, 0)), res);
  EXPECT_NEAR(refined[0].t, 3.0, res);
}

TEST(CsiEdgeCases, RefinedCoincidentPiecesMustBeginAndEndOnTheSurface) {
  const PlaneDef p = plane({0, 0, 0}, {0, 0, 1});
  struct Case {
    std::string name;
    Point3 root;
    Vector3 direction;
    bool with_end;
    std::vector<Want> want;
    std::vector<double> ts;
  } cases[] = {
      {"both ends on", {0, 0, 0}, {1, 0, 0}, true, {st(2, 5), st(5, 1)}, {0.0, 1.0}},
      // What is left of a piece is refined again under its new states: here, as a crossing.
      {"the end off", {0, 0, 0}, {1, 0, 1e-6}, true, {st(2, 1)}, {0.0}},
      {"the start off", {0, 0, 1e-6}, {1, 0, -1e-6}, true, {st(2, 1)}, {1.0}},
      // A touch {4, 3} between, refined as a crossing of a curve running parallel to the
      // surface 100 res away: it never reaches the surface and goes.
      {"both off", {0, 0, 1e-6}, {1, 0, 0}, true, {}, {}},
      {"a lone start off", {0, 0, 1e-6}, {1, 0, 0}, false, {}, {}},
      {"a lone start on", {0, 0, 0}, {1, 0, 0}, false, {st(2, 5)}, {0.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const LineDef l = line(c.root, c.direction);
    Point3 a, b;
    l.point_at(&a, 0.0, 0, 0);
    l.point_at(&b, 1.0, 0, 0);
    // Built from the back: the end record first, then the start put in front of it. Without the
    // end record the piece stands as a start with nothing to close it.
    IntersectionPoint *list = c.with_end ? new IntersectionPoint(nullptr, b, 1.0, 5, 1) : nullptr;
    list = new IntersectionPoint(list, a, 0.0, 2, 5);
    // The offsets of 1e-6 are smaller than the tolerance of 1e-5 passed here and still count as
    // off the surface. An end is judged by the resolution and not by this tolerance.
    const std::vector<Hit> got = take(csi_spline_curve_core(list, &l, &p, 1e-5));
    expect_hits(got, c.want);
    // The second limit guards the index into ts, since a wrong number of hits does not stop the
    // test inside expect_hits.
    for (size_t i = 0; i < got.size() && i < c.ts.size(); ++i) EXPECT_NEAR(got[i].t, c.ts[i], 1e-9);
  }
}

TEST(CsiEdgeCases, TangentRangesMergeAcrossACirclesSeam) {
  // The circle of radius 2 about (1, 0, 0) touches the sphere of radius 3 from within at
  // (3, 0, 0)... placed at the seam of the circle's parameter (t = -+pi).
  const EllipseDef c = circle({1, 0, 0}, {0, 0, 1}, {-2, 0, 0});
  const SphereDef s = sphere({0, 0, 0}, 3);
  Point3 seam;
  c.point_at(&seam, PI_, 0, 0);
  ASSERT_LT(dist(seam, Point3(3, 0, 0)), 1e-12);
  // Two touching records either side of the seam, as an algebraic solve may give them.
  IntersectionPoint *list = new IntersectionPoint(nullptr, seam, PI_ - 1e-7, 3, 3);
  list = new IntersectionPoint(list, seam, -PI_ + 1e-7, 3, 3);
  const std::vector<Hit> merged = take(csi_refine_tangent_hits(list, &c, &s));
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].flag, 1);
  EXPECT_EQ(merged[0].before, 3);
  // The merged range has to reach to both sides of -pi. Two ranges cut off at the seam would
  // describe one touch as two.
  EXPECT_LT(merged[0].low, -PI_);
  EXPECT_GT(merged[0].high, -PI_);
  EXPECT_GE(merged[0].t, -PI_ - 1e-6);
  EXPECT_LT(merged[0].t, PI_);
  EXPECT_LT(dist(merged[0].at, seam), g_resolution);
  // The whole routine answers one touching record there too.
  const std::vector<Hit> solved = run(c, s, open_bounds(c));
  // Close to a touch the gap changes with the square of the distance along the curve, so the
  // position is less sharply fixed than at a crossing. The comparison is looser here for that
  // reason.
  expect_hits(solved, {at(3, 3, {3, 0, 0})}, 1e-6);

  // A tangent record where curve and surface bend alike gets a bounded range.
  const EllipseDef great = circle({0, 0, 0}, {0, 0, 1}, {3, 0, 0});
  IntersectionPoint *alike = new IntersectionPoint(nullptr, Point3(3, 0, 0), 0.0, 4, 4);
  csi_tangent_range(alike, &great, &s);
  EXPECT_EQ(alike->range_flag, 1);
  EXPECT_TRUE(std::isfinite(alike->range_high));
  // Circle and sphere both have curvature 1/3, so their difference is zero and the usual formula
  // would divide by it. The expected value uses 0.01 / 3 as the least difference: sqrt(2 res /
  // (0.01 / 3)) as a distance, divided by the radius 3 to give an angle.
  EXPECT_NEAR(alike->range_high, std::sqrt(g_resolution / (0.01 / 3) * CHORD) / 3, 1e-9);
  // csi_tangent_range works on the record in place and does not take it over, so the test frees
  // it.
  delete alike;
}

TEST(CsiEdgeCases, ApexPoints) {
  // A line through a spindle torus's apex inclined less than the touching cone's half-angle:
  // one crossing there, merged with an algebraic hit.
  const TorusDef spindle = torus(0.5, 1);
  const double h = spindle.apex_height();
  // One unit up from the root the line is at (0, 0, -h). It leans 0.3 per unit of height, while
  // the cone touching the spindle there opens by h / 0.5, about 1.73.
  const LineDef l = line({-0.3, 0, -h - 1}, {0.3, 0, 1});
  std::vector<Hit> got = run(l, spindle, open_bounds(l));
  int at_apex = 0;
  for (const Hit &g : got)
    if (dist(g.at, Point3(0, 0, -h)) < 1e-6) {
      ++at_apex;
      EXPECT_TRUE((g.before == 1 && g.after == 2) || (g.before == 2 && g.after == 1));
    }
  EXPECT_EQ(at_apex, 1);
  // The apex routine on a list that already holds the point merges into it.
  const Point3 lower(0, 0, -h);
  IntersectionPoint *raw = new IntersectionPoint(nullptr, lower, l.param_of_point(&lower, nullptr), 4, 4);
  got = take(csi_torus_apex_hits(raw, &l, &spindle, nullptr));
  ASSERT_EQ(got.size(), 1u);
  // The record went in as {4, 4}. With sides 1 and 2, in whichever order, the sum is 3, so the
  // test accepts a crossing in either direction.
  EXPECT_EQ(got[0].before + got[0].after, 3);

  // A line through a cone's apex outside its opening: {2, 2}; inside: a crossing.
  const ConeDef k = cone(PI_ / 6);
  Point3 apex;
  k.apex(&apex);
  // Against a half-angle of 30 degrees this line is about 84 degrees off the axis, and so outside
  // the opening; the inside line below is about 6 degrees off it.
  const LineDef outside = line(apex, {1, 0, 0.1});
  expect_hits(take(csi_cone_apex_hit(nullptr, &outside, &k, nullptr)), {at(2, 2, apex)});
  const LineDef inside = line(apex, {0.1, 0, 1});
  expect_hits(take(csi_cone_apex_hit(nullptr, &inside, &k, nullptr)), {at(2, 1, apex)});
  const ConeDef reversed = cone(PI_ / 6, true);
  expect_hits(take(csi_cone_apex_hit(nullptr, &inside, &reversed, nullptr)), {at(1, 2, apex)});
  // The reversed sense exchanges the sides, so the same path outside the opening now reads {1, 1}.
  expect_hits(take(csi_cone_apex_hit(nullptr, &outside, &reversed, nullptr)), {at(1, 1, apex)});
  // A box without the apex leaves the list alone.
  const Box3 away(Point3(5, 5, 5), Point3(6, 6, 6));
  EXPECT_TRUE(take(csi_cone_apex_hit(nullptr, &inside, &k, &away)).empty());
  // A circle through the apex of a cone, in a plane holding the axis: crossing the apex inside
  // the opening (the full ellipse-cone routine).
  const EllipseDef through = circle({0, 0, apex.z + 1}, {0, 1, 0}, {0, 0, -1});
  got = run(through, k, open_bounds(through));
  int apex_records = 0;
  for (const Hit &g : got)
    if (dist(g.at, apex) < 1e-6) ++apex_records;
  // The apex step and the algebraic solve can both find this point. Just the number of records is
  // checked, which must show them merged into one.
  EXPECT_EQ(apex_records, 1);
}

}  // namespace
