// The imprint entry's edge work: a body edge split at a wire vertex keeps its rings closed, its new
// half-edges partnered in the old ring's order and placed after a use along the edge and before a
// reversed one; split points stay sorted and move to the new piece; the second side's twin of a
// wire shares the wire's points and curves and lists each vertex on the side it lies on; broken
// attribute graphs raise their codes.
#include "operations/boolean/imprint/imprint_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/item_list_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/objects/object_list.h"
#include "geometry/entities/ellipse_curve.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "curveint/area/area_properties.h"
#include "operations/boolean/imprint/imprint_loops.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/imprint_fixtures.h"
#include "tests/operations/tidying/merge_redundant_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using namespace curved_face_fixture;
using topology_construction::count_body;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

using ImprintEntryTest = RolledBackStepTest;

IntersectionVertexAttribute *link_of(const Vertex *v) {
  return static_cast<IntersectionVertexAttribute *>(find_attribute_of_class(v, g_type_intersection_vertex_attribute));
}

// Two unit squares of z = 0 side by side, sharing the edge x = 1 from (1, 0) to (1, 1), which the
// left square uses along itself and the right one against itself.
struct TwoSquares {
  Body *body;
  Edge *shared;
  HalfEdge *along;    // the left square's use
  HalfEdge *against;  // the right square's use

