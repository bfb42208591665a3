#include "sweep/sweep_entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "geometry/entities/ellipse_curve.h"
#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/transform_entity.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/runtime/output_capture.h"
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
  EXPECT_NEAR(area_of(body), 52.0, 1e-9);
}

TEST_F(SweepEntriesTest, AShortVectorIsRefusedAndNothingChanges) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] { return rectangle_profile(&body); });
  const Vector3 tiny(0, 0, 1e-10);
  EXPECT_EQ(sweep_along_vector(profile, 0, &tiny, nullptr, 0, 0), 0);
  EXPECT_EQ(sweep_last_error(), MSG_SWEEP_PATH_ZERO_LENGTH);
  EXPECT_EQ(count_body(body).faces, 2);
}

// The wire of a closed polyline in the xz-plane, or of an open chain.
HalfEdge *wire_profile(const std::vector<Point3> &corners, bool closed) {
  return polyline_body(corners, closed)->first_wire->first_half_edge;
}

Body *body_of(HalfEdge *wire_half_edge) { return wire_half_edge->wire()->body; }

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
    std::set<const PointEntity *> profile_points;
    for (HalfEdge *h = profile; profile_points.insert(h->start_vertex()->point).second; h = h->next) {}
    const Point3 origin(0, 0, 0);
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

TEST_F(SweepEntriesTest, ACircleRevolvedFullyIsATorus) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    const Point3 centre(3, 0, 0), on_circle(4, 0, 0);
    const Vector3 radial(1, 0, 0);
    PointEntity *points[] = {new PointEntity(on_circle)};
    CurveEntity *curves[] = {new EllipseCurve(&centre, &g_y_axis, &radial, 1.0)};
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
  EXPECT_NEAR(area_of(body), 8 * 3 * (side_outer + side_inner) + 2 * octagon * (4 - 1), 1e-7);
}

}  // namespace

namespace {

TEST_F(SweepEntriesTest, ASemicircleOnTheAxisRevolvesIntoASphere) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    const Point3 centre(0, 0, 0), bottom(0, 0, -1), top(0, 0, 1);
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
    EXPECT_EQ(sweep_last_error(), c.code);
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
  NamedOption merge_off(SWEEP_MERGE_OPTION_NAME, 0);
  const Point3 origin(0, 0, 0);
  const Vector3 z(0, 0, 1);
  const double half = PI;
  const int exact = 0;
  ASSERT_EQ(sweep_about_axis(profile, &origin, &z, &half, &exact, nullptr, 0, 0), 1) << sweep_last_error();
  expect_valid(body);
  EXPECT_EQ(count_body(body).faces, 6);
}

}  // namespace

