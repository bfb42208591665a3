// Joining edges paired by ring attributes: two unit squares in separate regions whose common side
// is two edges running the same way become one sheet (one region, one shell, the side one edge
// used once each way, the partner's vertices gone, the marks gone, the Euler-Poincare sum and
// closed rings), a rolled-back join gives back the saved body, and the error codes of a missing
// partner, a missing end vertex and the two faults of a tidied vertex.
#include "operations/stitching/stitch_by_attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/entities/line_curve.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "model/topology/surface_entity.h"
#include "runtime/values/interval.h"
#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "operations/stitching/stitch_bodies.h"
#include "operations/tidying/topology_containers.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/face_container_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using curved_face_fixture::line_edge;
using curved_face_fixture::ring_loop;
using curved_face_fixture::vertex_at;
using topology_construction::count_body;
using topology_construction::euler_excess;
using topology_construction::partner_count;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

class StitchByAttributesTest : public ModelTest {};

Face *plane_face(Loop *loop) {
  const Point3 root(0, 0, 0);
  return new Face(loop, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
}

// Two unit squares side by side, each in a region of its own, both facing +z. The common side
// x = 1 is an edge of each running from (1, 0) to (1, 1): the left square uses its edge forward,
// the right one backward. The right square's edge carries a ring attribute in the ring of the
// left one's, and every half-edge of both a pair mark.
struct PairedSquares {
  Body *body = nullptr;
  Edge *left_side = nullptr;
  Edge *right_side = nullptr;
};

PairedSquares paired_squares() {
  PairedSquares s;
  Vertex *a00 = vertex_at({0, 0, 0}), *a10 = vertex_at({1, 0, 0}), *a11 = vertex_at({1, 1, 0}),
         *a01 = vertex_at({0, 1, 0});
  s.left_side = line_edge(a10, a11);
  Face *left = plane_face(ring_loop({line_edge(a00, a10), s.left_side, line_edge(a11, a01), line_edge(a01, a00)},
                                    {0, 0, 0, 0}, nullptr));
  Vertex *b10 = vertex_at({1, 0, 0}), *b20 = vertex_at({2, 0, 0}), *b21 = vertex_at({2, 1, 0}),
         *b11 = vertex_at({1, 1, 0});
  s.right_side = line_edge(b10, b11);
  Face *right = plane_face(ring_loop({line_edge(b10, b20), line_edge(b20, b21), line_edge(b21, b11), s.right_side},
                                     {0, 0, 0, 1}, nullptr));
  s.body = new Body();
  Region *second = new Region(new Shell(right, nullptr, nullptr), nullptr);
  Region *first = new Region(new Shell(left, nullptr, nullptr), second);
  s.body->set_first_region(first);
  first->set_body(s.body);
  second->set_body(s.body);
  new RingAttribute(s.right_side, new RingAttribute(s.left_side, nullptr));
  for (Edge *side : {s.left_side, s.right_side})
    new PairAttribute(side->half_edge, side == s.left_side ? s.right_side : s.left_side, 0, nullptr,
                      PAIR_MODE_BY_OTHER_ENTITY);
  for (Vertex *v : {a10, a11})
    new IntersectionVertexAttribute(v, s.left_side, 0.0, nullptr, s.right_side, 0.0, nullptr);
  return s;
}

int attributes_of_class(const ModelObject *owner, int code) {
  int count = 0;
  for (const Attribute *a = find_attribute_of_class(owner, code); a != nullptr && count < 16;
       a = find_next_of_same_class(a))
    ++count;
  return count;
}

TEST_F(StitchByAttributesTest, SidesPairedByRingAttributesBecomeOneEdgeOfOneSheet) {
  change_step_begin(0);
  PairedSquares s = paired_squares();
  change_step_end(1, 0);
  const std::string saved = saved_text(s.body);

  change_step_begin(0);
  ObjectList edges;
  edges.add(s.left_side);
  EXPECT_EQ(stitch_by_attributes(&edges, s.body), s.body);
  const topology_construction::BodyCounts c = count_body(s.body);
  EXPECT_EQ(c.regions, 1);
  EXPECT_EQ(c.shells, 1);
  EXPECT_EQ(c.faces, 2);
  EXPECT_EQ(c.vertices.size(), 6u);
  EXPECT_EQ(c.edges.size(), 7u);
  // No two vertices stand at one place: the partner's vertices went with it.
  for (size_t i = 0; i < c.vertices.size(); ++i)
    for (size_t j = i + 1; j < c.vertices.size(); ++j) {
      const Point3 &p = c.vertices[i]->point->position, &q = c.vertices[j]->point->position;
      EXPECT_GT(std::abs(p.x - q.x) + std::abs(p.y - q.y) + std::abs(p.z - q.z), 0.5);
    }
  ASSERT_EQ(partner_count(s.left_side), 2);
  HalfEdge *h = s.left_side->half_edge;
  EXPECT_NE(h->sense, h->partner->sense);
  EXPECT_NE(h->loop()->face, h->partner->loop()->face);
  for (HalfEdge *member : {h, h->partner}) EXPECT_EQ(attributes_of_class(member, g_type_pair_attribute), 0);
  EXPECT_EQ(attributes_of_class(s.left_side, g_type_ring_attribute), 0);
  for (Vertex *v : {s.left_side->start_vertex, s.left_side->end_vertex})
    EXPECT_EQ(attributes_of_class(v, g_type_intersection_vertex_attribute), 0);
  for (Loop *loop : c.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *m : ring_of(loop->first_half_edge)) EXPECT_EQ(m->end_vertex(), m->next->start_vertex());
  }
  EXPECT_EQ(euler_excess(s.body), 0);
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(s.body), saved);
}

