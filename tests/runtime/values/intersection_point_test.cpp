#include "runtime/values/intersection_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/topology/topology_walk.h"
#include "tests/runtime/output_capture.h"

namespace {

long live_points() { return topology_pool_live_count(g_intersection_point_pool); }

TEST(IntersectionPointTest, AfterStateDefaultsFromTheStateBefore) {
  const struct {
    int before, after, expected_after;
  } cases[] = {
      {CS_INSIDE, 0, CS_OUTSIDE},           {CS_OUTSIDE, 0, CS_INSIDE}, {CS_TOUCH_INSIDE, 0, CS_TOUCH_INSIDE},
      {CS_TOUCH_OUTSIDE, 0, CS_TOUCH_OUTSIDE}, {CS_ON, 0, CS_ON},       {CS_UNDECIDED, 0, CS_UNDECIDED},
      {CS_INSIDE, CS_ON, CS_ON},            {CS_ON, CS_OUTSIDE, CS_OUTSIDE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << c.after);
    auto *point = new IntersectionPoint(nullptr, Point3(1, 2, 3), 0.75, c.before, c.after);
    EXPECT_EQ(point->relation_before, c.before);
    EXPECT_EQ(point->relation_after, c.expected_after);
    EXPECT_EQ(point->parameter, 0.75);
    EXPECT_EQ(point->range_flag, 0);
    EXPECT_EQ(point->range_low, 0.75);
    EXPECT_EQ(point->range_high, 0.75);
    EXPECT_EQ(point->position.y, 2.0);
    delete point;
  }
}

// Every record of a list goes back to the pool once, also when the list's links close a cycle.
TEST(IntersectionPointTest, FreeingAListReturnsEveryRecordOnce) {
  const long before = live_points();
  lib_free_intersection_points(nullptr);
  EXPECT_EQ(live_points(), before);
  for (int cycle_back : {-1, 0, 2, 4}) {  // -1: a plain list; else the last links to that record
    SCOPED_TRACE(cycle_back);
    std::vector<IntersectionPoint *> made;
    IntersectionPoint *list = nullptr;
    for (int i = 4; i >= 0; --i) {
      list = new IntersectionPoint(list, Point3(i, 0, 0), i, CS_INSIDE, 0);
      made.insert(made.begin(), list);
    }
    EXPECT_EQ(live_points(), before + 5);
    if (cycle_back >= 0) made.back()->next = made[cycle_back];
    lib_free_intersection_points(list);
    EXPECT_EQ(live_points(), before);
    // The pool hands the records out again one by one: none was put on its free list twice.
    std::vector<void *> again;
    for (int i = 0; i < 6; ++i) again.push_back(new IntersectionPoint(nullptr, Point3(0, 0, 0), 0, 0, 0));
    for (size_t i = 0; i < again.size(); ++i)
      for (size_t j = i + 1; j < again.size(); ++j) EXPECT_NE(again[i], again[j]);
    for (void *point : again) delete static_cast<IntersectionPoint *>(point);
  }
}

TEST(IntersectionPointTest, PrintShowsPositionParameterOrRangeAndStateNames) {
  IntersectionPoint crossing(nullptr, Point3(1, -2.5, 0), 0.125, CS_INSIDE, 0);
  IntersectionPoint contact(nullptr, Point3(0, 0, 4), 0.5, CS_TOUCH_OUTSIDE, 0);
  contact.range_flag = 1;
  contact.range_low = 0.25;
  contact.range_high = 0.75;
  IntersectionPoint odd(nullptr, Point3(0, 0, 0), 1.0 / 3.0, CS_ON_BEYOND_BOX, 9);
  const struct {
    const IntersectionPoint *point;
    const char *expected;
  } cases[] = {
      {&crossing, "point 1 -2.5 0 at 0.125 before inside after outside\n"},
      {&contact, "point 0 0 4 over 0.25 0.75 before touch outside after touch outside\n"},
      {&odd, "point 0 0 0 at 0.33333333333333 before on beyond box after unknown state\n"},
  };
  for (const auto &c : cases) {
    CapturedStream out;
    c.point->debug_print(out.file());
    c.point->debug_print(nullptr);
    EXPECT_EQ(out.text(), c.expected);
  }
}

}  // namespace
