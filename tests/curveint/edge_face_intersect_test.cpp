/*
 * Checks how a face's boundary cuts a curve lying in both the face's surface and a cutting
 * surface. The main path wraps a line in an intersection record, passes it with a loop's first
 * half-edge to edge_face_intersect, and reads the hits from a holder: curve parameters, each with
 * a state before and after it. Other tests call single steps directly, such as refining a range
 * crossing, combining two hits at a vertex or merging hits on insertion. HolderRun frees the
 * record and the hits, so hits obtained through another holder are moved into one.
 */
#include "curveint/edge_face_intersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/curves/line_def.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_curve_hit.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/topology/cube_fixture.h"
#include "tests/model/topology/prism_fixture.h"
#include "tests/runtime/output_capture.h"
#include "tests/support/raised_code.h"

namespace {

constexpr int TOP = 1;     // the cube's face z = 1, its loop counter-clockwise seen from above
constexpr int BOTTOM = 0;  // z = 0, clockwise seen from above

class EdgeFaceIntersectTest : public RolledBackStepTest {};

// The part of a CurveSurfaceHit that the tests compare: its parameter, the relation of side_a as
// the state before it and that of side_b as the state after it.
struct Hit {
  double param;
  int before, after;
};

// The line of points p + s d, unbounded unless the records are given.
SurfaceIntersection *line_record(const Point3 &p, const Vector3 &d, const Point3 *start, const Point3 *end) {
  // The direction becomes a unit vector, so curve parameters are distances from p. From (2, 2, 1)
  // along (-1, -1, 0) the corner (1, 1, 1) is therefore at the square root of 2, not at 1.
  const UnitVector3 u(d.x, d.y, d.z);
  auto *curve = new LineDef(&p, &u, 1.0);
  IntersectionEndPoint *s = start != nullptr ? new IntersectionEndPoint(*start) : nullptr;
  IntersectionEndPoint *e = end != nullptr ? new IntersectionEndPoint(*end) : nullptr;
  return new SurfaceIntersection(curve, nullptr, s, e);
}

// Keeps one record and the hits found on it, and frees both on leaving the scope, also when an
// ASSERT ends the test early. The holder is a plain member, so only the hits linked from it are
// deleted. The record may stay null when a test needs the hits alone.
struct HolderRun {
  SurfaceIntersection *record = nullptr;
  CurveSurfaceHitHolder holder{nullptr, nullptr};
  ~HolderRun() {
    for (CurveSurfaceHit *h = holder.first; h != nullptr;) {
      // The link is read before the delete, since it is gone with the hit.
      CurveSurfaceHit *next = h->next;
      delete h;
      h = next;
    }
    lib_free_surface_intersections(&record);
  }
  std::vector<Hit> hits() const {
    std::vector<Hit> out;
    for (const CurveSurfaceHit *h = holder.first; h != nullptr; h = h->next)
      out.push_back({h->param, h->side_a.relation, h->side_b.relation});
    return out;
  }
};

// Holds the unit cube and the disc with wide room on all sides, so the box gives no reason to
// leave out a boundary edge.
const Box3 EVERYWHERE(Point3(-10.0, -10.0, -10.0), Point3(10.0, 10.0, 10.0));

void expect_hits(const std::vector<Hit> &got, const std::vector<Hit> &want) {
  // Must come before the loop, which indexes got by the size of want. A failed ASSERT leaves only
  // this helper; the calling test runs on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].param, want[i].param, 1e-9);
    EXPECT_EQ(got[i].before, want[i].before);
    EXPECT_EQ(got[i].after, want[i].after);
  }
}

