// n-vector combinations, fixed-size operations, unit vectors with a floor, rational blends,
// plane reflection and the projection onto a line.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "splinelib/spline_library.h"

namespace {

constexpr int N = 5;
const double A[N] = {1.0, -2.0, 3.5, 0.25, 7.0};
const double B[N] = {-4.0, 0.5, 2.0, 6.0, -1.5};
const double C[N] = {3.0, 3.0, -1.0, 0.0, 2.5};
const double D[N] = {0.125, -9.0, 4.0, 1.0, -2.0};
constexpr double X = 1.5, Y = -0.75, Z = 2.25, W = -3.0;

}  // namespace

TEST(VectorArithmetic, CombinationsMatchTheirFormulaAndMayWriteOverAnInput) {
  // Each case runs its routine with a as the first vector input (A itself, or a copy of A that
  // is the output too) and gives the reference value of coordinate i.
  struct Case {
    const char *name;
    std::function<void(const double *a, double *out, int n)> run;
    std::function<double(int i)> expected;
  };
  const std::vector<Case> cases = {
      {"add_scalar", [](const double *a, double *o, int n) { spl_vec_add_scalar(X, a, o, n); },
       [](int i) { return A[i] + X; }},
      {"lincomb3",
       [](const double *a, double *o, int n) { spl_vec_lincomb3(X, a, Y, B, Z, C, o, n); },
       [](int i) { return X * A[i] + Y * B[i] + Z * C[i]; }},
      {"lincomb4",
       [](const double *a, double *o, int n) { spl_vec_lincomb4(X, a, Y, B, Z, C, W, D, o, n); },
       [](int i) { return X * A[i] + Y * B[i] + Z * C[i] + W * D[i]; }},
      {"lincomb2_add",
       [](const double *a, double *o, int n) { spl_vec_lincomb2_add(X, a, Y, B, C, o, n); },
       [](int i) { return X * A[i] + Y * B[i] + C[i]; }},
      {"lincomb2_sub",
       [](const double *a, double *o, int n) { spl_vec_lincomb2_sub(X, a, Y, B, C, o, n); },
       [](int i) { return X * A[i] + Y * B[i] - C[i]; }},
      {"scaled_diff",
       [](const double *a, double *o, int n) { spl_vec_scaled_diff(X, a, Y, B, o, n); },
       [](int i) { return X * A[i] - Y * B[i]; }},
      {"scale_add", [](const double *a, double *o, int n) { spl_vec_scale_add(X, a, B, o, n); },
       [](int i) { return X * A[i] + B[i]; }},
      {"scale_sub", [](const double *a, double *o, int n) { spl_vec_scale_sub(X, a, B, o, n); },
       [](int i) { return X * A[i] - B[i]; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double out[N];
    c.run(A, out, N);
    for (int i = 0; i < N; ++i) EXPECT_DOUBLE_EQ(out[i], c.expected(i)) << i;
    // In place over the first input.
    double in_place[N];
    spl_vec_copy(A, in_place, N);
    c.run(in_place, in_place, N);
    for (int i = 0; i < N; ++i) EXPECT_DOUBLE_EQ(in_place[i], c.expected(i)) << i;
    // n = 0 writes nothing.
    double untouched[N] = {9, 9, 9, 9, 9};
    c.run(A, untouched, 0);
    for (double v : untouched) EXPECT_EQ(v, 9.0);
  }
}

TEST(VectorArithmetic, FixedSizeSettersAndInPlaceOperations) {
  double v[4] = {0, 0, 0, 0};
  spl_vec2_set(v, 1.5, -2.0);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], -2.0);
  EXPECT_EQ(v[2], 0.0);
  spl_vec4_set(v, 4.0, 3.0, 2.0, 1.0);
  EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{4, 3, 2, 1}));

  double a2[3] = {1, 2, 99}, b2[2] = {10, -20};
  spl_vec2_add_into(a2, b2);
  EXPECT_EQ(std::vector<double>(a2, a2 + 3), (std::vector<double>{11, -18, 99}));
  spl_vec2_mul_into(a2, b2);
  EXPECT_EQ(std::vector<double>(a2, a2 + 3), (std::vector<double>{110, 360, 99}));
  double a3[4] = {1, 2, 3, 99}, b3[3] = {0.5, -1, 4};
  spl_vec3_add_into(a3, b3);
  EXPECT_EQ(std::vector<double>(a3, a3 + 4), (std::vector<double>{1.5, 1, 7, 99}));
  spl_vec3_mul_into(a3, b3);
  EXPECT_EQ(std::vector<double>(a3, a3 + 4), (std::vector<double>{0.75, -1, 28, 99}));
  // A vector added to itself doubles.
  spl_vec3_add_into(a3, a3);
  EXPECT_EQ(std::vector<double>(a3, a3 + 3), (std::vector<double>{1.5, -2, 56}));
}