// The partner side lies on a line rooted one unit below it, so its range is [1, 2] against the
// survivor's [0, 1]. Its reversed half-edge (in the right square) holds a parameter segment over
// [-2, -1] and a second, unreversed half-edge one over [1, 2]: afterwards they span [-1, 0] and
// [0, 1], each giving the same parameter-plane point at the same place along the edge.
TEST_F(StitchByAttributesTest, MovedParameterCurvesSpanTheSurvivorsIntervalNegatedWhenReversed) {
  change_step_begin(0);
  PairedSquares s = paired_squares();
  const Point3 below(1, -1, 0);
  s.right_side->set_curve(new LineCurve(&below, &g_y_axis));
  HalfEdge *reversed = s.right_side->half_edge;
  ASSERT_EQ(reversed->sense, 1);
  auto *unreversed = new HalfEdge(s.right_side, 0, nullptr, nullptr);
  const SurfaceDef *plane = reversed->loop()->face->surface->definition();
  const ParamCurveDef backward(param_curve_fixture::segment(1, 1, 1, 0, -2.0, -1.0), 0.0, plane);
  const ParamCurveDef forward(param_curve_fixture::segment(1, 0, 1, 1, 1.0, 2.0), 0.0, plane);
  reversed->set_param_curve(new ParamCurveEntity(&backward));
  unreversed->set_param_curve(new ParamCurveEntity(&forward));

  ObjectList edges;
  edges.add(s.left_side);
  stitch_by_attributes(&edges, s.body);
  ASSERT_EQ(partner_count(s.left_side), 3);
  struct Expect {
    HalfEdge *h;
    const ParamCurveDef *before;
    double low, shift;  // the new range's low end; old parameter = new + shift
  };
  for (const Expect &e : {Expect{reversed, &backward, -1.0, -1.0}, Expect{unreversed, &forward, 0.0, 1.0}}) {
    SCOPED_TRACE(e.h->sense);
    EXPECT_EQ(e.h->edge, s.left_side);
    ParamCurveDef after;
    Interval range;
    e.h->param_curve->definition(&after)->param_range(&range);
    EXPECT_NEAR(range.low, e.low, 1e-12);
    EXPECT_NEAR(range.high, e.low + 1.0, 1e-12);
    for (double f : {0.0, 0.3, 1.0}) {
      Param2 old_uv, new_uv;
      e.before->uv_at(&old_uv, e.low + f + e.shift);
      after.uv_at(&new_uv, e.low + f);
      EXPECT_NEAR(new_uv.u, old_uv.u, 1e-12);
      EXPECT_NEAR(new_uv.v, old_uv.v, 1e-12);
    }
  }
  change_step_end(1, 0);
}

// A one-face body on the polygon, its plane facing along the corners' turning direction.
Body *polygon_sheet(const std::vector<Point3> &c) {
  const Vector3 e1(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
  const Vector3 e2(c[2].x - c[1].x, c[2].y - c[1].y, c[2].z - c[1].z);
  const UnitVector3 normal(Vector3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x));
  return face_container_fixture::one_shell_body(
      new Face(curved_face_fixture::polygon_loop(c, nullptr), nullptr, new PlaneSurface(&c[0], &normal), 0));
}