TEST_F(EdgeFaceIntersectTest, LinesAcrossASquareGiveHitsInCurveOrder) {
  // Each curve lies in the face's plane and the cutting plane and runs along the face normal
  // times the cutting plane's normal, as the records' default codes say; the true states follow
  // from where its points lie against the unit square. The reversed loop keeps the record.
  const double r2 = std::sqrt(2.0);
  // The cutting plane of each case must contain its line. In the first case the line starts at x =
  // 2 and runs along -x, so it enters the square at x = 1, parameter 1, and leaves it at x = 0,
  // parameter 2. On the bottom face the parameters are the same but the states are exchanged, as
  // the loop runs the other way round.
  struct Case {
    const char *what;
    int face;
    double z;
    Point3 cut_root;
    Vector3 cut_normal;
    Point3 root;
    Vector3 direction;
    std::vector<Hit> want;
  } cases[] = {
      {"across the middle", TOP, 1.0, {0, 0.5, 0}, {0, 1, 0}, {2, 0.5, 1}, {-1, 0, 0},
       {{1.0, BS_OUTSIDE, BS_INSIDE}, {2.0, BS_INSIDE, BS_OUTSIDE}}},
      {"near an edge", TOP, 1.0, {0, 1e-4, 0}, {0, 1, 0}, {2, 1e-4, 1}, {-1, 0, 0},
       {{1.0, BS_OUTSIDE, BS_INSIDE}, {2.0, BS_INSIDE, BS_OUTSIDE}}},
      {"the loop reversed, the record kept", BOTTOM, 0.0, {0, 0.5, 0}, {0, 1, 0}, {2, 0.5, 0}, {-1, 0, 0},
       {{1.0, BS_INSIDE, BS_OUTSIDE}, {2.0, BS_OUTSIDE, BS_INSIDE}}},
      {"through two corners", TOP, 1.0, {0, 0, 0}, {-1, 1, 0}, {2, 2, 1}, {-1, -1, 0},
       {{r2, BS_OUTSIDE, BS_INSIDE}, {2.0 * r2, BS_INSIDE, BS_OUTSIDE}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CubeModel cube = cube_build(true);
    const PlaneDef cutter(&c.cut_root, &c.cut_normal);
    HolderRun run;
    run.record = line_record(c.root, c.direction, nullptr, nullptr);
    edge_face_intersect(cube.loops[c.face]->first_half_edge, nullptr, &cutter, run.record, &run.holder,
                        &EVERYWHERE);
    expect_hits(run.hits(), c.want);
    for (const CurveSurfaceHit *h = run.holder.first; h != nullptr; h = h->next) {
      EXPECT_EQ(h->side_a.hit, nullptr);
      EXPECT_EQ(h->side_b.hit, nullptr);
    }
  }
}

TEST_F(EdgeFaceIntersectTest, ALineAcrossADiscBoundedByOneCircle) {
  // The unit disc in z = 0 bounded by one closed circle from and to the vertex (1, 0, 0); the
  // cut at y = 0 passes through that vertex.
  for (double c : {0.5, -0.5, 0.9, 0.0}) {
    SCOPED_TRACE(c);
    const Point3 centre(0, 0, 0);
    const UnitVector3 up(0, 0, 1);
    const Vector3 major(1, 0, 0);
    Vertex *v = new Vertex(new PointEntity(Point3(1, 0, 0)));
    Edge *circle = new Edge(v, v, new EllipseCurve(&centre, &up, &major, 1.0), 0);
    HalfEdge *h = new HalfEdge(circle, 0, nullptr, nullptr);
    // The single half-edge is its own next and previous, which closes the loop: a walk along next
    // is back at its start after one step.
    h->set_next(h);
    h->set_previous(h);
    new Face(new Loop(h, nullptr), nullptr, new PlaneSurface(&centre, &up), 0);
    const Point3 cut_root(0, c, 0);
    const Vector3 cut_normal(0, 1, 0);
    const PlaneDef cutter(&cut_root, &cut_normal);
    HolderRun run;
    run.record = line_record(Point3(2, c, 0), Vector3(-1, 0, 0), nullptr, nullptr);
    edge_face_intersect(h, nullptr, &cutter, run.record, &run.holder, &EVERYWHERE);
    // Half the length of the chord at height c. For c = 0.5 it is about 0.866, so the line from x
    // = 2 enters at 1.134 and leaves at 2.866. For c = 0 the hits are at 1 and 3, and the first
    // falls on the vertex where the circle both starts and ends; it must still come out as one
    // hit.
    const double x = std::sqrt(1.0 - c * c);
    expect_hits(run.hits(), {{2.0 - x, BS_OUTSIDE, BS_INSIDE}, {2.0 + x, BS_INSIDE, BS_OUTSIDE}});
  }
}

TEST_F(EdgeFaceIntersectTest, HitsAtTheCurveEndsAreOutsideBeyondThem) {
  CubeModel cube = cube_build(true);
  const Point3 cut_root(0, 0.5, 0);
  const Vector3 cut_normal(0, 1, 0);
  const PlaneDef cutter(&cut_root, &cut_normal);
  // From one side of the square to the other, both ends on its boundary.
  const Point3 start(1, 0.5, 1), end(0, 0.5, 1);
  HolderRun run;
  // The line's root is also its start, so the ends have the parameters 0 and 1. The curve has no
  // points beyond them, and the states there are expected to be outside.
  run.record = line_record(start, Vector3(-1, 0, 0), &start, &end);
  edge_face_intersect(cube.loops[TOP]->first_half_edge, nullptr, &cutter, run.record, &run.holder, &EVERYWHERE);
  expect_hits(run.hits(), {{0.0, BS_OUTSIDE, BS_INSIDE}, {1.0, BS_INSIDE, BS_OUTSIDE}});
}

TEST_F(EdgeFaceIntersectTest, MirroredPlacementExchangesInsideAndOutside) {
  CubeModel cube = cube_build(true);
  Transform mirror;
  transform_make_reflection(mirror, Vector3(0, 0, 1));
  // The mirrored face lies at z = -1 with its normal down, so the curve along -x has the left
  // half of that face in front of the cutting plane: its codes say so, and the mirror exchange
  // brings the reversed loop's states back to the truth of the unmirrored face.
  const Point3 cut_root(0, 0.5, 0);
  const Vector3 cut_normal(0, 1, 0);
  const PlaneDef cutter(&cut_root, &cut_normal);
  HolderRun run;
  run.record = line_record(Point3(2, 0.5, -1), Vector3(-1, 0, 0), nullptr, nullptr);
  // Default codes suit a curve along the face normal times the cutting normal. For the mirrored
  // face that product is (0, 0, -1) x (0, 1, 0) = (1, 0, 0), against this curve's -x, so the codes
  // are set by hand before the call.
  run.record->relation[0][0] = REL_IN_FRONT;
  run.record->relation[1][0] = REL_BEHIND;
  edge_face_intersect(cube.loops[TOP]->first_half_edge, &mirror, &cutter, run.record, &run.holder, &EVERYWHERE);
  // The unmirrored run is the reference. The reflection changes only z, so the line at z = 1 must
  // give the same parameters as the one at z = -1.
  HolderRun plain;
  plain.record = line_record(Point3(2, 0.5, 1), Vector3(-1, 0, 0), nullptr, nullptr);
  edge_face_intersect(cube.loops[TOP]->first_half_edge, nullptr, &cutter, plain.record, &plain.holder,
                      &EVERYWHERE);
  const std::vector<Hit> mirrored = run.hits(), unmirrored = plain.hits();
  // Fixing both sizes first keeps two empty results from passing as equal, and keeps the indexing
  // below within range.
  ASSERT_EQ(mirrored.size(), 2u);
  ASSERT_EQ(unmirrored.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(mirrored[i].param, unmirrored[i].param, 1e-9);
    EXPECT_EQ(mirrored[i].before, unmirrored[i].before);
    EXPECT_EQ(mirrored[i].after, unmirrored[i].after);
  }
}

TEST_F(EdgeFaceIntersectTest, RefinementOfARangeCrossingIsCachedPerSurface) {
  CubeModel cube = cube_build(true);
  HalfEdge *h = cube.loops[TOP]->first_half_edge;  // from (0, 0, 1) to (1, 0, 1)
  auto *record = new IntersectionPoint(nullptr, Point3(0, 0, 1), 0.0, CS_ON, CS_ON);
  // Marks the crossing as a stretch instead of a point, here the whole edge from 0 to 1. A second
  // surface is then needed to pick one point out of it.
  record->range_flag = 1;
  record->range_low = 0.0;
  record->range_high = 1.0;
  CurveCurveHit *x = CurveCurveHit::new_hit(nullptr, h->edge, record);
  x->vertex = h->edge->start_vertex;  // keeps the crossing's own record where it is
  const Vector3 along(1, 0, 0);
  struct Case {
    double at;
    double want;
  } cases[] = {{0.3, 0.3}, {0.7, 0.7}, {0.3, 0.3}};
  // The third case asks for 0.3 again after 0.7. Each pass makes a new plane, which may well get
  // the same stack address as the last one, so a result remembered by address alone could give 0.3
  // where 0.7 is due.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    const Point3 root(c.at, 0, 0);
    const PlaneDef aux(&root, &along);
    const IntersectionPoint *p = refine_range_crossing(x, h, nullptr, &aux);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->position.x, c.want, 1e-9);
  }
  const Point3 far_root(5, 0, 0);
  const PlaneDef missing(&far_root, &along);
  // The plane x = 5 misses the edge, and this function reports that by a null result, not by an
  // error.
  EXPECT_EQ(refine_range_crossing(x, h, nullptr, &missing), nullptr);
  const Point3 centre(0.5, 0, 1);
  const SphereDef twice(&centre, 0.25);
  // The sphere of radius 0.25 about the edge's midpoint meets the edge at x = 0.25 and x = 0.75.
  // Two candidates leave no single refined point, so this raises an error.
  EXPECT_EQ(raised_code([&] { refine_range_crossing(x, h, nullptr, &twice); }), MSG_EDGE_FACE_REFINE_MANY_POINTS);
  crossing_list_free(x);
}

