/*
 * Checks two things about IntersectionPointAttribute: the global list of live attributes and the
 * ownership of hits. An attribute enters the list when it is made and leaves it when it is lost, a
 * roll-back reverses either, and backups stay out. On an edge the attribute owns its hits and
 * their points, while on a face the hits remain the caller's to free. The helper live_attributes
 * reads the list, and pool counts show which points have gone back.
 */
#include "model/attributes/intersection_point_attribute.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/attributes/curve_curve_hit.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/topology_walk.h"
#include "runtime/values/intersection_point.h"
#include "tests/model/objects/test_widget.h"
#include "tests/runtime/output_capture.h"

namespace {

class IntersectionPointAttributeTest : public ModelTest {
 protected:
  void TearDown() override {
    // The list is global, so an attribute left in it would turn up in the next test's
    // expectations.
    g_intersection_point_attrs.clear();
    ModelTest::TearDown();
  }
};

std::vector<ModelObject *> live_attributes() {
  std::vector<ModelObject *> live;
  // The list keeps its own reading position, so it is rewound first; a second reader inside the
  // loop would disturb this one.
  g_intersection_point_attrs.rewind();
  for (ModelObject *object = g_intersection_point_attrs.next(); object != nullptr;
       object = g_intersection_point_attrs.next())
    live.push_back(object);
  return live;
}

TEST_F(IntersectionPointAttributeTest, LiveListFollowsCreationLossAndRollBack) {
  change_step_begin(0);
  // Edge and face are committed first, so that rolling back the next step removes only the
  // attribute.
  Edge *edge = new Edge(nullptr, nullptr, nullptr, 0);
  Face *face = new Face();
  change_step_end(1, 0);

  change_step_begin(0);
  auto *undone = new IntersectionPointAttribute(edge, face, nullptr, 0.0, 1.0);
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{undone});
  // The flag follows the type of the owner, the first argument: 1 for an edge here, 0 for the face
  // below.
  EXPECT_EQ(undone->owner_is_edge, 1);
  change_step_end(0, 1);
  EXPECT_TRUE(live_attributes().empty()) << "rolling back its creation takes it out";

  change_step_begin(0);
  auto *kept = new IntersectionPointAttribute(face, edge, nullptr, 0.0, 1.0);
  EXPECT_EQ(kept->owner_is_edge, 0);
  change_step_end(1, 0);
  change_step_begin(0);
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
  // The backup has to come before the changes, because it holds the values that the roll-back
  // brings back.
  attribute->backup();
  ASSERT_NE(attribute->change_record, nullptr);
  // The new hit is put in front of first, so the attribute's list becomes later, first.
  CurveCurveHit *later = CurveCurveHit::new_hit(first, face, nullptr);
  attribute->hits = later;
  attribute->start_param = 0.25;
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{attribute}) << "the backup is not listed";
  // start_param goes from 0.25 back to 0.0, but hits is left out of the restoring and keeps the
  // newer list.
  change_step_end(0, 1);
  EXPECT_EQ(attribute->start_param, 0.0);
  EXPECT_EQ(attribute->hits, later) << "the hits survive the roll-back";
  EXPECT_EQ(live_attributes(), std::vector<ModelObject *>{attribute});

  // A face's attribute does not own its hits.
  change_step_begin(0);
  attribute->lose();
  change_step_end(1, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  // Each call frees a single hit, so the two are freed one after the other.
  CurveCurveHit::free_hit(later);
  CurveCurveHit::free_hit(first);
}

TEST_F(IntersectionPointAttributeTest, FlushAllLosesEveryLiveAttribute) {
  // With nothing in the list, flush_all must simply do nothing.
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
  // One attribute is already lost and out of the list, so flush_all has three left to lose. Each
  // loss takes an entry out of the list it is working through.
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
  // The field accepts an edge too; the test needs something non-null there to see it cleared.
  hit->face = edge;
  hit->release();
  EXPECT_EQ(hit->edge, nullptr);
  EXPECT_EQ(hit->face, nullptr);
  CurveCurveHit::free_hit(hit);
  change_step_end(1, 0);
}

// Hits of an edge's attribute go with it, their point records back to the pool; a face's
// attribute only lends its hits, and prints only the first, the one at its own owner.
TEST_F(IntersectionPointAttributeTest, AnEdgesHitsAndPointsGoWithItsAttribute) {
  const long points_before = topology_pool_live_count(g_intersection_point_pool);
  change_step_begin(0);
  Edge *edge = new Edge(nullptr, nullptr, nullptr, 0);
  Face *face = new Face();
  auto hit_list = [&](ModelObject *on) {
    CurveCurveHit *list = nullptr;
    // Counting down and adding in front puts the hit for i = 0 at the head, followed by 1 and 2.
    for (int i = 2; i >= 0; --i)
      list = CurveCurveHit::new_hit(list, on, new IntersectionPoint(nullptr, Point3(i, 0, 0), i, CS_INSIDE, 0));
    // The head hit gets a second point, which makes four points for three hits. Two such lists
    // give the 8 expected below.
    list->second_point = new IntersectionPoint(nullptr, Point3(0, 0, 0), 0.0, CS_ON, 0);
    return list;
  };
  CurveCurveHit *lent = hit_list(face);
  auto *on_edge = new IntersectionPointAttribute(edge, face, hit_list(edge), 0.0, 1.0);
  auto *on_face = new IntersectionPointAttribute(face, edge, lent, 0.0, 1.0);
  change_step_end(1, 0);
  EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), points_before + 8);

  const struct {
    const char *name;
    const IntersectionPointAttribute *attribute;
    int hits_printed;
  } cases[] = {{"edge", on_edge, 3}, {"face", on_face, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CapturedStream out;
    c.attribute->debug_print(out.file());
    const std::string text = out.text();
    // The separator is printed once for each hit, so counting it tells how many hits were shown:
    // all three for the edge, one for the face.
    EXPECT_EQ(count_occurrences(text, "  --\n"), c.hits_printed);
    EXPECT_EQ(count_occurrences(text, "  before inside after outside\n"), c.hits_printed);
    EXPECT_NE(text.find("  hits: listed\n"), std::string::npos);
  }

  change_step_begin(0);
  on_edge->lose();
  on_face->lose();
  change_step_end(1, 0);
  // The points are counted only after one more, empty step, when the lost attributes have let go
  // of what they own.
  change_step_begin(0);
  change_step_end(1, 0);
  // Of the 8 points the edge's 4 are back in the pool; the other 4 belong to the lent list.
  EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), points_before + 4) << "the face's hits stay";
  while (lent != nullptr) {
    CurveCurveHit *hit = lent;
    // The next hit is read before this one is freed, and release comes before free_hit so that the
    // points go back to the pool.
    lent = hit->next;
    hit->release();
    CurveCurveHit::free_hit(hit);
  }
  EXPECT_EQ(topology_pool_live_count(g_intersection_point_pool), points_before);
}

}  // namespace
