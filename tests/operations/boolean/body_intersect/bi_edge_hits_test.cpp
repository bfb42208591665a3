/*
 * Cuts the edges of small blocks with planes and checks the hit records this leaves as attributes
 * on the edges and their end vertices, looked up by the cutting face. A test calls
 * bi_edge_face_hits for one edge, or bi_face_pair_hits for the faces of a block in turn, and then
 * reads the records back with edge_hits_attribute and vertex_hits_attribute. The cutting face has
 * no geometry of its own: the plane is passed beside it, and the face serves as the key. Records
 * outlive the call that made them, so a later call with the same edge and face works on the kept
 * list and may prune it to a new box.
 */
#include "operations/boolean/body_intersect/bi_edge_hits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/surfaces/plane_def.h"
#include "model/attributes/attribute.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/objects/change_step.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_fixtures.h"

namespace {

using bi_fixtures::Block;
using bi_fixtures::block_build;
using bi_fixtures::block_edge;
using bi_fixtures::faces_of_edge;

using BiEdgeHitsTest = RolledBackStepTest;

// Holds every point used with it here, with coordinates from -1 to 3, so no hit is lost to the box
// and the plane alone decides the result.
const Box3 WIDE(Interval(-10, 10), Interval(-10, 10), Interval(-10, 10));

int hit_count(const CurveCurveHit *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// The chain may hold attributes of other kinds, so the cast picks out those to count. Records for
// different cutting faces are counted together, so a count of 1 means one test only while a single
// cutter is in use.
int attribute_count(ModelObject *owner) {
  int n = 0;
  for (ModelObject *a = owner->first_attribute; a != nullptr; a = static_cast<Attribute *>(a)->next)
    if (dynamic_cast<IntersectionPointAttribute *>(a) != nullptr) ++n;
  return n;
}

int live_count() {
  int n = 0;
  // The list has one shared cursor, so it must go back to the start before each count. The count
  // covers the records of all bodies, not of one block.
  g_intersection_point_attrs.rewind();
  while (g_intersection_point_attrs.next() != nullptr) ++n;
  return n;
}

// The plane x = c with its normal along +x, and a face of B standing for it.
struct Cutter {
  // The plane is built from the addresses of root and normal. Members are constructed in the order
  // of their declaration, so both must stay declared before plane.
  explicit Cutter(double c) : root(c, 0, 0), normal(1, 0, 0), plane(&root, &normal), face(new Face()) {}
  Point3 root;
  Vector3 normal;
  PlaneDef plane;
  Face *face;
};

// The plane x = 0.5 crosses the four edges that run from x = 0 to x = 2 and misses the eight that
// lie at x = 0 or x = 2. Each edge borders two faces, so the loop over the faces reaches it twice;
// a single attribute shows that the second visit used the record of the first.
TEST_F(BiEdgeHitsTest, CrossingEdgesHitOnceAndASharedEdgeIsIntersectedOnce) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(0.5);
  for (Face *face : a.faces) bi_face_pair_hits(face, nullptr, &cut.plane, cut.face, nullptr, &WIDE);
  for (Edge *edge : a.edges) {
    const Point3 &p = *edge->start_position(), &q = *edge->end_position();
    // An edge runs along one axis, so ends that differ in x are at 0 and 2, on either side of 0.5.
    const bool crosses = p.x != q.x;
    SCOPED_TRACE(testing::Message() << "edge from " << p.x << " " << p.y << " " << p.z);
    EXPECT_EQ(attribute_count(edge), 1);
    const IntersectionPointAttribute *kept = edge_hits_attribute(edge, cut.face);
    ASSERT_NE(kept, nullptr);
    // An edge that misses the plane still gets a record, with an empty list: it tells a tested
    // edge from one not yet tested.
    ASSERT_EQ(hit_count(kept->hits), crosses ? 1 : 0);
    if (!crosses) continue;
    const CurveCurveHit *hit = kept->hits;
    EXPECT_NEAR(hit->point->position.x, 0.5, 1e-12);
    EXPECT_NEAR(hit->point->position.y, p.y, 1e-12);
    EXPECT_NEAR(hit->point->position.z, p.z, 1e-12);
    EXPECT_EQ(hit->edge, edge);
    // The hit lies inside the edge, away from both ends, so it names no vertex.
    EXPECT_EQ(hit->vertex, nullptr);
    // For these hits the face field holds the body that the edge belongs to.
    EXPECT_EQ(hit->face, a.body);
    // The second face of the edge finds the kept list, not a new one.
    const std::vector<Face *> faces = faces_of_edge(a, edge);
    ASSERT_EQ(faces.size(), 2u);
    // The pointers are compared, not the lengths, so a fresh list with equal hits would fail.
    EXPECT_EQ(bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &WIDE), kept->hits);
    EXPECT_EQ(attribute_count(edge), 1);
  }
  // Every vertex was tested once and lies off the plane: an empty record each.
  for (Vertex *v : a.vertices) {
    EXPECT_EQ(attribute_count(v), 1);
    const IntersectionPointAttribute *tested = vertex_hits_attribute(v, cut.face);
    ASSERT_NE(tested, nullptr);
    EXPECT_EQ(tested->hits, nullptr);
  }
  // 12 edges and 8 vertices make 20 records, although the six faces reach each edge twice and each
  // vertex three times.
  EXPECT_EQ(live_count(), CubeModel::EDGE_COUNT + CubeModel::VERTEX_COUNT);
}