TEST_F(EdgeFaceIntersectTest, ErrorsOfTheirSituations) {
  CubeModel cube = cube_build(true);
  HalfEdge *h = cube.loops[TOP]->first_half_edge;
  const Point3 root(2, 0.5, 1);
  const UnitVector3 back(-1, 0, 0);
  const LineDef curve(&root, &back, 1.0);
  auto *record = new IntersectionPoint(nullptr, Point3(0.5, 0, 1), 0.5, CS_INSIDE, CS_INSIDE);
  CurveCurveHit *x = CurveCurveHit::new_hit(nullptr, h->edge, record);
  CurveSurfaceHit hit(1.5, x, h, BS_ON, 1);
  // A crossing inside on both sides is neither a crossing, a touch nor a lying on the surface.
  EXPECT_EQ(raised_code([&] { classify_curve_hit(&hit, CS_INSIDE, CS_INSIDE, REL_BEHIND, nullptr, &curve, 0); }),
            MSG_EDGE_FACE_BAD_CROSSING);
  // Half-edges running straight on through a vertex.
  EXPECT_EQ(raised_code([&] { set_hit_states_from_class(&hit, CORNER_STRAIGHT); }), MSG_EDGE_FACE_STRAIGHT_CORNER);
  // Differing states at a vertex between two edges without curves.
  CubeModel bare = cube_build(false);
  HalfEdge *g = bare.loops[TOP]->first_half_edge;
  // The two hits stand for one vertex seen from both sides: the end of g and the start of the
  // half-edge after it. They share the parameter 1.0 but disagree on the state. The same two
  // states at the polygon's straight corner, in a later test, raise a different code.
  CurveSurfaceHit n(1.0, nullptr, g, BS_INSIDE, 1), m(1.0, nullptr, g->next, BS_OUTSIDE, 1);
  EXPECT_EQ(raised_code([&] { combine_vertex_hits(&n, &m, g, nullptr); }), MSG_EDGE_FACE_VERTEX_STATES_DIFFER);
  crossing_list_free(x);
}