namespace {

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

namespace {

// Every argument of the two sweeps in turn null, not a number, infinite or far too large: each
// gives its argument-check code through sweep_last_error and leaves the profile's body as it was.
TEST_F(SweepEntriesTest, MissingAndNonFiniteArgumentsGiveTheirCodes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Arguments {
    bool profile = true;
    const Vector3 *vector = nullptr;
    const Point3 *point = nullptr;
    const double *angle = nullptr;
    const int *segments = nullptr;
    const double *draft = nullptr;
  };
  const Vector3 up(0, 0, 4), z(0, 0, 1), zero(0, 0, 0), nan_vector(nan, 0, 1), inf_vector(0, inf, 1),
      huge_vector(0, 0, 1e300);
  const Point3 origin(0, 0, 0), nan_point(0, nan, 0), inf_point(-inf, 0, 0);
  const double turn = PI, nan_angle = nan, inf_angle = inf, huge_angle = 1e300;
  const int exact = 0, negative = -1, too_many = k_sweep_max_segments_per_turn + 1, many = 100000000;
  struct Case {
    const char *name;
    bool revolve;
    Arguments arguments;
    int code;
  };
  const Case cases[] = {
      {"vector: no profile", false, {false, &up}, MSG_ARG_NULL_HALF_EDGE},
      {"vector: no vector", false, {true, nullptr}, MSG_ARG_CHECK_FAILED},
      {"vector: NaN vector", false, {true, &nan_vector}, MSG_ARG_OUT_OF_RANGE},
      {"vector: infinite vector", false, {true, &inf_vector}, MSG_ARG_OUT_OF_RANGE},
      {"vector: huge vector", false, {true, &huge_vector}, MSG_ARG_OUT_OF_RANGE},
      {"vector: NaN draft", false, {true, &up, nullptr, nullptr, nullptr, &nan_angle}, MSG_ARG_OUT_OF_RANGE},
      {"axis: no profile", true, {false, &z, &origin, &turn, &exact}, MSG_ARG_NULL_HALF_EDGE},
      {"axis: no direction", true, {true, nullptr, &origin, &turn, &exact}, MSG_ARG_CHECK_FAILED},
      {"axis: no point", true, {true, &z, nullptr, &turn, &exact}, MSG_ARG_CHECK_FAILED},
      {"axis: no angle", true, {true, &z, &origin, nullptr, &exact}, MSG_ARG_CHECK_FAILED},
      {"axis: no segments", true, {true, &z, &origin, &turn, nullptr}, MSG_ARG_CHECK_FAILED},
      {"axis: NaN direction", true, {true, &nan_vector, &origin, &turn, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: infinite direction", true, {true, &inf_vector, &origin, &turn, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: zero direction", true, {true, &zero, &origin, &turn, &exact}, MSG_ARG_ZERO_LENGTH_AXIS},
      {"axis: NaN point", true, {true, &z, &nan_point, &turn, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: infinite point", true, {true, &z, &inf_point, &turn, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: NaN angle", true, {true, &z, &origin, &nan_angle, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: infinite angle", true, {true, &z, &origin, &inf_angle, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: huge angle", true, {true, &z, &origin, &huge_angle, &exact}, MSG_ARG_OUT_OF_RANGE},
      {"axis: negative segments", true, {true, &z, &origin, &turn, &negative}, MSG_ARG_OUT_OF_RANGE},
      {"axis: too many segments", true, {true, &z, &origin, &turn, &too_many}, MSG_ARG_OUT_OF_RANGE},
      {"axis: far too many segments", true, {true, &z, &origin, &turn, &many}, MSG_ARG_OUT_OF_RANGE},
      {"axis: NaN draft", true, {true, &z, &origin, &turn, &exact, &nan_angle}, MSG_ARG_OUT_OF_RANGE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      if (!c.revolve) return rectangle_profile(&body);
      HalfEdge *h = wire_profile({{1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {1, 0, 3}}, true);
      body = body_of(h);
      return h;
    });
    const BodyCounts before = count_body(body);
    const Arguments &a = c.arguments;
    HalfEdge *given = a.profile ? profile : nullptr;
    const int made = c.revolve ? sweep_about_axis(given, a.point, a.vector, a.angle, a.segments, a.draft, 0, 0)
                               : sweep_along_vector(given, 0, a.vector, a.draft, 0, 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(sweep_last_error(), c.code);
    const BodyCounts after = count_body(body);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges.size(), before.edges.size());
  }
}

// A profile body placed at a non-number is refused before anything is swept.
TEST_F(SweepEntriesTest, AProfileWithANonFinitePlacementIsRefused) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    HalfEdge *h = rectangle_profile(&body);
    Transform placement;
    placement.translation.x = std::numeric_limits<double>::quiet_NaN();
    body->set_transform(new TransformEntity(&placement));
    return h;
  });
  const Vector3 up(0, 0, 4);
  EXPECT_EQ(sweep_along_vector(profile, 0, &up, nullptr, 0, 0), 0);
  EXPECT_EQ(sweep_last_error(), MSG_ARG_OUT_OF_RANGE);
  EXPECT_EQ(count_body(body).faces, 2);
}

}  // namespace

namespace {

// Profiles whose sweep could only fold onto itself are refused with a code, whatever the sweep,
// and the profile's body is left as it was.
TEST_F(SweepEntriesTest, DegenerateProfilesAreRefused) {
  struct Case {
    const char *name;
    std::vector<Point3> corners;  // a closed polyline on z = 0, swept along z
    int code;
  };
  const Case cases[] = {
      {"a bow-tie", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, MSG_SWEEP_FACES_SELF_INTERSECT},
      {"collinear corners, no area", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, MSG_SWEEP_FACES_SELF_INTERSECT},
      {"a loop through one point twice",
       {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 3, 0}, {1, 1, 0}, {0, 3, 0}},
       MSG_SWEEP_FACES_SELF_INTERSECT},
      {"a spike of no width",
       {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {1, 4, 0}, {1, 2, 0}, {0, 2, 0}},
       MSG_SWEEP_FACES_SELF_INTERSECT},
  };
  const Vector3 up(0, 0, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      HalfEdge *h = wire_profile(c.corners, true);
      body = body_of(h);
      return h;
    });
    EXPECT_EQ(sweep_along_vector(profile, 0, &up, nullptr, 0, 0), 0);
    EXPECT_EQ(sweep_last_error(), c.code);
    EXPECT_EQ(body->first_region, nullptr) << "still the wire body";
    EXPECT_NE(body->first_wire, nullptr);
  }
  // The simple polygon next to them sweeps, and so does a circle of two arcs on one curve, whose
  // arcs meet at both their ends.
  HalfEdge *square = committed([&] { return wire_profile({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true); });
  EXPECT_EQ(sweep_along_vector(square, 0, &up, nullptr, 0, 0), 1) << sweep_last_error();
  HalfEdge *two_arcs = committed([&] {
    const Point3 centre(0, 0, 0), east(1, 0, 0), west(-1, 0, 0);
    const Vector3 radial(1, 0, 0);
    PointEntity *points[] = {new PointEntity(east), new PointEntity(west)};
    auto *circle = new EllipseCurve(&centre, &g_z_axis, &radial, 1.0);
    CurveEntity *curves[] = {circle, circle};
    return make_wire_body(nullptr, 1, 2, points, curves)->first_wire->first_half_edge;
  });
  EXPECT_EQ(sweep_along_vector(two_arcs, 0, &up, nullptr, 0, 0), 1) << sweep_last_error();
}