  TwoSquares() {
    Vertex *v00 = vertex_at({0, 0, 0}), *v10 = vertex_at({1, 0, 0}), *v20 = vertex_at({2, 0, 0});
    Vertex *v01 = vertex_at({0, 1, 0}), *v11 = vertex_at({1, 1, 0}), *v21 = vertex_at({2, 1, 0});
    shared = line_edge(v10, v11);
    Loop *left = ring_loop({line_edge(v00, v10), shared, line_edge(v11, v01), line_edge(v01, v00)}, {0, 0, 0, 0}, nullptr);
    Loop *right = ring_loop({line_edge(v10, v20), line_edge(v20, v21), line_edge(v21, v11), shared}, {0, 0, 0, 1}, nullptr);
    const Point3 root(0, 0, 0);
    Face *f1 = new Face(left, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
    Face *f2 = new Face(right, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
    body = body_of_faces({f1, f2}).body;
    along = shared->half_edge->sense == 0 ? shared->half_edge : shared->half_edge->partner;
    against = along->partner;
  }
};

// A wire vertex at the point, linked to the object at parameter t on the first side.
Vertex *wire_vertex(const Point3 &p, ModelObject *side_a, double t, ModelObject *side_b = nullptr) {
  Vertex *v = vertex_at(p);
  new IntersectionVertexAttribute(v, side_a, t, nullptr, side_b, 0.0, nullptr);
  return v;
}

double y_of(const Vertex *v) { return v->point->position.y; }

void expect_loops_sound(Body *body) {
  for (Loop *loop : count_body(body).loop_list) {
    EXPECT_TRUE(ring_is_closed(loop->first_half_edge));
    for (HalfEdge *h : ring_of(loop->first_half_edge)) {
      EXPECT_EQ(h->loop(), loop);
      EXPECT_EQ(h->end_vertex(), h->next->start_vertex());
    }
  }
}

TEST_F(ImprintEntryTest, ABodyEdgeSplitAtAWireVertexKeepsItsRingsInOrder) {
  TwoSquares s;
  const int edges_before = static_cast<int>(count_body(s.body).edges.size());
  Vertex *w = wire_vertex({1, 0.25, 0}, s.shared, 0.25);
  split_edge_at_point(s.shared, w);

  auto *body_vertex = static_cast<Vertex *>(link_of(w)->side_a.entity);
  ASSERT_NE(body_vertex, nullptr);
  EXPECT_NE(body_vertex, w);
  EXPECT_EQ(body_vertex->point, w->point);
  EXPECT_EQ(s.shared->end_vertex, body_vertex);
  EXPECT_EQ(static_cast<int>(count_body(s.body).edges.size()), edges_before + 1);
  // Along the edge the new piece follows the old use; against it, it comes before.
  Edge *piece = s.along->next->edge;
  EXPECT_NE(piece, s.shared);
  EXPECT_EQ(s.against->previous->edge, piece);
  EXPECT_EQ(piece->start_vertex, body_vertex);
  EXPECT_NEAR(y_of(piece->end_vertex), 1.0, 0.0);
  // The piece's uses are partnered in the order of the old edge's.
  EXPECT_EQ(piece->half_edge->sense, s.shared->half_edge->sense);
  EXPECT_EQ(piece->half_edge->partner->partner, piece->half_edge);
  expect_loops_sound(s.body);
}

TEST_F(ImprintEntryTest, TheCurveAndTheParameterCurvesAreCutAtTheSplitVertex) {
  const std::vector<Face *> saddle = saddle_pair_build();
  Body *body = body_of_faces(saddle).body;
  for (Face *face : saddle) make_param_curves_face(face);
  HalfEdge *use = saddle[0]->first_loop->first_half_edge;
  Edge *edge = use->edge;
  Interval range;
  edge->param_range(&range);
  const double t = 0.4 * range.low + 0.6 * range.high;
  Point3 at;
  edge->curve->definition()->point_at(&at, edge->sense != 0 ? -t : t, 0, 0);
  Vertex *w = wire_vertex(at, edge, t);
  split_edge_at_point(edge, w);

  HalfEdge *cut = use->sense == 0 ? use->next : use->previous;
  ASSERT_NE(cut->edge, edge);
  const SurfaceDef *surface = saddle[0]->surface->definition();
  for (HalfEdge *h : {use, cut}) {
    // Each piece's curve and its use's parameter curve run exactly between the piece's vertices.
    Interval piece_range;
    h->edge->param_range(&piece_range);
    ASSERT_NE(h->param_curve, nullptr);
    ParamCurveDef image;
    h->param_curve->definition(&image);
    for (const Vertex *v : {h->start_vertex(), h->end_vertex()}) {
      const double s = v == h->edge->start_vertex ? piece_range.low : piece_range.high;
      Point3 on_curve;
      h->edge->curve->definition()->point_at(&on_curve, h->edge->sense != 0 ? -s : s, 0, 0);
      EXPECT_LT(distance(on_curve, v->point->position), 1e-9);
    }
    Interval image_range;
    image.param_range(&image_range);
    for (double s : {image_range.low, image_range.high}) {
      Param2 uv;
      image.uv_at(&uv, s);
      Point3 on;
      surface->point_at_param(&on, &uv);
      const double to_vertex = std::min(distance(on, h->start_vertex()->point->position),
                                        distance(on, h->end_vertex()->point->position));
      EXPECT_LT(to_vertex, 1e-9) << "the parameter curve ends at a vertex of its piece";
    }
  }
  EXPECT_EQ(edge->end_vertex, link_of(w)->side_a.entity);
  EXPECT_LT(distance(edge->end_vertex->point->position, at), 1e-12);
  expect_loops_sound(body);
}

TEST_F(ImprintEntryTest, SplitPointsStaySortedAndTheLaterOnesMoveToTheNewPiece) {
  struct Case {
    const char *name;
    bool later_first;  // the order of the vertices in the split list
  };
  for (const Case c : {Case{"listed in edge order", false}, Case{"listed against edge order", true}}) {
    SCOPED_TRACE(c.name);
    TwoSquares s;
    Vertex *w1 = wire_vertex({1, 0.25, 0}, s.shared, 0.25);
    Vertex *w2 = wire_vertex({1, 0.75, 0}, s.shared, 0.75);
    edge_add_split_point(s.shared, w2, 0.75);
    edge_add_split_point(s.shared, w1, 0.25);
    auto *points = static_cast<ItemListAttribute *>(find_attribute_of_class(s.shared, g_type_item_list_attribute));
    ASSERT_NE(points, nullptr);
    ASSERT_NE(points->items, nullptr);
    EXPECT_EQ(points->items->object, w1);
    EXPECT_EQ(points->items->next->object, w2);

    ObjectList list;
    list.add(c.later_first ? w2 : w1);
    list.add(c.later_first ? w1 : w2);
    imprint_split_edges(&list);
    // Three pieces from y 0 to 1 through the two split points, no split point left behind.
    std::vector<double> ends;
    for (HalfEdge *h = s.along; h->edge != nullptr && std::fabs(h->start_vertex()->point->position.x - 1) < 1e-12 &&
                                std::fabs(h->end_vertex()->point->position.x - 1) < 1e-12;
         h = h->next)
      ends.push_back(y_of(h->end_vertex()));
    EXPECT_EQ(ends, (std::vector<double>{0.25, 0.75, 1.0}));
    for (Edge *e : count_body(s.body).edges)
      EXPECT_EQ(find_attribute_of_class(e, g_type_item_list_attribute), nullptr);
    expect_loops_sound(s.body);
    change_step_end(0, 1);
    change_step_begin(0);
  }
}

// A wire body of one straight wire edge across the left square, its first side the square, its
// second side a face of the other body; the wire's half-edge is an open chain of itself and the
// edge's ring attribute holds the spare half-edge for the other side.
struct OneWire {
  Body *body;
  Wire *wire;
  Edge *edge;
  Vertex *a;
  Vertex *b;

  OneWire(ModelObject *first_side, ModelObject *second_side, bool vertices_on_first_side = true) {
    a = wire_vertex({0.25, 0.5, 0}, vertices_on_first_side ? first_side : nullptr, 0.0, second_side);
    b = wire_vertex({0.75, 0.5, 0}, vertices_on_first_side ? first_side : nullptr, 0.0, second_side);
    edge = line_edge(a, b);
    auto *own = new HalfEdge(edge, 0, nullptr, nullptr);
    own->set_next(own);
    own->set_previous(own);
    auto *spare = new HalfEdge();
    spare->set_edge(edge);
    spare->set_sense(1);
    auto *ring = new RingAttribute(edge, nullptr);
    ring->set_side_a(first_side, 0);
    ring->set_side_b(second_side, 0);
    ring->set_half_edges(spare);
    wire = new Wire(own, nullptr);
    own->set_wire(wire);
    body = new Body(wire);
  }
};

TEST_F(ImprintEntryTest, TheTwinOfAWireSharesItsPointsAndCurvesAndListsEachSide) {
  TwoSquares s;
  Face *first = s.along->loop()->face;
  Face *second = s.against->loop()->face;
  OneWire w(first, second);
  ObjectList side_a, side_b, result;
  Wire *copy = imprint_copy_wire(w.wire, &side_a, &side_b, &result);

  HalfEdge *spare = copy->first_half_edge;
  ASSERT_NE(spare, nullptr);
  Edge *twin = spare->edge;
  ASSERT_NE(twin, w.edge);
  EXPECT_EQ(twin->half_edge, spare);
  EXPECT_EQ(twin->curve, w.edge->curve);
  EXPECT_EQ(twin->start_vertex->point, w.a->point);
  EXPECT_EQ(twin->end_vertex->point, w.b->point);
  EXPECT_EQ(link_of(w.a)->twin_vertex, twin->start_vertex);
  // The twin's links name the sides the other way round.
  EXPECT_EQ(link_of(twin->start_vertex)->side_a.entity, second);
  EXPECT_EQ(link_of(twin->start_vertex)->side_b.entity, first);
  auto *ring = static_cast<RingAttribute *>(find_attribute_of_class(w.edge, g_type_ring_attribute));
  auto *twin_ring = static_cast<RingAttribute *>(find_attribute_of_class(twin, g_type_ring_attribute));
  ASSERT_NE(twin_ring, nullptr);
  EXPECT_EQ(ring->half_edges, nullptr);
  EXPECT_EQ(ring->ring_next, twin_ring);
  EXPECT_EQ(twin_ring->entity_a, second);
  // The wire's own half-edges are freed for the loops; the edge runs inside a face.
  EXPECT_EQ(w.edge->half_edge->owner, nullptr);
  EXPECT_EQ(result.count(), 1);
  EXPECT_EQ(result.get(0), w.edge);
  EXPECT_GE(side_a.index_of(w.a), 0);
  EXPECT_GE(side_a.index_of(w.b), 0);
  EXPECT_GE(side_b.index_of(twin->start_vertex), 0);
  EXPECT_GE(side_b.index_of(twin->end_vertex), 0);
}

TEST_F(ImprintEntryTest, AWireWithEveryVertexOnTheSecondSideGoesToTheFirstSideItself) {
  TwoSquares s;
  OneWire w(s.along->loop()->face, s.against->loop()->face, false);
  ObjectList side_a, side_b, result;
  Wire *copy = imprint_copy_wire(w.wire, &side_a, &side_b, &result);
  EXPECT_EQ(side_a.count(), 1);
  EXPECT_EQ(side_a.get(0), w.wire);
  Vertex *twin_start = copy->first_half_edge->edge->start_vertex;
  // The link moved to the twin, its first side now the second side's face.
  EXPECT_EQ(link_of(w.a), nullptr);
  ASSERT_NE(link_of(twin_start), nullptr);
  EXPECT_EQ(link_of(twin_start)->side_a.entity, s.against->loop()->face);
  EXPECT_GE(side_b.index_of(twin_start), 0);
}

TEST_F(ImprintEntryTest, BrokenAttributeGraphsRaiseTheirCodes) {
  TwoSquares s;
  Face *first = s.along->loop()->face;
  Face *second = s.against->loop()->face;
  ObjectList side_a, side_b, result;

  {
    SCOPED_TRACE("a wire edge without ring attribute");
    OneWire w(first, second);
    find_attribute_of_class(w.edge, g_type_ring_attribute)->lose();
    EXPECT_EQ(raised_code([&] { imprint_copy_wire(w.wire, &side_a, &side_b, &result); }), MSG_STITCH_NO_PARTNER_EDGE);
  }
  {
    SCOPED_TRACE("a spare ring with a missing link");
    OneWire w(first, second);
    auto *ring = static_cast<RingAttribute *>(find_attribute_of_class(w.edge, g_type_ring_attribute));
    auto *second_spare = new HalfEdge();
    second_spare->set_edge(w.edge);
    second_spare->set_partner(nullptr);
    ring->half_edges->set_partner(second_spare);
    EXPECT_EQ(raised_code([&] { imprint_copy_wire(w.wire, &side_a, &side_b, &result); }), MSG_STITCH_RING_LINK_MISSING);
  }
  {
    SCOPED_TRACE("a listed vertex without link");
    ObjectList list;
    list.add(vertex_at({1, 0.5, 0}));
    EXPECT_EQ(raised_code([&] { imprint_split_edges(&list); }), MSG_STITCH_VERTEX_WITHOUT_LINK);
  }
  {
    SCOPED_TRACE("an attachment whose ring never reaches the body vertex");
    // A wire vertex on the body vertex (0, 0) whose leaving wire half-edge is attached to the right
    // square's loop, which does not pass through (0, 0).
    Vertex *corner = s.along->previous->previous->start_vertex();
    ASSERT_NEAR(corner->point->position.x, 0.0, 0.0);
    Vertex *w = wire_vertex(corner->point->position, corner, 0.0);
    Vertex *far = vertex_at({0.5, 0.5, 0});
    Edge *e = line_edge(w, far);
    auto *leaving = new HalfEdge(e, 0, nullptr, nullptr);
    auto *arriving = new HalfEdge(e, 1, nullptr, nullptr);
    leaving->set_previous(arriving);
    arriving->set_next(leaving);
    leaving->set_next(arriving);
    arriving->set_previous(leaving);
    new PairAttribute(leaving, first, 0, s.against, 1);
    ObjectList list;
    list.add(w);
    EXPECT_EQ(raised_code([&] { imprint_fix_pair_links(&list); }), MSG_STITCH_SPLIT_VERTEX_NOT_FOUND);
  }
}

using merge_redundant_fixture::block;
using merge_redundant_fixture::BLOCK_TOP;

TEST_F(ImprintEntryTest, AClosedIntersectionEdgeInsideAFaceOfEachBodyIsImprintedOnBoth) {
  merge_redundant_fixture::Model p = block();
  merge_redundant_fixture::Model q = block();
  Face *top_p = p.faces[BLOCK_TOP];
  Face *top_q = q.faces[BLOCK_TOP];
  const int edges_p = static_cast<int>(count_body(p.body).edges.size());
  const int edges_q = static_cast<int>(count_body(q.body).edges.size());

  // The circle of radius 1/2 about (1, 1, 2): on the first side its own ring in p's top face, on the
  // second side the spare ring in q's.
  const Point3 centre(1, 1, 2);
  const Vector3 major(0.5, 0, 0);
  Vertex *at = wire_vertex(Point3(1.5, 1, 2), nullptr, 0.0);
  const imprint_fixture::WireEdge circle = imprint_fixture::wire_edge(
      at, at, new EllipseCurve(&centre, &g_z_axis, &major, 1.0), imprint_fixture::Side{top_p, 1},
      imprint_fixture::Side{top_p, 2});
  imprint_fixture::join(circle.forward, circle.forward);
  imprint_fixture::join(circle.backward, circle.backward);
  Wire *wire = imprint_fixture::wire_of(circle.forward);
  auto *spare_forward = new HalfEdge();
  auto *spare_backward = new HalfEdge();
  for (HalfEdge *h : {spare_forward, spare_backward}) {
    h->set_edge(circle.edge);
    h->set_next(h);
    h->set_previous(h);
  }
  spare_backward->set_sense(1);
  spare_forward->set_partner(spare_backward);
  spare_backward->set_partner(spare_forward);
  new PairAttribute(spare_forward, top_q, 1, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
  new PairAttribute(spare_backward, top_q, 2, nullptr, PAIR_MODE_BY_OTHER_ENTITY);
  auto *ring = static_cast<RingAttribute *>(find_attribute_of_class(circle.edge, g_type_ring_attribute));
  ring->set_side_b(top_q, 0);
  ring->set_half_edges(spare_forward);
  Body *wires = new Body(wire);

  ObjectList *result = nullptr;
  ASSERT_EQ(raised_code([&] { result = imprint_intersection_wires(wires); }), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->count(), 1);
  EXPECT_EQ(result->get(0), circle.edge);
  EXPECT_EQ(wires->first_wire, nullptr);
  EXPECT_EQ(g_imprint_region_list, nullptr);
  for (const merge_redundant_fixture::Model *m : {&p, &q}) {
    const topology_construction::BodyCounts counts = count_body(m->body);
    EXPECT_EQ(counts.faces, 7) << "the top face and the disc cut from it";
    EXPECT_EQ(static_cast<int>(counts.edges.size()), (m == &p ? edges_p : edges_q) + 1) << "no body edge split";
    EXPECT_EQ(topology_construction::euler_excess(m->body), 0);
    std::vector<double> top_areas;
    for (Face *face : counts.face_list) {
      double error = 0.0;
      const double area = signed_area(face, 1e-9, &error);
      if (face->surface == (m == &p ? top_p : top_q)->surface) top_areas.push_back(area);
    }
    std::sort(top_areas.begin(), top_areas.end());
    ASSERT_EQ(top_areas.size(), 2u);
    EXPECT_NEAR(top_areas[0], PI / 4, 1e-7);
    EXPECT_NEAR(top_areas[1], 4.0 - PI / 4, 1e-7);
    expect_loops_sound(m->body);
  }
  delete result;
}

class ImprintEntryRollBackTest : public ModelTest {};

// A null body was answered with an empty imprint, as if nothing had intersected, and a solid given
// for the wires likewise: both are refused with their codes. An empty body still imprints nothing.
TEST_F(ImprintEntryRollBackTest, ANullOrSolidBodyIsRefusedAndAnEmptyOneImprintsNothing) {
  change_step_begin(0);
  merge_redundant_fixture::Model p = block();
  EXPECT_EQ(raised_code([&] { delete imprint_intersection_wires(nullptr); }), MSG_ARG_NULL_BODY);
  EXPECT_EQ(raised_code([&] { delete imprint_intersection_wires(p.body); }), MSG_ARG_NOT_WIRE_BODY);
  Body *empty = new Body();
  ObjectList *listed = reinterpret_cast<ObjectList *>(&empty);
  EXPECT_EQ(raised_code([&] { listed = imprint_intersection_wires(empty); }), 0);
  EXPECT_EQ(listed, nullptr);
  change_step_end(1, 0);
}

TEST_F(ImprintEntryRollBackTest, AFailedImprintRolledBackLeavesBothBodiesAsSaved) {
  change_step_begin(0);
  merge_redundant_fixture::Model p = block();
  merge_redundant_fixture::Model q = block();
  // A closed wire across p's top face whose edge lost its ring attribute: the copy for q raises.
  Vertex *at = wire_vertex(Point3(1.5, 1, 2), nullptr, 0.0);
  const Point3 centre(1, 1, 2);
  const Vector3 major(0.5, 0, 0);
  const imprint_fixture::WireEdge circle = imprint_fixture::wire_edge(
      at, at, new EllipseCurve(&centre, &g_z_axis, &major, 1.0), imprint_fixture::Side{p.faces[BLOCK_TOP], 1},
      imprint_fixture::Side{p.faces[BLOCK_TOP], 2});
  imprint_fixture::join(circle.forward, circle.forward);
  imprint_fixture::join(circle.backward, circle.backward);
  find_attribute_of_class(circle.edge, g_type_ring_attribute)->lose();
  Body *wires = new Body(imprint_fixture::wire_of(circle.forward));
  change_step_end(1, 0);
  const std::string saved_p = saved_text(p.body);
  const std::string saved_q = saved_text(q.body);
  const std::string saved_wires = saved_text(wires);

  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { delete imprint_intersection_wires(wires); }), MSG_STITCH_NO_PARTNER_EDGE);
  change_step_end(0, 1);
  EXPECT_EQ(g_imprint_region_list, nullptr);
  EXPECT_EQ(saved_text(p.body), saved_p);
  EXPECT_EQ(saved_text(q.body), saved_q);
  EXPECT_EQ(saved_text(wires), saved_wires);
}

}  // namespace