TEST_F(EdgeFaceIntersectTest, HitsAtOneParameterMergeIntoTheBetterDecided) {
  // The merging rules, case by case: a decided hit replaces an undecided one in either order, a
  // hit outside on both sides gives way to a crossing, and an equal hit is dropped. Two different
  // decided hits both stay, with the one that is inside before going first. When (undecided,
  // inside) is held and (inside, inside) is added, the undecided side settles as outside, so two
  // hits remain.
  struct Case {
    const char *what;
    Hit held, added;
    std::vector<Hit> want;
  } cases[] = {
      {"(3, 3) held, (0, 2) added", {1.0, BS_UNDECIDED, BS_UNDECIDED}, {1.0, BS_INSIDE, BS_OUTSIDE},
       {{1.0, BS_INSIDE, BS_OUTSIDE}}},
      {"(0, 2) held, (3, 3) added", {1.0, BS_INSIDE, BS_OUTSIDE}, {1.0, BS_UNDECIDED, BS_UNDECIDED},
       {{1.0, BS_INSIDE, BS_OUTSIDE}}},
      {"outside held", {1.0, BS_OUTSIDE, BS_OUTSIDE}, {1.0, BS_OUTSIDE, BS_INSIDE}, {{1.0, BS_OUTSIDE, BS_INSIDE}}},
      {"outside added", {1.0, BS_OUTSIDE, BS_INSIDE}, {1.0, BS_OUTSIDE, BS_OUTSIDE}, {{1.0, BS_OUTSIDE, BS_INSIDE}}},
      {"an equal one added", {1.0, BS_INSIDE, BS_OUTSIDE}, {1.0, BS_INSIDE, BS_OUTSIDE},
       {{1.0, BS_INSIDE, BS_OUTSIDE}}},
      {"an undecided side settled", {1.0, BS_UNDECIDED, BS_INSIDE}, {1.0, BS_INSIDE, BS_INSIDE},
       {{1.0, BS_INSIDE, BS_INSIDE}, {1.0, BS_OUTSIDE, BS_INSIDE}}},
      {"a different one, inside before, goes first", {1.0, BS_OUTSIDE, BS_INSIDE}, {1.0, BS_INSIDE, BS_OUTSIDE},
       {{1.0, BS_INSIDE, BS_OUTSIDE}, {1.0, BS_OUTSIDE, BS_INSIDE}}},
      {"apart by more than the tolerance", {1.0, BS_INSIDE, BS_OUTSIDE}, {0.5, BS_OUTSIDE, BS_INSIDE},
       {{0.5, BS_OUTSIDE, BS_INSIDE}, {1.0, BS_INSIDE, BS_OUTSIDE}}},
  };
  CubeModel cube = cube_build(true);
  // The half-edge only fills the constructor's argument; the cases differ in parameters and states
  // alone.
  HalfEdge *h = cube.loops[TOP]->first_half_edge;
  const auto make = [&](const Hit &hit) {
    auto *n = new CurveSurfaceHit(hit.param, nullptr, h, hit.before, 1);
    // The constructor takes a single state, so the one after the hit is set separately.
    n->side_b.relation = hit.after;
    return n;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HolderRun run;
    // The hits come from new because HolderRun deletes whatever the holder still links to at the
    // end of the pass.
    curve_hit_insert(&run.holder, make(c.held));
    curve_hit_insert(&run.holder, make(c.added));
    expect_hits(run.hits(), c.want);
  }
}

