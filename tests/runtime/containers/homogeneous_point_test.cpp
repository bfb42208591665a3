/*
 * Exercises homogeneous points, then arrays of them and nets, which are arrays of such arrays.
 * Operands are built from a flags value, which combines the number of stored values (any weight
 * included) with HP_WEIGHTED and HP_VECTOR, and a list of those values. Most operations write into
 * a result passed first, and stored_of turns that into a vector for exact comparison. Copies share
 * one coordinate block until one of them is written, so several tests compare coordinates pointers
 * or share counts as well as values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "runtime/containers/homogeneous_array.h"
#include "runtime/containers/homogeneous_point.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"

namespace {

// Copies stored_count() numbers as they lie in memory, so a weighted point shows its multiplied
// coordinates followed by the weight, not its Cartesian position.
std::vector<double> stored_of(const HomogeneousPoint &h) {
  std::vector<double> out;
  for (int i = 0; i < h.stored_count(); ++i) out.push_back(h.coordinates[i]);
  return out;
}

// A positive weight is multiplied into the coordinates and stored last: weight 2 turns (1, 2, 3)
// into 2, 4, 6, 2. Zero and negative weights give a plain three-number point, while weight 1 still
// stores its weight.
TEST(HomogeneousPoint, PointAndWeightConstructor) {
  const struct {
    double w;
    std::vector<double> stored;
    bool weighted;
  } cases[] = {{2, {2, 4, 6, 2}, true}, {0, {1, 2, 3}, false}, {-1, {1, 2, 3}, false}, {1, {1, 2, 3, 1}, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.w);
    const HomogeneousPoint h(Point3(1, 2, 3), c.w);
    EXPECT_EQ(stored_of(h), c.stored);
    EXPECT_EQ(h.is_weighted(), c.weighted);
    EXPECT_FALSE(h.is_vector());
    Point3 p;
    // Division by the weight undoes the multiplication, 6 / 2 = 3 for z, so each row must give
    // back the position it was built from.
    h.cartesian(p);
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 2);
    EXPECT_DOUBLE_EQ(p.z, 3);
  }
}

TEST(HomogeneousPoint, CopiesShareAndWritesCopyFirst) {
  HomogeneousPoint a(3, {1, 2, 3});
  HomogeneousPoint b(a);
  EXPECT_EQ(a.share_count_value(), 2);
  EXPECT_EQ(a.coordinates, b.coordinates);
  // b still shares a's block here, so the scaling has to move b to a block of its own first; that
  // is why a drops back to a share count of 1 and keeps 1, 2, 3.
  b.scale_in_place(2);
  EXPECT_NE(a.coordinates, b.coordinates);
  EXPECT_EQ(a.share_count_value(), 1);
  EXPECT_EQ(stored_of(a), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(stored_of(b), (std::vector<double>{2, 4, 6}));
  HomogeneousPoint c;
  c = a;
  c.add_in_place(b);
  EXPECT_EQ(stored_of(a), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(stored_of(c), (std::vector<double>{3, 6, 9}));
  HomogeneousPoint d;
  // unshare fills d with a separate block instead of another reference, so a's count stays 1.
  // Passing a itself as the target must not lose its coordinates.
  a.unshare(d);
  EXPECT_EQ(a.share_count_value(), 1);
  EXPECT_NE(d.coordinates, a.coordinates);
  a.unshare(a);
  EXPECT_EQ(stored_of(a), (std::vector<double>{1, 2, 3}));
  a.release();
  EXPECT_TRUE(a.is_empty());
  EXPECT_EQ(a.flags, 0);
  homogeneous_point_swap(b, c);
  EXPECT_EQ(stored_of(b), (std::vector<double>{3, 6, 9}));
}

// Operands of different form are widened to a common one before adding: missing coordinates count
// as 0 and a point without weight gets weight 1. In the last row {2, 4, 2} is x, y and weight, so
// it becomes {2, 4, 0, 2}, and adding {1, 1, 1, 1} gives {3, 5, 1, 3}.
TEST(HomogeneousPoint, ArithmeticMatchesForms) {
  const struct {
    const char *name;
    HomogeneousPoint a, b;
    std::vector<double> sum;
    unsigned char flags;
  } cases[] = {
      {"two plus three coordinates", HomogeneousPoint(3, {1, 1, 1}), HomogeneousPoint(2, {1, 2}), {2, 3, 1}, 3},
      {"unweighted plus weighted", HomogeneousPoint(4 | HP_WEIGHTED, {2, 2, 2, 2}), HomogeneousPoint(3, {1, 1, 1}),
       {3, 3, 3, 3}, 4 | HP_WEIGHTED},
      {"weighted plane point plus unweighted space point", HomogeneousPoint(3 | HP_WEIGHTED, {2, 4, 2}),
       HomogeneousPoint(3, {1, 1, 1}), {3, 5, 1, 3}, 4 | HP_WEIGHTED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HomogeneousPoint s;
    homogeneous_point_sum(s, c.a, c.b);
    EXPECT_EQ(stored_of(s), c.sum);
    EXPECT_EQ(s.flags, c.flags);
    HomogeneousPoint t;
    homogeneous_point_sum(t, c.b, c.a);
    EXPECT_EQ(stored_of(t), c.sum);
    HomogeneousPoint back;
    // Taking b away again leaves the widened form, {2, 4, 0, 2} in the last row where c.a stores
    // {2, 4, 2}, so the check measures distance instead of comparing stored numbers.
    homogeneous_point_difference(back, s, c.b);
    EXPECT_LT(homogeneous_point_distance(back, c.a), 1e-15);
  }
}

TEST(HomogeneousPoint, WeightsAndCartesianCoordinates) {
  HomogeneousPoint v(2 | HP_VECTOR, {1, 2});
  // Without a stored weight, weight() answers 0 for a vector and 1 for a point, and add_weight
  // appends that same number.
  EXPECT_EQ(v.weight(), 0);
  v.add_weight();
  EXPECT_EQ(stored_of(v), (std::vector<double>{1, 2, 0}));
  EXPECT_TRUE(v.is_weighted());
  EXPECT_EQ(v.x(), 1);  // a vector is never divided
  HomogeneousPoint p(1, {5});
  EXPECT_EQ(p.weight(), 1);
  Point3 c;
  // Coordinates that the point does not store come out as 0.
  p.cartesian(c);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 0);
  p.add_weight();
  EXPECT_EQ(stored_of(p), (std::vector<double>{5, 1}));
  const HomogeneousPoint w(4 | HP_WEIGHTED, {2, 4, 6, 2});
  EXPECT_EQ(w.z(), 3);
  // The norm runs over all four stored numbers, weight included and without dividing, whereas z()
  // above divides 6 by 2.
  EXPECT_EQ(w.norm(), std::sqrt(4.0 + 16 + 36 + 4));
  HomogeneousPoint e(2, {1, 2});
  // Widening puts the new zero coordinate before the weight, so the weight stays last.
  homogeneous_point_extend(e, 1, 3);
  EXPECT_EQ(stored_of(e), (std::vector<double>{1, 2, 0, 1}));
}

TEST(HomogeneousPoint, VectorsWidenWithWeightZero) {
  // A direction added to or taken from a weighted point leaves the weight alone.
  struct Case {
    const char *name;
    bool subtract;
    // The vector is added to the stored numbers without being multiplied by the weight. The
    // position therefore moves by half the vector: x goes from 2 / 2 = 1 to 3 / 2 = 1.5.
    std::vector<double> expected;
  } cases[] = {{"sum", false, {2 + 1, 4 + 2, 6 + 3, 2}}, {"difference", true, {2 - 1, 4 - 2, 6 - 3, 2}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HomogeneousPoint p(4 | HP_WEIGHTED, {2, 4, 6, 2});
    const HomogeneousPoint v(3 | HP_VECTOR, {1, 2, 3});
    if (c.subtract)
      p.subtract_in_place(v);
    else
      p.add_in_place(v);
    EXPECT_EQ(stored_of(p), c.expected);
  }
  HomogeneousPoint v(3 | HP_VECTOR, {1, 2, 3});
  homogeneous_point_extend(v, 1, 3);
  EXPECT_EQ(stored_of(v), (std::vector<double>{1, 2, 3, 0}));
  EXPECT_TRUE(v.is_vector());
}

TEST(HomogeneousPoint, TransformationKeepsTheWeight) {
  Transform t;
  // rotation is an object of its own, so t can be reused below as the target of the composition.
  const Transform rotation = transform_make_rotation(t, M_PI / 2, g_z_axis);
  Transform shift;
  transform_make_translation(shift, Vector3(0, 0, 5));
  // The shift runs along the rotation axis, so the two steps give the same result in either order:
  // (1, 0, 0) turns to (0, 1, 0) and moves to (0, 1, 5).
  transform_compose(t, &rotation, &shift);
  HomogeneousPoint out;
  homogeneous_point_transform(out, HomogeneousPoint(Point3(1, 0, 0), 2), &t);
  Point3 p;
  out.cartesian(p);
  EXPECT_NEAR(p.x, 0, 1e-15);
  EXPECT_NEAR(p.y, 1, 1e-15);
  EXPECT_NEAR(p.z, 5, 1e-15);
  // The translation has to be scaled by the weight for this to hold: the stored z is 10, and 10 /
  // 2 gives the 5 above.
  EXPECT_EQ(out.weight(), 2);
  homogeneous_point_transform(out, HomogeneousPoint(3, {1, 0, 0}), &t);
  EXPECT_FALSE(out.is_weighted());
  homogeneous_point_transform(out, HomogeneousPoint(4 | HP_WEIGHTED | HP_VECTOR, {1, 0, 0, 3}), &t);
  EXPECT_NEAR(out.coordinates[1], 1, 1e-15);  // no translation for a vector
  EXPECT_NEAR(out.coordinates[2], 0, 1e-15);
  EXPECT_EQ(out.weight(), 3);
  EXPECT_TRUE(out.is_vector());
  const HomogeneousPoint h(3, {1, 2, 3});
  homogeneous_point_transform(out, h, nullptr);
  EXPECT_EQ(out.coordinates, h.coordinates);  // a null transform shares
}

TEST(HomogeneousPoint, ProductsAndComparisons) {
  const HomogeneousPoint a(3, {1, 0, 0}), b(3, {0, 1, 0});
  HomogeneousPoint c;
  homogeneous_point_cross(c, a, b);
  EXPECT_EQ(stored_of(c), (std::vector<double>{0, 0, 1}));
  // The shorter operand counts as having z = 0, so the product is 1 * 3 + 0 * 4 + 0 * 0 = 3.
  EXPECT_EQ(homogeneous_point_dot(a, HomogeneousPoint(2, {3, 4})), 3);
  EXPECT_EQ(homogeneous_point_dot(HomogeneousPoint(), HomogeneousPoint()), 0);
  // Equality allows a difference within g_resolution: half of it passes, twice of it does not.
  EXPECT_EQ(homogeneous_points_equal(a, HomogeneousPoint(3, {1, g_resolution / 2, 0})), 1);
  EXPECT_EQ(homogeneous_points_equal(a, HomogeneousPoint(3, {1, 2 * g_resolution, 0})), 0);
  // The same position with different weights coincides but is not equal.
  const HomogeneousPoint w1(Point3(1, 2, 3), 1), w2(Point3(1, 2, 3), 2);
  EXPECT_EQ(homogeneous_points_coincide(w1, w2), 1);
  EXPECT_EQ(homogeneous_points_equal(w1, w2), 0);
  HomogeneousPoint s;
  homogeneous_point_scaled(s, 2, a);
  EXPECT_EQ(stored_of(s), (std::vector<double>{2, 0, 0}));
}

TEST(HomogeneousPoint, SegmentDistance) {
  const HomogeneousPoint x(3, {0, 0, 0}), y(3, {2, 0, 0});
  // t is the nearest point's parameter along x to y, held within 0 to 1. For (3, 1, 0) the
  // projection would give 3 / 2 = 1.5, so t stops at 1 and the distance is measured to the end (2,
  // 0, 0), giving the square root of 2.
  const struct {
    HomogeneousPoint z;
    double distance, t;
  } cases[] = {
      {HomogeneousPoint(3, {1, 1, 0}), 1, 0.5},
      {HomogeneousPoint(3, {3, 1, 0}), std::sqrt(2.0), 1},
      {HomogeneousPoint(3, {-1, 0, 0}), 1, 0},
      {HomogeneousPoint(3, {0.5, 0, 2}), 2, 0.25},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.distance);
    // Starts outside the valid range, so a call that failed to write t would show up.
    double t = -1;
    EXPECT_NEAR(homogeneous_point_segment_distance(x, y, c.z, &t), c.distance, 1e-15);
    EXPECT_NEAR(t, c.t, 1e-15);
  }
  // A segment of zero length falls back to the distance between two points, and the parameter
  // pointer may be null.
  EXPECT_EQ(homogeneous_point_segment_distance(x, x, y, nullptr), 2);
}

TEST(HomogeneousPoint, Printing) {
  std::ostringstream out;
  HomogeneousPoint v(2 | HP_VECTOR, {1, 2});
  HomogeneousPoint shared(v);
  homogeneous_point_print(out, v);
  // The count of 2 comes from the copy named shared, which must stay alive until v has been
  // printed.
  EXPECT_EQ(out.str(), "1 2 v shared 2)");
  std::ostringstream empty;
  homogeneous_point_print(empty, HomogeneousPoint());
  EXPECT_EQ(empty.str(), "(empty)");
}

TEST(HomogeneousArray, BuildingNormalisingAndWeighting) {
  const double xs[3] = {1, 2, 3}, ys[3] = {0, 4, 0};
  GenericArray a;
  homogeneous_point_array_from_coordinates(a, 2, 3, xs, ys);
  EXPECT_EQ(a.count(), 3);
  EXPECT_EQ(homogeneous_array_point(a, 1)->y(), 4);
  EXPECT_EQ(homogeneous_array_max_count(a), 2);
  EXPECT_EQ(homogeneous_array_is_weighted(a), 0);
  // The largest norm is |(2, 4)|: every point scales by its inverse.
  const double largest = std::sqrt(20.0);
  // The return value is the factor applied to the points, here 1 divided by the square root of 20.
  EXPECT_NEAR(homogeneous_array_normalise(a), 1 / largest, 1e-15);
  EXPECT_NEAR(homogeneous_array_point(a, 1)->norm(), 1, 1e-15);
  homogeneous_array_add_weights(a);
  EXPECT_EQ(homogeneous_array_is_weighted(a), 1);
  EXPECT_EQ(homogeneous_array_max_count(a), 3);

  GenericArray four;
  const double fx[1] = {4};
  homogeneous_point_array_from_coordinates(four, 1, 1, fx);
  EXPECT_EQ(homogeneous_array_normalise(four), 0.25);
  GenericArray zeros;
  homogeneous_point_array(zeros, 2, 2);
  // With only zero points there is no norm to divide by, and the factor returned is 0.
  EXPECT_EQ(homogeneous_array_normalise(zeros), 0);

  const Point3 points[2] = {Point3(1, 2, 3), Point3(4, 5, 6)};
  const double weights[2] = {2, 0.5};
  GenericArray weighted;
  homogeneous_point_array_from_points(weighted, 2, points, weights);
  EXPECT_EQ(homogeneous_array_point(weighted, 0)->stored(3), 2);
  GenericArray unit_weights;
  // Null weights still produce weighted points, each with weight 1 stored.
  homogeneous_point_array_from_points(unit_weights, 2, points, nullptr);
  EXPECT_EQ(homogeneous_array_point(unit_weights, 1)->weight(), 1);
  EXPECT_TRUE(homogeneous_array_point(unit_weights, 1)->is_weighted());
  const HomogeneousPoint extra(3, {9, 9, 9});
  homogeneous_array_insert_copy(unit_weights, extra, 1);
  // The inserted element shares extra's block instead of duplicating the numbers, which is also
  // why it prints as shared 2 below. It stays unweighted among weighted neighbours.
  EXPECT_EQ(homogeneous_array_point(unit_weights, 1)->coordinates, extra.coordinates);
  std::ostringstream out;
  homogeneous_array_print(out, unit_weights);
  EXPECT_NE(out.str().find("9 9 9 p shared 2)"), std::string::npos);
}

TEST(HomogeneousArray, NetColumns) {
  GenericArray net(3, &g_generic_array_type, 0);
  for (int r = 0; r < 3; ++r) {
    // Row r holds the one-coordinate points r and 10 + r, so column 1 reads 10, 11, 12.
    const double xs[2] = {static_cast<double>(r), static_cast<double>(10 + r)};
    GenericArray row;
    homogeneous_point_array_from_coordinates(row, 1, 2, xs);
    net.append(&row);
  }
  EXPECT_EQ(homogeneous_net_max_count(net), 1);
  GenericArray column;
  homogeneous_net_column(net, column, 1);
  EXPECT_EQ(column.count(), 3);
  EXPECT_EQ(homogeneous_array_point(column, 2)->x(), 12);
  homogeneous_array_point(column, 0)->scale_in_place(-1);  // copy on write: the net is untouched
  EXPECT_EQ(homogeneous_array_point(*static_cast<GenericArray *>(net.get(0)), 1)->x(), 10);
  // Returns 3, one point replaced per row. Column 0 takes over the extracted column, whose first
  // point was scaled to -10 above.
  EXPECT_EQ(homogeneous_net_set_column(net, column, 0), 3);
  EXPECT_EQ(homogeneous_array_point(*static_cast<GenericArray *>(net.get(0)), 0)->x(), -10);
  EXPECT_EQ(homogeneous_net_is_weighted(net), 0);
  homogeneous_net_add_weights(net);
  EXPECT_EQ(homogeneous_net_is_weighted(net), 1);
  EXPECT_EQ(homogeneous_net_max_count(net), 2);
  std::ostringstream out;
  homogeneous_net_print(out, net);
  EXPECT_NE(out.str().find("(end of net)"), std::string::npos);
}

}  // namespace
