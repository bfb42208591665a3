/*
 * Sweeps flat closed sheets along a vector with a draft angle and checks the bodies that result,
 * or that a refused sweep changes nothing. A profile is first built inside committed, then
 * sweep_along_vector works on its sheet, and the body pointer kept from the building step is used
 * to count and measure the outcome. The call returns 1 or 0 and leaves its code in
 * sweep_last_error, so refusals are read from there and not caught. The vector gives both
 * direction and height, which together with tan(angle) sets how far the sides move.
 */
#include "sweep/sweep_drafted.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "operations/edges/wire_building.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_entries.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/curveint/area/area_in_step.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/sweep/sweep_fixtures.h"
#include "tests/sweep/sweep_sheet_fixture.h"

namespace {

using namespace sweep_fixture;
using namespace topology_construction;
using namespace sweep_sheet_fixture;

class SweepDraftedTest : public SweepSheetTest {};

HalfEdge *square_profile(Body **body) { return sheet_profile({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, body); }

int faces_of_kind(Body *body, SurfaceKind kind) {
  int n = 0;
  for (Face *face : count_body(body).face_list)
    if (face->surface != nullptr && face->surface->definition()->kind() == kind) ++n;
  return n;
}

TEST_F(SweepDraftedTest, ASquareSweptWithADraftIsAFrustum) {
  struct Case {
    const char *name;
    double angle;
    int option;
    int faces, planes, cones;
  };
  // The face counts are two caps and four sides, six planes in all. The round option leaves the
  // grown sides apart at the corners and fills each gap with a cone, which makes ten faces.
  const Case cases[] = {
      {"shrinking", -0.2, 0, 6, 6, 0},
      {"growing, mitred", 0.2, 0, 6, 6, 0},
      {"growing, round", 0.2, 1, 10, 6, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] { return square_profile(&body); });
    const Vector3 up(0, 0, 1);
    // On failure the message shows the sweep's own code, since the returned 0 gives no reason.
    ASSERT_EQ(sweep_along_vector(profile, 0, &up, &c.angle, c.option, 0), 1) << sweep_last_error();
    const BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.faces, c.faces);
    EXPECT_EQ(faces_of_kind(body, SURF_PLANE), c.planes);
    EXPECT_EQ(faces_of_kind(body, SURF_CONE), c.cones);
    expect_valid(body);
    EXPECT_EQ(opt_sweep_tolerance.double_value, g_resolution);
  }
}

using area_in_step::area_of;

TEST_F(SweepDraftedTest, RoundCornersAreQuarterConesWithTheirApexesAtTheProfileVertices) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] { return square_profile(&body); });
  const Vector3 up(0, 0, 1);
  const double angle = 0.2, t = std::tan(angle);
  ASSERT_EQ(sweep_along_vector(profile, 0, &up, &angle, 1, 0), 1) << sweep_last_error();
  int cones = 0;
  for (Face *face : count_body(body).face_list) {
    if (face->surface->definition()->kind() != SURF_CONE) continue;
    ++cones;
    Point3 apex;
    // The cast is valid only because faces of another kind were skipped above.
    static_cast<const ConeDef *>(face->surface->definition())->apex(&apex);
    // Distance to the nearest of the square's four corners, so the faces may come in any order.
    const double to_corner = std::fmin(std::fmin(point_distance(apex, {0, 0, 0}), point_distance(apex, {2, 0, 0})),
                                       std::fmin(point_distance(apex, {2, 2, 0}), point_distance(apex, {0, 2, 0})));
    EXPECT_LT(to_corner, 1e-12);
  }
  EXPECT_EQ(cones, 4);
  // Bottom, top (the square grown by t with round corners), four planes and four quarter cones.
  const double slant = std::sqrt(1.0 + t * t);
  // The top is 4 plus four strips of 2t plus four quarter discs that make one disc of radius t.
  // The sides are four planes of 2 by slant, 8 slant together, and the quarter cones join into one
  // cone of lateral area PI t slant.
  EXPECT_NEAR(area_of(body), 4.0 + (4.0 + 8.0 * t + PI * t * t) + (8.0 + PI * t) * slant, 1e-6);
}

