/*
 * Builds pairs of solids whose intersection curves can be worked out by hand, runs body_intersect
 * on them and inspects the wire body that comes back. The first argument plays A and the second B,
 * and the result lies in B's frame. It is read through its wires and edges, through the attributes
 * that name the faces and edges a curve came from, and through the shell relations it carries for
 * both inputs. The roll-back test at the end opens and closes its own steps, because its bodies
 * must outlive the failed runs.
 */
#include "operations/boolean/body_intersect/body_intersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/attributes/intersection_curve_attribute.h"
#include "model/objects/change_step.h"
#include "model/topology/shell_relation.h"
#include "operations/boolean/body_intersect/bi_face_pair.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/named_option.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_wire_inspect.h"
#include "tests/operations/saved_model_text.h"
#include "tests/support/raised_code.h"

namespace {

using namespace bi_wire_inspect;
using BodyIntersectTest = RolledBackStepTest;

// The overlap is the unit cube from 1 to 2 on each axis. A face of A at 2 crosses a face of B at 1
// when the two stand on different axes, which gives 3 * 2 = 6 pairs, each with one edge of length
// 1. Faces on the same axis are parallel and add nothing.
TEST_F(BodyIntersectTest, OverlappingBlocksMeetInOneClosedWireOfSixEdges) {
  Body *a = block_body({0, 0, 0}, {2, 2, 2});
  Body *b = block_body({1, 1, 1}, {3, 3, 3});
  Body *wire_body = body_intersect(a, b);
  ASSERT_NE(wire_body, nullptr);
  const std::vector<Wire *> wires = wires_of(wire_body);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_TRUE(topology_construction::ring_is_closed(wires[0]->first_half_edge));
  const std::vector<Edge *> edges = edges_of(wires[0]);
  ASSERT_EQ(edges.size(), 6u);
  double length = 0.0;
  for (Edge *edge : edges) {
    length += edge_length(edge);
    EXPECT_NEAR(edge_length(edge), distance(*edge->start_position(), *edge->end_position()), CLOSE)
        << "every edge is straight";
    auto *ring = system_attribute<RingAttribute>(edge, g_type_ring_attribute);
    ASSERT_NE(ring, nullptr);
    // The order is the reverse of the arguments: entity_a belongs to the second body and entity_b
    // to the first. The vertex attributes checked further down keep the same order.
    EXPECT_TRUE(is_face_of(ring->entity_a, b)) << "the first side is a face of B";
    EXPECT_TRUE(is_face_of(ring->entity_b, a)) << "the second side is a face of A";
  }
  EXPECT_NEAR(length, 6.0, CLOSE);
  // Across each edge one side of each face lies in the other block and one outside: the two
  // half-edges on a face carry the two side codes.
  for (Edge *edge : edges) {
    auto *ring = system_attribute<RingAttribute>(edge, g_type_ring_attribute);
    // The edge's own half-edge and the one held by its ring attribute start two separate partner
    // chains, so both have to be walked to see all the codes.
    for (HalfEdge *first : {edge->half_edge, ring->half_edges}) {
      std::vector<int> codes;
      HalfEdge *h = first;
      // A chain may end in null or come back to its first half-edge. The guard stops after 8
      // steps, so a chain that closes somewhere else fails the comparison instead of hanging the
      // test.
      for (int guard = 0; h != nullptr && guard < 8; ++guard) {
        codes.push_back(system_attribute<PairAttribute>(h, g_type_pair_attribute)->relation);
        h = h->partner;
        if (h == first) break;
      }
      // The order round the chain is not part of the contract, so the codes are sorted before they
      // are compared.
      std::sort(codes.begin(), codes.end());
      EXPECT_EQ(codes, (std::vector<int>{SHELL_RELATION_FIRST_SIDE, SHELL_RELATION_SECOND_SIDE}));
    }
  }
  // The corners are listed in order round the wire, and each differs from the next in one
  // coordinate by 1. The two corners of the overlap cube that are absent are (1, 1, 1), B's corner
  // inside A, and (2, 2, 2), A's corner inside B.
  const std::vector<Point3> corners = {{2, 1, 1}, {2, 1, 2}, {1, 1, 2}, {1, 2, 2}, {1, 2, 1}, {2, 2, 1}};
  const std::vector<Vertex *> vertices = vertices_of(edges);
  ASSERT_EQ(vertices.size(), corners.size());
  for (const Point3 &corner : corners) {
    SCOPED_TRACE(std::to_string(corner.x) + " " + std::to_string(corner.y) + " " + std::to_string(corner.z));
    auto at = std::find_if(vertices.begin(), vertices.end(),
                           [&](Vertex *v) { return distance(v->point->position, corner) < CLOSE; });
    ASSERT_NE(at, vertices.end());
    auto *sides = system_attribute<IntersectionVertexAttribute>(*at, g_type_intersection_vertex_attribute);
    ASSERT_NE(sides, nullptr);
    // Each corner lies on one block's edge and inside a face of the other.
    const bool on_b = is_edge_of(sides->side_a.entity, b);
    // The corner (2, 1, 1) lies on B's edge y = 1, z = 1 and inside A's face x = 2, so only on_b
    // holds. At (2, 1, 2) it is A's edge x = 2, z = 2 that passes through B's face y = 1, so only
    // on_a holds.
    const bool on_a = is_edge_of(sides->side_b.entity, a);
    EXPECT_NE(on_a, on_b);
    const Edge *model_edge = static_cast<const Edge *>(on_b ? sides->side_a.entity : sides->side_b.entity);
    EXPECT_LT(distance_to_edge(corner, model_edge), CLOSE);
  }
  for (Body *body : {a, b}) {
    const ShellRelation *relation = relation_of(wire_body, first_shell(body));
    ASSERT_NE(relation, nullptr);
    // A shell that the wire runs over lies partly inside and partly outside the other body, so no
    // single side code could describe it.
    EXPECT_EQ(relation->relation, SHELL_RELATION_UNSET) << "a shell met by the wire";
  }
  expect_no_hits_left({a, b});
}

// The face x = 1 of A has its normal along +x and that of B along -x, hence the opposite code.
// Other pairs may carry other codes, so the test asks for at least one such pair and checks that
// the coincidence is recorded on its partner too.
TEST_F(BodyIntersectTest, BlocksSharingAFaceLieInACoincidentPairOfOppositeOrientation) {
  Body *a = block_body({0, 0, 0}, {1, 1, 1});
  Body *b = block_body({1, 0, 0}, {2, 1, 1});
  Body *wire_body = body_intersect(a, b);
  ASSERT_NE(wire_body, nullptr);
  const std::vector<PairAttribute *> pairs = wire_pairs(wire_body);
  ASSERT_FALSE(pairs.empty());
  int opposite = 0;
  for (PairAttribute *pair : pairs)
    if (pair->relation == SHELL_RELATION_COINCIDENT_OPPOSITE) {
      ++opposite;
      ASSERT_NE(pair->partner, nullptr);
      EXPECT_EQ(pair->partner->relation, SHELL_RELATION_COINCIDENT_OPPOSITE);
    }
  EXPECT_GT(opposite, 0);
  expect_no_hits_left({a, b});
}

TEST_F(BodyIntersectTest, APlacedBodyGivesTheWireOfTheBodiesMovedByHand) {
  const Transform shift = translation(1, 1, 1);
  Body *by_hand = body_intersect(block_body({0, 0, 0}, {2, 2, 2}), block_body({1, 1, 1}, {3, 3, 3}));
  ASSERT_NE(by_hand, nullptr);
  // Neither body carries a transform in this reference run, so its points are world coordinates
  // and serve all three cases.
  const WireSummary expected = summary_of(by_hand);
  struct Case {
    const char *name;
    bool place_a, place_b;
  } cases[] = {{"A placed", true, false}, {"B placed", false, true}, {"both placed", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each placed block is built one step short of its place, and the shift makes it up.
    Body *a = c.place_a ? block_body({-1, -1, -1}, {1, 1, 1}) : block_body({0, 0, 0}, {2, 2, 2});
    Body *b = c.place_b ? block_body({0, 0, 0}, {2, 2, 2}) : block_body({1, 1, 1}, {3, 3, 3});
    if (c.place_a) body_apply_transform(a, &shift);
    if (c.place_b) body_apply_transform(b, &shift);
    Body *wire_body = body_intersect(a, b);
    ASSERT_NE(wire_body, nullptr);
    // With B placed, the world corner (2, 1, 1) is (1, 0, 0) in B's own frame. The points compared
    // below can therefore agree only when the summary takes the wire body's transform into
    // account.
    EXPECT_EQ(wire_body->transform != nullptr, c.place_b) << "the wire body lies in B's frame";
    const WireSummary got = summary_of(wire_body);
    EXPECT_EQ(got.edges, expected.edges);
    EXPECT_NEAR(got.length, expected.length, CLOSE);
    // Equal counts are required first, because the search below only shows that each expected
    // point is present. Together they compare the two sets without relying on their order.
    ASSERT_EQ(got.points.size(), expected.points.size());
    for (const Point3 &p : expected.points)
      EXPECT_TRUE(std::any_of(got.points.begin(), got.points.end(),
                              [&](const Point3 &q) { return distance(p, q) < CLOSE; }));
  }
}

TEST_F(BodyIntersectTest, CurvesKeptOnAFaceForItsPartnerAreUsedOnce) {
  struct Case {
    const char *name;
    bool on_b;      // kept on B's face for A's, else on A's face for B's
    bool place_a;   // A is placed, so that curves kept on B's face are not used
    bool consumed;
  } cases[] = {{"on the face of A", false, false, true},
               {"on the face of B, its codes exchanged", true, false, true},
               {"on the face of B with A placed", true, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Transform shift = translation(1, 1, 1);
    Body *a = c.place_a ? block_body({-1, -1, -1}, {1, 1, 1}) : block_body({0, 0, 0}, {2, 2, 2});
    if (c.place_a) body_apply_transform(a, &shift);
    Body *b = block_body({1, 1, 1}, {3, 3, 3});
    // The plane is looked up in A's own coordinates. A placed A is built from -1 to 1, so its face
    // at 1 comes to 1 + 1 = 2 after the shift.
    Face *face_a = face_on_plane(a, 0, c.place_a ? 1.0 : 2.0);  // x = 2 in B's frame
    Face *face_b = face_on_plane(b, 1, 1.0);                    // y = 1
    ASSERT_NE(face_a, nullptr);
    ASSERT_NE(face_b, nullptr);
    Face *holder = c.on_b ? face_b : face_a;
    Face *partner = c.on_b ? face_a : face_b;
    if (c.place_a) {
      // Curves for the unplaced faces: wrong for the placed A, so using them would show.
      Body *unplaced = block_body({0, 0, 0}, {2, 2, 2});
      new IntersectionCurveAttribute(holder, partner, surface_curves(face_b, face_on_plane(unplaced, 0, 2.0)));
    } else {
      // The curves are computed with the holder first, so the side codes follow the holder. When
      // the holder is B's face they stand the other way round from a run that takes A first.
      new IntersectionCurveAttribute(holder, partner, surface_curves(holder, partner));
    }
    Body *wire_body = body_intersect(a, b);
    ASSERT_NE(wire_body, nullptr);
    // Kept curves that a run has used are taken off the face, so a missing attribute is the sign
    // of consumption. The length below must be 6 either way.
    EXPECT_EQ(face_pair_curve_attribute(holder, partner) == nullptr, c.consumed);
    const std::vector<Wire *> wires = wires_of(wire_body);
    ASSERT_EQ(wires.size(), 1u);
    double length = 0.0;
    for (Edge *edge : edges_of(wires[0])) length += edge_length(edge);
    EXPECT_NEAR(length, 6.0, CLOSE) << "the same wire as from the surfaces' own intersection";
  }
}

// The option counts as on at the value 1 alone: 2 behaves like 0 or like no option at all. While
// it is on, unmarked bodies give no wire, and marking the faces of A is enough to bring back the
// whole wire although B stays unmarked.
TEST_F(BodyIntersectTest, OnlyMarkedFacesAreIntersectedWhileTheOptionIsOn) {
  struct Case {
    const char *name;
    int registered;  // 0: not registered
    int value;
    bool mark_a;  // every face of A carries a curve attribute without partner
    size_t wires;
  } cases[] = {
      {"not registered", 0, 0, false, 1},
      {"off", 1, 0, false, 1},
      {"an integer, not a switch", 1, 2, false, 1},
      {"on", 1, 1, false, 0},
      {"on, A marked", 1, 1, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NamedOption> option;
    // The option object lives for one pass of the loop, so each case starts without the setting of
    // the one before it.
    if (c.registered != 0) option = std::make_unique<NamedOption>("opt_bi_marked_faces_only", c.value);
    Body *a = block_body({0, 0, 0}, {2, 2, 2});
    Body *b = block_body({1, 1, 1}, {3, 3, 3});
    if (c.mark_a)
      for (Face *face : faces_of(a)) new IntersectionCurveAttribute(face, nullptr, nullptr);
    Body *wire_body = body_intersect(a, b);
    // A null result and a wire body without wires both count as 0, so the case with the option on
    // accepts either.
    EXPECT_EQ(wire_body == nullptr ? 0u : wires_of(wire_body).size(), c.wires);
  }
}

TEST_F(BodyIntersectTest, AFaceWithoutSurfaceIsSkippedWithAWarning) {
  Body *a = block_body({0, 0, 0}, {2, 2, 2});
  Body *b = block_body({1, 1, 1}, {3, 3, 3});
  for (Face *face : faces_of(a)) {
    Box3 box;
    face_box(&box, face, nullptr);
    // The face x = 2 has its low x at 2. The face x = 0 and the four faces that run from 0 to 2
    // have theirs at 0, so 1.5 separates the one from the rest.
    if (box.x.low > 1.5) face->set_surface(nullptr);  // the face x = 2
  }
  // The list is emptied first, so that a warning found afterwards must come from this run.
  clear_warnings();
  Body *wire_body = nullptr;
  EXPECT_EQ(raised_code([&] { wire_body = body_intersect(a, b); }), 0);
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  EXPECT_TRUE(std::find(codes, codes + count, MSG_BOOL_FACE_WITHOUT_SURFACE) != codes + count);
  clear_warnings();
  expect_no_hits_left({a, b});
  // The two edges of the full result that lie on x = 2 came from that face's pairs.
  ASSERT_NE(wire_body, nullptr);
  // The dropped edges are (2, 1, 1) to (2, 1, 2) and (2, 2, 1) to (2, 1, 1). Both ends must be at
  // x = 2 for an edge to count, since a remaining edge may still end on that plane.
  for (Wire *wire : wires_of(wire_body))
    for (Edge *edge : edges_of(wire))
      EXPECT_FALSE(std::fabs(edge->start_position()->x - 2.0) < CLOSE &&
                   std::fabs(edge->end_position()->x - 2.0) < CLOSE);
}

TEST_F(BodyIntersectTest, ACylinderOutThroughABlocksSideMeetsItInOneLoop) {
  // The cylinder of radius 1 about the vertical through (offset, 0) leaves the block [-2, 2]^2 x
  // [0, 2] through its side x = 2: two arcs on the floor and roof, two lines down that side.
  for (double offset : {2.0, 1.5, 1.25})
    for (bool cylinder_first : {true, false}) {
      SCOPED_TRACE(std::to_string(offset) + (cylinder_first ? ", cylinder first" : ", block first"));
      Body *block = block_body({-2, -2, 0}, {2, 2, 2});
      Body *cylinder = body_of_faces(cylinder_build(1.0, 4.0)).body;
      move_by_hand(cylinder, translation(offset, 0, -1));
      Body *wire_body = cylinder_first ? body_intersect(cylinder, block) : body_intersect(block, cylinder);
      ASSERT_NE(wire_body, nullptr);
      const std::vector<Wire *> wires = wires_of(wire_body);
      ASSERT_EQ(wires.size(), 1u);
      const std::vector<Edge *> edges = edges_of(wires[0]);
      EXPECT_EQ(edges.size(), 4u);
      EXPECT_TRUE(topology_construction::ring_is_closed(wires[0]->first_half_edge));
      double length = 0.0;
      for (Edge *edge : edges) length += edge_length(edge);
      // The part of the circle beyond x = 2 spans an angle of 2 * acos(2 - offset). For offset 2
      // that is PI, which leaves an arc of PI and a wire of 2 * PI + 4; for offset 1.5 it is 2 *
      // PI / 3, which leaves 4 * PI / 3.
      const double arc = 2.0 * PI - 2.0 * std::acos(2.0 - offset);
      EXPECT_NEAR(length, 2.0 * arc + 2.0 * 2.0, 1e-6);
      expect_no_hits_left({block, cylinder});
    }
}

// Contact without overlap still gives edges where the boundary of one block lies on the other. For
// the block in A's corner, the three edges that meet at (0.5, 0.5, 0.5) run inside A and are left
// out, so 12 - 3 = 9 edges of 0.5 make 4.5. A touch at a single corner makes no edge, and both
// shells are then classified as outside.
TEST_F(BodyIntersectTest, BlocksInContactMeetAlongTheirCommonBoundary) {
  struct Case {
    const char *name;
    Point3 b_lo, b_hi;
    size_t edges;
    double length;
    int shell_code;  // of both shells
  } cases[] = {
      {"sharing a face", {1, 0, 0}, {2, 1, 1}, 4, 4.0, SHELL_RELATION_UNSET},
      {"a face on part of a face", {1, 0.25, 0.25}, {2, 0.75, 0.75}, 4, 2.0, SHELL_RELATION_UNSET},
      {"along an edge", {1, 1, 0}, {2, 2, 1}, 1, 1.0, SHELL_RELATION_UNSET},
      {"at a corner", {1, 1, 1}, {2, 2, 2}, 0, 0.0, SHELL_RELATION_SECOND_SIDE},
      {"identical", {0, 0, 0}, {1, 1, 1}, 12, 12.0, SHELL_RELATION_UNSET},
      {"in A's corner", {0, 0, 0}, {0.5, 0.5, 0.5}, 9, 4.5, SHELL_RELATION_UNSET},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *a = block_body({0, 0, 0}, {1, 1, 1});
    Body *b = block_body(c.b_lo, c.b_hi);
    Body *wire_body = body_intersect(a, b);
    ASSERT_NE(wire_body, nullptr);
    size_t edges = 0;
    double length = 0.0;
    for (Wire *wire : wires_of(wire_body))
      for (Edge *edge : edges_of(wire)) {
        ++edges;
        length += edge_length(edge);
        auto *ring = system_attribute<RingAttribute>(edge, g_type_ring_attribute);
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(is_edge_of(ring->entity_a, b) || is_edge_of(ring->entity_b, a))
            << "a contact runs along an edge of one body at least";
      }
    EXPECT_EQ(edges, c.edges);
    EXPECT_NEAR(length, c.length, CLOSE);
    for (Body *body : {a, b}) {
      const ShellRelation *relation = relation_of(wire_body, first_shell(body));
      ASSERT_NE(relation, nullptr);
      EXPECT_EQ(relation->relation, c.shell_code);
    }
    expect_no_hits_left({a, b});
  }
}

// Raises at the chosen checkpoint: an error in the middle of a run, after hits were kept.
int g_checkpoints_left = 0;
constexpr int FORCED_CODE = MSG_BOOL_HIT_CODE_DISCONTINUOUS;
int failing_checkpoint() {
  // The counter is lowered before the test, so a start value of 4 raises at the fourth checkpoint.
  // Later calls take it below zero, and it does not raise again until it is reset.
  if (--g_checkpoints_left == 0) raise_error(FORCED_CODE);
  return 0;
}

using BodyIntersectRollBackTest = ModelTest;

TEST_F(BodyIntersectRollBackTest, AFailedRunRolledBackLeavesBothBodiesAsTheyWere) {
  change_step_begin(0);
  Body *a = block_body({0, 0, 0}, {2, 2, 2});
  Body *b = block_body({1, 1, 1}, {3, 3, 3});
  // The bodies are kept in a step of their own. If they were built in the step that fails, rolling
  // it back would remove them as well.
  change_step_end(1, 0);
  const std::string before_a = saved_text(a), before_b = saved_text(b);
  for (int failing_at : {1, 4, 12}) {
    SCOPED_TRACE(failing_at);
    change_step_begin(0);
    g_checkpoints_left = failing_at;
    CheckpointCallback previous = set_checkpoint_callback(failing_checkpoint);
    const int code = raised_code([&] { body_intersect(a, b); });
    // The error is caught inside raised_code, so this line is reached after a failure too. The
    // callback must be gone before the step is closed and before the last run, which has to
    // finish.
    set_checkpoint_callback(previous);
    change_step_end(0, 1);
    EXPECT_EQ(code, FORCED_CODE);
    expect_no_hits_left({a, b});
    // The saved text is compared after the roll-back, so it would show a leftover attribute as
    // well as changed topology.
    EXPECT_EQ(saved_text(a), before_a);
    EXPECT_EQ(saved_text(b), before_b);
  }
  // A run after the failed ones starts afresh.
  change_step_begin(0);
  Body *wire_body = body_intersect(a, b);
  ASSERT_NE(wire_body, nullptr);
  EXPECT_EQ(wires_of(wire_body).size(), 1u);
  expect_no_hits_left({a, b});
  change_step_end(0, 1);
}

}  // namespace
