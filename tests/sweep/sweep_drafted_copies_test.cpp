/*
 * Checks the two copies a drafted sweep starts from: the path copy, lengthened until it can meet a
 * slanted end surface, and the far profile, moved by a transform and tied to its source through
 * link attributes. Path cases compare lengths against a worked formula. Profile cases walk source
 * and copy in step, checking positions, links and shared vertices. Both functions are also given
 * input that has no valid result and must raise a message. Copies are deleted by the tests once
 * checked.
 */
#include "sweep/sweep_drafted_copies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/edge_geometry.h"
#include "model/attributes/attribute.h"
#include "model/attributes/sweep_link_attribute.h"
#include "model/objects/outside_operations.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/wire.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_edge_copy.h"
#include "sweep/sweep_queries.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/raised_code.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace curved_face_fixture;
using namespace sweep_fixture;
using SweepDraftedCopiesTest = RolledBackStepTest;

// Searching by the link attribute's own type is what makes the downcast valid; callers assert that
// the result is not null before reading links.
SweepLinkAttribute *link_of(const ModelObject *owner) {
  return static_cast<SweepLinkAttribute *>(find_attribute_of_class(owner, g_type_sweep_link_attribute));
}

TEST_F(SweepDraftedCopiesTest, APathCopyIsLengthenedToReachAnObliqueEnd) {
  const UnitVector3 z(0, 0, 1);
  struct Case {
    const char *name;
    // Handed straight to sweep_prepare_path_copy. In these cases only a cleared square flag
    // lengthens the copy; a cleared perpendicular flag alone leaves it at 2.
    int perpendicular, square;
    UnitVector3 end_normal;
    double length;  // of the prepared copy
  };
  const double diagonal = 3.0;
  const UnitVector3 tilted(0.6, 0, 0.8);
  const Case cases[] = {
      {"square and perpendicular: as it is", 1, 1, z, 2.0},
      // diagonal |z x N| / (N . z) = 3 * 0.6 / 0.8
      {"an oblique end", 1, 0, tilted, 2.0 + diagonal * 0.6 / 0.8},
      {"aslant the profile, square at the end", 0, 1, z, 2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HalfEdge *copy = nullptr;
    sweep_half_edge_copy(&copy, path_line({0, 0, 0}, {0, 0, 2}), nullptr, 1);
    CurveDef *def = nullptr;
    EXPECT_EQ(sweep_prepare_path_copy(&copy, &def, diagonal, c.perpendicular, z, c.square, c.end_normal), 1);
    // Takes ownership at once, so the curve definition is freed even when an assertion leaves the
    // test early.
    std::unique_ptr<CurveDef> owned(def);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->kind(), CURVE_LINE);
    EXPECT_NEAR(point_distance(half_edge_start(copy), half_edge_end(copy)), c.length, 1e-12);
    // The curve handed back has to reach the new end as well, not just the edge's vertex.
    EXPECT_NE(owned->contains_point(&static_cast<const Point3 &>(half_edge_end(copy)), 1e-12, nullptr, nullptr), 0);
    delete_object_tree(copy);
  }
  // An end surface that holds the path's direction cannot be reached by lengthening.
  HalfEdge *copy = nullptr;
  sweep_half_edge_copy(&copy, path_line({0, 0, 0}, {0, 0, 2}), nullptr, 1);
  CurveDef *def = nullptr;
  // The normal (1, 0, 0) is square to the path, so N . z is 0 and the extension 3 * 1 / 0 has no
  // value.
  EXPECT_EQ(raised_code([&] { sweep_prepare_path_copy(&copy, &def, diagonal, 1, z, 0, UnitVector3(1, 0, 0)); }),
            MSG_SWEEP_MITRE_UNDEFINED);
  delete def;
}

