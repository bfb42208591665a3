/*
 * Checks the functions that make straight, elliptic and spline edges, and the operation that wraps
 * the straight one. The maker tests compare vertices, curve type and geometry with the input, and
 * count pool slots to show that a refusal leaves nothing behind. The operation tests go through a
 * result record and depend on process-wide switches for argument checking, history and the
 * journal, which their teardown puts back. The last one writes a journal, closes it and then
 * replays it.
 */
#include "operations/edges/edge_makers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/objects/change_log.h"
#include "model/objects/change_step.h"
#include "model/files/text_writer.h"
#include "model/objects/journal.h"
#include "model/objects/journal_replay.h"
#include "model/objects/operation_frame.h"
#include "model/objects/outside_operations.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/edges/straight_edge_operation.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/test_temp_path.h"

namespace {

using EdgeMakersTest = RolledBackStepTest;

// Equal coordinates give exactly 0, which lets the tests compare with 0.0 where a point must be
// taken over unchanged.
double distance(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Slots handed out are all slots less the free ones: 2 blocks of 100 with 30 free give 170. The
// tests use differences of this count, so objects that already exist do not matter.
int pool_in_use(BlockPool &pool) {
  const BlockPoolState *state = pool.ready_state();
  return state->block_count * state->per_block - state->free_count;
}

TEST_F(EdgeMakersTest, StraightEdgeHasTwoVerticesAUnitLineAndNoHalfEdge) {
  struct Case {
    const char *what;
    Point3 start, end;
    UnitVector3 direction;
  };
  // The slanted case spans (3, 4, 0), of length 5, so its line must have the direction (0.6, 0.8,
  // 0). Coincident points have no direction, and the line is then expected to hold that of a
  // default UnitVector3.
  const Case cases[] = {
      {"along x", {0, 0, 0}, {1, 0, 0}, UnitVector3(1, 0, 0)},
      {"slanted", {1, 2, 3}, {4, 6, 3}, UnitVector3(3, 4, 0)},
      {"coincident points", {1, 1, 1}, {1, 1, 1}, UnitVector3()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Edge *edge = make_straight_edge(&c.start, &c.end);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->half_edge, nullptr);
    EXPECT_EQ(edge->sense, 0);
    ASSERT_NE(edge->start_vertex, edge->end_vertex) << "two vertices even for coincident points";
    EXPECT_EQ(distance(edge->start_vertex->point->position, c.start), 0.0);
    EXPECT_EQ(distance(edge->end_vertex->point->position, c.end), 0.0);
    EXPECT_EQ(edge->start_vertex->single_edge, edge);
    EXPECT_EQ(edge->end_vertex->single_edge, edge);
    // The type is asserted first because the static_cast below does no check of its own.
    ASSERT_EQ(edge->curve->type_code(0), g_type_line_curve);
    const LineDef *line = static_cast<LineCurve *>(edge->curve)->line_definition();
    EXPECT_EQ(distance(line->root, c.start), 0.0);
    EXPECT_NEAR(line->direction.x, c.direction.x, 1e-15);
    EXPECT_NEAR(line->direction.y, c.direction.y, 1e-15);
    EXPECT_NEAR(line->direction.z, c.direction.z, 1e-15);
  }
}

// In the ellipse's own frame a point p satisfies (x / a)^2 + (y / b)^2 = 1 and lies at polar angle t.
TEST_F(EdgeMakersTest, EllipseEdgeEndsLieOnTheEllipseAtTheirPolarAngles) {
  const Point3 centre(1, -2, 0.5);
  const Vector3 normal(0, 0, 3);  // not of unit length: only its direction counts
  const Vector3 major(0, 2, 0);   // radius 2: the curve keeps its length
  const double ratio = 0.25;
  // The angles cover both signs, and each edge spans one radian. From t = 3.0 the end lies at 4.0,
  // past pi, which the angle check below has to allow for.
  for (double t : {0.0, 0.3, 1.2, 2.0, 3.0, -2.5, -0.7}) {
    SCOPED_TRACE(t);
    Edge *edge = make_ellipse_edge(&centre, &normal, &major, ratio, t, t + 1.0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->half_edge, nullptr);
    ASSERT_NE(edge->start_vertex, edge->end_vertex);
    ASSERT_EQ(edge->curve->type_code(0), g_type_ellipse_curve);
    const EllipseDef *ellipse = static_cast<EllipseCurve *>(edge->curve)->ellipse_definition();
    EXPECT_EQ(distance(Point3(ellipse->major_axis.x, ellipse->major_axis.y, ellipse->major_axis.z), Point3(0, 2, 0)),
              0.0);
    EXPECT_EQ(ellipse->ratio, ratio);
    for (const auto &[vertex, angle] : {std::pair{edge->start_vertex, t}, std::pair{edge->end_vertex, t + 1.0}}) {
      const Point3 &p = vertex->point->position;
      // Major axis along +y, minor axis along normal x major = -x.
      const double x = p.y - centre.y, y = -(p.x - centre.x);
      EXPECT_NEAR(p.z, centre.z, 1e-15);
      // The minor radius is 2 * 0.25 = 0.5, hence the divisor for y.
      EXPECT_NEAR((x / 2.0) * (x / 2.0) + (y / 0.5) * (y / 0.5), 1.0, 1e-14);
      // The angle is the polar one, not the ellipse's parameter: at parameter 1.2 the point (2 cos
      // 1.2, 0.5 sin 1.2) has the polar angle 0.57 and would fail. The remainder drops whole
      // turns, since atan2 answers within [-pi, pi]: an end at 4.0 comes back as about -2.28, a
      // full turn less.
      EXPECT_NEAR(std::remainder(std::atan2(y, x) - angle, 2 * std::numbers::pi), 0.0, 1e-14);
    }
  }
}

TEST_F(EdgeMakersTest, EllipseEdgeAtAngleZeroStartsAtTheMajorAxisAndAFullTurnIsClosed) {
  const Point3 centre(0, 0, 0);
  const Vector3 normal(0, 0, 1), major(3, 0, 0);
  Edge *edge = make_ellipse_edge(&centre, &normal, &major, 0.5, 0.0, 2 * std::numbers::pi);
  ASSERT_NE(edge, nullptr);
  // The vertices are compared as objects, not by position: a closed edge starts and ends at one
  // and the same vertex.
  EXPECT_EQ(edge->start_vertex, edge->end_vertex) << "a full turn has one vertex";
  EXPECT_LT(distance(edge->start_vertex->point->position, Point3(3, 0, 0)), 1e-15);
  EXPECT_EQ(edge->start_vertex->single_edge, edge);
}

// The cast is unchecked, so pass just edges whose curve is known to be a spline.
const SplineCurveDef &spline_of(const Edge *edge) {
  return *static_cast<const SplineCurve *>(edge->curve)->spline_definition();
}

TEST_F(EdgeMakersTest, SplineEdgeOnClosedDataWithNullEndsHasOneVertex) {
  // The first corner is repeated as the fifth point, which closes the interpolated curve; with
  // null ends the maker has to find that out from the data.
  const Point3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  SplineCurveData *data = SplineCurveData::interpolate(5, square, nullptr, nullptr, 0.0, nullptr);
  // The data itself is handed over here and the test does not destroy it, unlike the copying
  // variant in the next test.
  Edge *edge = make_spline_edge(data, nullptr, nullptr);
  EXPECT_EQ(edge->start_vertex, edge->end_vertex);
  EXPECT_EQ(edge->half_edge, nullptr);
  EXPECT_EQ(edge->sense, 0);
  EXPECT_LT(distance(edge->start_vertex->point->position, square[0]), 1e-9);
}

TEST_F(EdgeMakersTest, SplineEdgeWithOnlyItsStartGivenEndsAtTheCurvesEndOfRange) {
  const Point3 points[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
  SplineCurveData *data = SplineCurveData::interpolate(3, points, nullptr, nullptr, 0.0, nullptr);
  const Point3 start(-0.5, 0, 0);  // taken as given, off the curve
  Edge *edge = make_spline_edge_copy(data, &start, nullptr);
  // A given end is stored exactly as passed, though it lies half a unit from the curve; the null
  // end is computed from the curve, so that check needs a small tolerance.
  EXPECT_EQ(edge->start_vertex->point->position.x, start.x);
  EXPECT_LT(distance(edge->end_vertex->point->position, points[2]), 1e-9);
  EXPECT_NE(spline_of(edge).spline(), data) << "the copy is the edge's; the caller keeps its data";
  // The original is still the caller's after the copy, so it is destroyed here.
  spl_host_curve_holder_destroy(&data);
}

TEST_F(EdgeMakersTest, InterpolatedEdgePassesThroughItsPoints) {
  const Point3 points[] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}};
  const Vector3 start_tangent(1, 1, 0);
  for (double tolerance : {0.0, 1e-3}) {
    SCOPED_TRACE(tolerance);
    // Two set-ups share the loop: tolerance 0 with free ends, and tolerance 1e-3 with a tangent
    // prescribed at the start.
    Edge *edge = make_interpolated_edge(5, points, tolerance == 0.0 ? nullptr : &start_tangent, nullptr, tolerance);
    EXPECT_LT(distance(edge->start_vertex->point->position, points[0]), 1e-12);
    EXPECT_LT(distance(edge->end_vertex->point->position, points[4]), 1e-12);
    const SplineCurveDef &curve = spline_of(edge);
    for (const Point3 &p : points) {
      Point3 foot;
      // Projects the point to its parameter and evaluates there, so the distance measures how far
      // the curve misses the point. Inner points may miss by the fitting tolerance, while the two
      // vertices above must match to 1e-12 in both set-ups.
      curve.point_at(&foot, curve.param_of_point(&p, nullptr), 0, 0);
      EXPECT_LT(distance(foot, p), tolerance + 1e-9);
    }
  }
}

TEST_F(EdgeMakersTest, EllipseEdgeRefusesAMajorAxisNotPerpendicularToTheNormal) {
  const Point3 centre(0, 0, 0);
  const Vector3 normal(0, 0, 1);
  // Both counts are taken before any case runs, as the totals at the end cover all four calls
  // together.
  const int edges_before = pool_in_use(Edge::s_pool);
  const int vertices_before = pool_in_use(Vertex::s_pool);
  struct Case {
    const char *what;
    Vector3 major;
    bool made;
  };
  // With a unit normal along z, the dot product with (1, 0, tilt) is the tilt itself, ten times
  // the direction tolerance and so clearly refused.
  const double tilt = 10 * g_direction_tolerance;
  const Case cases[] = {
      {"perpendicular", {2, 0, 0}, true},
      {"tilted up", {1, 0, tilt}, false},
      {"tilted down: the test is on the absolute dot product", {1, 0, -tilt}, false},
      {"along the normal", {0, 0, -2}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Edge *edge = make_ellipse_edge(&centre, &normal, &c.major, 1.0, 0.0, 1.0);
    EXPECT_EQ(edge != nullptr, c.made);
  }
  // Of the four cases one is made: it adds one edge and, being an arc of one radian and not a full
  // turn, two vertices.
  EXPECT_EQ(pool_in_use(Edge::s_pool), edges_before + 1) << "a refusal makes nothing";
  EXPECT_EQ(pool_in_use(Vertex::s_pool), vertices_before + 2);
}

// The tests below change process-wide settings, so this fixture restores them for whichever test
// runs next.
class StraightEdgeOperationTest : public ModelTest {
 protected:
  // Runs even when a test stops at a failed assertion, so a journal left open is still ended and
  // closed. The switches are reset before the base class tears the model down.
  void TearDown() override {
    OpResult off;
    op_journal_start(&off, 0, nullptr, 0);
    g_journal->close();
    set_journal(1);
    set_check_arguments(1);
    set_keep_history(0);
    ModelTest::TearDown();
  }
};

TEST_F(StraightEdgeOperationTest, MakesAnEdgeWithTwoVerticesAndAUnitLine) {
  const Point3 start(0, 0, 0), end(1, 0, 0);
  Edge *edge = nullptr;
  OpResult result;
  // The operation returns the result record it was given, so the code can be read straight from
  // the call.
  EXPECT_EQ(op_straight_edge(&result, &start, &end, &edge)->code, 0);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->half_edge, nullptr);
  ASSERT_NE(edge->start_vertex, edge->end_vertex);
  EXPECT_EQ(distance(edge->end_vertex->point->position, end), 0.0);
  const LineDef *line = static_cast<LineCurve *>(edge->curve)->line_definition();
  EXPECT_EQ(line->direction.x, 1.0);
}

TEST_F(StraightEdgeOperationTest, PointsCloserThanTheResolutionAreRefusedOnlyWithChecking) {
  const Point3 start(0, 0, 0);
  for (double resolution_scale : {1.0, 100.0}) {
    const double saved_resolution = g_resolution;
    // The resolution and the gap between the points grow by the same factor, so the points stay
    // equally far below the resolution: at scale 100 they are 1e-7 apart.
    g_resolution = saved_resolution * resolution_scale;
    const Point3 end(1e-9 * resolution_scale, 0, 0);
    for (int checking : {1, 0}) {
      SCOPED_TRACE(std::to_string(resolution_scale) + (checking ? " checked" : " unchecked"));
      set_check_arguments(checking);
      // History is kept so that the result carries a change log, whose state is checked for the
      // refused call as well as for the successful one.
      set_keep_history(1);
      const int edges_before = pool_in_use(Edge::s_pool);
      Edge *edge = nullptr;
      OpResult result;
      op_straight_edge(&result, &start, &end, &edge);
      ASSERT_NE(result.change_log, nullptr);
      if (checking) {
        EXPECT_EQ(result.code, 2012);
        EXPECT_EQ(edge, nullptr);
        EXPECT_EQ(result.change_log->state, LOG_FAILED);
        EXPECT_EQ(pool_in_use(Edge::s_pool), edges_before) << "nothing is made";
      } else {
        EXPECT_EQ(result.code, 0);
        ASSERT_NE(edge, nullptr);
        EXPECT_NE(edge->start_vertex, edge->end_vertex);
        EXPECT_EQ(result.change_log->state, LOG_SUCCEEDED);
      }
    }
    // The resolution is global, so it goes back before the next scale is applied; otherwise the
    // factors would multiply.
    g_resolution = saved_resolution;
  }
}

TEST_F(StraightEdgeOperationTest, MissingPointsOrOutputGive2001) {
  const Point3 start(0, 0, 0), end(1, 0, 0);
  Edge *edge = nullptr;
  OpResult result;
  EXPECT_EQ(op_straight_edge(&result, nullptr, &end, &edge)->code, OP_WORKER_FAILED);
  EXPECT_EQ(op_straight_edge(&result, &start, nullptr, &edge)->code, OP_WORKER_FAILED);
  // A missing place for the answer is an error just like a missing point.
  EXPECT_EQ(op_straight_edge(&result, &start, &end, nullptr)->code, OP_WORKER_FAILED);
  EXPECT_EQ(edge, nullptr);
}

TEST_F(StraightEdgeOperationTest, TheReplayHandlerMakesAnEdgeAtTheBlockPointsInItsOutputSlot) {
  // The handler gets this block as a bare address, so the order and types of the members are part
  // of the contract: two points, then the slot it writes the new edge to.
  struct Block {
    Point3 start, end;
    ModelObject *edge;
  } block{{1, 2, 3}, {1, 2, 5}, nullptr};
  OpResult result;
  EXPECT_EQ(straight_edge_command(&result, &block)->code, 0);
  ASSERT_NE(block.edge, nullptr);
  const Edge *edge = static_cast<Edge *>(block.edge);
  EXPECT_EQ(distance(edge->start_vertex->point->position, block.start), 0.0);
  EXPECT_EQ(distance(edge->end_vertex->point->position, block.end), 0.0);
}

TEST_F(StraightEdgeOperationTest, AJournaledCallReplaysWithItsCode) {
  const std::string path = test_temp_path("straight_edge.jnl");
  OpResult started;
  ASSERT_EQ(op_journal_start(&started, 1, path.c_str(), 0)->code, 0);
  const Point3 start(0.5, 0, 0), end(0.5, 2, 0);
  Edge *edge = nullptr;
  OpResult result;
  ASSERT_EQ(op_straight_edge(&result, &start, &end, &edge)->code, 0);
  OpResult stopped;
  // The journal is ended and closed before it is opened for replay, so that the whole record is in
  // the file.
  op_journal_start(&stopped, 0, nullptr, 0);
  g_journal->close();

  // Counted after the recorded call, so the one extra edge at the end can come just from the
  // replay.
  const int edges_before = pool_in_use(Edge::s_pool);
  ASSERT_EQ(journal_replay_open(path.c_str()), 1);
  // One integer is read ahead of the first command; the two commands that follow are the journal
  // start and the straight edge, in the order they were recorded.
  EXPECT_GE(journal_replay_read_int(), 0);
  EXPECT_EQ(journal_replay_next(), 0) << "the journal start";
  EXPECT_EQ(journal_replay_next(), 0);
  journal_replay_close();
  EXPECT_EQ(pool_in_use(Edge::s_pool), edges_before + 1);
}

}  // namespace
