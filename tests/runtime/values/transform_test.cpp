/*
 * Checks building, composing, inverting and applying transforms, which hold a matrix, a
 * translation, a scale and three flags for rotation, reflection and shear. Composition applies its
 * first operand first, and most expected values are small enough to follow by hand. The flags are
 * tested apart from the numbers, because they can stay set on a product that maps every point to
 * itself and because they decide which operations are refused. A tolerance of 0.0 in the two
 * helpers asks for exact agreement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/values/transform.h"
#include "tests/support/raised_code.h"

namespace {

// Room for rounding: the cosine of the double nearest to pi/2 is about 6e-17 and not 0, so a
// quarter turn can't be compared exactly.
constexpr double EPS = 1e-14;

void expect_point_near(const Point3 &a, const Point3 &b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void expect_identity_map(const Transform &t, double tol) {
  // Indices 0, 4 and 8 are the diagonal of the nine-element matrix.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(t.matrix.m[i], (i % 4 == 0) ? 1.0 : 0.0, tol) << i;
  EXPECT_NEAR(vec3_length(t.translation), 0.0, tol);
  EXPECT_NEAR(t.scale, 1.0, tol);
}

TEST(Transform, QuarterTurnThenTranslationAndTheOtherOrder) {
  Transform turn, lift, turn_then_lift, lift_then_turn;
  transform_make_rotation(turn, std::numbers::pi / 2, g_z_axis);
  transform_make_translation(lift, Vector3(0, 0, 5));
  // The turn acts first, taking (1, 0, 0) to (0, 1, 0), and the lift then gives (0, 1, 5).
  transform_compose(turn_then_lift, &turn, &lift);
  transform_compose(lift_then_turn, &lift, &turn);
  Point3 p;
  point3_transform(p, Point3(1, 0, 0), &turn_then_lift);
  expect_point_near(p, Point3(0, 1, 5), EPS);
  // Translating first by (0, 0, 5) and turning about z gives the same here; a sideways shift
  // tells the orders apart.
  Transform side, side_then_turn;
  transform_make_translation(side, Vector3(1, 0, 0));
  // Shifting first gives (2, 0, 0), which turns to (0, 2, 0). The other order would end at (1, 1,
  // 0).
  transform_compose(side_then_turn, &side, &turn);
  point3_transform(p, Point3(1, 0, 0), &side_then_turn);
  expect_point_near(p, Point3(0, 2, 0), EPS);
  point3_transform(p, Point3(1, 0, 0), &lift_then_turn);
  expect_point_near(p, Point3(0, 1, 5), EPS);
}

TEST(Transform, ConstructorFlags) {
  Transform t;
  const struct {
    const char *name;
    // The rows share t as their output, so each must keep its own copy. Braced initialisers run
    // left to right, which makes the copy before the next row overwrites t.
    Transform made;
    // The flags behave as signed two-bit values: 5 keeps the bits 01 and reads 1, 4 keeps 00 and
    // reads 0, and 3 is 11 and reads -1.
    int rotation, reflection, shear;
  } cases[] = {
      {"identity", Transform(), 0, 0, 0},
      {"rotation by zero", transform_make_rotation(t, 0.0, g_x_axis), 0, 0, 0},
      {"rotation", transform_make_rotation(t, 0.1, g_x_axis), 1, 0, 0},
      {"reflection along an axis", transform_make_reflection(t, Vector3(0, 0, 2)), 0, 1, 0},
      {"oblique reflection", transform_make_reflection(t, Vector3(1, 1, 0)), 1, 1, 0},
      {"uniform scaling", transform_make_scaling(t, 3), 0, 0, 0},
      {"equal scalings by axis", transform_make_scaling_xyz(t, 2, 2, 2), 0, 0, 1},
      {"translation", transform_make_translation(t, Vector3(1, 2, 3)), 0, 0, 0},
      {"frame", transform_make_frame(t, Point3(0, 0, 0), g_x_axis, g_y_axis), 1, 0, 0},
      {"flags keep their low two bits", Transform(Matrix3(1.0), g_zero_vector, 1, 5, 4, 1), 1, 0, 1},
      {"a field of 3 reads -1", Transform(Matrix3(1.0), g_zero_vector, 1, 3, 0, 0), -1, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.made.rotation, c.rotation);
    EXPECT_EQ(c.made.reflection, c.reflection);
    EXPECT_EQ(c.made.shear, c.shear);
  }
}

TEST(Transform, RotationComposedWithItsInverseIsTheIdentity) {
  const struct {
    double angle;
    UnitVector3 axis;
    Vector3 shift;
    double scale;
  } cases[] = {
      {0.3, UnitVector3(1, 2, 3), Vector3(4, -5, 6), 1.0},
      {-2.5, UnitVector3(0, 0, 1), Vector3(0, 0, 0), 1.0},
      {1.0, UnitVector3(-1, 1, 0), Vector3(10, 0, -3), 2.5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.angle);
    Transform rotation, shift, scaling, t;
    transform_make_rotation(rotation, c.angle, c.axis);
    transform_make_translation(shift, c.shift);
    // Only the last row has a scale other than 1, so it alone makes the inverse undo a scale as
    // well as the rotation and shift.
    transform_make_scaling(scaling, c.scale);
    transform_compose(t, &rotation, &shift);
    t.compose_in_place(&scaling);
    Transform inverse, both;
    transform_inverse(&t, inverse);
    transform_compose(both, &t, &inverse);
    expect_identity_map(both, 1e-14);
    // The flag stays 1 although the product is the identity to within 1e-14. A set flag therefore
    // doesn't prove that the map still rotates.
    EXPECT_EQ(both.rotation, 1);
    EXPECT_EQ(both.reflection, 0);
    EXPECT_EQ(both.shear, 0);
    EXPECT_EQ(inverse.rotation, 1);
    // Applied, then inverted: the point comes back.
    for (const Point3 &p : {Point3(1, 2, 3), Point3(-7, 0.5, 100)}) {
      Point3 moved, back;
      point3_transform(moved, p, &t);
      point3_transform(back, moved, &inverse);
      // The tolerance is wider than for the matrix entries because rounding grows with the size of
      // the coordinates, here up to 100 before scaling.
      expect_point_near(back, p, 1e-12);
    }
  }
}

TEST(Transform, ShearingTransformsRefuseInversionAndUnitVectors) {
  Transform shear;
  // Scaling axis by axis sets the shear flag even for equal factors. Points still go through, but
  // inversion and unit vectors are refused, although this map is a plain doubling.
  transform_make_scaling_xyz(shear, 2, 2, 2);
  Point3 p;
  point3_transform(p, Point3(1, 1, 1), &shear);
  expect_point_near(p, Point3(2, 2, 2), EPS);
  Transform inverse;
  EXPECT_EQ(raised_code([&] { transform_inverse(&shear, inverse); }), 35001);
  UnitVector3 u;
  EXPECT_EQ(raised_code([&] { unit3_transform(u, g_x_axis, &shear); }), 35002);
  EXPECT_EQ(raised_code([&] { unit3_transform_in_place(u, &shear); }), 35002);
  // A null transform raises nothing, which raised_code reports as 0.
  EXPECT_EQ(raised_code([&] { unit3_transform(u, g_x_axis, nullptr); }), 0);
}

TEST(Transform, VectorsIgnoreTranslationAndUnitVectorsIgnoreScale) {
  Transform scaling, shift, t;
  transform_make_scaling(scaling, 3);
  transform_make_translation(shift, Vector3(5, 5, 5));
  // Scaling comes first, so the shift is not multiplied: the point (0, 1, 0) goes to (0, 3, 0) and
  // then (5, 8, 5). The other order would give (15, 18, 15).
  transform_compose(t, &scaling, &shift);
  Vector3 v;
  vec3_transform(v, Vector3(0, 1, 0), &t);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 3);
  UnitVector3 u;
  unit3_transform(u, g_y_axis, &t);
  EXPECT_EQ(vec3_length(u), 1.0);
  Point3 p(0, 1, 0);
  point3_transform_in_place(p, &t);
  expect_point_near(p, Point3(5, 8, 5), 0.0);
}

TEST(Transform, NullTransformsAreTheIdentity) {
  const Point3 p(1, 2, 3);
  Point3 q;
  point3_transform(q, p, nullptr);
  expect_point_near(q, p, 0.0);
  Vector3 v(4, 5, 6);
  vec3_transform_in_place(v, nullptr);
  EXPECT_EQ(v.z, 6);
  UnitVector3 u = g_z_axis;
  unit3_transform_in_place(u, nullptr);
  EXPECT_EQ(u.z, 1);
  Transform t;
  transform_make_translation(t, Vector3(1, 1, 1));
  // t holds a translation beforehand, so the identity found below shows that composing two nulls
  // overwrites the output.
  transform_compose(t, nullptr, nullptr);
  expect_identity_map(t, 0.0);
  Transform r;
  transform_make_rotation(r, 1.0, g_x_axis);
  Transform copy;
  transform_compose(copy, &r, nullptr);
  EXPECT_EQ(transform_equal(copy, r), 1);
  transform_compose(copy, nullptr, &r);
  EXPECT_EQ(transform_equal(copy, r), 1);
  transform_inverse(nullptr, copy);
  expect_identity_map(copy, 0.0);
  Matrix3 m;
  // v still holds (4, 5, 6), so a null transform must yield a zero translation whatever the passed
  // vector contained.
  expect_identity_map(Transform(transform_matrix(nullptr, m), transform_translation(nullptr, v), 1, 0, 0, 0), 0.0);
  expect_identity_map(Transform::copy_of(nullptr), 0.0);
  r.compose_in_place(nullptr);
  EXPECT_EQ(r.rotation, 1);
}

TEST(Transform, TwoReflectionsCancel) {
  Transform a, b, both;
  transform_make_reflection(a, Vector3(0, 0, 1));
  transform_make_reflection(b, Vector3(1, 1, 0));
  transform_compose(both, &a, &b);
  EXPECT_EQ(both.reflection, 0);
  // The mirror planes are perpendicular, so together they make a half turn. Using the same mirror
  // twice, as below, leaves no rotation.
  EXPECT_EQ(both.rotation, 1);
  transform_compose(both, &a, &a);
  EXPECT_EQ(both.reflection, 0);
  EXPECT_EQ(both.rotation, 0);
  expect_identity_map(both, 0.0);
}

TEST(Transform, FrameMapsTheLocalAxes) {
  const Point3 origin(1, 2, 3);
  const UnitVector3 a(1, 1, 0);
  Transform frame;
  // The second direction is not perpendicular to a (their dot product is 1/2), so it can't be used
  // as an axis unchanged.
  transform_make_frame(frame, origin, a, UnitVector3(0, 1, 1));
  Point3 p;
  point3_transform(p, Point3(1, 0, 0), &frame);
  expect_point_near(p, Point3(1 + a.x, 2 + a.y, 3), EPS);
  // The frame's axes are orthonormal and right-handed.
  const Vector3 c(frame.matrix.m[3], frame.matrix.m[4], frame.matrix.m[5]);
  const Vector3 d(frame.matrix.m[6], frame.matrix.m[7], frame.matrix.m[8]);
  EXPECT_NEAR(vec3_dot(c, a), 0, EPS);
  EXPECT_NEAR(vec3_length(c), 1, EPS);
  Vector3 cross;
  vec3_cross(cross, a, c);
  // A left-handed frame would give -1.
  EXPECT_NEAR(vec3_dot(cross, d), 1, EPS);
}

TEST(Transform, EqualityIgnoresTheFlags) {
  const Transform a(Matrix3(1.0), Vector3(1, 2, 3), 2, 0, 0, 0);
  const Transform b(Matrix3(1.0), Vector3(1, 2, 3), 2, 1, 1, 1);
  EXPECT_EQ(transform_equal(a, b), 1);
  // Doubles near 3 are about 4.4e-16 apart, so adding 1e-15 does change the value, and the
  // comparison allows no tolerance for it.
  const Transform c(Matrix3(1.0), Vector3(1, 2, 3 + 1e-15), 2, 0, 0, 0);
  EXPECT_EQ(transform_equal(a, c), 0);
}

TEST(Transform, DebugPrintNamesTheFlags) {
  CapturedStream out;
  Transform t;
  transform_make_rotation(t, 1.0, g_z_axis);
  t.debug_print("  ", out.file());
  const std::string text = out.text();
  EXPECT_NE(text.find("rotating, not reflecting, not shearing"), std::string::npos) << text;
  EXPECT_NE(text.find("scale: 1"), std::string::npos) << text;
  t.debug_print("", nullptr);
}

}  // namespace
