// The helpers of partial stitching on their own: the meetings a closed edge's vertex adds when it
// lies on the other edge (parameters read back from the curves), and the order of two meetings
// that tie along the sorted edge.
#include "operations/stitching/stitch_partial.h"

#include <gtest/gtest.h>

#include <vector>

#include "curveint/curve_pair_lists.h"
#include "geometry/entities/line_curve.h"
#include "model/objects/change_step.h"
#include "curveint/containment/edge_containment.h"
#include "runtime/values/curve_pair_point.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::line_edge;
using curved_face_fixture::vertex_at;

class StitchPartialTest : public ModelTest {};

// The line edge from p to q, on a curve rooted at root running along +y; reversed runs it against
// its curve (p above q).
Edge *vertical_edge(const Point3 &p, const Point3 &q, const Point3 &root, int sense) {
  return new Edge(vertex_at(p), vertex_at(q), new LineCurve(&root, &g_y_axis), sense);
}

TEST_F(StitchPartialTest, AClosedEdgesVertexOnTheOtherEdgeAddsTwoMeetingsThere) {
  // The unit circle about the origin, closed at (1, 0, 0).
  struct Case {
    const char *name;
    Point3 p, q, root;
    int sense;
    int first;            // the circle is the containment's first edge
    bool met_already;     // a meeting at the vertex is listed before
    bool adds;
    double other_param;   // the vertex's edge parameter on the other edge
  };
  const Case cases[] = {
      {"on a line through the vertex", {1, -1, 0}, {1, 1, 0}, {1, -1, 0}, 0, 1, false, true, 1.0},
      {"on a line run against its curve", {1, 1, 0}, {1, -1, 0}, {1, -1, 0}, 1, 1, false, true, -1.0},
      {"as the containment's second edge", {1, -1, 0}, {1, 1, 0}, {1, -1, 0}, 0, 0, false, true, 1.0},
      {"beyond the other edge's end", {1, 0.5, 0}, {1, 2, 0}, {1, 0.5, 0}, 0, 1, false, false, 0.0},
      {"off the other curve", {2, -1, 0}, {2, 1, 0}, {2, -1, 0}, 0, 1, false, false, 0.0},
      {"where a meeting is listed already", {1, -1, 0}, {1, 1, 0}, {1, -1, 0}, 0, 1, true, false, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Edge *circle = circle_edge(Point3(0, 0, 0), g_z_axis, Vector3(1, 0, 0));
    Edge *other = vertical_edge(c.p, c.q, c.root, c.sense);
    auto *record = new EdgeContainment(c.first != 0 ? circle : other, c.first != 0 ? other : circle, nullptr,
                                       nullptr, nullptr);
    intersection_list_free(&record->pair_points);
    if (c.met_already) record->pair_points = new CurvePairPoint(nullptr, Point3(1, 0, 0), 0.0, 0.0);
    stitch_closed_edge_points(record, circle, other, c.first);

    int count = 0;
    for (const CurvePairPoint *r = record->pair_points; r != nullptr; r = r->next) ++count;
    EXPECT_EQ(count, c.adds ? 2 : (c.met_already ? 1 : 0));
    if (c.adds && count == 2) {
      double start = 0.0, end = 0.0;
      circle->start_param(&start);
      circle->end_param(&end);
      const CurvePairPoint *one = record->pair_points, *two = one->next;
      // The end parameter's meeting first.
      EXPECT_DOUBLE_EQ(c.first != 0 ? one->param_a : one->param_b, end);
      EXPECT_DOUBLE_EQ(c.first != 0 ? two->param_a : two->param_b, start);
      for (const CurvePairPoint *r : {one, two}) {
        EXPECT_NEAR(c.first != 0 ? r->param_b : r->param_a, c.other_param, 1e-12);
        EXPECT_NEAR(r->position.x, 1.0, 1e-12);
        EXPECT_NEAR(r->position.y, 0.0, 1e-12);
      }
    }
    edge_containment_destroy(record);
    change_step_end(0, 1);
  }
}

TEST_F(StitchPartialTest, MeetingsThatTieAlongTheSortedEdgeFollowTheOtherEdgeByDirection) {
  // f runs from (0, 0, 0) to (2, 0, 0); g along it or against it.
  struct Case {
    const char *name;
    bool g_same_way;
    int which;                       // 0: sorted along f, the tie on param_a; else along g
    std::vector<double> other;       // the other edge's parameters, in list order
    std::vector<double> other_after;
  };
  const Case cases[] = {
      {"same way, out of order", true, 0, {1.0, 0.5, 0.2}, {0.5, 1.0, 0.2}},
      {"same way, in order", true, 0, {0.5, 1.0, 0.2}, {0.5, 1.0, 0.2}},
      {"opposite ways, out of order", false, 0, {0.5, 1.0, 0.2}, {1.0, 0.5, 0.2}},
      {"opposite ways, in order", false, 0, {1.0, 0.5, 0.2}, {1.0, 0.5, 0.2}},
      {"sorted along g, same way", true, 1, {1.0, 0.5, 0.2}, {0.5, 1.0, 0.2}},
      {"sorted along g, opposite ways", false, 1, {0.5, 1.0, 0.2}, {1.0, 0.5, 0.2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Edge *f = line_edge(vertex_at({0, 0, 0}), vertex_at({2, 0, 0}));
    Edge *g = c.g_same_way ? line_edge(vertex_at({0, 0, 0}), vertex_at({2, 0, 0}))
                           : line_edge(vertex_at({2, 0, 0}), vertex_at({0, 0, 0}));
    // The first two tie on the sorted edge (within the direction tolerance), the third does not.
    const double sorted[] = {1.5, 1.5 - 0.5 * g_direction_tolerance, 0.4};
    std::vector<StitchPiecePoint> points;
    for (int i = 0; i < 3; ++i) {
      StitchPiecePoint p{Point3(sorted[i], 0, 0), sorted[i], c.other[i], nullptr, nullptr};
      if (c.which != 0) std::swap(p.param_a, p.param_b);
      points.push_back(p);
    }
    stitch_fix_tie_order(points, c.which, f, g);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(c.which == 0 ? points[i].param_b : points[i].param_a, c.other_after[i]);
    change_step_end(0, 1);
  }
}

}  // namespace
