/*
 * Checks how the code of a coincident pair of faces is passed on to wire edges lying along both,
 * and how a curve attribute is looked up by its partner face. Each wire edge has its own
 * half-edges paired with the B face and a second ring paired with the A face.
 * bi_transfer_pair_codes matches the half-edges of the two sides, writes the code to both pair
 * attributes and makes them partners. A further face on the A ring may take a changed code only if
 * it too is in a recorded pair with the B face.
 */
#include "operations/boolean/body_intersect/bi_face_pair.h"

#include <gtest/gtest.h>

#include "model/attributes/intersection_curve_attribute.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/boolean/body_intersect/bi_shell_relations.h"
#include "runtime/messages/message_codes.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"
#include "tests/operations/boolean/body_intersect/bi_wire_inspect.h"
#include "tests/support/raised_code.h"

namespace {

using namespace bi_driver_fixture;
using BiFacePairTest = RolledBackStepTest;

PairAttribute *pair_of(HalfEdge *h) { return bi_pair_attribute(h); }

// Faces of the same orientation match half-edges of equal sense; with opposite orientation sense 0
// of the A ring goes with sense 1 of the own ring, and the other way round.
TEST_F(BiFacePairTest, TheWireHalfEdgesAlongBothFacesOfACoincidentPairTakeItsCode) {
  struct Case {
    const char *name;
    int mode;
    int matched_sense;  // the sense of the own half-edge that pairs with the A ring's sense-0 one
  } cases[] = {{"same orientation", BI_COINCIDENT_SAME, 0}, {"opposite orientation", BI_COINCIDENT_OPPOSITE, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Face *face_a = bottom_face(block_body({0, 0, 0}, {1, 1, 1}));
    Face *face_b = bottom_face(block_body({0, 0, 0}, {1, 1, 1}));
    Face *elsewhere = bottom_face(block_body({5, 0, 0}, {6, 1, 1}));
    Vertex *v0 = wire_vertex({0.2, 0.2, 0}), *v1 = wire_vertex({0.6, 0.2, 0});
    WireEdge w = wire_edge(v0, v1, face_a, face_b);
    // A wire edge of another pair is left alone.
    WireEdge other = wire_edge(wire_vertex({5.2, 0.2, 0}), wire_vertex({5.6, 0.2, 0}), elsewhere, face_b);
    bi_transfer_pair_codes(w.edge, face_a, face_b, nullptr, c.mode);
    // This edge shares face_b but its A ring lies on another face, so matching on one face of the
    // pair would be too little.
    bi_transfer_pair_codes(other.edge, face_a, face_b, nullptr, c.mode);
    for (int sense = 0; sense < 2; ++sense) {
      PairAttribute *a_side = pair_of(w.a_ring[sense]);
      PairAttribute *b_side = pair_of(w.own[sense == 0 ? c.matched_sense : 1 - c.matched_sense]);
      EXPECT_EQ(a_side->relation, c.mode);
      EXPECT_EQ(b_side->relation, c.mode);
      EXPECT_EQ(a_side->partner, b_side);
      EXPECT_EQ(b_side->partner, a_side);
      EXPECT_EQ(pair_of(other.a_ring[sense])->relation, 0);
      EXPECT_EQ(pair_of(other.own[sense])->partner, nullptr);
    }
  }
}

TEST_F(BiFacePairTest, ACodeThatWouldChangeOnAFaceOfNoCoincidentPairRaises42) {
  struct Case {
    const char *name;
    bool other_face_paired;
    int code;
  } cases[] = {{"the other face is paired", true, 0}, {"the other face is not", false, MSG_FACE_CODE_WITHOUT_PARTNER}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a run of its own, so the pair pushed in the first must not be there in the
    // second.
    BodyIntersectRunScope run;
    Body *block = block_body({0, 0, 0}, {1, 1, 1});
    Face *face_a = bottom_face(block);
    Face *front = bi_wire_inspect::face_on_plane(block, 1, 0.0);
    Face *face_b = bottom_face(block_body({0, 0, 0}, {1, 1, 1}));
    // Along the block's edge between its bottom and front faces: the A ring names both.
    WireEdge w = wire_edge(wire_vertex({0.2, 0, 0}), wire_vertex({0.6, 0, 0}), face_a, face_b);
    pair_of(w.a_ring[1])->set_entity(front);
    // The relation expected for the front face's half-edge is computed here, before the transfer,
    // and compared with the result below.
    const int side = bi_point_face_relation(w.a_ring[1], nullptr, w.own[0], nullptr);
    // Both A half-edges carry the other side, so the front face's code must change.
    for (HalfEdge *h : w.a_ring) pair_of(h)->set_relation(3 - side);
    if (c.other_face_paired) bi_face_pair_push(front, face_b, BI_COINCIDENT_SAME);
    EXPECT_EQ(raised_code([&] { bi_transfer_pair_codes(w.edge, face_a, face_b, nullptr, BI_COINCIDENT_SAME); }),
              c.code);
    if (c.code == 0) {
      // The half-edge on the front face takes its computed side, while the one on face_a takes the
      // code of the pair.
      EXPECT_EQ(pair_of(w.a_ring[1])->relation, side);
      EXPECT_EQ(pair_of(w.a_ring[0])->relation, BI_COINCIDENT_SAME);
    }
  }
}

TEST_F(BiFacePairTest, ACurveAttributeIsFoundByItsPartner) {
  Face *face = bottom_face(block_body({0, 0, 0}, {1, 1, 1}));
  Face *partner = bottom_face(block_body({0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(face_pair_curve_attribute(face, partner), nullptr);
  auto *marked = new IntersectionCurveAttribute(face, nullptr, nullptr);
  auto *paired = new IntersectionCurveAttribute(face, partner, nullptr);
  EXPECT_EQ(face_pair_curve_attribute(face, partner), paired);
  // A null partner is matched exactly and is no wildcard: the attribute without partner is found
  // although the paired one sits on the same face.
  EXPECT_EQ(face_pair_curve_attribute(face, nullptr), marked);
  // The search goes through the first face's attributes only, so swapping the two faces finds
  // nothing.
  EXPECT_EQ(face_pair_curve_attribute(partner, face), nullptr);
}

}  // namespace
