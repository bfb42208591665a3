/*
 * Exercises the two sweep entry points, along a vector and about an axis, from a profile to a
 * finished body. Unlike the inner driver they report failure by returning 0, with the code left in
 * sweep_last_error, and leave the body as it was. The profile is therefore built through committed
 * first, so that undoing a failed sweep does not undo the profile as well. Successful results are
 * checked by counts, validity, genus and surface area against closed formulas.
 */
#include "sweep/sweep_entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "geometry/entities/ellipse_curve.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_driver.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/sweep/sweep_fixtures.h"
#include "tests/sweep/sweep_sheet_fixture.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;
using namespace sweep_sheet_fixture;

class SweepEntriesTest : public SweepSheetTest {};

using area_in_step::area_of;

// A two-sided rectangle sheet on z = 0 and the half-edge of its upward face.
HalfEdge *rectangle_profile(Body **body) { return sheet_profile({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}, body); }

TEST_F(SweepEntriesTest, ARectangleSweptAlongAVectorIsABox) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] { return rectangle_profile(&body); });
  const Vector3 up(0, 0, 4);
  ASSERT_EQ(sweep_along_vector(profile, 0, &up, nullptr, 0, 0), 1) << sweep_last_error();
  EXPECT_EQ(sweep_last_error(), 0);
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.edges.size(), 12u);
  EXPECT_EQ(counts.vertices.size(), 8u);
  expect_valid(body);
  // Two ends of 2 x 3 make 12 and the walls 10 x 4 = 40, together 52.
  EXPECT_NEAR(area_of(body), 52.0, 1e-9);
}

TEST_F(SweepEntriesTest, AShortVectorIsRefusedAndNothingChanges) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] { return rectangle_profile(&body); });
  // Not exactly zero, so this shows that a length below the tolerance counts as no path at all.
  const Vector3 tiny(0, 0, 1e-10);
  EXPECT_EQ(sweep_along_vector(profile, 0, &tiny, nullptr, 0, 0), 0);
  EXPECT_EQ(sweep_last_error(), MSG_SWEEP_PATH_ZERO_LENGTH);
  // Still the two faces of the two-sided sheet, lying back to back.
  EXPECT_EQ(count_body(body).faces, 2);
}

// The wire of a closed polyline in the xz-plane, or of an open chain.
HalfEdge *wire_profile(const std::vector<Point3> &corners, bool closed) {
  return polyline_body(corners, closed)->first_wire->first_half_edge;
}

Body *body_of(HalfEdge *wire_half_edge) { return wire_half_edge->wire()->body; }

// The rectangle spans radii 1 to 2 and height 3. A full turn gives an outer wall of 12 pi, an
// inner wall of 6 pi and two flat rings of 3 pi, in total 24 pi. Half a turn halves this and adds
// two caps of area 3. Turning by -pi about -z is the same motion as pi about +z, so the third case
// must match the second.
TEST_F(SweepEntriesTest, ARectangleRevolvedAboutAnAxisMakesARing) {
  struct Case {
    const char *name;
    double angle;
    Vector3 axis;
    int faces;
    double area;
    int genus;
  };
  const Case cases[] = {
      {"full turn", 2 * PI, {0, 0, 1}, 4, 24 * PI, 1},
      {"half turn", PI, {0, 0, 1}, 6, 12 * PI + 6, 0},
      {"half turn back about the reversed axis", -PI, {0, 0, -1}, 6, 12 * PI + 6, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      HalfEdge *h = wire_profile({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}}, true);
      body = body_of(h);
      return h;
    });
    // Collected before the sweep, while the profile's ring still has its original form.
    std::set<const PointEntity *> profile_points;
    // The insert both records the point and ends the walk: it reports false at the first point
    // seen before, which is the start of the ring again.
    for (HalfEdge *h = profile; profile_points.insert(h->start_vertex()->point).second; h = h->next) {}
    const Point3 origin(0, 0, 0);
    // Segments per turn; 0 asks for true arcs, while a number such as 8 replaces them by chords.
    const int exact = 0;
    ASSERT_EQ(sweep_about_axis(profile, &origin, &c.axis, &c.angle, &exact, nullptr, 0, 0), 1) << sweep_last_error();
    const BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, c.faces);
    expect_valid(body, c.genus);
    EXPECT_NEAR(area_of(body), c.area, 1e-7);
    if (c.genus == 1) {
      // One segment closing on itself: the far vertices are the profile's, on its own points.
      EXPECT_EQ(counts.vertices.size(), 4u);
      for (const Vertex *v : counts.vertices) EXPECT_EQ(profile_points.count(v->point), 1u);
    }
  }
}