TEST_F(SweepDraftedCopiesTest, TheFarCopyIsTheProfileMovedAndLinkedBackToIt) {
  HalfEdge *profile = polygon_loop({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, nullptr)->first_half_edge;
  const UnitVector3 z(0, 0, 1);
  Transform up;
  transform_make_translation(up, Vector3(0, 0, 3));
  struct Case {
    const char *name;
    int count, swept;
  };
  // Both cases use the same ring of four; sweeping three of them leaves a gap, which turns the
  // copy into an open chain.
  for (const Case &c : {Case{"closed ring", 4, 4}, Case{"open chain", 4, 3}}) {
    SCOPED_TRACE(c.name);
    Body *far = nullptr;
    // The 0.5 does not shift the copy: its ends are expected exactly 3 above the source, with no
    // sideways offset.
    sweep_copy_far_profile(profile, c.count, c.swept, &far, &up, 0.5, z);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(far->first_wire, nullptr);
    HalfEdge *copy = far->first_wire->first_half_edge;
    HalfEdge *source = profile;
    for (int i = 0; i < c.swept; ++i, source = source->next) {
      SCOPED_TRACE(i);
      EXPECT_EQ(copy->wire(), far->first_wire);
      const Point3 s = half_edge_start(source), e = half_edge_end(source);
      EXPECT_LT(point_distance(half_edge_start(copy), Point3(s.x, s.y, s.z + 3)), 1e-12);
      EXPECT_LT(point_distance(half_edge_end(copy), Point3(e.x, e.y, e.z + 3)), 1e-12);
      SweepLinkAttribute *edge_link = link_of(copy);
      ASSERT_NE(edge_link, nullptr);
      // An edge link keeps source and copy in slots 0 and 1, while a vertex link uses slots 2 and
      // 3, so readers must know which kind of owner they hold.
      EXPECT_EQ(edge_link->links[0], source);
      EXPECT_EQ(edge_link->links[1], copy);
      SweepLinkAttribute *vertex_link = link_of(copy->end_vertex());
      ASSERT_NE(vertex_link, nullptr);
      EXPECT_EQ(vertex_link->links[2], source->end_vertex());
      EXPECT_EQ(vertex_link->links[3], copy->end_vertex());
      // The copy advances only while another swept edge follows, so after the loop it still stands
      // on the last one for the closing checks.
      if (i + 1 < c.swept) {
        EXPECT_EQ(copy->next->start_vertex(), copy->end_vertex()) << "one vertex between neighbours";
        copy = copy->next;
      }
    }
    if (c.count == c.swept) {
      EXPECT_EQ(copy->next, far->first_wire->first_half_edge);
      EXPECT_EQ(copy->end_vertex(), copy->next->start_vertex());
    } else {
      // An open chain ends in half-edges that point to themselves, not in null, so a walk along
      // next must stop when it no longer moves.
      EXPECT_EQ(copy->next, copy);
      EXPECT_EQ(far->first_wire->first_half_edge->previous, far->first_wire->first_half_edge);
    }
    delete_object_tree(far);
  }
}

TEST_F(SweepDraftedCopiesTest, AnArcTheOffsetWouldInvertIsRefusedBeforeAnythingIsCopied) {
  const UnitVector3 z(0, 0, 1);
  HalfEdge *circle = profile_circle({0, 0, 0}, z, Vector3(1, 0, 0));
  Transform up;
  transform_make_translation(up, Vector3(0, 0, 3));
  Body *far = nullptr;
  // The circle has radius 1, so an offset of -1.5 would leave -0.5, whereas the -0.5 used below
  // leaves a valid 0.5.
  EXPECT_EQ(raised_code([&] { sweep_copy_far_profile(circle, 1, 1, &far, &up, -1.5, z); }), MSG_SWEEP_DRAFT_FAILED);
  EXPECT_EQ(far, nullptr);
  // The same circle is swept again after the refusal, which shows that the failed call left the
  // profile usable.
  sweep_copy_far_profile(circle, 1, 1, &far, &up, -0.5, z);
  ASSERT_NE(far, nullptr);
  HalfEdge *copy = far->first_wire->first_half_edge;
  // A lone closed edge forms a ring of one with a single vertex at both ends. Here next pointing
  // to itself means closed, unlike at the end of an open chain, and the shared vertex tells them
  // apart.
  EXPECT_EQ(copy->next, copy);
  EXPECT_EQ(copy->start_vertex(), copy->end_vertex());
  delete_object_tree(far);
}

}  // namespace
