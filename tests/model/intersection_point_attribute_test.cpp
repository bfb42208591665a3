/*
 * Checks that the global list g_intersection_point_attrs follows the attributes that are live, and
 * what becomes of their hits. The tests drive this with change steps: change_step_end(1, 0) keeps
 * a step, and change_step_end(0, 1) rolls it back at once, after which the list and the fields are
 * compared with their earlier state.
 */
#include "model/intersection_point_attribute.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/change_record.h"
#include "model/change_step.h"
#include "model/curve_curve_hit.h"
#include "model/edge.h"
#include "model/face.h"
#include "tests/model/test_widget.h"

namespace {

// The list is global, so entries left by one test would show up in the next if they were not
// cleared here.
class IntersectionPointAttributeTest : public ModelTest {
 protected:
  void TearDown() override {
    g_intersection_point_attrs.clear();
    ModelTest::TearDown();
  }
};

// Walks with the list's own cursor, which is why it rewinds first. Calling it in the middle of
// another walk would move that walk's position.
std::vector<ModelObject *> live_attributes() {
  std::vector<ModelObject *> live;
  g_intersection_point_attrs.rewind();
  for (ModelObject *object = g_intersection_point_attrs.next(); object != nullptr;
       object = g_intersection_point_attrs.next())
    live.push_back(object);
  return live;
}

TEST_F(IntersectionPointAttributeTest, LiveListFollowsCreationLossAndRollBack) {
  change_step_begin(0);
  // The edge and face get a kept step of their own, so rolling back the next step undoes just the
  // attribute.
  Edge *edge = new Edge(nullptr, nullptr, nullptr, 0);
  Face *face = new Face();
  change_step_end(1, 0);

  change_step_begin(0);
  auto *undone = new IntersectionPointAttribute(edge, face, nullptr, 0.0, 1.0);
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{undone});
  EXPECT_EQ(undone->owner_is_edge, 1);
  change_step_end(0, 1);
  EXPECT_TRUE(live_attributes().empty()) << "rolling back its creation takes it out";

  change_step_begin(0);
  auto *kept = new IntersectionPointAttribute(face, edge, nullptr, 0.0, 1.0);
  EXPECT_EQ(kept->owner_is_edge, 0);
  change_step_end(1, 0);
  change_step_begin(0);
  // The attribute leaves the list at once, not when the step ends.
  kept->lose();
  EXPECT_TRUE(live_attributes().empty());
  change_step_end(0, 1);
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{kept}) << "rolling back its loss puts it back";
  change_step_begin(0);
  kept->lose();
  change_step_end(1, 0);
}

TEST_F(IntersectionPointAttributeTest, RollBackOfAChangeKeepsTheCurrentHitsAndBackupsStayOut) {
  change_step_begin(0);
  Face *face = new Face();
  CurveCurveHit *first = CurveCurveHit::new_hit(nullptr, face, nullptr);
  auto *attribute = new IntersectionPointAttribute(face, nullptr, first, 0.0, 1.0);
  change_step_end(1, 0);

  change_step_begin(0);
  // The backup must come before the fields are changed, since the roll-back restores from it.
  // start_param goes from 0.25 back to 0.0, but hits is left out of the restore and stays at
  // later.
  attribute->backup();
  ASSERT_NE(attribute->change_record, nullptr);
  CurveCurveHit *later = CurveCurveHit::new_hit(first, face, nullptr);
  attribute->hits = later;
  attribute->start_param = 0.25;
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{attribute}) << "the backup is not listed";
  change_step_end(0, 1);
  EXPECT_EQ(attribute->start_param, 0.0);
  EXPECT_EQ(attribute->hits, later) << "the hits survive the roll-back";
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{attribute});

  // A face's attribute does not own its hits.
  change_step_begin(0);
  attribute->lose();
  change_step_end(1, 0);
  // Beginning another step commits the one with the loss, so the hits are freed after the
  // attribute is done with.
  change_step_begin(0);
  change_step_end(1, 0);
  CurveCurveHit::free_hit(later);
  CurveCurveHit::free_hit(first);
}

TEST_F(IntersectionPointAttributeTest, FlushAllLosesEveryLiveAttribute) {
  IntersectionPointAttribute::flush_all();
  EXPECT_TRUE(live_attributes().empty());
  change_step_begin(0);
  Edge *edge = new Edge(nullptr, nullptr, nullptr, 0);
  std::vector<IntersectionPointAttribute *> made;
  for (int i = 0; i < 4; ++i)
    made.push_back(
        new IntersectionPointAttribute(edge, nullptr, CurveCurveHit::new_hit(nullptr, edge, nullptr), 0.0, 1.0));
  change_step_end(1, 0);
  change_step_begin(0);
  // One attribute is already lost, so flush_all finds three on the list. Afterwards all four must
  // have a deletion record.
  made[1]->lose();
  IntersectionPointAttribute::flush_all();
  EXPECT_TRUE(live_attributes().empty());
  EXPECT_EQ(g_intersection_point_attrs.count(), 0);
  // Made in an earlier step, so each stays as a record of its loss until this step is done.
  for (IntersectionPointAttribute *attribute : made) {
    ASSERT_NE(attribute->change_record, nullptr);
    EXPECT_EQ(attribute->change_record->kind(), CHANGE_DELETED);
  }
  change_step_end(1, 0);
}

TEST_F(IntersectionPointAttributeTest, ReleasedHitDropsItsEntities) {
  change_step_begin(0);
  Edge *edge = new Edge(nullptr, nullptr, nullptr, 0);
  CurveCurveHit *hit = CurveCurveHit::new_hit(nullptr, edge, nullptr);
  EXPECT_EQ(hit->relation, 0);
  EXPECT_EQ(hit->vertex, nullptr);
  // An edge serves as the face here because release only has to clear the pointer. The hit itself
  // stays allocated until free_hit.
  hit->face = edge;
  hit->release();
  EXPECT_EQ(hit->edge, nullptr);
  EXPECT_EQ(hit->face, nullptr);
  CurveCurveHit::free_hit(hit);
  change_step_end(1, 0);
}

}  // namespace