TEST(VectorArithmetic, TripleCrossProductFollowsTheExpansionIdentity) {
  // (a x b) x c = b (a . c) - a (b . c), also when the output is one of the inputs.
  const double cases[][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                {{1, 2, 3}, {-2, 0.5, 4}, {3, -1, 2}},
                                {{1, 1, 0}, {2, 2, 0}, {0, 1, 5}}};  // parallel a, b: zero
  for (const auto &k : cases) {
    SCOPED_TRACE(k[1][0]);
    const double *a = k[0], *b = k[1], *c = k[2];
    double ac = spl_vec_dot(a, c, 3), bc = spl_vec_dot(b, c, 3);
    double expected[3];
    spl_vec_lincomb2(ac, b, -bc, a, expected, 3);
    double out[3];
    spl_vec_triple_cross3(a, b, c, out);
    double over_c[3] = {c[0], c[1], c[2]};
    spl_vec_triple_cross3(a, b, over_c, over_c);
    double over_a[3] = {a[0], a[1], a[2]};
    spl_vec_triple_cross3(over_a, b, c, over_a);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(out[i], expected[i], 1e-14);
      EXPECT_NEAR(over_c[i], expected[i], 1e-14);
      EXPECT_NEAR(over_a[i], expected[i], 1e-14);
    }
  }
}

TEST(VectorArithmetic, UnitVectorWithAFloorOnTheLength) {
  struct Case {
    std::vector<double> v;
    double min_length;
    int result;
  };
  const double tiny = 0.5 * g_spl_tol_numeric;
  const Case cases[] = {{{3, 0, -4}, 1.0, 1},         // length 5: scaled
                        {{3, 0, -4}, 5.0, 1},         // at the floor: still scaled
                        {{3, 0, -4}, 5.0000001, 0},   // below the floor: copied
                        {{0, 0, 0}, 0.0, 0},          // zero: copied
                        {{tiny, 0, 0}, 0.0, 0},       // below numeric zero even with no floor
                        {{1e-3, 0, 0, 0}, 1e-4, 1}};  // short but above both
  for (const Case &c : cases) {
    SCOPED_TRACE(c.min_length);
    const int n = static_cast<int>(c.v.size());
    std::vector<double> out(n, 7.0);
    EXPECT_EQ(spl_vec_unit_min(c.v.data(), out.data(), n, c.min_length), c.result);
    double length = spl_vec_length(c.v.data(), n);
    for (int i = 0; i < n; ++i)
      EXPECT_DOUBLE_EQ(out[i], c.result != 0 ? c.v[i] / length : c.v[i]) << i;
  }
  // In place.
  double v[2] = {0, -2};
  EXPECT_EQ(spl_vec_unit_min(v, v, 2, 0.0), 1);
  EXPECT_EQ(v[1], -1.0);
}

TEST(VectorArithmetic, RationalBlendIsTheBlendOfHomogeneousPoints) {
  const double p[3] = {1.0, 2.0, 0.5};  // (x, y, weight)
  const double q[3] = {-3.0, 4.0, 2.0};
  struct Case {
    double a, b;
  };
  const Case cases[] = {{0.25, 0.75}, {0.0, 1.0}, {1.0, 0.0}, {2.0, -0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a);
    // Plain: b p + a q, the weight slot untouched.
    double plain[3] = {0, 0, 42};
    spl_vec_blend_rational(c.a, c.b, p, q, plain, 0, 2);
    EXPECT_DOUBLE_EQ(plain[0], c.b * p[0] + c.a * q[0]);
    EXPECT_DOUBLE_EQ(plain[1], c.b * p[1] + c.a * q[1]);
    EXPECT_EQ(plain[2], 42.0);
    // Rational: b P + a Q of the homogeneous points, in plain form with its weight.
    double hp[3], hq[3], blend[3], expected[3];
    spl_vec_to_homogeneous(p, hp, 2);
    spl_vec_to_homogeneous(q, hq, 2);
    spl_vec_lincomb2(c.b, hp, c.a, hq, blend, 3);
    spl_vec_from_homogeneous(blend, expected, 2);
    double out[3];
    spl_vec_blend_rational(c.a, c.b, p, q, out, 1, 2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], expected[i], 1e-14) << i;
  }
}

