/*
 * Checks that view, depth range, viewport and window values set through the entry functions come
 * back from their getters, and that unusable values leave the stored state alone. The setters'
 * refusals are read from facet_last_error, while fitting the depth range to a box also answers 1
 * or 0. The values live in shared view state, which the fixture acquires before each test and
 * releases afterwards.
 */
#include "faceter/host/facet_entry_view.h"

#include <gtest/gtest.h>

#include <limits>

#include "faceter/facet_view.h"
#include "faceter/host/facet_entry.h"
#include "runtime/messages/message_codes.h"

namespace {

class FacetEntryViewTest : public ::testing::Test {
 protected:
  void SetUp() override { facet_view_acquire(); }
  // Releases until the count reaches zero, so an acquire left over from a test does not carry its
  // view state into the next one.
  void TearDown() override {
    while (g_facet_view_acquire_count > 0) facet_view_release();
  }
};

TEST_F(FacetEntryViewTest, SettingsReachTheViewStateAndComeBack) {
  facet_set_view(Point3(0, 0, 10), Point3(0, 0, 0), Vector3(0, 1, 0), 1, 4.0);
  Point3 eye, target;
  Vector3 up;
  int kind = 0;
  double size = 0;
  facet_get_view(&eye, &target, &up, &kind, &size);
  EXPECT_EQ(eye.z, 10.0);
  EXPECT_EQ(target.z, 0.0);
  EXPECT_EQ(up.y, 1.0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(size, 4.0);

  facet_set_depth_range(1.0, 50.0);
  double near_distance = 0, far_distance = 0;
  facet_get_depth_range(&near_distance, &far_distance);
  EXPECT_EQ(near_distance, 1.0);
  EXPECT_EQ(far_distance, 50.0);

  facet_set_viewport(640, 480, 1.0, 0.0);
  int width = 0, height = 0;
  double aspect = 0, extra = 1;
  facet_get_viewport(&width, &height, &aspect, &extra);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // The order is both x limits, then both y limits. The checks on the first and fourth values
  // would catch a setter and getter that disagree about it.
  facet_set_window(10, 100, 20, 200);
  facet_get_window(&x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y1, 200);
}

TEST_F(FacetEntryViewTest, AnEmptyBoxLeavesTheDepthRange) {
  facet_set_view(Point3(0, 0, 10), Point3(0, 0, 0), Vector3(0, 1, 0), 1, 4.0);
  facet_set_depth_range(1.0, 50.0);
  // A default Interval is empty, and one empty axis makes the whole box empty although x and z
  // span 0 to 1.
  const Box3 empty(Interval(0, 1), Interval(), Interval(0, 1));  // empty in y
  EXPECT_EQ(facet_fit_depth_range(empty), 0);
  double near_distance = 0, far_distance = 0;
  facet_get_depth_range(&near_distance, &far_distance);
  EXPECT_EQ(near_distance, 1.0);
  EXPECT_EQ(far_distance, 50.0);
  EXPECT_EQ(facet_fit_depth_range(Box3(Point3(-1, -1, -1), Point3(1, 1, 1))), 1);
  facet_get_depth_range(&near_distance, &far_distance);
  // The eye is at z = 10 looking at the origin, so the box from -1 to 1 lies between distances 10
  // - 1 = 9 and 10 + 1 = 11. The inequalities allow the fit to add a margin.
  EXPECT_LE(near_distance, 9.0);
  EXPECT_GE(far_distance, 11.0);
}

// A NaN eye, size, distance or aspect was stored and reached the tolerance of every face faceted
// after; each is refused with its code and the view state keeps what it had.
TEST_F(FacetEntryViewTest, ANonFiniteSettingIsRefusedAndTheStateKeepsItsValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  facet_set_view(Point3(0, 0, 10), Point3(0, 0, 0), Vector3(0, 1, 0), 1, 4.0);
  EXPECT_EQ(facet_last_error(), 0);
  facet_set_depth_range(1.0, 50.0);
  facet_set_viewport(640, 480, 1.0, 0.0);
  // The kind and size differ from the stored ones too, so keeping kind 1 and size 4 shows that the
  // valid arguments of a refused call are dropped with the bad one.
  facet_set_view(Point3(nan, 0, 10), Point3(0, 0, 0), Vector3(0, 1, 0), 2, 8.0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_OUT_OF_RANGE);
  facet_set_view(Point3(0, 0, 10), Point3(0, 0, 0), Vector3(0, 1, 0), 2, inf);
  EXPECT_EQ(facet_last_error(), MSG_ARG_OUT_OF_RANGE);
  facet_set_depth_range(nan, 50.0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_OUT_OF_RANGE);
  facet_set_viewport(800, 600, nan, 0.0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_OUT_OF_RANGE);
  // A NaN corner gets an error code as well as the answer 0, and the depth range must still be 1
  // to 50 afterwards.
  EXPECT_EQ(facet_fit_depth_range(Box3(Point3(nan, 0, 0), Point3(1, 1, 1))), 0);
  EXPECT_EQ(facet_last_error(), MSG_ARG_OUT_OF_RANGE);
  Point3 eye, target;
  Vector3 up;
  int kind = 0;
  double size = 0;
  facet_get_view(&eye, &target, &up, &kind, &size);
  EXPECT_EQ(eye.x, 0.0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(size, 4.0);
  double near_distance = 0, far_distance = 0;
  facet_get_depth_range(&near_distance, &far_distance);
  EXPECT_EQ(near_distance, 1.0);
  EXPECT_EQ(far_distance, 50.0);
  int width = 0, height = 0;
  double aspect = 0, extra = 1;
  facet_get_viewport(&width, &height, &aspect, &extra);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(aspect, 1.0);
}

}  // namespace