TEST_F(EdgeFaceIntersectTest, AnEdgeAlongAWholeCurveGivesTwoOnHitsBeyondItsEnds) {
  CubeModel cube = cube_build(true);
  // The cutting plane y = 0 holds the edge from (0, 0, 1) to (1, 0, 1); the curve is a piece of
  // that edge.
  const Point3 cut_root(0, 0, 0);
  const Vector3 cut_normal(0, 1, 0);
  const PlaneDef cutter(&cut_root, &cut_normal);
  const Point3 start(0.75, 0, 1), end(0.25, 0, 1);
  HolderRun run;
  run.record = line_record(start, Vector3(-1, 0, 0), &start, &end);
  edge_face_intersect(cube.loops[TOP]->first_half_edge, nullptr, &cutter, run.record, &run.holder, &EVERYWHERE);
  const std::vector<Hit> got = run.hits();
  // The curve is 0.5 long, and the hits lie one unit beyond each end: 0 - 1 = -1 and 0.5 + 1 =
  // 1.5. They are not the ends of the edge, which would be at -0.25 for x = 1 and 0.75 for x = 0.
  expect_hits(got, {{-1.0, BS_ON, BS_ON}, {1.5, BS_ON, BS_ON}});
  // The edge runs along +x, against the curve.
  for (const CurveSurfaceHit *hit = run.holder.first; hit != nullptr; hit = hit->next) EXPECT_EQ(hit->hit_kind, 2);
}