// The plane x = 1 would cut this edge in its middle, so the null result is due to the box alone.
// No record is left either, unlike an edge that was tested and found to have no hits.
TEST_F(BiEdgeHitsTest, AnEdgeOutsideTheBoxGetsNoAttribute) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(1.0);
  const Box3 far(Interval(5, 6), Interval(5, 6), Interval(5, 6));
  // Vertex numbers carry the corner in their bits: 0 and 1 differ in the x bit, so the edge runs
  // from (0, 0, 0) to (2, 0, 0).
  Edge *edge = block_edge(a, 0, 1);
  EXPECT_EQ(bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &far), nullptr);
  EXPECT_EQ(edge_hits_attribute(edge, cut.face), nullptr);
  EXPECT_EQ(live_count(), 0);
}

// The three calls share edge and face, so the second and third start from the list that the first
// one made. The box around the hit keeps it; the box beside it spans y from 1 to 3 and drops the
// hit at y = 0.
TEST_F(BiEdgeHitsTest, PruningToALaterBoxDropsTheHitsOutsideIt) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(1.0);
  Edge *edge = block_edge(a, 0, 1);  // along x at y = z = 0: hit at (1, 0, 0)
  ASSERT_EQ(hit_count(bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &WIDE)), 1);
  const Box3 around(Interval(0.5, 1.5), Interval(-0.5, 0.5), Interval(-0.5, 0.5));
  EXPECT_EQ(hit_count(bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &around)), 1);
  const Box3 beside(Interval(0.5, 1.5), Interval(1.0, 3.0), Interval(-0.5, 0.5));
  EXPECT_EQ(bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &beside), nullptr);
  // The record stays on the edge after its last hit is gone.
  EXPECT_EQ(attribute_count(edge), 1);
}

// The plane touches the block at corner 0 only, where three edges meet, and each of them reports a
// hit there. The hit of the first edge also heads the vertex's list, so pruning must not delete
// it: the vertex's record would be left pointing at a dead hit.
TEST_F(BiEdgeHitsTest, AHitHeadingAVertexListSurvivesPruning) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  const Point3 origin(0, 0, 0);
  // Three components of 1/sqrt(3) have squares that add up to 1, which gives the plane a normal of
  // unit length.
  const Vector3 normal(1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0));
  const PlaneDef plane(&origin, &normal);
  Face *fb = new Face();
  std::vector<Edge *> at_corner = {block_edge(a, 0, 1), block_edge(a, 0, 2), block_edge(a, 0, 4)};
  for (Edge *edge : at_corner) ASSERT_EQ(hit_count(bi_edge_face_hits(edge, nullptr, &plane, fb, nullptr, &WIDE)), 1);
  const IntersectionPointAttribute *corner = vertex_hits_attribute(a.vertices[0], fb);
  ASSERT_NE(corner, nullptr);
  CurveCurveHit *head = corner->hits;
  ASSERT_NE(head, nullptr);
  // The vertex's list is the tail of the first edge's list.
  EXPECT_EQ(edge_hits_attribute(at_corner[0], fb)->hits, head);
  // The corner at the origin lies outside this box, so pruning would drop all three hits if
  // nothing held them.
  const Box3 away(Interval(1, 3), Interval(1, 3), Interval(1, 3));
  for (Edge *edge : at_corner) bi_edge_face_hits(edge, nullptr, &plane, fb, nullptr, &away);
  EXPECT_EQ(corner->hits, head);
  EXPECT_EQ(edge_hits_attribute(at_corner[0], fb)->hits, head);
  EXPECT_EQ(head->vertex, a.vertices[0]);
  // The other two edges have hits of their own at the corner, which head no vertex list and can
  // go.
  EXPECT_EQ(edge_hits_attribute(at_corner[1], fb)->hits, nullptr);
  EXPECT_EQ(edge_hits_attribute(at_corner[2], fb)->hits, nullptr);
}