// Tube radius 1 at distance 3 from the axis gives an area of 4 pi^2 x 3 x 1 = 12 pi^2. One vertex,
// two edges and one face sum to 1 - 2 + 1 = 0, as a surface of genus one needs.
TEST_F(SweepEntriesTest, ACircleRevolvedFullyIsATorus) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    const Point3 centre(3, 0, 0), on_circle(4, 0, 0);
    const Vector3 radial(1, 0, 0);
    PointEntity *points[] = {new PointEntity(on_circle)};
    CurveEntity *curves[] = {new EllipseCurve(&centre, &g_y_axis, &radial, 1.0)};
    // A closed wire with a single point: the circle starts and ends at the same vertex.
    Body *b = make_wire_body(nullptr, 1, 1, points, curves);
    body = b;
    return b->first_wire->first_half_edge;
  });
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double turn = 2 * PI;
  const int exact = 0;
  ASSERT_EQ(sweep_about_axis(profile, &origin, &z, &turn, &exact, nullptr, 0, 0), 1) << sweep_last_error();
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 1);
  EXPECT_EQ(counts.edges.size(), 2u) << "a meridian and a parallel";
  EXPECT_EQ(counts.vertices.size(), 1u);
  expect_valid(body, 1);
  EXPECT_NEAR(area_of(body), 12 * PI * PI, 1e-7);
}

TEST_F(SweepEntriesTest, ARevolveOnEightSegmentsPerTurnIsAPrismRing) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    HalfEdge *h = wire_profile({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}}, true);
    body = body_of(h);
    return h;
  });
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double turn = 2 * PI;
  const int eight = 8;
  ASSERT_EQ(sweep_about_axis(profile, &origin, &z, &turn, &eight, nullptr, 0, 0), 1) << sweep_last_error();
  expect_valid(body, 1);
  // Octagons inscribed in circles of radius 2 and 1: outer and inner walls, two annular ends.
  const double side_outer = 2 * 2 * std::sin(PI / 8), side_inner = 2 * 1 * std::sin(PI / 8);
  const double octagon = 2 * std::sqrt(2.0);  // area of the unit-circumradius octagon
  // Eight flat walls of height 3 stand on the outer octagon and eight on the inner one. An
  // octagon's area grows with the square of its radius, so an end measures 2 sqrt(2) x (2^2 -
  // 1^2).
  EXPECT_NEAR(area_of(body), 8 * 3 * (side_outer + side_inner) + 2 * octagon * (4 - 1), 1e-7);
}

}  // namespace

namespace {

// The open arc has both ends on the axis, so the edge that closes it lies on the axis and has
// nothing to sweep out. The arc alone must close up into the sphere.
TEST_F(SweepEntriesTest, ASemicircleOnTheAxisRevolvesIntoASphere) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    const Point3 centre(0, 0, 0), bottom(0, 0, -1), top(0, 0, 1);
    // A quarter turn from the major axis leads to normal x major = (0,-1,0) x (0,0,-1) = (1,0,0).
    // With the normal +y the arc would bulge towards -x instead.
    const Vector3 down(0, 0, -1);
    // From the south pole through (1, 0, 0) to the north pole, about the y axis.
    const UnitVector3 normal(0, -1, 0);
    PointEntity *points[] = {new PointEntity(bottom), new PointEntity(top)};
    CurveEntity *curves[] = {new EllipseCurve(&centre, &normal, &down, 1.0)};
    Body *b = make_wire_body(nullptr, 0, 2, points, curves);
    body = b;
    return b->first_wire->first_half_edge;
  });
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double turn = 2 * PI;
  const int exact = 0;
  ASSERT_EQ(sweep_about_axis(profile, &origin, &z, &turn, &exact, nullptr, 0, 0), 1) << sweep_last_error();
  EXPECT_EQ(count_body(body).faces, 1) << "the axis edge sweeps no face";
  EXPECT_NEAR(area_of(body), 4 * PI, 1e-7);
}

