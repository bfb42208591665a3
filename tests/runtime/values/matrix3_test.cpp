#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/values/matrix3.h"

namespace {

constexpr double EPS = 1e-14;

double determinant(const Matrix3 &a) {
  return a.at(0, 0) * (a.at(1, 1) * a.at(2, 2) - a.at(1, 2) * a.at(2, 1)) -
         a.at(0, 1) * (a.at(1, 0) * a.at(2, 2) - a.at(1, 2) * a.at(2, 0)) +
         a.at(0, 2) * (a.at(1, 0) * a.at(2, 1) - a.at(1, 1) * a.at(2, 0));
}

void expect_matrix_near(const Matrix3 &a, const Matrix3 &b, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

double trace(const Matrix3 &a) { return a.m[0] + a.m[4] + a.m[8]; }

struct RotationCase {
  double angle;
  Vector3 axis;
};

const RotationCase ROTATIONS[] = {
    {0.0, Vector3(0, 0, 1)},           {std::numbers::pi / 2, Vector3(0, 0, 1)},
    {std::numbers::pi, Vector3(0, 0, 1)}, {0.3, Vector3(1, 2, 3)},
    {-2.1, Vector3(-1, 0.5, 0)},       {5.0, Vector3(0, 7, 0)},
};

TEST(Matrix3, RotationsAreOrthonormalWithDeterminantOneAndFixTheirAxis) {
  for (const RotationCase &c : ROTATIONS) {
    SCOPED_TRACE(c.angle);
    const Matrix3 r = matrix3_rotation(c.angle, c.axis);
    expect_matrix_near(matrix3_product(r, matrix3_transpose(r)), Matrix3(1.0), EPS);
    EXPECT_NEAR(determinant(r), 1.0, EPS);
    const UnitVector3 u(c.axis);
    const Vector3 image = vector_times_matrix3(Vector3(u), r);
    EXPECT_NEAR(image.x, u.x, EPS);
    EXPECT_NEAR(image.y, u.y, EPS);
    EXPECT_NEAR(image.z, u.z, EPS);
    // The angle between a vector perpendicular to the axis and its image is the rotation angle.
    Vector3 perpendicular;
    vec3_cross(perpendicular, u, std::fabs(u.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
    const UnitVector3 p(perpendicular);
    EXPECT_NEAR(vec3_dot(vector_times_matrix3(Vector3(p), r), p), std::cos(c.angle), EPS);
  }
}

TEST(Matrix3, RotationAboutZIsCounterClockwiseForRowVectors) {
  for (double a : {0.0, 0.4, std::numbers::pi / 2, std::numbers::pi, -1.0}) {
    SCOPED_TRACE(a);
    const Vector3 image = vector_times_matrix3(Vector3(1, 0, 0), matrix3_rotation(a, Vector3(0, 0, 1)));
    EXPECT_NEAR(image.x, std::cos(a), EPS);
    EXPECT_NEAR(image.y, std::sin(a), EPS);
    EXPECT_NEAR(image.z, 0, EPS);
  }
  expect_matrix_near(matrix3_rotation(0.0, Vector3(1, 1, 0)), Matrix3(1.0), 0.0);
}

TEST(Matrix3, Reflections) {
  expect_matrix_near(matrix3_reflection(Vector3(0, 0, 2)), Matrix3(1, 1, -1), 0.0);
  for (const Vector3 &n : {Vector3(1, 1, 0), Vector3(1, -2, 3), Vector3(0, 5, 0)}) {
    const Matrix3 f = matrix3_reflection(n);
    EXPECT_NEAR(determinant(f), -1.0, EPS);
    expect_matrix_near(matrix3_product(f, f), Matrix3(1.0), EPS);  // an involution
    expect_matrix_near(f, matrix3_transpose(f), 0.0);
    const Vector3 image = vector_times_matrix3(n, f);
    EXPECT_NEAR(image.x, -n.x, EPS);
    EXPECT_NEAR(image.y, -n.y, EPS);
    EXPECT_NEAR(image.z, -n.z, EPS);
  }
}

TEST(Matrix3, ConstructionAndArithmetic) {
  const Matrix3 s = matrix3_symmetric(1, 2, 3, 4, 5, 6);
  const Matrix3 expected_s(Vector3(1, 6, 5), Vector3(6, 2, 4), Vector3(5, 4, 3));
  expect_matrix_near(s, expected_s, 0.0);
  expect_matrix_near(matrix3_outer(Vector3(1, 2, 3), Vector3(4, 5, 6)),
                     Matrix3(Vector3(4, 5, 6), Vector3(8, 10, 12), Vector3(12, 15, 18)), 0.0);
  const Matrix3 a(Vector3(1, 2, 0), Vector3(0, 1, 0), Vector3(0, 0, 3));
  const Matrix3 b(Vector3(1, 0, 0), Vector3(4, 1, 0), Vector3(0, 0, 2));
  expect_matrix_near(matrix3_product(a, b), Matrix3(Vector3(9, 2, 0), Vector3(4, 1, 0), Vector3(0, 0, 6)), 0.0);
  Matrix3 c = a;
  matrix3_multiply_in_place(c, b);
  expect_matrix_near(c, matrix3_product(a, b), 0.0);
  // The column product is the row product with the transpose.
  const Vector3 v(1, -2, 0.5);
  const Vector3 column = matrix3_times_vector(a, v);
  const Vector3 row = vector_times_matrix3(v, matrix3_transpose(a));
  EXPECT_EQ(column.x, row.x);
  EXPECT_EQ(column.y, row.y);
  EXPECT_EQ(column.z, row.z);
  const Point3 p = matrix3_times_vector(a, Point3(1, 1, 1));
  EXPECT_EQ(p.x, 3);
  expect_matrix_near(matrix3_add(a, matrix3_negate(a)), matrix3_zero(), 0.0);
  expect_matrix_near(matrix3_subtract(matrix3_scale(2.0, a), a), a, 0.0);
  Matrix3 d = a;
  matrix3_add_in_place(d, a);
  matrix3_scale_in_place(d, 0.5);
  expect_matrix_near(d, a, 0.0);
  matrix3_set(d, 2, 1, 9.0);
  EXPECT_EQ(d.m[7], 9.0);
}

TEST(Matrix3, CongruenceWithAnOrthogonalMatrixKeepsTheTrace) {
  const Matrix3 m = matrix3_symmetric(2, 3, 5, 0.5, -1, 0.25);
  const Matrix3 p = matrix3_rotation(0.7, Vector3(1, 2, -1));
  const Matrix3 carried = matrix3_congruence(m, p);
  EXPECT_NEAR(trace(carried), trace(m), EPS);
  expect_matrix_near(carried, matrix3_transpose(carried), EPS);  // still symmetric
}

TEST(Matrix3, DebugPrintIndentsByTheLabel) {
  CapturedStream out;
  matrix3_debug_print(Matrix3(1.0), "lbl:", out.file());
  EXPECT_EQ(out.text(), "lbl:1 0 0\n    0 1 0\n    0 0 1\n");
  CapturedStream plain;
  matrix3_print(Matrix3(2.0), "> ", plain.file());
  EXPECT_EQ(plain.text(), "2 0 0\n> 0 2 0\n> 0 0 2");
}

}  // namespace