// The half-edge of the prism's bottom face that ends at vertex v.
HalfEdge *bottom_half_edge_ending_at(const PrismModel &prism, const Vertex *v) {
  // The first half of the vertices is taken as the bottom ring: an outline of 7 points gives 14
  // vertices, of which 0 to 6 are on the bottom.
  const size_t n = prism.vertices.size() / 2;
  const auto on_bottom = [&](const Vertex *w) {
    for (size_t i = 0; i < n; ++i)
      if (prism.vertices[i] == w) return true;
    return false;
  };
  for (Edge *e : prism.edges) {
    HalfEdge *first = e->half_edge;
    HalfEdge *h = first;
    // Visits all half-edges of one edge through their partner links. The walk ends on returning to
    // the first or on a null partner, which an edge with a single half-edge may have.
    do {
      // The test on the next half-edge's end rules out the side faces. There a half-edge along the
      // bottom is followed by one going up, which ends on the top ring.
      if (h->end_vertex() == v && on_bottom(h->start_vertex()) && on_bottom(h->next->end_vertex())) return h;
      h = h->partner;
    } while (h != nullptr && h != first);
  }
  return nullptr;
}

TEST_F(EdgeFaceIntersectTest, CornerClassesOfAPolygon) {
  // An L outline with a vertex in the middle of its first side; the bottom face's loop runs
  // clockwise seen from above, so its normal points down.
  PrismModel prism = prism_build({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1.0);
  // Vertex 1 at (1, 0) lies between (0, 0) and (2, 0), so the boundary runs straight on. Vertex 2
  // at (2, 0) is an outer corner and vertex 4 at (1, 1) the inner corner of the L. Vertex 0 is
  // where the outline closes.
  struct Case {
    int vertex;
    int want;
  } cases[] = {{1, CORNER_STRAIGHT}, {2, CORNER_CONVEX}, {4, CORNER_REFLEX}, {0, CORNER_CONVEX}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.vertex);
    HalfEdge *h = bottom_half_edge_ending_at(prism, prism.vertices[c.vertex]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(vertex_corner_class(h, nullptr), c.want);
  }
  // Differing states where the boundary runs straight on cannot be decided.
  HalfEdge *straight = bottom_half_edge_ending_at(prism, prism.vertices[1]);
  CurveSurfaceHit n(1.0, nullptr, straight, BS_INSIDE, 1), m(1.0, nullptr, straight->next, BS_OUTSIDE, 1);
  EXPECT_EQ(raised_code([&] { combine_vertex_hits(&n, &m, straight, nullptr); }), MSG_EDGE_FACE_STRAIGHT_CORNER);
}

TEST_F(EdgeFaceIntersectTest, ARangeCrossingAtACurveEndNeedsItsRefinedPoint) {
  CubeModel cube = cube_build(true);
  HalfEdge *h = cube.loops[TOP]->first_half_edge;  // from (0, 0, 1) to (1, 0, 1)
  auto *record = new IntersectionPoint(nullptr, Point3(0.25, 0, 1), 0.25, CS_ON, CS_ON);
  // The stretch from 0.25 to 0.5 covers the whole curve, so the hit at parameter 0 falls on the
  // curve's start.
  record->range_flag = 1;
  record->range_low = 0.25;
  record->range_high = 0.5;
  CurveCurveHit *x = CurveCurveHit::new_hit(nullptr, h->edge, record);
  const Point3 start(0.25, 0, 1), end(0.5, 0, 1);
  HolderRun run;
  run.record = line_record(start, Vector3(1, 0, 0), &start, &end);
  const Point3 far_root(5, 0, 0);
  const Vector3 along(1, 0, 0);
  // The plane x = 5 does not meet the edge, so no refined point exists. Where
  // refine_range_crossing on its own returns null for such a plane, add_curve_hit is expected to
  // raise an error.
  run.record->contact_surface = new PlaneDef(&far_root, &along);
  EXPECT_EQ(raised_code([&] { add_curve_hit(x, h, nullptr, nullptr, 0.0, run.record, 0, &run.holder, 0); }),
            MSG_EDGE_FACE_REFINE_NO_POINT);
  crossing_list_free(x);
}

TEST_F(EdgeFaceIntersectTest, FaceBoundaryRecordsReachTheEdgeFaceIntersection) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[TOP];
  const Point3 cut_root(0, 0.5, 0);
  const Vector3 cut_normal(0, 1, 0);
  const PlaneDef cutter(&cut_root, &cut_normal);
  HolderRun run;
  run.record = line_record(Point3(2, 0.5, 1), Vector3(-1, 0, 0), nullptr, nullptr);
  CurveSurfaceHitHolder *holders = nullptr;
  face_boundary_intersect_records(face, nullptr, face->surface->definition(), run.record, &holders, &cutter);
  ASSERT_NE(holders, nullptr);
  // The hits pass to run, whose destructor deletes them, and the holder made by the call is
  // deleted separately. The hits are still read afterwards, so deleting a holder must leave them
  // alone.
  run.holder.first = holders->first;
  delete holders;
  expect_hits(run.hits(), {{1.0, BS_OUTSIDE, BS_INSIDE}, {2.0, BS_INSIDE, BS_OUTSIDE}});
}