// A full circle moved within its own plane would sweep a surface folded onto itself.
TEST_F(SweepEntriesTest, ACircleMovedWithinItsPlaneIsRefused) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] {
    const Point3 centre(0, 0, 0), on_circle(1, 0, 0);
    const Vector3 radial(1, 0, 0);
    PointEntity *points[] = {new PointEntity(on_circle)};
    CurveEntity *curves[] = {new EllipseCurve(&centre, &g_z_axis, &radial, 1.0)};
    body = make_wire_body(nullptr, 1, 1, points, curves);
    return body->first_wire->first_half_edge;
  });
  const Vector3 sideways(3, 1, 0);
  EXPECT_EQ(sweep_along_vector(profile, 0, &sideways, nullptr, 0, 0), 0);
  EXPECT_EQ(sweep_last_error(), MSG_SWEEP_PATH_IN_PROFILE_PLANE);
  EXPECT_EQ(body->first_region, nullptr);
  const Vector3 up(0, 0, 3);
  EXPECT_EQ(sweep_along_vector(profile, 0, &up, nullptr, 0, 0), 1) << sweep_last_error();
}

// An axis through a profile circle's centre crosses the circle: no revolve can make a solid of it.
TEST_F(SweepEntriesTest, AnAxisThroughACirclesCentreCrossesTheProfile) {
  for (const int segments : {0, 8}) {
    SCOPED_TRACE(segments);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      const Point3 centre(0, 0, 1), on_circle(1, 0, 1);
      const Vector3 radial(1, 0, 0);
      PointEntity *points[] = {new PointEntity(on_circle)};
      CurveEntity *curves[] = {new EllipseCurve(&centre, &g_y_axis, &radial, 1.0)};
      body = make_wire_body(nullptr, 1, 1, points, curves);
      return body->first_wire->first_half_edge;
    });
    const Point3 origin(0, 0, 0);
    const Vector3 z(0, 0, 1);
    const double turn = PI;
    EXPECT_EQ(sweep_about_axis(profile, &origin, &z, &turn, &segments, nullptr, 0, 0), 0);
    EXPECT_EQ(sweep_last_error(), MSG_SWEEP_PROFILE_CROSSES_AXIS);
    EXPECT_EQ(body->first_region, nullptr);
  }
}

}  // namespace

namespace {

// The bytes of the body saved at the version in the encoding (tagged: the untagged option off).
std::string saved_bytes(ModelObject *body, int text, int minor, int untagged) {
  change_step_begin(0);
  set_save_version(1, minor);
  opt_save_untagged_binary.set_int(untagged);
  FILE *file = std::tmpfile();
  EXPECT_EQ(save_object(file, text, body), 1);
  std::string bytes = test_stream_contents(file);
  std::fclose(file);
  opt_save_untagged_binary.set_int(1);
  change_step_end(1, 0);
  return bytes;
}

ModelObject *restored_from(const std::string &bytes, int text) {
  change_step_begin(0);
  FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  ModelObject *object = restore_object(file, text);
  std::fclose(file);
  change_step_end(1, 0);
  return object;
}

// A prism on a many-sided polygon, restored and saved again, gives the same bytes in every
// encoding and version: no stored value (a side's plane normal) is made again on restore.
TEST_F(SweepEntriesTest, APolygonPrismSavesAgainAsItWasRestored) {
  for (const int sides : {100, 257}) {
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      std::vector<Point3> corners;
      for (int i = 0; i < sides; ++i) {
        const double angle = 2 * PI * i / sides;
        corners.push_back(Point3(3 * std::cos(angle), 3 * std::sin(angle), 0));
      }
      return sheet_profile(corners, &body);
    });
    const Vector3 up(0, 0, 2.5);
    ASSERT_EQ(sweep_along_vector(profile, 0, &up, nullptr, 0, 0), 1) << sweep_last_error();
    struct Form {
      int text, minor, untagged;
    };
    for (const Form form : {Form{1, 5, 1}, Form{0, 5, 1}, Form{0, 5, 0}, Form{1, 4, 1}, Form{1, 3, 1}, Form{0, 3, 1},
                            Form{1, 2, 1}}) {
      SCOPED_TRACE(testing::Message() << sides << " sides, text " << form.text << " at 10" << form.minor
                                      << (form.untagged == 0 ? " tagged" : ""));
      const std::string first = saved_bytes(body, form.text, form.minor, form.untagged);
      ModelObject *restored = restored_from(first, form.text);
      ASSERT_NE(restored, nullptr);
      EXPECT_TRUE(saved_bytes(restored, form.text, form.minor, form.untagged) == first);
    }
  }
}

}  // namespace
