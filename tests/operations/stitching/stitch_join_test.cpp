// Joining two coincident edges into one: the topology counts, the partner ring, the direction each
// moved half-edge runs in space against its direction before, the Euler-Poincare sum and closed
// rings after the join, a refusal leaving the model as it was, and a rolled-back join giving back
// the saved model.
#include "operations/stitching/stitch_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/face_container_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using curved_face_fixture::circle_edge;
using curved_face_fixture::polygon_loop;
using curved_face_fixture::ring_loop;
using face_container_fixture::one_shell_body;
using topology_construction::count_body;
using topology_construction::euler_excess;
using topology_construction::partner_count;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

Point3 start_of(const HalfEdge *h) {
  const Vertex *v = h->start_vertex();
  return v->point->position;
}
Point3 end_of(const HalfEdge *h) { return h->end_vertex()->point->position; }

bool same_point(const Point3 &a, const Point3 &b) {
  return std::abs(a.x - b.x) < 1e-12 && std::abs(a.y - b.y) < 1e-12 && std::abs(a.z - b.z) < 1e-12;
}

// Rings close, each half-edge ends where its next starts, every member of a partner ring uses the
// ring's edge, and every vertex lists only edges of the body that end at it.
void expect_sound(const Body *body) {
  const topology_construction::BodyCounts c = count_body(body);
  EXPECT_EQ(euler_excess(body), 0);
  for (Loop *loop : c.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *h : ring_of(loop->first_half_edge)) EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
  }
  for (Edge *edge : c.edges) {
    const HalfEdge *h = edge->half_edge;
    for (int i = 0; i < partner_count(edge); ++i, h = h->partner) EXPECT_EQ(h->edge, edge);
  }
  for (Vertex *v : c.vertices)
    for (int i = 0; i < v->edge_count(); ++i) {
      Edge *e = v->edge(i);
      EXPECT_NE(std::find(c.edges.begin(), c.edges.end(), e), c.edges.end());
      EXPECT_TRUE(e->start_vertex == v || e->end_vertex == v);
    }
}

Face *plane_face(Loop *loop, const Point3 &root, const UnitVector3 &normal, Face *next) {
  return new Face(loop, next, new PlaneSurface(&root, &normal), 0);
}

// The half-edge of the loop whose edge lies on x = 1.
HalfEdge *on_x_one(Loop *loop) {
  for (HalfEdge *h : ring_of(loop->first_half_edge))
    if (std::abs(start_of(h).x - 1.0) < 1e-12 && std::abs(end_of(h).x - 1.0) < 1e-12) return h;
  return nullptr;
}

class StitchJoinTest : public ModelTest {};

