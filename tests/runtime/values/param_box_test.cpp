#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"

namespace {

void expect_interval(const Interval &i, double low, double high) {
  EXPECT_EQ(i.low, low);
  EXPECT_EQ(i.high, high);
}

TEST(ParamBox, ConstructionFromCornersInAnyOrder) {
  const ParamBox b(Param2(1, 5), Param2(3, 2));
  expect_interval(b.u, 1, 3);
  expect_interval(b.v, 2, 5);
  Param2 low, high;
  b.low_corner(low);
  b.high_corner(high);
  EXPECT_EQ(low.v, 2);
  EXPECT_EQ(high.u, 3);
  const ParamBox point(Param2(4, 6));
  expect_interval(point.v, 6, 6);
  EXPECT_TRUE(ParamBox().u.is_empty());
}

TEST(ParamBox, EmptyAndNullBoxes) {
  const ParamBox empty;
  const ParamBox b(Param2(0, 0), Param2(1, 1));
  ParamBox u = empty;
  u.unite(b);
  expect_interval(u.u, 0, 1);
  ParamBox joined;
  param_box_union(joined, b, empty);
  expect_interval(joined.v, 0, 1);
  EXPECT_EQ(param_box_overlap(&empty, &b), 0);
  EXPECT_EQ(param_box_overlap(&b, nullptr), 1);
  EXPECT_EQ(param_box_overlap(nullptr, &empty), 1);
  EXPECT_EQ(ParamBox::contains_param(nullptr, Param2(1e30, -1e30)), 1);
  EXPECT_EQ(ParamBox::contains_box(&b, nullptr), 0);
  EXPECT_EQ(ParamBox::contains_box(nullptr, nullptr), 1);
  EXPECT_EQ(b.contains_box(empty), 1);  // empty axes pass
  EXPECT_EQ(b.contains_param(Param2(1 + g_resolution, 0)), 1);
  EXPECT_EQ(b.contains_param(Param2(0.5, 1 + 2 * g_resolution)), 0);

  ParamBox out;
  EXPECT_EQ(param_box_intersect(out, nullptr, &b), &out);
  expect_interval(out.u, 0, 1);
  param_box_intersect(out, &b, nullptr);
  expect_interval(out.v, 0, 1);
  param_box_intersect(out, &b, &empty);
  EXPECT_TRUE(out.u.is_empty());
  const ParamBox far(Param2(2, 2), Param2(3, 3));
  param_box_intersect(out, &b, &far);
  EXPECT_EQ(param_box_overlap(&out, &b), 0);
  EXPECT_EQ(param_box_intersect(out, nullptr, nullptr), nullptr);
  EXPECT_EQ(ParamBox::contains_box(&out, &far), 1);
  ParamBox c = b;
  c.intersect_in_place(nullptr);
  expect_interval(c.u, 0, 1);

  ParamBox shifted;
  param_box_add_vec(shifted, empty, ParamVec2(5, 5));
  EXPECT_TRUE(shifted.u.is_empty() && shifted.v.is_empty());
  Interval range;
  EXPECT_TRUE(param_box_range_along(range, ParamDir2(1, 0), empty).is_empty());
}

TEST(ParamBox, ShiftsAndRanges) {
  const ParamBox b(Param2(0, 0), Param2(1, 2));
  ParamBox out;
  param_box_add_vec(out, ParamVec2(1, -1), b);
  expect_interval(out.u, 1, 2);
  expect_interval(out.v, -1, 1);
  out.sub_vec_in_place(ParamVec2(1, -1));
  expect_interval(out.v, 0, 2);
  param_box_sub_vec(out, b, ParamVec2(0.5, 0.5));
  expect_interval(out.u, -0.5, 0.5);
  out.shift_in_place(ParamVec2(0.5, 0.5));
  expect_interval(out.u, 0, 1);
  Interval range;
  param_box_range_along(range, b, ParamDir2(-3, 4));
  EXPECT_NEAR(range.low, -0.6, 1e-15);
  EXPECT_NEAR(range.high, 1.6, 1e-15);
}

TEST(ParamBox, DebugPrint) {
  CapturedStream out;
  ParamBox(Param2(0, 1), Param2(2, 3)).debug_print("> ", out.file());
  ParamBox::debug_print(nullptr, "", out.file());
  EXPECT_EQ(out.text(), "0 : 2\n> v 1 : 3(null parameter box)");
}

}  // namespace
