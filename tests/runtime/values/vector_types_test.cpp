/*
 * Checks arithmetic on points, vectors and unit vectors, whose results are written through an
 * output argument. The rule running through the tests is that a unit vector has length 1 or is the
 * all-zero null direction, and normalising and negating must both keep it. Further tests let
 * outputs share storage with operands and check when printing turns tiny components into 0.
 * Results that doubles hold exactly are compared with ==, the others with a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/vector_types.h"

namespace {

struct NormaliseCase {
  const char *name;
  Vector3 v;
  Vector3 expected;  // all zero: the null direction
};

TEST(VectorTypes, NormalisationAtAndBelowTheDirectionTolerance) {
  const double tol = g_direction_tolerance;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The length decides: the tiny diagonal has length 0.866 tol and becomes null, although its
  // components add up to 1.5 tol. A length equal to the tolerance still counts. Comparisons with
  // NaN are false, so a plain "length < tol" test would let that row through.
  const NormaliseCase cases[] = {
      {"3-4-5", Vector3(3, 4, 0), Vector3(0.6, 0.8, 0)},
      {"zero", Vector3(0, 0, 0), Vector3(0, 0, 0)},
      {"exactly the tolerance", Vector3(tol, 0, 0), Vector3(1, 0, 0)},
      {"just below the tolerance", Vector3(0, tol * (1 - 1e-9), 0), Vector3(0, 0, 0)},
      {"tiny diagonal", Vector3(tol / 2, tol / 2, tol / 2), Vector3(0, 0, 0)},
      {"not a number", Vector3(nan, 1, 0), Vector3(0, 0, 0)},
      {"negative axis", Vector3(0, 0, -7), Vector3(0, 0, -1)},
  };
  for (const NormaliseCase &c : cases) {
    SCOPED_TRACE(c.name);
    UnitVector3 u;
    vec3_normalise(u, c.v);
    EXPECT_NEAR(u.x, c.expected.x, 1e-15);
    EXPECT_NEAR(u.y, c.expected.y, 1e-15);
    EXPECT_NEAR(u.z, c.expected.z, 1e-15);
    // The constructor and assign_normalised must agree exactly with vec3_normalise, including on
    // which inputs become null.
    const UnitVector3 constructed(c.v.x, c.v.y, c.v.z);
    EXPECT_EQ(constructed.x, u.x);
    UnitVector3 assigned;
    assigned.assign_normalised(c.v);
    EXPECT_EQ(assigned.y, u.y);
    const double length = vec3_length(u);
    EXPECT_TRUE(length == 0.0 || std::fabs(length - 1.0) < 1e-15);
  }
}

TEST(VectorTypes, NegationKeepsTheInvariantWithoutRenormalising) {
  UnitVector3 u;
  unit3_neg(u, g_null_unit_vector);
  EXPECT_TRUE(u.is_null());
  const UnitVector3 d(0.6, 0.8, 0);
  unit3_neg(u, d);
  // Changing signs can't alter the length, so the components match exactly. A z of -0.0 also
  // compares equal to 0.0.
  EXPECT_EQ(u.x, -d.x);
  EXPECT_EQ(u.y, -d.y);
  EXPECT_EQ(u.z, 0.0);
}

TEST(VectorTypes, OutputsMayAliasOperands) {
  const Vector3 a0(1, 2, 3), b0(-4, 5, 0.5);
  Vector3 a = a0;
  vec3_add(a, a, b0);
  EXPECT_EQ(a.x, -3);
  EXPECT_EQ(a.y, 7);
  EXPECT_EQ(a.z, 3.5);
  // The cross product reads every component before writing: aliasing the first or second
  // operand must give the same as a separate output.
  Vector3 expected;
  vec3_cross(expected, a0, b0);
  a = a0;
  vec3_cross(a, a, b0);
  Vector3 b = b0;
  vec3_cross(b, a0, b);
  for (const Vector3 &got : {a, b}) {
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.z, expected.z);
  }
  Point3 p(1, 1, 1);
  // p is both the start point and the output: halfway from (1, 1, 1) to (3, 5, -1) is (2, 3, 0).
  point3_interpolate(p, 0.5, p, Point3(3, 5, -1));
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(p.z, 0);
}

TEST(VectorTypes, CrossProductsAreRightHandedAndOrthogonal) {
  Vector3 c;
  vec3_cross(c, g_x_axis, g_y_axis);
  EXPECT_EQ(c.z, 1);
  // u x v through v x (-u) equals the direct product.
  const UnitVector3 u(1, 2, 2);
  const Vector3 v(0.3, -1, 4);
  Vector3 direct, via;
  vec3_cross(direct, u, v);
  unit3_cross_vec(via, u, v);
  EXPECT_NEAR(via.x, direct.x, 1e-15);
  EXPECT_NEAR(via.y, direct.y, 1e-15);
  EXPECT_NEAR(via.z, direct.z, 1e-15);
  EXPECT_NEAR(vec3_dot(direct, u), 0, 1e-15);
  EXPECT_NEAR(vec3_dot(direct, v), 0, 1e-15);
  Vector3 vu;
  vec3_cross_unit(vu, v, u);
  // Swapping the operands flips the sign of a cross product.
  EXPECT_NEAR(vu.x, -direct.x, 1e-15);
}

TEST(VectorTypes, PointInterpolationIsNotClamped) {
  const Point3 p(1, 2, 3), q(2, 0, 7);
  // Values of t outside 0 to 1 extrapolate: t = 2 gives (1 + 2, 2 - 4, 3 + 8) = (3, -2, 11).
  const struct {
    double t;
    Point3 expected;
  } cases[] = {{0, p}, {1, q}, {2, Point3(3, -2, 11)}, {-1, Point3(0, 4, -1)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t);
    Point3 r;
    point3_interpolate(r, c.t, p, q);
    EXPECT_DOUBLE_EQ(r.x, c.expected.x);
    EXPECT_DOUBLE_EQ(r.y, c.expected.y);
    EXPECT_DOUBLE_EQ(r.z, c.expected.z);
  }
}

TEST(VectorTypes, PointAndVectorArithmetic) {
  const Point3 p(1, 2, 3), q(4, 6, 8);
  Vector3 d;
  point3_diff(d, q, p);
  // d is (3, 4, 5), so the squares add up to 50.
  EXPECT_EQ(vec3_length(d), std::sqrt(9.0 + 16.0 + 25.0));
  Point3 r;
  point3_add_vec(r, p, d);
  EXPECT_EQ(r.x, q.x);
  EXPECT_EQ(r.z, q.z);
  point3_sub_vec_in_place(r, d);
  EXPECT_EQ(r.y, p.y);
  EXPECT_EQ(point3_dot_vec(p, d), point3_dot_vec(d, p));
  EXPECT_EQ(point3_dot_unit(q, g_z_axis), 8);
  EXPECT_EQ(point3_dot_unit(g_y_axis, q), 6);
  Vector3 s;
  vec3_scale(s, 2, d);
  Vector3 t;
  vec3_scale_by(t, d, 2);
  EXPECT_EQ(s.x, t.x);
  // Doubling and halving only change the binary exponent here, so the original component comes
  // back exactly.
  vec3_div_in_place(t, 2);
  EXPECT_EQ(t.y, d.y);
}

TEST(VectorTypes, AxisConstants) {
  EXPECT_EQ(g_x_axis.x, 1);
  EXPECT_EQ(g_y_axis.y, 1);
  EXPECT_EQ(g_z_axis.z, 1);
  EXPECT_EQ(g_x_axis.y + g_x_axis.z + g_z_axis.x, 0);
  EXPECT_TRUE(g_null_unit_vector.is_null());
  EXPECT_EQ(vec3_length(g_zero_vector), 0);
}

TEST(VectorTypes, PrintedFormsSnapTinyComponents) {
  const struct {
    const char *name;
    Vector3 v;
    const char *expected;
  } vectors[] = {
      {"tiny relative to its own length", Vector3(1e6, 1e-12, 0), "1000000, 0, 0"},
      {"short vector judged against 1", Vector3(0.5, 1e-13, 0), "0.5, 0, 0"},
      {"plain", Vector3(1, -2, 3.25), "1, -2, 3.25"},
  };
  for (const auto &c : vectors) {
    SCOPED_TRACE(c.name);
    CapturedStream out;
    vec3_debug_print(c.v, out.file());
    EXPECT_EQ(out.text(), c.expected);
  }
  CapturedStream out;
  // Below SNAP_PRINT_FACTOR resolutions prints 0, whatever the other coordinates.
  point3_debug_print(Point3(g_resolution * SNAP_PRINT_FACTOR / 2, 1e-30, 1e-3), out.file());
  // Points print with blanks between coordinates, vectors with commas.
  EXPECT_EQ(out.text(), "0 0 0.001");
  vec3_debug_print(Vector3(1, 2, 3), nullptr);  // a null stream prints nothing
}

TEST(VectorTypes, SnapRelativeZeroKeepsTheBound) {
  const double bound = g_direction_tolerance * SNAP_PRINT_FACTOR;
  EXPECT_EQ(snap_relative_zero(bound * 0.5, 1.0), 0.0);
  // The bound itself is kept, and only smaller magnitudes become 0.
  EXPECT_EQ(snap_relative_zero(bound, 1.0), bound);
  EXPECT_EQ(snap_relative_zero(3.0, 2.0), 3.0);
}

}  // namespace
