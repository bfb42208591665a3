// Copying a face into a body of its own and taking a face out of its body: the copy mirrors the
// face object for object (a seam stays one edge used twice) and every old object is told its
// copy; what a detached face leaves behind is sound topology, its own edges turned into wires
// where they touch nothing else; a rolled-back step gives back the model as it was saved.
#include "operations/building/face_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/values/transform.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/split_note_attribute.h"
#include "tests/operations/edges/topology_construction_support.h"

int g_type_split_note_attribute = TYPE_CODE_UNREGISTERED;
MODEL_CLASS_DEFINE(SplitNoteAttribute);

namespace {

using topology_construction::count_body;
using topology_construction::partner_count;
using topology_construction::ring_is_closed;
using topology_construction::ring_of;

// The one new part announced for the object; null when none or more than one was.
ModelObject *announced_copy(ModelObject *old) {
  // Testing the count first makes a doubled announcement come back as null, so it fails the
  // comparisons below instead of passing on whichever entry is found first.
  if (g_split_notes.count(old) != 1) return nullptr;
  return g_split_notes.find(old)->second;
}

class FaceExtractionTest : public RolledBackStepTest {
 protected:
  // The notes are global and outlive a test. Entries left from an earlier one are keyed by object
  // address and could match a new object that happens to reuse it.
  void SetUp() override {
    RolledBackStepTest::SetUp();
    g_split_notes.clear();
  }
};

// Puts a note attribute on the objects that the side face reaches, copies the face and then
// compares old and new in pairs. The side's ring has four half-edges over three edges: a circle,
// the seam, the other circle, and the seam again the other way.
TEST_F(FaceExtractionTest, CopyingACylinderSideKeepsItsSeamOneEdgeAndAnnouncesEveryCopy) {
  const BuiltBody cylinder = body_of_faces(cylinder_build(2.0, 3.0));
  const Transform shift = [] {
    Transform t;
    return transform_make_translation(t, Vector3(1.0, -2.0, 0.5));
  }();
  // The translation is set before copying so that the new body has to get a transform of its own
  // with the same value.
  cylinder.body->set_transform(new TransformEntity(&shift));
  Face *side = cylinder.faces[0];
  const std::vector<HalfEdge *> old_ring = ring_of(side->first_loop->first_half_edge);
  std::vector<ModelObject *> noted = {side, side->shell, side->shell->region, cylinder.body, side->first_loop,
                                      cylinder.body->transform};
  // The ring meets the seam and its vertices more than once, so an object is added only if it is
  // not in the list yet. A second note on the same object would announce its copy twice, and
  // announced_copy would then return null.
  for (HalfEdge *h : old_ring) {
    for (ModelObject *object : std::vector<ModelObject *>{h, h->edge, h->edge->curve, h->start_vertex(),
                                                          h->start_vertex()->point})
      if (std::find(noted.begin(), noted.end(), object) == noted.end()) noted.push_back(object);
  }
  for (ModelObject *object : noted) new SplitNoteAttribute(object);

  Body *copy = face_copy_to_body(side);

  const topology_construction::BodyCounts counts = count_body(copy);
  EXPECT_EQ(counts.regions, 1);
  EXPECT_EQ(counts.shells, 1);
  ASSERT_EQ(counts.faces, 1);
  ASSERT_EQ(counts.loops, 1);
  EXPECT_EQ(counts.half_edges, 4);
  EXPECT_EQ(counts.edges.size(), 3u) << "the seam stays one edge";
  EXPECT_EQ(counts.vertices.size(), 2u);
  Face *new_face = counts.face_list[0];
  EXPECT_EQ(new_face->sense(), side->sense());
  // The surface entity must be a new one, yet its definition must equal the old one.
  EXPECT_NE(new_face->surface, side->surface);
  EXPECT_EQ(new_face->surface->definition()->equals(side->surface->definition()), 1);
  ASSERT_NE(copy->transform, nullptr);
  EXPECT_NE(copy->transform, cylinder.body->transform);
  EXPECT_EQ(transform_equal(*copy->transform->transform(), shift), 1);

  const std::vector<HalfEdge *> new_ring = ring_of(new_face->first_loop->first_half_edge);
  ASSERT_EQ(new_ring.size(), old_ring.size());
  EXPECT_TRUE(ring_is_closed(new_ring[0]));
  // Positions 1 and 3 are the two uses of the seam. They must share one edge, be its two partners
  // and run in opposite senses; a copy made per half-edge would give two separate edges here.
  EXPECT_EQ(new_ring[1]->edge, new_ring[3]->edge);
  EXPECT_EQ(partner_count(new_ring[1]->edge), 2);
  EXPECT_NE(new_ring[1]->sense, new_ring[3]->sense);

  EXPECT_EQ(announced_copy(side), new_face);
  EXPECT_EQ(announced_copy(side->shell), new_face->shell);
  EXPECT_EQ(announced_copy(side->shell->region), new_face->shell->region);
  EXPECT_EQ(announced_copy(cylinder.body), copy);
  EXPECT_EQ(announced_copy(cylinder.body->transform), copy->transform);
  EXPECT_EQ(announced_copy(side->first_loop), new_face->first_loop);
  // Old and new half-edges are paired by index, which holds only if the copied loop starts at the
  // matching half-edge and keeps the order of the ring.
  for (size_t i = 0; i < old_ring.size(); ++i) {
    SCOPED_TRACE(i);
    HalfEdge *old = old_ring[i];
    HalfEdge *made = new_ring[i];
    EXPECT_EQ(made->loop(), new_face->first_loop);
    EXPECT_EQ(made->sense, old->sense);
    EXPECT_EQ(announced_copy(old), made);
    EXPECT_EQ(announced_copy(old->edge), made->edge);
    EXPECT_EQ(announced_copy(old->edge->curve), made->edge->curve);
    EXPECT_NE(made->edge->curve, old->edge->curve);
    EXPECT_EQ(made->edge->sense, old->edge->sense);
    EXPECT_EQ(announced_copy(old->start_vertex()), made->start_vertex());
    EXPECT_EQ(announced_copy(old->start_vertex()->point), made->start_vertex()->point);
    // The index wraps round, so for i = 3 the end vertex is compared with the start vertex of
    // new_ring[0], which closes the ring through shared vertices and not just equal points.
    EXPECT_EQ(made->end_vertex(), new_ring[(i + 1) % new_ring.size()]->start_vertex());
    const Point3 &was = old->start_vertex()->point->position;
    const Point3 &is = made->start_vertex()->point->position;
    // An exact zero is expected because positions are copied as they stand. The shift of (1, -2,
    // 0.5) stays in the body's transform; applying it to the points as well would move the copy
    // twice.
    EXPECT_EQ(curved_face_fixture::distance(was, is), 0.0);
    // The copied edge runs over the same points.
    for (double s : {0.0, 0.3, 1.0})
      EXPECT_LT(curved_face_fixture::distance(curved_face_fixture::edge_point(old->edge, s),
                                              curved_face_fixture::edge_point(made->edge, s)),
                1e-12);
  }
  // The old face is untouched.
  EXPECT_EQ(count_body(cylinder.body).faces, 3);
  // Compares the half-edge pointers themselves, so neither a replaced member nor a changed order
  // in the old ring would pass.
  EXPECT_EQ(ring_of(side->first_loop->first_half_edge), old_ring);
}

// Four outer edges and four around the hole give the eight edges and eight vertices. The corner
// (1, 1, 0) belongs to the hole, so finding it on the first loop shows that the order was turned
// round.
TEST_F(FaceExtractionTest, ACopiedFaceWithAHoleHasItsLoopsInReverseOrder) {
  Face *face = curved_face_fixture::square_with_hole();
  body_of_faces({face});
  Body *copy = face_copy_to_body(face);
  const topology_construction::BodyCounts counts = count_body(copy);
  ASSERT_EQ(counts.loops, 2);
  EXPECT_EQ(counts.edges.size(), 8u);
  EXPECT_EQ(counts.vertices.size(), 8u);
  // The hole's corners come first.
  const Loop *first = counts.face_list[0]->first_loop;
  const Point3 &corner = first->first_half_edge->start_vertex()->point->position;
  EXPECT_EQ(curved_face_fixture::distance(corner, Point3(1, 1, 0)), 0.0);
}

// Saves, runs the detach in a step of its own, checks it, rolls the step back and compares.
class FaceDetachTest : public ModelTest {};

// The square [0, 2] x [0, 1] of z = 0 as two unit squares sharing the edge x = 1, each a face of
// one shell; left first.
struct TwoSquares {
  BuiltBody sheet;
  Edge *shared = nullptr;
};

// The bottom row is a, b, c from left to right and the top row f, e, d. The shared edge runs up
// from b to e: the left loop follows it with sense 0, while the right loop comes down it from e to
// b and so needs sense 1. Both loops then run counter-clockwise, with the one edge object used by
// both.
TwoSquares two_squares() {
  using namespace curved_face_fixture;
  Vertex *a = vertex_at({0, 0, 0}), *b = vertex_at({1, 0, 0}), *c = vertex_at({2, 0, 0});
  Vertex *d = vertex_at({2, 1, 0}), *e = vertex_at({1, 1, 0}), *f = vertex_at({0, 1, 0});
  Edge *shared = line_edge(b, e);
  Loop *left = ring_loop({line_edge(a, b), shared, line_edge(e, f), line_edge(f, a)}, {0, 0, 0, 0}, nullptr);
  Loop *right = ring_loop({line_edge(b, c), line_edge(c, d), line_edge(d, e), shared}, {0, 0, 0, 1}, nullptr);
  const Point3 root(0, 0, 0);
  Face *left_face = new Face(left, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  Face *right_face = new Face(right, nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  return {body_of_faces({left_face, right_face}), shared};
}

// The face is the sole user of its four edges, so they have nothing left to belong to once it is
// detached. The body stays and takes them as a single wire, whose half-edges chain end to start in
// one ring.
TEST_F(FaceDetachTest, DetachingTheOnlyFaceLeavesItsEdgesAsOneClosedWire) {
  change_step_begin(0);
  const Point3 root(0, 0, 0);
  Face *face = new Face(curved_face_fixture::polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr),
                        nullptr, new PlaneSurface(&root, &g_z_axis), 0);
  Body *body = body_of_faces({face}).body;
  change_step_end(1, 0);
  const std::string before = saved_text(body);

  change_step_begin(0);
  face_detach_edges(face);
  EXPECT_EQ(body->first_region, nullptr) << "the shell and region go with their only face";
  ASSERT_NE(body->first_wire, nullptr);
  EXPECT_EQ(body->first_wire->next, nullptr);
  Wire *wire = body->first_wire;
  EXPECT_EQ(wire->body, body);
  ASSERT_TRUE(ring_is_closed(wire->first_half_edge));
  const std::vector<HalfEdge *> chain = ring_of(wire->first_half_edge);
  ASSERT_EQ(chain.size(), 4u);
  for (HalfEdge *member : chain) {
    EXPECT_EQ(member->wire(), wire);
    EXPECT_EQ(member->partner, nullptr);
    EXPECT_EQ(member->end_vertex(), member->next->start_vertex());
    // Two edges of the square meet at each corner, but the vertex lists just one of them; the
    // other is found by following the ring.
    EXPECT_EQ(member->start_vertex()->edge_count(), 1) << "a wire's vertex keeps one edge";
  }
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(body), before);
}

TEST_F(FaceDetachTest, DetachingOneOfTwoFacesKeepsTheOtherSoundAndItsOwnEdgesInTheShell) {
  change_step_begin(0);
  const TwoSquares model = two_squares();
  Body *body = model.sheet.body;
  change_step_end(1, 0);
  const std::string before = saved_text(body);

  change_step_begin(0);
  Face *left = model.sheet.faces[0];
  Face *right = model.sheet.faces[1];
  Shell *shell = right->shell;
  // The right square's three unshared edges, b to c, c to d and d to e, are collected before the
  // detach, because afterwards there is no right loop to walk.
  std::vector<HalfEdge *> own;
  for (HalfEdge *h : ring_of(right->first_loop->first_half_edge))
    if (h->edge != model.shared) own.push_back(h);
  face_detach_edges(right);

  const topology_construction::BodyCounts counts = count_body(body);
  EXPECT_EQ(counts.faces, 1);
  EXPECT_EQ(counts.face_list[0], left);
  EXPECT_EQ(left->shell, shell);
  EXPECT_TRUE(ring_is_closed(left->first_loop->first_half_edge));
  EXPECT_EQ(partner_count(model.shared), 1);
  // The shared edge keeps a single use, and its half-edge pointer has to lead to the left face's
  // loop. If it still led to the right one's, a walk starting from the edge would leave the
  // remaining face.
  EXPECT_EQ(model.shared->half_edge->loop(), left->first_loop);
  EXPECT_EQ(body->first_wire, nullptr) << "the chain meets the left square at both ends";
  // Since the three edges still touch the left square at b and e, their half-edges belong to the
  // shell that they were in and not to a wire of the body.
  for (HalfEdge *h : own) EXPECT_EQ(h->shell(), shell);
  // Both ends of the shared edge still list it or the left square's edge beside it.
  for (Vertex *end : {model.shared->start_vertex, model.shared->end_vertex}) {
    // A vertex need not list all its edges, so one edge of the left loop is enough. At b, either a
    // to b or the shared edge passes; a list holding just b to c would not lead back to the left
    // face.
    bool lists_left = false;
    for (int i = 0; i < end->edge_count(); ++i)
      for (HalfEdge *h : ring_of(left->first_loop->first_half_edge)) lists_left = lists_left || h->edge == end->edge(i);
    EXPECT_TRUE(lists_left);
  }
  change_step_end(0, 1);
  EXPECT_EQ(saved_text(body), before);
}

}  // namespace