// An angle of 7.0 is just over a full turn of about 6.283. The axis (0,1,0) stands at right angles
// to the xz-plane of the triangle, and the triangle from x = -1 to x = 2 has material on both
// sides of the z axis. The open chain's ends project onto the axis 0.5e-9 apart, too close to
// count as two feet.
TEST_F(SweepEntriesTest, BadArgumentsRaiseTheirCodesAndChangeNothing) {
  struct Case {
    const char *name;
    std::vector<Point3> corners;
    bool closed;
    Vector3 axis;
    double angle;
    int code;
  };
  const Case cases[] = {
      {"zero angle", {{1, 0, 0}, {2, 0, 0}, {2, 0, 1}}, true, {0, 0, 1}, 0.0, MSG_SWEEP_BAD_REVOLVE_ANGLE},
      {"more than a turn", {{1, 0, 0}, {2, 0, 0}, {2, 0, 1}}, true, {0, 0, 1}, 7.0, MSG_SWEEP_BAD_REVOLVE_ANGLE},
      {"axis off the profile plane", {{1, 0, 0}, {2, 0, 0}, {2, 0, 1}}, true, {0, 1, 0}, 1.0,
       MSG_SWEEP_AXIS_NOT_IN_PLANE},
      {"profile across the axis", {{-1, 0, 0}, {2, 0, 0}, {2, 0, 1}}, true, {0, 0, 1}, 1.0,
       MSG_SWEEP_PROFILE_CROSSES_AXIS},
      {"open ends on one foot", {{1, 0, 0}, {2, 0, 1}, {1, 0, 0.5e-9}}, false, {0, 0, 1}, 1.0,
       MSG_SWEEP_PROFILE_ENDS_SAME_FOOT},
      {"a profile on the axis", {{0, 0, 0}, {0, 0, 1}}, false, {0, 0, 1}, 1.0, MSG_SWEEP_PROFILE_ON_AXIS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      HalfEdge *h = wire_profile(c.corners, c.closed);
      body = body_of(h);
      return h;
    });
    const Point3 origin(0, 0, 0);
    const int exact = 0;
    EXPECT_EQ(sweep_about_axis(profile, &origin, &c.axis, &c.angle, &exact, nullptr, 0, 0), 0);
    // Read straight after the failing call, since the value describes the latest sweep.
    EXPECT_EQ(sweep_last_error(), c.code);
    // A region would be left over from a half-built solid; the wire must also be there again.
    EXPECT_EQ(body->first_region, nullptr) << "rolled back to the wire body";
    EXPECT_NE(body->first_wire, nullptr);
  }
}

TEST_F(SweepEntriesTest, TheMergeOptionOffMergesNothing) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    HalfEdge *h = wire_profile({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}}, true);
    body = body_of(h);
    return h;
  });
  // Has to be in place before the sweep runs, and as a named local it lasts until the checks are
  // done.
  NamedOption merge_off(SWEEP_MERGE_OPTION_NAME, 0);
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double half = PI;
  const int exact = 0;
  ASSERT_EQ(sweep_about_axis(profile, &origin, &z, &half, &exact, nullptr, 0, 0), 1) << sweep_last_error();
  expect_valid(body);
  // Four side faces, one per profile edge, and two caps.
  EXPECT_EQ(count_body(body).faces, 6);
}

}  // namespace

namespace {

// The circle has radius 1 and its centre is 1 from the axis, so it touches the axis at the origin.
// The full area is 4 pi^2 x 1 x 1, and half a turn gives 2 pi^2 plus two disc caps of pi. The hole
// of the torus shrinks to nothing, so the genus is 0 even after a full turn.
TEST_F(SweepEntriesTest, ACircleTouchingTheAxisGetsAShortChordAndRevolvesIntoAHornTorus) {
  struct Case {
    const char *name;
    double angle;
    Vector3 to_vertex;  // from the circle's centre
    int faces;
    int chords;  // left on the caps
    double area;
  };
  const Case cases[] = {{"full turn", 2 * PI, {1, 0, 0}, 1, 0, 4 * PI * PI},
                        {"half turn", PI, {1, 0, 0}, 3, 1, 2 * PI * PI + 2 * PI},
                        {"half turn, touching at the circle's vertex", PI, {-1, 0, 0}, 3, 1, 2 * PI * PI + 2 * PI}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      // The circle's vertex is at x = 2 for the first two cases and at the origin for the third,
      // where the touching point already is a vertex.
      const Point3 centre(1, 0, 0), on_circle(1 + c.to_vertex.x, 0, 0);
      PointEntity *points[] = {new PointEntity(on_circle)};
      CurveEntity *curves[] = {new EllipseCurve(&centre, &g_y_axis, &c.to_vertex, 1.0)};
      body = make_wire_body(nullptr, 1, 1, points, curves);
      return body->first_wire->first_half_edge;
    });
    const Point3 origin(0, 0, 0);
    const Vector3 z(0, 0, 1);
    const int exact = 0;
    ASSERT_EQ(sweep_about_axis(profile, &origin, &z, &c.angle, &exact, nullptr, 0, 0), 1) << sweep_last_error();
    expect_valid(body, 0);
    int chords = 0;
    for (Edge *edge : count_body(body).edges) {
      // The other edges are arcs, so a straight one can only be the chord put in at the axis.
      // After half a turn the two caps share it; after a full turn there are no caps and it must
      // be gone.
      if (edge->curve->definition()->kind() != CURVE_LINE) continue;
      ++chords;
      const Point3 &a = edge->start_vertex->point->position, &b = edge->end_vertex->point->position;
      EXPECT_LT(distance(a, b), 1e-3) << "a short chord where the circle touches the axis";
      EXPECT_LT(std::hypot(a.x, a.y), g_resolution) << "it sweeps no face";
    }
    EXPECT_EQ(chords, c.chords);
    // The two arcs' side faces lie on one torus and merge into one.
    EXPECT_EQ(count_body(body).faces, c.faces);
    EXPECT_NEAR(area_of(body), c.area, 1e-6);
  }
}

}  // namespace