// An edge lying in the plane gives two hits, one at each end of the stretch they share, and the
// relations before and after each hit say that the edge is on the plane between them.
TEST_F(BiEdgeHitsTest, StretchEndsOutsideTheBoxSayWhetherTheStretchRunsOn) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(0.0);  // the face x = 0 of A lies in the plane
  Edge *edge = block_edge(a, 0, 2);  // from (0,0,0) to (0,2,0), in the plane
  const CurveCurveHit *hits = bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &WIDE);
  ASSERT_EQ(hit_count(hits), 2);
  EXPECT_EQ(hits->point->relation_after, CS_ON);
  EXPECT_EQ(hits->next->point->relation_before, CS_ON);
  // A box over the stretch's start only: the far end stays, marked as running on beyond the box.
  const Box3 start_only(Interval(-1, 1), Interval(-1, 1), Interval(-1, 1));
  // The stretch runs from y = 0 to y = 2 and the box ends at y = 1, so the second hit is outside.
  // Dropping it would leave the first hit opening a stretch that nothing closes.
  hits = bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &start_only);
  ASSERT_EQ(hit_count(hits), 2);
  EXPECT_EQ(hits->point->relation_after, CS_ON);
  EXPECT_EQ(hits->next->point->relation_before, CS_ON_BEYOND_BOX);
  // The relation after the far end is undecided, since that part lies outside the box.
  EXPECT_EQ(hits->next->point->relation_after, CS_UNDECIDED);
}

TEST_F(BiEdgeHitsTest, FlushingLeavesNoAttributeOnTheBody) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(1.0);
  for (Face *face : a.faces) bi_face_pair_hits(face, nullptr, &cut.plane, cut.face, nullptr, &WIDE);
  // Without this check the zero counts below would also pass if no record had ever been made.
  ASSERT_GT(live_count(), 0);
  IntersectionPointAttribute::flush_all();
  EXPECT_EQ(live_count(), 0);
  for (Edge *edge : a.edges) EXPECT_EQ(attribute_count(edge), 0);
  for (Vertex *v : a.vertices) EXPECT_EQ(attribute_count(v), 0);
}

// The position is in placed space, the parameter on the edge's own curve: x = 0 lies 0.5 along
// from the placed start at -0.5. If the placement were ignored, the plane would pass through the
// start vertex, and the hit would name that vertex and have parameter 0.
TEST_F(BiEdgeHitsTest, APlacedEdgeIsIntersectedWhereThePlacementPutsIt) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(0.0);
  Transform t;
  t.translation = Vector3(-0.5, 0, 0);
  Edge *edge = block_edge(a, 0, 1);  // placed from (-0.5, 0, 0) to (1.5, 0, 0)
  const CurveCurveHit *hits = bi_edge_face_hits(edge, &t, &cut.plane, cut.face, nullptr, &WIDE);
  ASSERT_EQ(hit_count(hits), 1);
  EXPECT_NEAR(hits->point->position.x, 0.0, 1e-12);
  EXPECT_NEAR(hits->point->parameter, 0.5, 1e-12);
  EXPECT_EQ(hits->vertex, nullptr);
}