TEST(VectorArithmetic, PlaneMapReflectsInThePlane) {
  // Plane through q with unit normal r: the image lies as far beyond it, and mapping twice
  // gives the point back.
  const double s = 1.0 / std::sqrt(3.0);
  const double q[3] = {1.0, -1.0, 2.0}, r[3] = {s, s, s};
  const double points[][3] = {{0, 0, 0}, {4, 5, -6}, {1, -1, 2}};
  for (const auto &p : points) {
    SCOPED_TRACE(p[1]);
    double image[3], back[3], diff[3];
    ASSERT_EQ(spl_vec_plane_map(p, q, r, image, 3), 0);
    spl_vec_sub(p, q, diff, 3);
    double side = spl_vec_dot(diff, r, 3);
    spl_vec_sub(image, q, diff, 3);
    EXPECT_NEAR(spl_vec_dot(diff, r, 3), -side, 1e-14);
    // The move is along the normal only.
    spl_vec_sub(image, p, diff, 3);
    double across[3];
    spl_vec_cross3(diff, r, across);
    EXPECT_NEAR(spl_vec_length(across, 3), 0.0, 1e-14);
    ASSERT_EQ(spl_vec_plane_map(image, q, r, back, 3), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-14);
  }
  // In the plane: a line in two dimensions, reflected in place.
  double p2[2] = {3.0, 5.0};
  const double q2[2] = {0.0, 1.0}, r2[2] = {0.0, 1.0};
  ASSERT_EQ(spl_vec_plane_map(p2, q2, r2, p2, 2), 0);
  EXPECT_EQ(p2[0], 3.0);
  EXPECT_EQ(p2[1], -3.0);
  // More than three coordinates do not fit the work vector: refused, out untouched.
  const double p4[4] = {1, 2, 3, 4}, q4[4] = {0, 0, 0, 0}, r4[4] = {1, 0, 0, 0};
  double out4[4] = {7, 7, 7, 7};
  EXPECT_EQ(spl_vec_plane_map(p4, q4, r4, out4, 4), -1);
  EXPECT_EQ(out4[0], 7.0);
}

TEST(VectorArithmetic, ProjectionOntoALineSplitsTheOffset) {
  // foot: the projection of q on the line through p along d; perp: p plus the part of q - p
  // across d. foot - p is along d, perp - p is perpendicular to it, and together they make q.
  const double s = 1.0 / std::sqrt(2.0);
  struct Case {
    std::vector<double> p, q, d;
  };
  const Case cases[] = {{{0, 0, 0}, {3, 4, 5}, {1, 0, 0}},
                        {{1, 2, 3}, {-2, 0.5, 7}, {s, 0, s}},
                        {{1, 1}, {4, 5}, {0, 1}},
                        {{2, 0, 0}, {5, 0, 0}, {1, 0, 0}}};  // q on the line: perp is p
  for (const Case &c : cases) {
    SCOPED_TRACE(c.q[0]);
    const int n = static_cast<int>(c.p.size());
    std::vector<double> foot(n), perp(n), along(n), across(n);
    spl_vec_project_to_line(c.p.data(), c.q.data(), foot.data(), perp.data(), c.d.data(), n);
    spl_vec_sub(foot.data(), c.p.data(), along.data(), n);
    spl_vec_sub(perp.data(), c.p.data(), across.data(), n);
    EXPECT_NEAR(spl_vec_dot(across.data(), c.d.data(), n), 0.0, 1e-14);
    double along_len = spl_vec_dot(along.data(), c.d.data(), n);
    EXPECT_NEAR(std::fabs(along_len), spl_vec_length(along.data(), n), 1e-14);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(c.p[i] + along[i] + across[i], c.q[i], 1e-14);
  }
  // The outputs may be left out, or written over the inputs.
  double p[2] = {0, 0}, q[2] = {2, 3};
  const double d[2] = {1, 0};
  double foot[2];
  spl_vec_project_to_line(p, q, foot, nullptr, d, 2);
  EXPECT_EQ(foot[0], 2.0);
  EXPECT_EQ(foot[1], 0.0);
  spl_vec_project_to_line(p, q, p, q, d, 2);
  EXPECT_EQ(p[0], 2.0);
  EXPECT_EQ(p[1], 0.0);
  EXPECT_EQ(q[0], 0.0);
  EXPECT_EQ(q[1], 3.0);
}
