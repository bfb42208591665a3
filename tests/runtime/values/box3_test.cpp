#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/runtime/output_capture.h"
#include "runtime/values/box3.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"

namespace {

void expect_interval(const Interval &i, double low, double high, double tol = 0.0) {
  EXPECT_NEAR(i.low, low, tol);
  EXPECT_NEAR(i.high, high, tol);
}

bool all_axes_empty(const Box3 &b) { return b.x.is_empty() && b.y.is_empty() && b.z.is_empty(); }

Box3 box_with_empty_y() { return Box3(Interval(0, 1), Interval(), Interval(2, 3)); }

TEST(Box3, ConstructionAndUnion) {
  const Box3 a(Point3(1, 2, 3), Point3(4, 5, 6));
  const Box3 b(Point3(4, 5, 6), Point3(1, 2, 3));
  Box3 u;
  u.unite(a);
  for (const Box3 *box : {&b, static_cast<const Box3 *>(&u)}) {
    expect_interval(box->x, 1, 4);
    expect_interval(box->y, 2, 5);
    expect_interval(box->z, 3, 6);
  }
  Point3 low, high;
  a.low_corner(low);
  a.high_corner(high);
  EXPECT_EQ(low.y, 2);
  EXPECT_EQ(high.z, 6);
  const Box3 point_box(Point3(7, 8, 9));
  expect_interval(point_box.y, 8, 8);
  Box3 joined;
  box3_union(joined, a, point_box);
  expect_interval(joined.x, 1, 7);
  box3_union(joined, Box3(), a);
  expect_interval(joined.z, 3, 6);
}

TEST(Box3, OverlapWithNullTouchingAndSeparatedBoxes) {
  const double g = g_resolution;
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  const struct {
    const char *name;
    Box3 other;
    int expected;
  } cases[] = {
      {"touching on a face", Box3(Point3(1, 0, 0), Point3(2, 1, 1)), 1},
      {"apart by half a resolution", Box3(Point3(0, 1 + g / 2, 0), Point3(1, 2, 1)), 1},
      {"apart by two resolutions on z", Box3(Point3(0, 0, 1 + 2 * g), Point3(1, 1, 2)), 0},
      {"inside", Box3(Point3(0.25, 0.25, 0.25), Point3(0.5, 0.5, 0.5)), 1},
      {"empty box", Box3(), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(box3_overlap(&unit, &c.other), c.expected);
    EXPECT_EQ(box3_overlap(&c.other, &unit), c.expected);
  }
  EXPECT_EQ(box3_overlap(&unit, nullptr), 1);
  EXPECT_EQ(box3_overlap(nullptr, &cases[4].other), 1);
}

TEST(Box3, IntersectionAndNullBoxes) {
  const Box3 a(Point3(0, 0, 0), Point3(1, 1, 1));
  const Box3 far(Point3(2, 2, 2), Point3(3, 3, 3));
  Box3 out;
  EXPECT_EQ(box3_intersect(out, &a, &far), &out);
  EXPECT_TRUE(out.x.is_empty());
  EXPECT_EQ(box3_overlap(&out, &a), 0);
  EXPECT_EQ(box3_overlap(&out, &out), 0);
  box3_intersect(out, nullptr, &far);
  expect_interval(out.x, 2, 3);
  box3_intersect(out, &a, nullptr);
  expect_interval(out.y, 0, 1);
  // Two unbounded operands give the unbounded result: null, with a box containing any other.
  EXPECT_EQ(box3_intersect(out, nullptr, nullptr), nullptr);
  EXPECT_EQ(Box3::contains_box(&out, &far), 1);
  EXPECT_EQ(Box3::contains_point(&out, Point3(-1e15, 3, 1e15)), 1);
  Box3 c = a;
  c.intersect_in_place(nullptr);
  expect_interval(c.z, 0, 1);
  c.intersect_in_place(&far);
  EXPECT_TRUE(c.y.is_empty());
}

TEST(Box3, Containment) {
  const double g = g_resolution;
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  EXPECT_EQ(Box3::contains_point(nullptr, Point3(1e30, 0, 0)), 1);
  EXPECT_EQ(unit.contains_point(Point3(1 + g, 0, 0)), 1);
  EXPECT_EQ(unit.contains_point(Point3(0, 0, 1 + 2 * g)), 0);
  EXPECT_EQ(Box3::contains_box(nullptr, nullptr), 1);
  EXPECT_EQ(Box3::contains_box(&unit, nullptr), 0);
  EXPECT_EQ(unit.contains_box(box_with_empty_y()), 0);  // x passes, z fails
  EXPECT_EQ(unit.contains_box(Box3(Interval(0, 1), Interval(), Interval(0, 0.5))), 1);
}

// Every operation keeps an empty axis empty; those that mix the axes empty all of them.
TEST(Box3, EmptyAxesThroughEveryOperation) {
  const Box3 b = box_with_empty_y();
  const Vector3 v(1, -2, 3);
  Box3 out;
  EXPECT_TRUE(box3_add_vec(out, b, v).y.is_empty());
  EXPECT_TRUE(box3_add_vec(out, v, b).y.is_empty());
  EXPECT_TRUE(box3_sub_vec(out, b, v).y.is_empty());
  EXPECT_TRUE(box3_scale(out, b, -2).y.is_empty());
  EXPECT_TRUE(box3_div(out, b, 2).y.is_empty());
  Box3 shifted;
  EXPECT_TRUE(all_axes_empty(shifted.add_vec_in_place(Vector3(1e6, -1e6, 0))));
  const Matrix3 identity(1.0);
  EXPECT_TRUE(all_axes_empty(box3_mul_matrix(out, b, &identity)));
  Transform t;
  transform_make_translation(t, v);
  EXPECT_TRUE(all_axes_empty(box3_transform(out, b, &t)));
  Interval range;
  EXPECT_TRUE(box3_range_along(range, g_x_axis, b).is_empty());
  Box3 united = b;
  united.unite(Box3(Point3(5, 5, 5)));
  expect_interval(united.y, 5, 5);
  expect_interval(united.x, 0, 5);
}

TEST(Box3, ScaledAndTranslatedUnitBox) {
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  const Transform t(Matrix3(1.0), Vector3(1, 0, 0), 2.0, 0, 0, 0);
  Box3 out;
  box3_transform(out, unit, &t);
  expect_interval(out.x, 1, 3);
  expect_interval(out.y, 0, 2);
  expect_interval(out.z, 0, 2);
  Box3 in_place = unit;
  in_place.transform_in_place(&t);
  expect_interval(in_place.x, 1, 3);
  box3_transform(out, unit, nullptr);
  expect_interval(out.x, 0, 1);
}

TEST(Box3, RotatedUnitBoxExtents) {
  const Box3 unit(Point3(0, 0, 0), Point3(1, 1, 1));
  Transform t;
  transform_make_rotation(t, std::numbers::pi / 4, g_z_axis);
  Box3 out;
  box3_transform(out, unit, &t);
  const double h = std::sqrt(0.5);
  expect_interval(out.x, -h, h, 1e-15);
  expect_interval(out.y, 0, 2 * h, 1e-15);
  expect_interval(out.z, 0, 1, 1e-15);
  EXPECT_NEAR(out.x.length(), std::numbers::sqrt2, 1e-15);
  // Without scale and translation the transform is the matrix product alone.
  Box3 by_matrix;
  box3_mul_matrix(by_matrix, unit, &t.matrix);
  expect_interval(by_matrix.x, out.x.low, out.x.high);
  expect_interval(by_matrix.y, out.y.low, out.y.high);
  Box3 in_place = unit;
  in_place.mul_matrix_in_place(&t.matrix);
  expect_interval(in_place.z, 0, 1, 1e-15);
  box3_mul_matrix(by_matrix, unit, nullptr);
  expect_interval(by_matrix.x, 0, 1);
}

// For a linear map the image box of a box is the box of the images of its eight corners.
TEST(Box3, TransformedBoxEqualsTheBoxOfItsTransformedCorners) {
  const Box3 box(Point3(-1, 0.5, 2), Point3(3, 1.5, 2.25));
  Transform rotation, shift, scaling, frame;
  transform_make_rotation(rotation, 0.7, UnitVector3(1, -2, 0.5));
  transform_make_translation(shift, Vector3(4, -1, 2));
  transform_make_scaling_xyz(scaling, 1, 2, 0.5);
  transform_make_frame(frame, Point3(1, 2, 3), UnitVector3(1, 1, 0), UnitVector3(0, 1, 1));
  Transform rotate_then_shift;
  transform_compose(rotate_then_shift, &rotation, &shift);
  Transform scaled_rotation;
  transform_compose(scaled_rotation, &scaling, &rotation);
  const Transform *transforms[] = {&rotation, &rotate_then_shift, &scaled_rotation, &frame};
  for (const Transform *t : transforms) {
    Box3 corners;
    for (int k = 0; k < 8; ++k) {
      Point3 corner((k & 1) ? box.x.high : box.x.low, (k & 2) ? box.y.high : box.y.low,
                    (k & 4) ? box.z.high : box.z.low);
      point3_transform_in_place(corner, t);
      corners.unite(Box3(corner));
    }
    Box3 image;
    box3_transform(image, box, t);
    expect_interval(image.x, corners.x.low, corners.x.high, 1e-13);
    expect_interval(image.y, corners.y.low, corners.y.high, 1e-13);
    expect_interval(image.z, corners.z.low, corners.z.high, 1e-13);
  }
}

TEST(Box3, RangeAlongADirection) {
  const Box3 box(Point3(0, 0, 0), Point3(1, 2, 3));
  const UnitVector3 u(1, 1, 0);
  Interval range;
  box3_range_along(range, u, box);
  expect_interval(range, 0, 3 / std::numbers::sqrt2, 1e-15);
  box3_range_along(range, box, UnitVector3(0, 0, -1));
  expect_interval(range, -3, 0);
}

TEST(Box3, DebugPrint) {
  CapturedStream out;
  Box3(Point3(0, 1, 2), Point3(1, 2, 3)).debug_print("  ", out.file());
  Box3::debug_print(nullptr, "", out.file());
  EXPECT_EQ(out.text(), "0 : 1\n  y 1 : 2\n  z 2 : 3(null box)");
}

}  // namespace
