/*
 * Checks how hit records found on two bodies are matched into pairs, and how each matched point
 * gets a single result vertex. Records are wrapped in CurveSurfaceHit and given to
 * bi_match_points, which adds a pair to g_bi_run.point_pairs or finds an earlier one, and leaves
 * the matched record in aux. bi_vertex_at_point works from that match, so matching has to come
 * first. Records on shared edges go through bi_match_points_2 into a second list, where the later
 * pair can take over the earlier one's result edge. The lists are global and outlive a single case
 * unless cleared.
 */
#include "operations/boolean/body_intersect/bi_point_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/surfaces/plane_def.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "operations/boolean/body_intersect/bi_edge_hits.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/intersection_point.h"
#include "runtime/settings/trace_option.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_fixtures.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"

namespace {

using bi_fixtures::Block;
using bi_fixtures::block_build;

// Keeps the records made through record() so that they can be freed after the test, and leaves the
// global pair lists empty for the next one.
class BiPointMatchTest : public RolledBackStepTest {
 protected:
  void TearDown() override {
    // The pair nodes point at the records, so the lists go first; freeing the records before that
    // would leave nodes with dangling pointers.
    bi_point_pairs_clear();
    for (CurveCurveHit *record : records) {
      record->release();
      CurveCurveHit::free_hit(record);
    }
    RolledBackStepTest::TearDown();
  }
  // A record on edge (or on none) at p, freed when the test ends.
  CurveCurveHit *record(ModelObject *edge, const Point3 &p, double parameter = 0.0) {
    // Each call makes a new record with a new point, so two records at one place are equal in
    // position but not in identity.
    CurveCurveHit *made =
        CurveCurveHit::new_hit(nullptr, edge, new IntersectionPoint(nullptr, p, parameter, CS_INSIDE, CS_OUTSIDE));
    records.push_back(made);
    return made;
  }
  std::vector<CurveCurveHit *> records;
};

int pair_count(const PointPairNode *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST_F(BiPointMatchTest, PairsMatchWithinTheResolutionOnTheSameEdges) {
  Edge *edge_a = new Edge(nullptr, nullptr, nullptr, 0);
  Edge *edge_b = new Edge(nullptr, nullptr, nullptr, 0);
  Edge *edge_c = new Edge(nullptr, nullptr, nullptr, 0);
  const Point3 at(1.0, 2.0, 3.0);
  struct Case {
    const char *name;
    double apart;  // in g_resolution, along a diagonal
    bool other_edge_b;
    bool match;
  };
  const Case cases[] = {
      {"same point", 0.0, false, true},
      {"half a resolution apart", 0.5, false, true},
      {"one and a half apart", 1.5, false, false},
      {"same point on another edge", 0.0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the same point and edges, so a pair left over from an earlier case could be
    // found in place of this one's.
    bi_point_pairs_clear();
    CurveCurveHit *ra = record(edge_a, at), *rb = record(edge_b, at);
    bi_point_pair_add(ra, rb);
    // Moving each coordinate by apart/sqrt(3) gives a distance of exactly apart. At 1.5 each
    // coordinate moves only about 0.87 resolutions, so a comparison axis by axis would still
    // match, while the distance rightly does not.
    const double step = c.apart * g_resolution / std::sqrt(3.0);
    const Point3 moved(at.x + step, at.y + step, at.z + step);
    // Side A repeats the stored point and edge, so side B alone decides whether the pair matches.
    const CurveCurveHit *probe_a = record(edge_a, at);
    const CurveCurveHit *probe_b = record(c.other_edge_b ? edge_c : edge_b, moved);
    const PointPairNode *found = bi_point_pair_find(probe_a, probe_b);
    EXPECT_EQ(found != nullptr, c.match);
    if (found != nullptr) {
      // The find returns the records that were added, not the probes.
      EXPECT_EQ(found->hit_a, ra);
      EXPECT_EQ(found->hit_b, rb);
    }
  }
}

TEST_F(BiPointMatchTest, ACrossingFoundFromTwoFacesGetsOnePairAndOneVertex) {
  Edge *edge_a = new Edge(nullptr, nullptr, nullptr, 0);
  Edge *edge_b = new Edge(nullptr, nullptr, nullptr, 0);
  Face *fa = new Face(), *fb = new Face();
  // 0.4 resolutions apart, so the second finding counts as the same point.
  const Point3 at(0.0, 0.0, 0.0), near(0.4 * g_resolution, 0.0, 0.0);
  CurveSurfaceHit first_a(0.0, record(edge_a, at), nullptr, BS_INSIDE, 0);
  CurveSurfaceHit first_b(0.0, record(edge_b, at), nullptr, BS_INSIDE, 0);
  CurveSurfaceHit again_a(0.0, record(edge_a, near), nullptr, BS_INSIDE, 0);
  CurveSurfaceHit again_b(0.0, record(edge_b, near), nullptr, BS_INSIDE, 0);
  bi_match_points(&first_a, fa, &first_b, fb);
  bi_match_points(&again_a, fa, &again_b, fb);
  // The second match found the first pair and added no node.
  EXPECT_EQ(pair_count(g_bi_run.point_pairs), 1);
  // The later hits are pointed at the first pair's records. That is what leads both findings to
  // one vertex below.
  EXPECT_EQ(again_a.aux, first_a.side_a.hit);
  EXPECT_EQ(again_b.aux, first_b.side_a.hit);
  Vertex *v = bi_vertex_at_point(&first_a, &first_b);
  EXPECT_EQ(bi_vertex_at_point(&again_a, &again_b), v);
  const IntersectionVertexAttribute *sides = bi_vertex_attribute(v);
  ASSERT_NE(sides, nullptr);
  // The first side is body B's.
  EXPECT_EQ(sides->side_a.entity, edge_b);
  EXPECT_EQ(sides->side_a.hit, first_b.side_a.hit);
  EXPECT_EQ(sides->side_b.entity, edge_a);
  EXPECT_EQ(sides->side_b.hit, first_a.side_a.hit);
}

TEST_F(BiPointMatchTest, SharedEdgesTakeTheResultEdgeOfTheEarlierPair) {
  Block block = block_build(Point3(0, 0, 0), Point3(1, 1, 1));
  Edge *edge_a = block.edges[0], *edge_b = block.edges[1];
  Edge *wire_edge = new Edge(nullptr, nullptr, nullptr, 0);
  struct Case {
    const char *name;
    // Side A is shifted up and side B down by this amount, so both parameters move away from the
    // first pair's.
    double shift;  // of the second pair's parameters, in g_resolution (the edges' lines run at unit speed)
    bool shared;
  };
  const Case cases[] = {{"same parameters", 0.0, true},
                        {"within the tolerance", 0.5, true},
                        {"beyond the tolerance", 1.5, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bi_point_pairs_clear();
    // All four records sit at the origin, so only the parameters can tell the pairs apart.
    CurveCurveHit *ra = record(edge_a, Point3(0, 0, 0), 0.25), *rb = record(edge_b, Point3(0, 0, 0), 0.5);
    // The result edge is set before the first match, so the earlier pair already carries it when
    // the second pair arrives.
    ra->link = wire_edge;
    ra->link_flag = 1;
    bi_match_points_2(ra, rb);
    CurveCurveHit *sa = record(edge_a, Point3(0, 0, 0), 0.25 + c.shift * g_resolution);
    CurveCurveHit *sb = record(edge_b, Point3(0, 0, 0), 0.5 - c.shift * g_resolution);
    bi_match_points_2(sa, sb);
    // At a shift of 0.5 the second record takes over the link and its flag; at 1.5 the pair counts
    // as new and the record stays without an edge.
    EXPECT_EQ(sa->link, c.shared ? wire_edge : nullptr);
    EXPECT_EQ(sa->link_flag, c.shared ? 1 : 0);
    // The earlier pair's side B had no edge: it takes none from a later pair that has none either.
    EXPECT_EQ(rb->link, nullptr);
    // A shared pair reuses the existing node, and only an unmatched one adds a second.
    EXPECT_EQ(pair_count(g_bi_run.point_pairs_2), c.shared ? 1 : 2);
  }
}

TEST_F(BiPointMatchTest, AHitAtAVertexOfAIsSharedByEveryEdgeThere) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  // A plane that touches A at its corner 0 only; the face of B that lies on it.
  const Point3 origin(0, 0, 0);
  // The plane is x + y + z = 0. No point of the block has a negative coordinate, so the sum is
  // zero at the origin alone.
  const Vector3 normal(1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0));
  const PlaneDef plane(&origin, &normal);
  Face *fb = new Face();
  // The box reaches past the block on every side, so it cuts off no hit.
  const Box3 box(Interval(-1, 3), Interval(-1, 3), Interval(-1, 3));
  // Each edge is seen from its two faces, so the corner is met several times over. The checks
  // below need all those findings to lead to one record at the vertex.
  for (Face *face : a.faces) bi_face_pair_hits(face, nullptr, &plane, fb, nullptr, &box);
  std::vector<Edge *> at_corner;
  for (Edge *edge : a.edges)
    if (edge->start_vertex == a.vertices[0] || edge->end_vertex == a.vertices[0]) at_corner.push_back(edge);
  ASSERT_EQ(at_corner.size(), 3u);
  // The vertex carries a hit list of its own for this face of B, beside the lists on the edges.
  const IntersectionPointAttribute *corner_hits = vertex_hits_attribute(a.vertices[0], fb);
  ASSERT_NE(corner_hits, nullptr);
  ASSERT_NE(corner_hits->hits, nullptr);
  Vertex *shared = nullptr;
  for (size_t i = 0; i < at_corner.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "edge " << i);
    Edge *edge = at_corner[i];
    const IntersectionPointAttribute *edge_hits = edge_hits_attribute(edge, fb);
    ASSERT_NE(edge_hits, nullptr);
    ASSERT_NE(edge_hits->hits, nullptr);
    CurveCurveHit *hit = edge_hits->hits;
    EXPECT_EQ(hit->vertex, a.vertices[0]);
    // Whatever its name says, the face field holds the body here.
    EXPECT_EQ(hit->face, a.body);
    CurveSurfaceHit ha(0.0, hit, nullptr, BS_INSIDE, 0);
    bi_match_points(&ha, a.faces[0], nullptr, fb);
    // The match goes to the vertex's record and not to the edge's own. Three edges with three
    // different records therefore end at the same vertex.
    EXPECT_EQ(ha.aux, corner_hits->hits);
    Vertex *v = bi_vertex_at_point(&ha, nullptr);
    // The first edge sets the vertex that the other two must return.
    if (shared == nullptr) shared = v;
    EXPECT_EQ(v, shared);
  }
  // The point lies inside a face of B: the vertex names nothing of B.
  const IntersectionVertexAttribute *sides = bi_vertex_attribute(shared);
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(sides->side_a.entity, nullptr);
  EXPECT_EQ(sides->side_a.hit, nullptr);
  // Side A of the attribute is body B's, so A's entry is on side B, and it names the corner vertex
  // instead of one of the edges.
  EXPECT_EQ(sides->side_b.entity, a.vertices[0]);
}

TEST_F(BiPointMatchTest, TheTraceNamesThePairsAndTheVertices) {
  Block a = block_build(Point3(0, 0, 0), Point3(2, 2, 2));
  // The plane x = 1 cuts the block, which runs from 0 to 2 in x, halfway along the edge from
  // corner 0 to corner 1.
  const Point3 root(1, 0, 0);
  const Vector3 normal(1, 0, 0);
  const PlaneDef plane(&root, &normal);
  Face *fb = new Face();
  const Box3 box(Interval(-1, 3), Interval(-1, 3), Interval(-1, 3));
  CapturedStream trace;
  std::string text;
  {
    // The stream and the trace level are replaced only within this block, so the text is copied
    // out before it ends and the checks below run with the normal settings.
    ScopedValue<FILE *> stream(g_debug_file, trace.file());
    ScopedValue<int> level(trace_body_intersect.level, 30);
    for (Face *face : a.faces) bi_face_pair_hits(face, nullptr, &plane, fb, nullptr, &box);
    CurveSurfaceHit ha(0.0, edge_hits_attribute(bi_fixtures::block_edge(a, 0, 1), fb)->hits, nullptr, BS_INSIDE, 0);
    bi_match_points(&ha, a.faces[0], nullptr, fb);
    // Called twice on purpose: the first call makes the vertex and the second finds it, and each
    // leaves its own trace line.
    bi_vertex_at_point(&ha, nullptr);
    bi_vertex_at_point(&ha, nullptr);
    text = trace.text();
  }
  EXPECT_NE(text.find("bi face pair hits"), std::string::npos);
  EXPECT_NE(text.find("partner surface"), std::string::npos);
  EXPECT_NE(text.find("bi vertex made"), std::string::npos);
  EXPECT_NE(text.find("bi vertex found"), std::string::npos);
}

TEST_F(BiPointMatchTest, AVertexWithoutAnyMatchedRecordRaises) {
  // This hit never went through matching, so it offers no record to build a vertex on. Two null
  // hits offer none either, and both calls raise instead of returning null.
  CurveSurfaceHit unmatched;
  EXPECT_EQ(raised_code([&] { bi_vertex_at_point(&unmatched, nullptr); }), MSG_BOOL_VERTEX_WITHOUT_MATCH);
  EXPECT_EQ(raised_code([&] { bi_vertex_at_point(nullptr, nullptr); }), MSG_BOOL_VERTEX_WITHOUT_MATCH);
}

TEST_F(BiPointMatchTest, EndPointRecordsStandForThePointOnBothBodies) {
  const Point3 at(1.0, -2.0, 0.5);
  IntersectionEndPoint *point = new IntersectionEndPoint(at);
  // The hold taken here is given up by the release near the end of the test.
  intersection_end_point_hold(point);
  // The two records belong to the point, not to the fixture's list, so TearDown does not free
  // them. Asking again returns the same pair instead of making a second one.
  PointHitPair *pair = point_hit_pair_of(point);
  EXPECT_EQ(point_hit_pair_of(point), pair);
  for (CurveCurveHit *hit : pair->hits) {
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->edge, nullptr);
    EXPECT_EQ(hit->point->position.x, at.x);
    EXPECT_EQ(hit->point->position.y, at.y);
    EXPECT_EQ(hit->point->position.z, at.z);
  }
  // A wire vertex made from the records forgets them when the point record goes.
  CurveSurfaceHit ha(0.0, pair->hits[0], nullptr, BS_INSIDE, 0);
  CurveSurfaceHit hb(0.0, pair->hits[1], nullptr, BS_INSIDE, 0);
  // No faces are passed: the records come from an end point and lie on no edge.
  bi_match_points(&ha, nullptr, &hb, nullptr);
  Vertex *v = bi_vertex_at_point(&ha, &hb);
  const IntersectionVertexAttribute *sides = bi_vertex_attribute(v);
  ASSERT_NE(sides, nullptr);
  // The sides are crossed over, since side A of the attribute is body B's and hb was made from the
  // second record.
  EXPECT_EQ(sides->side_a.hit, pair->hits[1]);
  EXPECT_EQ(sides->side_b.hit, pair->hits[0]);
  // The records go with the point, while the vertex and its attribute stay. The attribute's hit
  // pointers must be cleared, or they would point at freed records.
  intersection_end_point_release(point);
  EXPECT_EQ(sides->side_a.hit, nullptr);
  EXPECT_EQ(sides->side_b.hit, nullptr);
}

}  // namespace