TEST_F(StitchJoinTest, TwoSquaresSharingASideJoinWhenTheyMayAndEachHalfEdgeKeepsItsWay) {
  struct Case {
    const char *name;
    bool b_clockwise;  // b's side on x = 1 then runs upwards, the same way as a's
    bool b_double_sided;
    bool joins;
  };
  const Case cases[] = {
      {"free boundaries running opposite ways", false, false, true},
      {"free boundaries running the same way", true, false, false},
      {"same way, the second face double-sided", true, true, true},
      {"opposite ways, the second face double-sided", false, true, true},
  };
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Loop *a_loop = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr);
    std::vector<Point3> b_corners = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    if (c.b_clockwise) std::swap(b_corners[1], b_corners[3]);
    Loop *b_loop = polygon_loop(b_corners, nullptr);
    Face *b = plane_face(b_loop, Point3(1, 0, 0), c.b_clockwise ? down : up, nullptr);
    if (c.b_double_sided) b->set_sidedness(1);
    Face *a = plane_face(a_loop, Point3(0, 0, 0), up, b);
    Body *body = one_shell_body(a);
    change_step_end(1, 0);
    const std::string before = saved_text(body);

    HalfEdge *keep = on_x_one(a_loop);
    HalfEdge *join = on_x_one(b_loop);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(join, nullptr);
    const Point3 join_from = start_of(join), join_to = end_of(join);
    Edge *keep_edge = keep->edge;

    change_step_begin(0);
    const int joined = body_stitch_join_edges(keep, join, nullptr, 1);
    EXPECT_EQ(joined, c.joins ? 1 : 0);
    const topology_construction::BodyCounts counts = count_body(body);
    if (!c.joins) {
      change_step_end(1, 0);
      EXPECT_EQ(counts.vertices.size(), 8u);
      EXPECT_EQ(counts.edges.size(), 8u);
      EXPECT_EQ(saved_text(body), before);
      continue;
    }
    EXPECT_EQ(counts.vertices.size(), 6u);
    EXPECT_EQ(counts.edges.size(), 7u);
    EXPECT_EQ(counts.faces, 2);
    EXPECT_EQ(join->edge, keep_edge);
    EXPECT_EQ(partner_count(keep_edge), 2);
    EXPECT_EQ(keep->partner, join);
    EXPECT_EQ(join->partner, keep);
    EXPECT_TRUE(same_point(start_of(join), join_from));
    EXPECT_TRUE(same_point(end_of(join), join_to));
    expect_sound(body);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(StitchJoinTest, ClosedEdgesJoinOnlyWhenTheirBoundariesRunOppositeWays) {
  const UnitVector3 up(0, 0, 1), down(0, 0, -1);
  for (bool opposite : {true, false}) {
    SCOPED_TRACE(opposite ? "opposite" : "same way");
    change_step_begin(0);
    Edge *a_edge = circle_edge(Point3(0, 0, 0), up, Vector3(1, 0, 0));
    Edge *b_edge = circle_edge(Point3(0, 0, 0), opposite ? down : up, Vector3(1, 0, 0));
    Loop *a_loop = ring_loop({a_edge}, {0}, nullptr);
    Loop *b_loop = ring_loop({b_edge}, {0}, nullptr);
    Face *b = plane_face(b_loop, Point3(0, 0, 0), opposite ? down : up, nullptr);
    Body *body = one_shell_body(plane_face(a_loop, Point3(0, 0, 0), up, b));
    change_step_end(1, 0);
    const std::string before = saved_text(body);
    HalfEdge *keep = a_loop->first_half_edge;
    HalfEdge *join = b_loop->first_half_edge;

    change_step_begin(0);
    EXPECT_EQ(body_stitch_join_edges(keep, join, nullptr, 1), opposite ? 1 : 0);
    if (!opposite) {
      change_step_end(1, 0);
      EXPECT_EQ(saved_text(body), before);
      continue;
    }
    const topology_construction::BodyCounts counts = count_body(body);
    EXPECT_EQ(counts.vertices.size(), 1u);
    EXPECT_EQ(counts.edges.size(), 1u);
    EXPECT_EQ(join->edge, a_edge);
    EXPECT_EQ(partner_count(a_edge), 2);
    // The circle of b ran clockwise seen from above; on a's edge its half-edge runs against it.
    EXPECT_EQ(join->sense, 1);
    expect_sound(body);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

TEST_F(StitchJoinTest, ASharedParameterCurveIsCopiedBeforeItFollowsTheKeptRange) {
  // keep runs along a line rooted at its start, [0, 2]; the moved edge covers the same points on a
  // line rooted one unit earlier, [1, 3]. Its two half-edges share one parameter segment from
  // (0, 0) to (2, 0) over [1, 3].
  for (int same : {1, 0}) {
    SCOPED_TRACE(same != 0 ? "same way" : "opposite ways");
    change_step_begin(0);
    const Point3 o(0, 0, 0), p(2, 0, 0), early(-1, 0, 0);
    Vertex *k0 = curved_face_fixture::vertex_at(o);
    Vertex *k1 = curved_face_fixture::vertex_at(p);
    Edge *keep_edge = same != 0 ? curved_face_fixture::line_edge(k0, k1) : curved_face_fixture::line_edge(k1, k0);
    HalfEdge *keep = new HalfEdge(keep_edge, 0, nullptr, nullptr);
    Vertex *m0 = curved_face_fixture::vertex_at(o);
    Vertex *m1 = curved_face_fixture::vertex_at(p);
    Edge *moved_edge = new Edge(m0, m1, new LineCurve(&early, &g_x_axis), 0);
    HalfEdge *moved = new HalfEdge(moved_edge, 0, nullptr, nullptr);
    HalfEdge *other = new HalfEdge(moved_edge, 0, nullptr, nullptr);
    SurfaceEntity *plane = new PlaneSurface(&o, &g_z_axis);
    const ParamCurveDef segment(param_curve_fixture::segment(0, 0, 2, 0, 1.0, 3.0), 0.0, plane->definition());
    ParamCurveEntity *shared = new ParamCurveEntity(&segment);
    moved->set_param_curve(shared);
    other->set_param_curve(shared);

    stitch_remap_param_curve(shared, moved, keep, same);
    EXPECT_NE(moved->param_curve, shared);
    EXPECT_EQ(other->param_curve, shared);
    ParamCurveDef kept, remapped;
    Interval kept_range, new_range;
    shared->definition(&kept)->param_range(&kept_range);
    moved->param_curve->definition(&remapped)->param_range(&new_range);
    EXPECT_DOUBLE_EQ(kept_range.low, 1.0);
    EXPECT_DOUBLE_EQ(kept_range.high, 3.0);
    // Along keep's edge the point at parameter t is the same point of the plane as before.
    const double low = same != 0 ? 0.0 : -2.0;
    EXPECT_NEAR(new_range.low, low, 1e-12);
    EXPECT_NEAR(new_range.high, low + 2.0, 1e-12);
    for (double f : {0.0, 0.25, 1.0}) {
      Param2 before, after;
      kept.uv_at(&before, 1.0 + 2.0 * f);
      remapped.uv_at(&after, low + 2.0 * f);
      EXPECT_NEAR(after.u, before.u, 1e-12);
      EXPECT_NEAR(after.v, before.v, 1e-12);
    }
    change_step_end(0, 1);
  }
}

}  // namespace