// The edge of the body running from p to q.
Edge *edge_from_to(const Body *body, const Point3 &p, const Point3 &q) {
  auto at = [](const Vertex *v, const Point3 &x) {
    const Point3 &y = v->point->position;
    return std::abs(x.x - y.x) + std::abs(x.y - y.y) + std::abs(x.z - y.z) < 1e-12;
  };
  for (Edge *e : count_body(body).edges)
    if (at(e->start_vertex, p) && at(e->end_vertex, q)) return e;
  return nullptr;
}

// A flat sheet of two squares sharing the edge from (1, 0, 0) to (1, 1, 0), and a fin of two
// squares standing above and hanging below the same place, sharing an edge running the same way;
// both in one body, paired by ring attributes. Joined, the edge's four half-edges follow their
// faces round it: the sheet's left square (-x), the upper fin (+z), the right square (+x), the
// lower fin (-z).
TEST_F(StitchByAttributesTest, EdgesWithTwoHalfEdgesEachJoinIntoARingOfFourInRadialOrder) {
  change_step_begin(0);
  Body *sheet = polygon_sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  Body *right = polygon_sheet({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
  Body *fin = polygon_sheet({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}});
  Body *lower = polygon_sheet({{1, 1, 0}, {1, 0, 0}, {1, 0, -1}, {1, 1, -1}});
  const std::vector<Face *> order = {count_body(sheet).face_list[0], count_body(fin).face_list[0],
                                     count_body(right).face_list[0], count_body(lower).face_list[0]};
  ASSERT_EQ(stitch_bodies(sheet, right, 0), 1);
  ASSERT_EQ(stitch_bodies(fin, lower, 0), 1);
  Edge *e = edge_from_to(sheet, {1, 0, 0}, {1, 1, 0});
  Edge *f = edge_from_to(fin, {1, 0, 0}, {1, 1, 0});
  ASSERT_NE(e, nullptr);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(partner_count(e), 2);
  ASSERT_EQ(partner_count(f), 2);
  body_take_regions(sheet, fin);
  fin->lose();
  new RingAttribute(f, new RingAttribute(e, nullptr));

  ObjectList edges;
  edges.add(e);
  stitch_by_attributes(&edges, sheet);
  const topology_construction::BodyCounts c = count_body(sheet);
  EXPECT_EQ(c.regions, 1);
  EXPECT_EQ(c.shells, 1);
  EXPECT_EQ(c.faces, 4);
  EXPECT_EQ(c.vertices.size(), 10u);
  EXPECT_EQ(c.edges.size(), 13u);
  ASSERT_EQ(partner_count(e), 4);
  // From the face of the first half-edge, the ring runs in the order above, wherever it starts.
  std::vector<Face *> ring;
  HalfEdge *h = e->half_edge;
  for (int i = 0; i < 4; ++i, h = h->partner) ring.push_back(h->loop()->face);
  const auto start = std::find(order.begin(), order.end(), ring[0]);
  ASSERT_NE(start, order.end());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ring[i], order[(start - order.begin() + i) % 4]);
  for (Loop *loop : c.loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *m : ring_of(loop->first_half_edge)) EXPECT_EQ(m->end_vertex(), m->next->start_vertex());
  }
  change_step_end(1, 0);
}

// A triangle whose loop passes a point edge at its corner A: tidying A takes the point edge out of
// the loop (which closes past it) and leaves A listing one of its two real edges.
TEST_F(StitchByAttributesTest, TidyingAVertexClearsAPointEdgeFromItsLoop) {
  change_step_begin(0);
  Vertex *a = vertex_at({0, 0, 0}), *b = vertex_at({1, 0, 0}), *c = vertex_at({0, 1, 0});
  Edge *ab = line_edge(a, b), *bc = line_edge(b, c), *ca = line_edge(c, a);
  auto *point_edge = new Edge(a, a, nullptr, 0);
  a->add_edge(point_edge);
  Loop *loop = ring_loop({ab, bc, ca, point_edge}, {0, 0, 0, 0}, nullptr);
  Body *body = face_container_fixture::one_shell_body(plane_face(loop));
  ASSERT_EQ(a->edge_count(), 3);

  stitch_tidy_vertex(a);
  const std::vector<HalfEdge *> ring = ring_of(loop->first_half_edge);
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
  for (HalfEdge *h : ring) {
    EXPECT_NE(h->edge->curve, nullptr);
    EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
  }
  ASSERT_EQ(a->edge_count(), 1);
  EXPECT_TRUE(a->edge(0) == ab || a->edge(0) == ca);
  EXPECT_EQ(count_body(body).edges.size(), 3u);
  change_step_end(1, 0);
}

