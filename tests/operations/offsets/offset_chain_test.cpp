/*
 * Tests the step that joins offset pieces into a chain: the sentinel-bounded node list, the
 * closing of the gap at one profile corner by an arc or a mitre, and the half-circle caps of an
 * open profile. The corner tests build a two-piece Corner and hand its chain, current node and
 * first piece to offset_corner_join, then read the result from the half-edge links, the shared
 * vertices and the node list. The cap tests place one piece beside a source wire, since the source
 * decides whether caps are added. Half-edge links and list nodes are separate structures, so both
 * are checked.
 */
#include "operations/offsets/offset_chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/ellipse_curve.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/edges/topology_construction_support.h"

namespace {

using OffsetChainTest = RolledBackStepTest;
using topology_construction::line_between;
using topology_construction::polyline_body;

constexpr double PI = 3.14159265358979323846;
// Travel x UP gives the right-hand side: (1, 0, 0) x (0, 0, 1) = (0, -1, 0), so a positive
// distance offsets travel along +x toward -y.
const Vector3 UP(0, 0, 1);

Point3 at(const Point3 &p, double s, const Vector3 &v) { return Point3(p.x + s * v.x, p.y + s * v.y, p.z + s * v.z); }

double distance_between(const Point3 &p, const Point3 &q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// A free straight half-edge from p to q.
HalfEdge *straight_piece(const Point3 &p, const Point3 &q) {
  // Each piece gets vertices of its own, so two pieces that end at the same point still don't
  // share a vertex until a join makes them.
  Edge *edge = new Edge(new Vertex(new PointEntity(p)), new Vertex(new PointEntity(q)), line_between(p, q), 0);
  HalfEdge *h = new HalfEdge(edge, 0, nullptr, nullptr);
  h->set_next(h);
  h->set_previous(h);
  return h;
}

// Sets both directions of the one link; the outer links of a and b still point at themselves, as
// straight_piece left them.
void link(HalfEdge *a, HalfEdge *b) {
  a->set_next(b);
  b->set_previous(a);
}

// A profile turning left by turn at the origin, offset to its right (outside) by d > 0: the pieces
// a (along +x) and b, with the profile corner and the source node of a.
struct Corner {
  Vector3 out_direction;
  Vector3 bisector;  // unit, from the corner toward the outside
  Vertex *corner;
  HalfEdge *a;
  HalfEdge *b;
  // Nodes link to the head and tail held inside the chain, so a Corner has to stay where it was
  // built and not be copied.
  OffsetChain chain;
  OffsetNode *current;

  // The turn must stay below PI: there the two right-hand directions cancel and the bisector has
  // no direction. For PI / 2 they are (0, -1) and (1, 0), giving a bisector of about (0.707,
  // -0.707).
  Corner(double turn, double d) : chain(d, UP, 0) {
    out_direction = Vector3(std::cos(turn), std::sin(turn), 0);
    const Vector3 right_in(0, -1, 0);
    const Vector3 right_out(std::sin(turn), -std::cos(turn), 0);
    bisector = UnitVector3(Vector3(right_in.x + right_out.x, right_in.y + right_out.y, 0));
    const Point3 s(0, 0, 0);
    HalfEdge *source_a = straight_piece(Point3(-1, 0, 0), s);
    corner = source_a->end_vertex();
    a = straight_piece(at(Point3(-1, 0, 0), d, right_in), at(s, d, right_in));
    b = straight_piece(at(s, d, right_out), at(at(s, 1, out_direction), d, right_out));
    link(a, b);
    // Only a gets a node; the join finds b through a->next, which is why the pieces are linked
    // first.
    current = new OffsetNode(a, source_a);
    offset_node_insert_after(&chain.head, current);
  }
};

TEST(OffsetNodeList, InsertAndUnlinkKeepTheSentinelsLinked) {
  OffsetChain chain;
  EXPECT_TRUE(chain.empty());
  OffsetNode *one = new OffsetNode;
  OffsetNode *two = new OffsetNode;
  OffsetNode *three = new OffsetNode;
  // Inserted out of order on purpose of the check: two alone, one in front of it at the head, then
  // three behind the last node.
  offset_node_insert_after(&chain.head, two);
  offset_node_insert_after(&chain.head, one);
  offset_node_insert_after(chain.last(), three);
  const OffsetNode *order[] = {one, two, three};
  const OffsetNode *node = chain.first();
  for (const OffsetNode *expected : order) {
    ASSERT_EQ(node, expected);
    EXPECT_EQ(node->next->previous, node);
    node = node->next;
  }
  EXPECT_EQ(node, &chain.tail);
  // Unlinking leaves the node alive, so it is deleted here, and the later clear no longer meets
  // it.
  offset_node_unlink(two);
  EXPECT_EQ(one->next, three);
  EXPECT_EQ(three->previous, one);
  delete two;
  chain.clear();
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(chain.tail.previous, &chain.head);
}

TEST_F(OffsetChainTest, ArcCornersLieAtTheDistanceAboutTheCornerAndBulgeOutward) {
  struct Case {
    double turn;
    double d;
  } cases[] = {{PI / 6, 0.5}, {PI / 2, 0.5}, {3 * PI / 4, 2.0}, {0.95 * PI, 0.25}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.turn << " d " << c.d);
    Corner k(c.turn, c.d);
    OffsetNode *before = k.current;
    // Mode 0 asks for an arc. The join moves current on to the node it adds, hence the copy taken
    // in before.
    ASSERT_EQ(offset_corner_join(&k.chain, &k.current, k.a, k.corner, c.d, 0), 1);
    HalfEdge *arc = k.a->next;
    ASSERT_NE(arc, k.b);
    EXPECT_EQ(arc->next, k.b);
    EXPECT_EQ(arc->start_vertex(), k.a->end_vertex());
    EXPECT_EQ(arc->end_vertex(), k.b->start_vertex());
    ASSERT_NE(dynamic_cast<EllipseCurve *>(arc->edge->curve), nullptr);
    Point3 mid;
    half_edge_mid_point(&mid, arc, nullptr);
    // The midpoint tells the outer arc from its complement, which has the same ends and radius.
    // For a turn of PI / 2 and d = 0.5 it is about (0.354, -0.354), while the complement's would
    // be the opposite point.
    const Point3 expected = at(Point3(0, 0, 0), c.d, k.bisector);
    EXPECT_NEAR(distance_between(mid, expected), 0.0, 1e-12);
    for (double f : {0.1, 0.3, 0.7, 0.9}) {
      Interval range;
      arc->edge->param_range(&range);
      Point3 p;
      half_edge_point_at(&p, arc, range.low + f * (range.high - range.low), nullptr);
      EXPECT_NEAR(distance_between(p, Point3(0, 0, 0)), c.d, 1e-12);
    }
    ASSERT_NE(k.current, before);
    EXPECT_EQ(k.current->piece, arc);
    EXPECT_EQ(k.current->source_vertex, k.corner);
    EXPECT_EQ(before->next, k.current);
  }
}

TEST_F(OffsetChainTest, MitredCornersMeetAtTheDistanceOverTheHalfTurnCosine) {
  struct Case {
    double turn;
    double d;
  } cases[] = {{PI / 6, 0.5}, {PI / 2, 0.5}, {2 * PI / 3, 2.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.turn << " d " << c.d);
    Corner k(c.turn, c.d);
    // The result is 1 here too, although a mitre puts no piece between a and b.
    ASSERT_EQ(offset_corner_join(&k.chain, &k.current, k.a, k.corner, c.d, 1), 1);
    // Both lines are lengthened to one shared vertex.
    EXPECT_EQ(k.a->next, k.b);
    EXPECT_EQ(k.a->end_vertex(), k.b->start_vertex());
    // The offset lines meet on the bisector. For a turn of 2 PI / 3 and d = 2 the half-turn cosine
    // is 0.5, so the corner lies 4 from the origin.
    const Point3 expected = at(Point3(0, 0, 0), c.d / std::cos(c.turn / 2), k.bisector);
    EXPECT_NEAR(distance_between(half_edge_end(k.a), expected), 0.0, 1e-12);
    EXPECT_NEAR(distance_between(half_edge_start(k.b), expected), 0.0, 1e-12);
  }
}

TEST_F(OffsetChainTest, TurnsBeyondTheMitreLimitAreRounded) {
  const double d = 0.5;
  // 1 / cos(turn / 2) exceeds the limit.
  const double turn = 2 * std::acos(1.0 / (OFFSET_MITRE_LIMIT * 1.1));
  Corner k(turn, d);
  // A mitre is asked for, but its length would be 1.1 times the limit, so an arc has to come back
  // instead.
  ASSERT_EQ(offset_corner_join(&k.chain, &k.current, k.a, k.corner, d, 1), 1);
  HalfEdge *arc = k.a->next;
  ASSERT_NE(arc, k.b);
  ASSERT_NE(dynamic_cast<EllipseCurve *>(arc->edge->curve), nullptr);
  Point3 mid;
  half_edge_mid_point(&mid, arc, nullptr);
  EXPECT_NEAR(distance_between(mid, Point3(0, 0, 0)), d, 1e-12);
}

TEST_F(OffsetChainTest, NoGapOrAnotherModeAddsNoCornerPiece) {
  // In line: the ends meet and come to share one vertex.
  Corner straight(0.0, 0.5);
  // The result 0 means no corner was made, yet the call still has an effect: the two coincident
  // end vertices become one.
  EXPECT_EQ(offset_corner_join(&straight.chain, &straight.current, straight.a, straight.corner, 0.5, 0), 0);
  EXPECT_EQ(straight.a->next, straight.b);
  EXPECT_EQ(straight.a->end_vertex(), straight.b->start_vertex());
  // Another mode leaves the gap open.
  Corner open(PI / 2, 0.5);
  EXPECT_EQ(offset_corner_join(&open.chain, &open.current, open.a, open.corner, 0.5, 2), 0);
  EXPECT_EQ(open.a->next, open.b);
  EXPECT_NE(open.a->end_vertex(), open.b->start_vertex());
  EXPECT_EQ(open.chain.first()->next, &open.chain.tail);
}

TEST_F(OffsetChainTest, AnOpenChainGetsHalfCircleCapsAtBothEnds) {
  for (double d : {0.5, -0.25}) {
    SCOPED_TRACE(d);
    Body *profile = polyline_body({{0, 0, 0}, {2, 0, 0}}, false);
    HalfEdge *source = wire_chain_start(profile->first_wire);
    ASSERT_NE(source, nullptr);
    // The first half-edge of an open wire has itself as its previous one.
    EXPECT_EQ(source->previous, source);
    // The offset toward travel x direction is -y for d > 0.
    HalfEdge *piece = straight_piece(Point3(0, -d, 0), Point3(2, -d, 0));
    OffsetChain chain(d, UP, 0);
    offset_node_insert_after(&chain.head, new OffsetNode(piece, source));
    offset_chain_end_caps(&chain);
    ASSERT_NE(chain.first()->piece, piece);
    ASSERT_NE(chain.last()->piece, piece);
    HalfEdge *start_cap = chain.first()->piece;
    HalfEdge *end_cap = chain.last()->piece;
    EXPECT_EQ(chain.first()->cap, 1);
    EXPECT_EQ(chain.last()->cap, 1);
    // Each cap's node names the profile end it turns about, as a corner arc's node names its
    // corner.
    EXPECT_EQ(chain.first()->source_vertex, source->start_vertex());
    EXPECT_EQ(chain.last()->source_vertex, source->end_vertex());
    EXPECT_EQ(start_cap->next, piece);
    EXPECT_EQ(piece->next, end_cap);
    EXPECT_EQ(start_cap->end_vertex(), piece->start_vertex());
    EXPECT_EQ(end_cap->start_vertex(), piece->end_vertex());
    // Half circles about the ends, through the point beyond each end.
    EXPECT_NEAR(distance_between(half_edge_start(start_cap), Point3(0, d, 0)), 0.0, 1e-12);
    EXPECT_NEAR(distance_between(half_edge_end(end_cap), Point3(2, d, 0)), 0.0, 1e-12);
    Point3 mid;
    half_edge_mid_point(&mid, start_cap, nullptr);
    // The bulge lies beyond the end whatever the sign of d, hence the absolute value; only the
    // direction round the half circle changes.
    EXPECT_NEAR(distance_between(mid, Point3(-std::fabs(d), 0, 0)), 0.0, 1e-12);
    half_edge_mid_point(&mid, end_cap, nullptr);
    EXPECT_NEAR(distance_between(mid, Point3(2 + std::fabs(d), 0, 0)), 0.0, 1e-12);
  }
}

TEST_F(OffsetChainTest, AClosedChainGetsNoCaps) {
  Body *profile = polyline_body({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  HalfEdge *source = wire_chain_start(profile->first_wire);
  EXPECT_EQ(source, profile->first_wire->first_half_edge);
  // This piece is as free-standing as the one in the open case, so it is the source's closed ring
  // that keeps the caps away.
  HalfEdge *piece = straight_piece(Point3(0, -0.5, 0), Point3(1, -0.5, 0));
  OffsetChain chain(0.5, UP, 0);
  offset_node_insert_after(&chain.head, new OffsetNode(piece, source));
  offset_chain_end_caps(&chain);
  EXPECT_EQ(chain.first(), chain.last());
  EXPECT_EQ(chain.first()->piece, piece);
}

}  // namespace