// With no curve to intersect, only the two end vertices can be tested against the surface.
TEST_F(BiEdgeHitsTest, AnEdgeWithoutCurveHitsAtItsVerticesOnTheSurface) {
  struct Case {
    const char *name;
    Point3 p, q;
    int hits;
  };
  const Case cases[] = {
      {"both ends on the plane", {1, 0, 0}, {1, 1, 0}, 2},
      {"start on the plane", {1, 0, 0}, {2, 1, 0}, 1},
      {"end on the plane", {2, 0, 0}, {1, 1, 0}, 1},
      {"neither", {2, 0, 0}, {3, 1, 0}, 0},
  };
  Cutter cut(1.0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Vertex *vs = new Vertex(new PointEntity(c.p)), *ve = new Vertex(new PointEntity(c.q));
    Edge *edge = new Edge(vs, ve, nullptr, 0);
    const CurveCurveHit *hits = bi_edge_face_hits(edge, nullptr, &cut.plane, cut.face, nullptr, &WIDE);
    ASSERT_EQ(hit_count(hits), c.hits);
    for (const CurveCurveHit *hit = hits; hit != nullptr; hit = hit->next) {
      // Exact equality holds because the hit stands at the vertex's own position, with nothing
      // computed.
      EXPECT_EQ(hit->point->position.x, 1.0);
      EXPECT_TRUE(hit->vertex == vs || hit->vertex == ve);
      // The edge's list and the vertex's record share the same hit object, not two equal ones.
      EXPECT_EQ(vertex_hits_attribute(hit->vertex, cut.face)->hits, hit);
    }
  }
}

// Start and end are the same vertex here, so testing each end without a check would test it twice.
// Both planes pass through the centre: x = 0 cuts the circle at (0, 1, 0) and (0, -1, 0), y = 0 at
// (1, 0, 0), the vertex, and (-1, 0, 0).
TEST_F(BiEdgeHitsTest, AClosedEdgeTestsItsVertexOnce) {
  // The unit circle about the origin in z = 0, from and to its one vertex at (1, 0, 0).
  const Point3 centre(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(1, 0, 0);
  struct Case {
    const char *name;
    Vector3 normal;  // of the cutting plane through the origin
    bool through_vertex;
  };
  const Case cases[] = {{"plane x = 0 misses the vertex", {1, 0, 0}, false},
                        {"plane y = 0 passes through it", {0, 1, 0}, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Vertex *v = new Vertex(new PointEntity(Point3(1, 0, 0)));
    Edge *circle = new Edge(v, v, new EllipseCurve(&centre, &up, &major, 1.0), 0);
    const PlaneDef plane(&centre, &c.normal);
    Face *fb = new Face();
    const CurveCurveHit *hits = bi_edge_face_hits(circle, nullptr, &plane, fb, nullptr, &WIDE);
    EXPECT_EQ(attribute_count(v), 1);
    const IntersectionPointAttribute *at_vertex = vertex_hits_attribute(v, fb);
    ASSERT_NE(at_vertex, nullptr);
    ASSERT_NE(hits, nullptr);
    if (c.through_vertex) {
      EXPECT_EQ(at_vertex->hits, hits);
      EXPECT_EQ(hits->vertex, v);
    } else {
      EXPECT_EQ(at_vertex->hits, nullptr);
    }
    // Every hit lies on both the circle and the plane.
    for (const CurveCurveHit *hit = hits; hit != nullptr; hit = hit->next) {
      const Point3 &p = hit->point->position;
      EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-12);
      EXPECT_NEAR(p.x * c.normal.x + p.y * c.normal.y, 0.0, 1e-12);
    }
    // A plane through the centre meets the circle in two opposite points; the count is bounded
    // from below only.
    EXPECT_GE(hit_count(hits), 2);
  }
}

// A step of its own: the block is committed, the hits made in a step that fails.
class BiEdgeHitsRollBackTest : public ModelTest {};

// Block and cutting face are committed in the first step, so they survive the failure of the
// second and can still be searched for leftover attributes.
TEST_F(BiEdgeHitsRollBackTest, AFailedStepLeavesNoAttributeAlive) {
  change_step_begin(0);
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  Cutter cut(1.0);
  change_step_end(1, 0);
  change_step_begin(0);
  for (Face *face : a.faces) bi_face_pair_hits(face, nullptr, &cut.plane, cut.face, nullptr, &WIDE);
  ASSERT_GT(live_count(), 0);
  // Ending the step as failed must take the records off their owners as well as out of the global
  // list; both are checked below.
  change_step_end(0, 1);
  EXPECT_EQ(live_count(), 0);
  for (Edge *edge : a.edges) EXPECT_EQ(attribute_count(edge), 0);
  for (Vertex *v : a.vertices) EXPECT_EQ(attribute_count(v), 0);
}

}  // namespace