// Two triangles in regions of their own, each passing a point edge at its own vertex at the
// origin; the point edges are paired. Joined at the point, the triangles share that vertex, the
// point edges leave their loops, and the two faces make one shell.
TEST_F(StitchByAttributesTest, PointEdgesPairedAtOnePlaceJoinTheirFacesThere) {
  change_step_begin(0);
  struct Triangle {
    Face *face;
    Loop *loop;
    Edge *point_edge;
  };
  auto triangle = [](const Point3 &b_at, const Point3 &c_at) {
    Vertex *a = vertex_at({0, 0, 0}), *b = vertex_at(b_at), *c = vertex_at(c_at);
    auto *point_edge = new Edge(a, a, nullptr, 0);
    a->add_edge(point_edge);
    Loop *loop = ring_loop({line_edge(a, b), line_edge(b, c), line_edge(c, a), point_edge}, {0, 0, 0, 0}, nullptr);
    return Triangle{plane_face(loop), loop, point_edge};
  };
  const Triangle first = triangle({1, 0, 0}, {0, 1, 0});
  const Triangle second = triangle({-1, 0, 0}, {0, -1, 0});
  Body *body = new Body();
  Region *r2 = new Region(new Shell(second.face, nullptr, nullptr), nullptr);
  Region *r1 = new Region(new Shell(first.face, nullptr, nullptr), r2);
  body->set_first_region(r1);
  r1->set_body(body);
  r2->set_body(body);
  new RingAttribute(second.point_edge, new RingAttribute(first.point_edge, nullptr));

  ObjectList edges;
  edges.add(first.point_edge);
  stitch_by_attributes(&edges, body);
  const topology_construction::BodyCounts c = count_body(body);
  EXPECT_EQ(c.regions, 1);
  EXPECT_EQ(c.shells, 1);
  EXPECT_EQ(c.faces, 2);
  EXPECT_EQ(c.vertices.size(), 5u);
  EXPECT_EQ(c.edges.size(), 6u);
  Vertex *shared = nullptr;
  for (const Triangle &t : {first, second}) {
    const std::vector<HalfEdge *> ring = ring_of(t.loop->first_half_edge);
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_TRUE(ring_is_closed(t.loop->first_half_edge));
    for (HalfEdge *h : ring) {
      EXPECT_NE(h->edge->curve, nullptr);
      EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
      Vertex *v = h->start_vertex();
      if (v->point->position.x == 0.0 && v->point->position.y == 0.0) {
        if (shared == nullptr) shared = v;
        EXPECT_EQ(v, shared);
      }
    }
  }
  change_step_end(1, 0);
}

TEST_F(StitchByAttributesTest, ErrorsOfMissingPartnersEndsAndHalfEdges) {
  struct Case {
    const char *name;
    int code;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"an edge without ring attribute", MSG_STITCH_NO_PARTNER_EDGE,
       [] {
         PairedSquares s = paired_squares();
         find_attribute_of_class(s.left_side, g_type_ring_attribute)->lose();
         ObjectList edges;
         edges.add(s.left_side);
         stitch_by_attributes(&edges, s.body);
       }},
      {"a ring attribute alone", MSG_STITCH_NO_PARTNER_EDGE,
       [] {
         PairedSquares s = paired_squares();
         find_attribute_of_class(s.right_side, g_type_ring_attribute)->lose();
         ObjectList edges;
         edges.add(s.left_side);
         stitch_by_attributes(&edges, s.body);
       }},
      {"a partner without start vertex", MSG_STITCH_MISSING_END_VERTEX,
       [] {
         PairedSquares s = paired_squares();
         s.right_side->set_start_vertex(nullptr);
         ObjectList edges;
         edges.add(s.left_side);
         stitch_by_attributes(&edges, s.body);
       }},
      {"an edge without half-edge at a tidied vertex", MSG_IMPRINT_EDGE_WITHOUT_HALF_EDGE,
       [] {
         Vertex *v = vertex_at({0, 0, 0});
         line_edge(v, vertex_at({1, 0, 0}));
         stitch_tidy_vertex(v);
       }},
      {"a point edge outside a loop at a tidied vertex", MSG_TIDY_POINT_EDGE_OUTSIDE_LOOP,
       [] {
         Vertex *v = vertex_at({0, 0, 0});
         Edge *line = line_edge(v, vertex_at({1, 0, 0}));
         auto *along = new HalfEdge(line, 0, nullptr, nullptr);
         auto *point_edge = new Edge(v, v, nullptr, 0);
         new HalfEdge(point_edge, 0, nullptr, along);
         stitch_tidy_vertex(v);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    EXPECT_EQ(raised_code(c.run), c.code);
    change_step_end(0, 1);
  }
}

}  // namespace