TEST_F(SweepDraftedTest, ADraftThatCollapsesTheSquareEndsInAnApexOnTheEndPlane) {
  Body *body = nullptr;
  HalfEdge *profile = committed([&] { return square_profile(&body); });
  const Vector3 up(0, 0, 1);
  const double angle = -std::atan(1.0);  // the sides move in by 1 over the height 1
  ASSERT_EQ(sweep_along_vector(profile, 0, &up, &angle, 0, 0), 1) << sweep_last_error();
  const BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 5);
  // The four profile corners and one apex: the top section has shrunk to a single vertex, so there
  // is no top face and the sides are triangles.
  EXPECT_EQ(counts.vertices.size(), 5u);
  expect_valid(body);
  int apexes = 0;
  for (const Vertex *v : counts.vertices) {
    const Point3 &p = v->point->position;
    if (p.z > 0.5) {
      ++apexes;
      EXPECT_NEAR(p.z, 1.0, 1e-12) << "in the end plane";
      // Opposite sides start 2 apart and each moves in by 1, so all four meet over the centre (1,
      // 1).
      EXPECT_NEAR(p.x, 1.0, 1e-6);
      EXPECT_NEAR(p.y, 1.0, 1e-6);
    }
  }
  EXPECT_EQ(apexes, 1);
  EXPECT_EQ(opt_sweep_tolerance.double_value, g_resolution);
}

TEST_F(SweepDraftedTest, ADraftedCircleHasAConeSideAndAnArcOffsetPastItsCentreIsRefused) {
  const Vector3 up(0, 0, 2);
  struct Case {
    const char *name;
    double angle;
    int code;
  };
  // Over the height 2 the radius 1 changes by 2 tan(angle).
  const Case cases[] = {{"shrinking", -0.3, 0}, {"growing", 0.4, 0}, {"past the centre", -0.5, MSG_SWEEP_DRAFT_FAILED}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] { return circle_profile(1.0, &body); });
    const int made = sweep_along_vector(profile, 0, &up, &c.angle, 0, 0);
    EXPECT_EQ(sweep_last_error(), c.code);
    // Checked before the refused case leaves the round, so it covers both outcomes.
    EXPECT_EQ(opt_sweep_tolerance.double_value, g_resolution);
    if (c.code != 0) {
      EXPECT_EQ(made, 0);
      // The sheet alone has two faces, one for each side.
      EXPECT_EQ(count_body(body).faces, 2) << "nothing changed";
      continue;
    }
    ASSERT_EQ(made, 1);
    EXPECT_EQ(count_body(body).faces, 3);
    ASSERT_EQ(faces_of_kind(body, SURF_CONE), 1);
    expect_valid(body);
    const double top = 1.0 + 2.0 * std::tan(c.angle);
    for (Face *face : count_body(body).face_list) {
      if (face->surface->definition()->kind() != SURF_CONE) continue;
      const SurfaceDef *cone = face->surface->definition();
      for (double a = 0.0; a < 6.0; a += 0.7) {
        EXPECT_LT(distance_to(*cone, Point3(std::cos(a), std::sin(a), 0.0)), 1e-9);
        // The top circle at z = 2 must lie on the same cone as the profile circle; together they
        // settle its slope as well as its position.
        EXPECT_LT(distance_to(*cone, Point3(top * std::cos(a), top * std::sin(a), 2.0)), 1e-9);
      }
    }
  }
}

}  // namespace

namespace {

// The offset of an ellipse that is not a circle is no ellipse, and no side surface is made
// between the two: the sweep is refused with its code and the sheet is left as it was.
TEST_F(SweepDraftedTest, ADraftedEllipseThatIsNoCircleIsRefusedForWantOfASideSurface) {
  const Vector3 up(0, 0, 2);
  const Point3 centre(0, 0, 0), on(2, 0, 0);
  // With the ratio 0.5 the half axes are 2 and 1. The point (2, 0, 0) at the end of the major axis
  // is the single vertex of the closed edge.
  const Vector3 major(2, 0, 0);
  // One angle for each direction. Inward the offset is 2 tan(0.2), about 0.41, less than the
  // ellipse's smallest radius of curvature 1 / 2 = 0.5, so the offset curve itself does not fold
  // over.
  for (double angle : {-0.2, 0.3}) {
    SCOPED_TRACE(angle);
    Body *body = nullptr;
    HalfEdge *profile = committed([&] {
      PointEntity *points[] = {new PointEntity(on)};
      CurveEntity *curves[] = {new EllipseCurve(&centre, &g_z_axis, &major, 0.5)};
      body = make_wire_body(nullptr, 1, 1, points, curves);
      return two_sided_sheet(body);
    });
    EXPECT_EQ(sweep_along_vector(profile, 0, &up, &angle, 0, 0), 0);
    EXPECT_EQ(sweep_last_error(), MSG_SWEEP_NO_SIDE_SURFACE);
    EXPECT_EQ(count_body(body).faces, 2) << "nothing changed";
  }
}

}  // namespace