// With a cutter and several records, the holder list read from its head runs beside the records:
// the first line crosses the top face and fills the first holder, the second runs above it.
TEST_F(EdgeFaceIntersectTest, FaceBoundaryHoldersFollowTheRecordOrder) {
  CubeModel cube = cube_build(true);
  Face *face = cube.faces[TOP];
  const Point3 cut_root(0, 0.5, 0);
  const Vector3 cut_normal(0, 1, 0);
  const PlaneDef cutter(&cut_root, &cut_normal);
  HolderRun crossing, above;
  crossing.record = line_record(Point3(2, 0.5, 1), Vector3(-1, 0, 0), nullptr, nullptr);
  // At z = 5 this line is well above the face at z = 1, so its holder must exist but stay empty.
  crossing.record->next = line_record(Point3(2, 0.5, 5), Vector3(-1, 0, 0), nullptr, nullptr);
  CurveSurfaceHitHolder *holders = nullptr;
  face_boundary_intersect_records(face, nullptr, face->surface->definition(), crossing.record, &holders, &cutter);
  ASSERT_NE(holders, nullptr);
  ASSERT_NE(holders->next, nullptr);
  EXPECT_EQ(holders->next->next, nullptr);
  crossing.holder.first = holders->first;
  // Only the hits are taken over here; the second record hangs on the first one's next link, so
  // above has no record of its own.
  above.holder.first = holders->next->first;
  // The second holder goes first, because it is reached through the first.
  delete holders->next;
  delete holders;
  expect_hits(crossing.hits(), {{1.0, BS_OUTSIDE, BS_INSIDE}, {2.0, BS_INSIDE, BS_OUTSIDE}});
  EXPECT_TRUE(above.hits().empty());
}

TEST_F(EdgeFaceIntersectTest, TraceLevelsShowCrossingsThenDecisions) {
  // Level 30 prints the crossing lists, and 35 adds the decision for each hit.
  const struct {
    int level;
    bool lists, decisions;
  } cases[] = {{0, false, false}, {30, true, false}, {35, true, true}};
  const Point3 cut_root(0, 0.5, 0);
  const Vector3 cut_normal(0, 1, 0);
  const PlaneDef cutter(&cut_root, &cut_normal);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    CubeModel cube = cube_build(true);
    // Declared before the object that puts its file into g_debug_file: locals are destroyed in
    // reverse order, so the stream outlives that object.
    CapturedStream out;
    ScopedValue<FILE *> file(g_debug_file, out.file());
    ScopedValue<int> level(trace_edge_face.level, c.level);
    HolderRun run;
    run.record = line_record(Point3(2, 0.5, 1), Vector3(-1, 0, 0), nullptr, nullptr);
    body_wires_face_intersect(cube.faces[TOP], nullptr, &cutter, run.record, &run.holder, &EVERYWHERE);
    const std::string text = out.text();
    // Four headings match the four edges of the square, and two decisions match the hits where the
    // line enters at x = 1 and leaves at x = 0.
    EXPECT_EQ(count_occurrences(text, "edge_face crossings:\n"), c.lists ? 4 : 0);
    EXPECT_EQ(count_occurrences(text, "edge_face hit at "), c.decisions ? 2 : 0);
  }
}

}  // namespace
