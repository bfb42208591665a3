/*
 * Exercises the faceter's transform records and the 4x4 matrix routines beneath them. Small
 * helpers build matrices, which fxform_set_matrix or a constructor turns into a record holding
 * matrix, inverse, type, scale and reversed flag. The tests then map points, planes and boxes
 * through the record and check inverses by multiplying back to the identity. Points act as row
 * vectors on row-major matrices, so elements 12 to 14 hold the translation and element 11 feeds z
 * into w. Some state outlives a single call: the composition order, the record pool with its
 * in_use count, the g_refuse_heap switch and the one static record that kernel conversions return.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "faceter/facet_matrix.h"
#include "faceter_fixture.h"
#include "runtime/values/transform.h"

namespace {

using FacetTransformTest = FaceterCoreTest;
constexpr double k_pi = std::numbers::pi;

// Wraps the array so that a matrix can be returned, copied and nested in table initialisers, which
// a bare double[16] does not allow.
struct Matrix {
  double m[16];
};

Matrix identity() {
  Matrix r;
  mat4_identity(r.m);
  return r;
}

// Scales only the upper 3x3 block. Element 15 stays 1, so the homogeneous division does not cancel
// the scale, and a scale of -1 at 0 degrees gives the point reflection used below.
Matrix rotation_z(double degrees, double scale = 1.0) {
  Matrix r;
  mat4_axis_rotation(r.m, 2, degrees * k_pi / 180.0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i * 4 + j] *= scale;
  }
  return r;
}

// Takes the matrix by value, so nested calls each change their own copy and the caller's matrix
// stays as it was.
Matrix with(Matrix r, int index, double value) {
  r.m[index] = value;
  return r;
}

// The diagonal of a 4x4 array sits at indices 0, 5, 10 and 15, the multiples of 5. EXPECT rather
// than ASSERT lets one run report each wrong element.
void expect_identity(const double m[16], double tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0 : 0.0, tol) << "element " << i;
}

// The classification of matrices, and for every invertible one its inverse checked by product.
TEST_F(FacetTransformTest, ClassificationOfMatrices) {
  Matrix diag2_3_4 = identity();
  diag2_3_4.m[0] = 2;
  diag2_3_4.m[5] = 3;
  diag2_3_4.m[10] = 4;
  Matrix projective = with(identity(), 11, 1.0);  // m23 = 1, determinant 1
  // Elements 4 to 6 are the second row, and element 7 is already 0 in the identity, so the whole
  // row vanishes and the matrix has no inverse.
  Matrix zero_row = with(with(with(identity(), 4, 0.0), 5, 0.0), 6, 0.0);
  Matrix shear = with(identity(), 4, 0.5);
  Matrix big = with(with(rotation_z(30, 1000.0), 12, 5.0), 13, -7.0);
  // The 3x3 determinant is (1e-4)^3 = 1e-12, yet the matrix must still count as a similarity. A
  // fixed cut-off on the determinant could take it for singular.
  Matrix tiny = rotation_z(0, 1.0e-4);
  struct Case {
    const char *name;
    Matrix m;
    int type;
    int reversed;
    double scale;
  };
  // Similarity is expected only for uniform scales that keep handedness, so both reflections are
  // affine with reversed set. A weight of 2 on the identity divides each coordinate by 2, hence
  // scale 0.5, while the weighted rotation with a translation expects 1. A weight of -2 maps p to
  // -p/2, which turns space over, hence reversed 1. In the last row, elements 0 and 3 make the
  // first row (0, 0, 0, 1), equal to the fourth, hence singular.
  const Case cases[] = {
      {"identity", identity(), FXFORM_IDENTITY, 0, 1},
      {"translation", with(with(identity(), 12, 1.0), 14, -2.0), FXFORM_TRANSLATION, 0, 1},
      {"rotation", rotation_z(30), FXFORM_SIMILARITY, 0, 1},
      {"scaled rotation", rotation_z(30, 2.0), FXFORM_SIMILARITY, 0, 2},
      {"scaled rotation with translation", with(rotation_z(30, 2.0), 13, 4.0), FXFORM_SIMILARITY, 0, 2},
      {"large scale", big, FXFORM_SIMILARITY, 0, 1000},
      {"small scale", tiny, FXFORM_SIMILARITY, 0, 1.0e-4},
      {"mirror", with(identity(), 10, -1.0), FXFORM_AFFINE, 1, 1},
      {"point reflection", rotation_z(0, -1.0), FXFORM_AFFINE, 1, 1},
      {"non-uniform", diag2_3_4, FXFORM_AFFINE, 0, 1},
      {"shear", shear, FXFORM_AFFINE, 0, 1},
      {"perspective", projective, FXFORM_PROJECTIVE, 0, 1},
      {"homogeneous weight", with(identity(), 15, 2.0), FXFORM_PROJECTIVE, 0, 0.5},
      {"weight and rotation", with(with(rotation_z(30), 15, 2.0), 12, 1.0), FXFORM_PROJECTIVE, 0, 1},
      {"negative weight", with(identity(), 15, -2.0), FXFORM_PROJECTIVE, 1, 1},
      {"zero row", zero_row, FXFORM_SINGULAR, 0, 1},
      {"zero weight", with(identity(), 15, 0.0), FXFORM_SINGULAR, 0, 1},
      {"singular projective", with(with(identity(), 3, 1.0), 0, 0.0), FXFORM_SINGULAR, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacetTransform t{};
    // A value that classification has no reason to write, so the check further down shows that the
    // holder count is left to the owner of the record.
    t.count = 3;
    // The call reports 1 for singular matrices too. Callers have to look at the type to learn
    // whether there is an inverse.
    EXPECT_EQ(fxform_set_matrix(c.m.m, &t), 1);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.reversed, c.reversed);
    // The tolerance is relative: at scale 1e-4 the allowed error is 1e-16, where a fixed 1e-12
    // would be far looser than for the other cases.
    EXPECT_NEAR(t.scale, c.scale, 1e-12 * c.scale);
    EXPECT_EQ(t.count, 3);  // untouched
    if (t.type == FXFORM_SINGULAR) continue;
    double product[16];
    // Both orders are multiplied, so the stored inverse is checked as a left and as a right
    // inverse.
    mat4_multiply(product, t.matrix, t.inverse);
    expect_identity(product, 1e-12);
    mat4_multiply(product, t.inverse, t.matrix);
    expect_identity(product, 1e-12);
  }
  FacetTransform t{};
  fxform_set_matrix(diag2_3_4.m, &t);
  EXPECT_DOUBLE_EQ(t.inverse[0], 0.5);
  EXPECT_DOUBLE_EQ(t.inverse[5], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(t.inverse[10], 0.25);
}

// One zero factor is accepted and gives a singular record, but three zeros are refused with result
// 0 and an identity record. An odd number of negative factors sets reversed, as (1, 2, -3) and
// (-1, -1, -1) show.
TEST_F(FacetTransformTest, ScaleConstructors) {
  struct Case {
    double sx, sy, sz;
    int result, type, reversed;
    double scale;
  };
  const Case cases[] = {
      {2, 2, 2, 1, FXFORM_SIMILARITY, 0, 2}, {-1, -1, -1, 1, FXFORM_AFFINE, 1, 1},
      {1, 2, 0, 1, FXFORM_SINGULAR, 0, 1},   {0, 0, 0, 0, FXFORM_IDENTITY, 0, 1},
      {1, 2, -3, 1, FXFORM_AFFINE, 1, 1},    {1, 2, 3, 1, FXFORM_AFFINE, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.sz);
    // The record starts as all zeros. The refused case still reaches the product check below, so a
    // refusal has to write a complete identity matrix and inverse, since zeros would multiply to
    // zero.
    FacetTransform t{};
    EXPECT_EQ(fxform_make_scale(c.sx, c.sy, c.sz, &t), c.result);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.reversed, c.reversed);
    EXPECT_EQ(t.scale, c.scale);
    if (t.type == FXFORM_SINGULAR) {
      double p[3] = {1, 1, 1}, out[3];
      EXPECT_EQ(fxform_apply_inverse_point(out, p, &t), 0);
      continue;
    }
    double product[16];
    mat4_multiply(product, t.matrix, t.inverse);
    expect_identity(product, 1e-15);
  }
}

TEST_F(FacetTransformTest, RotationShearAndAxes) {
  FacetTransform t{};
  const double axis[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
  ASSERT_EQ(fxform_make_rotation(2 * k_pi / 3, axis, &t), 1);
  EXPECT_EQ(t.type, FXFORM_SIMILARITY);
  const double x[3] = {1, 0, 0};
  double out[3];
  fxform_apply_point(out, x, &t);  // a third of a turn about (1,1,1) takes x to y
  EXPECT_NEAR(out[0], 0, 1e-15);
  EXPECT_NEAR(out[1], 1, 1e-15);
  EXPECT_NEAR(out[2], 0, 1e-15);
  double product[16];
  mat4_multiply(product, t.matrix, t.inverse);
  expect_identity(product, 1e-15);
  // The record still holds the rotation from above, so this also shows that a refused axis resets
  // the record to the identity instead of leaving the old contents.
  EXPECT_EQ(fxform_make_rotation(1.0, zero, &t), 0);
  EXPECT_EQ(t.type, FXFORM_IDENTITY);

  // Shearing a = (1,1,0) towards b = x: the angle from b closes by the shear angle; b is fixed.
  struct ShearCase {
    double degrees;
    int result;
  };
  // The direction a lies 45 degrees from b, and the sheared angle is 45 minus the shear: 20 gives
  // 25, -30 gives 75. It has to stay strictly between 0 and 180 degrees, so 45 (angle 0), 50
  // (angle -5) and -140 (angle 185) are refused. A shear of 0 is accepted and still typed affine.
  const ShearCase shears[] = {{20, 1}, {-30, 1}, {0, 1}, {45, 0}, {50, 0}, {-140, 0}};
  const double a[3] = {1, 1, 0};
  for (const ShearCase &c : shears) {
    SCOPED_TRACE(c.degrees);
    FacetTransform s{};
    ASSERT_EQ(fxform_make_shear(c.degrees * k_pi / 180, a, x, &s), c.result);
    if (c.result == 0) {
      EXPECT_EQ(s.type, FXFORM_IDENTITY);
      continue;
    }
    EXPECT_EQ(s.type, FXFORM_AFFINE);
    double image[3], fixed[3];
    // Directions ignore translation, so the angle read from the image comes from the 3x3 block
    // alone.
    mat4_apply_direction(image, a, s.matrix);
    mat4_apply_direction(fixed, x, s.matrix);
    const double angle = std::atan2(image[1], image[0]) * 180 / k_pi;
    EXPECT_NEAR(angle, 45 - c.degrees, 1e-12);
    EXPECT_NEAR(fixed[0], 1, 1e-15);
    EXPECT_NEAR(fixed[1], 0, 1e-15);
    mat4_multiply(product, s.matrix, s.inverse);
    expect_identity(product, 1e-14);
  }
  FacetTransform s{};
  EXPECT_EQ(fxform_make_shear(0.1, x, x, &s), 0);  // parallel directions
  EXPECT_EQ(fxform_make_shear(0.1, zero, x, &s), 0);

  struct AxesCase {
    const char *name;
    double x[3], y[3], z[3];
    int result, type, reversed;
  };
  const double c = std::cos(0.3), sn = std::sin(0.3);
  // Axes have to be of unit length and mutually perpendicular. Scaled, skew and flat frames are
  // refused and leave an identity record, which the product check after the switch of cases also
  // covers. Swapping y and z keeps the axes orthonormal but turns the handedness, hence affine and
  // reversed.
  const AxesCase frames[] = {
      {"standard", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, FXFORM_IDENTITY, 0},
      {"rotated", {c, sn, 0}, {-sn, c, 0}, {0, 0, 1}, 1, FXFORM_SIMILARITY, 0},
      {"left-handed", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, FXFORM_AFFINE, 1},
      {"scaled", {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, 0, FXFORM_IDENTITY, 0},
      {"skew", {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 0, FXFORM_IDENTITY, 0},
      {"flat", {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, FXFORM_IDENTITY, 0},
  };
  for (const AxesCase &f : frames) {
    SCOPED_TRACE(f.name);
    FacetTransform r{};
    EXPECT_EQ(fxform_make_axes(f.x, f.y, f.z, &r), f.result);
    EXPECT_EQ(r.type, f.type);
    EXPECT_EQ(r.reversed, f.reversed);
    mat4_multiply(product, r.matrix, r.inverse);
    expect_identity(product, 1e-15);
  }
}

TEST_F(FacetTransformTest, CompositionTypesFlagsAndOrder) {
  FacetTransform translation{}, rotation{}, mirror_a{}, mirror_b{};
  const double v[3] = {1, 0, 0}, axis[3] = {0, 0, 1};
  fxform_make_translation(v, &translation);
  fxform_make_rotation(0.5, axis, &rotation);
  fxform_make_scale(1, 1, -1, &mirror_a);
  fxform_make_scale(-1, 1, 1, &mirror_b);
  // The first record is changed in place, and its type widens to cover both parts: a translation
  // combined with a rotation becomes a similarity.
  fxform_compose(&translation, rotation.matrix, rotation.inverse, rotation.type, rotation.scale,
                 rotation.reversed);
  EXPECT_EQ(translation.type, FXFORM_SIMILARITY);
  fxform_compose(&mirror_a, mirror_b.matrix, mirror_b.inverse, mirror_b.type, mirror_b.scale,
                 mirror_b.reversed);
  // Mirroring z and then x amounts to a half turn about y, so the two reversals cancel.
  EXPECT_EQ(mirror_a.reversed, 0);

  struct Case {
    int order;
    double expected_x;
  };
  // The point is (1, 0, 0), the scale 2 and the shift 1 along x. Order 1 applies the record's own
  // scale first: 1 * 2 + 1 = 3. Order 0 applies the shift first: (1 + 1) * 2 = 4.
  const Case cases[] = {{1, 3.0}, {0, 4.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.order);
    fxform_set_compose_order(c.order);
    EXPECT_EQ(fxform_get_compose_order(), c.order);
    FacetTransform t{};
    fxform_make_scale(2, 2, 2, &t);
    FacetTransform shift{};
    fxform_make_translation(v, &shift);
    fxform_compose(&t, shift.matrix, shift.inverse, shift.type, shift.scale, shift.reversed);
    double out[3], back[3];
    fxform_apply_point(out, v, &t);
    EXPECT_DOUBLE_EQ(out[0], c.expected_x);
    EXPECT_EQ(t.type, FXFORM_SIMILARITY);
    EXPECT_EQ(t.scale, 2.0);
    fxform_apply_inverse_point(back, out, &t);
    EXPECT_DOUBLE_EQ(back[0], 1.0);
  }
  // The order is a setting of the library and not of a record, so it is put back to 1 before the
  // compositions that follow.
  fxform_set_compose_order(1);

  // The identity record is never changed by composition.
  fxform_compose(fxform_identity(), rotation.matrix, rotation.inverse, 2, 1, 0);
  EXPECT_EQ(fxform_identity()->type, FXFORM_IDENTITY);
  // A null target has to be ignored. There is no result to compare, so the check is that the call
  // returns.
  fxform_compose(nullptr, rotation.matrix, rotation.inverse, 2, 1, 0);

  FacetTransform *held = fxform_identity();
  // The shared identity record may not be modified, so the holder is redirected to a new record. A
  // null holder is handled the same way further down. Both new records belong to the test and are
  // released at its end.
  EXPECT_EQ(fxform_compose_into(&held, &rotation), 1);
  ASSERT_NE(held, fxform_identity());
  EXPECT_EQ(held->type, FXFORM_SIMILARITY);
  EXPECT_EQ(fxform_identity()->type, FXFORM_IDENTITY);
  FacetTransform *none = nullptr;
  EXPECT_EQ(fxform_compose_into(&none, &rotation), 1);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(fxform_equal(none, &rotation, 1e-12), 1);
  EXPECT_EQ(fxform_equal(none, &mirror_a, 1e-12), 0);
  EXPECT_EQ(fxform_equal(none, nullptr, 1e-12), 0);
  FacetTransform *unchanged = &mirror_a;
  EXPECT_EQ(fxform_compose_into(&unchanged, fxform_identity()), 1);
  EXPECT_EQ(mirror_a.reversed, 0);
  fxform_release(held);
  fxform_release(none);
}

TEST_F(FacetTransformTest, InverseRecords) {
  FacetTransform *t = fxform_create();
  ASSERT_NE(t, nullptr);
  const double axis[3] = {0, 1, 0};
  fxform_make_rotation(0.7, axis, t);
  FacetTransform scale{};
  fxform_make_scale(2, 2, 2, &scale);
  fxform_compose(t, scale.matrix, scale.inverse, scale.type, scale.scale, scale.reversed);
  FacetTransform *inverse = fxform_inverse(t);
  ASSERT_NE(inverse, nullptr);
  // Exact comparisons are used on purpose: the inverse record holds the same two matrices with
  // their places exchanged, so no rounding may appear, and the scale becomes 1 / 2.
  EXPECT_EQ(inverse->scale, 0.5);
  EXPECT_EQ(inverse->type, t->type);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(inverse->matrix[i], t->inverse[i]);
    EXPECT_EQ(inverse->inverse[i], t->matrix[i]);
  }
  const double p[3] = {1, 2, 3};
  double q[3], r[3];
  fxform_apply_point(q, p, t);
  fxform_apply_point(r, q, inverse);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], p[i], 1e-14);
  FacetTransform singular{};
  fxform_make_scale(1, 2, 0, &singular);
  EXPECT_EQ(fxform_inverse(&singular), nullptr);
  EXPECT_EQ(fxform_inverse(nullptr), nullptr);
  fxform_release(inverse);
  fxform_release(t);
}

TEST_F(FacetTransformTest, HoldersRetainAndRelease) {
  FacetTransform *t = fxform_create();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 1);
  EXPECT_EQ(g_fxform_pool->in_use, 1);
  // A second holder shares the record: the first release must not free it.
  EXPECT_EQ(fxform_retain(t), 1);
  fxform_release(t);
  EXPECT_EQ(t->count, 1);
  EXPECT_EQ(g_fxform_pool->in_use, 1);
  fxform_release(t);
  // A count of -1 marks a record that is back in the pool. The calls below depend on it being
  // refused: a further release must not lower in_use again, and retain has to return 0.
  EXPECT_EQ(t->count, -1);
  EXPECT_EQ(g_fxform_pool->in_use, 0);
  fxform_release(t);  // a second release of a freed record does nothing
  EXPECT_EQ(g_fxform_pool->in_use, 0);
  EXPECT_EQ(fxform_retain(t), 0);

  FacetTransform *identity = fxform_identity();
  EXPECT_EQ(fxform_is_identity(identity), 1);
  // The shared identity is not counted: retain and release in whatever number leave its count at 0
  // and the pool untouched, so holders need not treat it specially.
  fxform_release(identity);
  EXPECT_EQ(identity->count, 0);
  fxform_retain(identity);
  fxform_release(identity);
  fxform_release(identity);
  EXPECT_EQ(identity->count, 0);
  EXPECT_EQ(g_fxform_pool->in_use, 0);
  fxform_release(nullptr);

  FacetTransform *copy = fxform_copy(identity);
  ASSERT_NE(copy, nullptr);
  // The identity test asks for the shared record itself and not for identity values. The copy
  // equals it in value but is a pooled record of its own, which has to be released.
  EXPECT_EQ(fxform_is_identity(copy), 0);
  EXPECT_EQ(fxform_equal(copy, identity, 1e-12), 1);
  fxform_release(copy);

  // Exhaustion: the pool yields nothing once its block is used up and the heap refuses.
  std::vector<FacetTransform *> held;
  // in_use is 0 here, so per_block creations use up exactly one block and the next request has to
  // go to the heap. The switch is raised only after the vector has been filled.
  for (int i = 0; i < g_fxform_pool->per_block; ++i) held.push_back(fxform_create());
  g_refuse_heap = true;
  EXPECT_EQ(fxform_create(), nullptr);
  EXPECT_EQ(fxform_copy(identity), nullptr);
  FacetTransform *target = fxform_identity();
  FacetTransform rotation{};
  const double axis[3] = {0, 0, 1};
  fxform_make_rotation(0.5, axis, &rotation);
  // Composing into the shared identity needs a new record. When none can be had, the call returns
  // 0 and the holder keeps pointing at the identity.
  EXPECT_EQ(fxform_compose_into(&target, &rotation), 0);
  EXPECT_EQ(target, fxform_identity());
  g_refuse_heap = false;
  for (FacetTransform *h : held) fxform_release(h);
  EXPECT_EQ(g_fxform_pool->in_use, 0);
}

TEST_F(FacetTransformTest, PlanesMapWithTheirPoints) {
  FacetTransform shift{};
  const double up[3] = {0, 0, 5};
  fxform_make_translation(up, &shift);
  const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  double plane[4];
  ASSERT_EQ(fxform_apply_plane(plane, origin, z, &shift), 1);
  EXPECT_EQ(plane[0], 0.0);
  EXPECT_EQ(plane[1], 0.0);
  EXPECT_EQ(plane[2], 1.0);
  // A plane is stored as a normal and an offset d with n . x + d = 0. The plane z = 0 moved up by
  // 5 becomes z - 5 = 0.
  EXPECT_EQ(plane[3], -5.0);

  // For every kind of transform, images of points on a plane lie on the image of the plane.
  Matrix perspective = with(identity(), 11, 0.1);
  Matrix general = rotation_z(20, 1.5);
  general.m[4] += 0.3;  // a shear on top
  general.m[12] = 2;
  general.m[13] = -1;
  const Matrix matrices[] = {rotation_z(35), general, perspective, with(identity(), 15, 2.0)};
  const double p[3] = {0.5, -1, 2}, n[3] = {1, 2, -0.5};
  const double in_plane[3][3] = {{2, 0, 0}, {0, 0.25, 0}, {1, 1, 0}};  // directions with n . d = 0
  for (const Matrix &m : matrices) {
    FacetTransform t{};
    fxform_set_matrix(m.m, &t);
    SCOPED_TRACE(static_cast<int>(t.type));
    double image_plane[4], back_plane[4];
    ASSERT_EQ(fxform_apply_plane(image_plane, p, n, &t), 1);
    for (const auto &d : in_plane) {
      const double on[3] = {p[0] + d[0], p[1] + d[1] + (d[0] != 0 ? 1 : 0), p[2] + d[2]};
      const double dot = n[0] * (on[0] - p[0]) + n[1] * (on[1] - p[1]) + n[2] * (on[2] - p[2]);
      // Moves the point along z until it lies on the plane, which needs n[2] to be nonzero. For d
      // = (2, 0, 0), on is (2.5, 0, 2) and dot is 2 + 2 = 4, so z becomes 2 - 4 / -0.5 = 10, and n
      // . (point - p) = 2 + 2 - 4 = 0.
      const double point[3] = {on[0], on[1], on[2] - dot / n[2]};
      double image[3];
      ASSERT_EQ(fxform_apply_point(image, point, &t), 1);
      EXPECT_NEAR(
          image_plane[0] * image[0] + image_plane[1] * image[1] + image_plane[2] * image[2] + image_plane[3],
          0.0, 1e-12);
    }
    // Mapping the image plane back through the inverse gives the first plane again.
    double image_point[3], image_normal[3];
    fxform_apply_point(image_point, p, &t);
    for (int i = 0; i < 3; ++i) image_normal[i] = image_plane[i];
    ASSERT_EQ(fxform_apply_inverse_plane(back_plane, image_point, image_normal, &t), 1);
    // The returned normal need not have the length of n, so only its direction is compared, using
    // the factor between the first components. That needs n[0] to be nonzero.
    const double ratio = back_plane[0] / n[0];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back_plane[i], ratio * n[i], 1e-12);
  }
}

TEST_F(FacetTransformTest, BoxesHoldTheirMappedCorners) {
  FacetTransform rotation{};
  const double z[3] = {0, 0, 1};
  fxform_make_rotation(k_pi / 4, z, &rotation);
  double box[6] = {0, 0, 0, 1, 1, 1};
  fxform_apply_box(box, &rotation);
  const double h = std::sqrt(0.5);
  // The unit square turned by 45 degrees has corners (0, 0), (h, h), (0, 2h) and (-h, h), so x
  // spans -h to h and y spans 0 to 2h. The low corner comes first in the array, then the high one.
  const double expected[6] = {-h, 0, 0, h, 2 * h, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], expected[i], 1e-15) << i;

  Matrix general = rotation_z(20, 1.5);
  general.m[8] = 0.4;
  general.m[14] = 3;
  // In the perspective case w = 1 + 0.05 z runs from 1.025 to 1.075 over the box below, so no
  // corner comes near w = 0 and the image stays bounded.
  const Matrix matrices[] = {rotation_z(70, 0.5), general, with(identity(), 11, 0.05)};
  for (const Matrix &m : matrices) {
    FacetTransform t{};
    fxform_set_matrix(m.m, &t);
    SCOPED_TRACE(static_cast<int>(t.type));
    const double low[3] = {-1, 2, 0.5}, high[3] = {3, 4, 1.5};
    double mapped[6] = {low[0], low[1], low[2], high[0], high[1], high[2]};
    fxform_apply_box(mapped, &t);
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of the corner number picks low or high for one axis: corner 5 is binary 101, so x
      // and z are high and y is low, giving (3, 2, 1.5).
      const double c[3] = {(corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                           (corner & 4) ? high[2] : low[2]};
      double image[3];
      fxform_apply_point(image, c, &t);
      for (int i = 0; i < 3; ++i) {
        // There is no tolerance here: the box has to contain the corner images exactly as
        // fxform_apply_point computes them, rounding included.
        EXPECT_LE(mapped[i], image[i]);
        EXPECT_GE(mapped[3 + i], image[i]);
      }
    }
  }
  double untouched[6] = {0, 0, 0, 1, 1, 1};
  fxform_apply_box(untouched, nullptr);
  fxform_apply_box(untouched, fxform_identity());
  EXPECT_EQ(untouched[3], 1.0);
}

TEST_F(FacetTransformTest, ProjectivePointsAndSingularRefusals) {
  FacetTransform t{};
  Matrix m = with(identity(), 11, 1.0);  // w = z + 1
  fxform_set_matrix(m.m, &t);
  ASSERT_EQ(t.type, FXFORM_PROJECTIVE);
  const double p[3] = {2, -4, 1};
  double out[3];
  // Here w = 1 + 1 = 2, so (2, -4, 1) maps to (1, -2, 0.5).
  ASSERT_EQ(fxform_apply_point(out, p, &t), 1);
  EXPECT_DOUBLE_EQ(out[0], 1.0);
  EXPECT_DOUBLE_EQ(out[1], -2.0);
  double back[3];
  ASSERT_EQ(fxform_apply_inverse_point(back, out, &t), 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-14);
  const double at_infinity[3] = {2, 0, -1};  // w = 0
  // The call reports 0 but still fills the output. Before division the coordinates are (2, 0, -1):
  // the positive one becomes plus infinity, while zero and negative ones become minus infinity.
  EXPECT_EQ(fxform_apply_point(out, at_infinity, &t), 0);
  EXPECT_EQ(out[0], k_fxform_infinity);
  EXPECT_EQ(out[1], -k_fxform_infinity);
  EXPECT_EQ(out[2], -k_fxform_infinity);

  double h[4] = {1, 2, 3, 1}, hout[4], hback[4];
  fxform_apply_homogeneous(hout, h, &t);
  // Homogeneous mapping leaves w undivided: z + w = 3 + 1 = 4.
  EXPECT_EQ(hout[3], 4.0);
  ASSERT_EQ(fxform_apply_inverse_homogeneous(hback, hout, &t), 1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(hback[i], h[i], 1e-14);

  FacetTransform singular{};
  fxform_make_scale(1, 0, 2, &singular);
  double plane[4];
  const double n[3] = {0, 0, 1};
  EXPECT_EQ(fxform_apply_inverse_point(out, p, &singular), 0);
  EXPECT_EQ(fxform_apply_inverse_homogeneous(hout, h, &singular), 0);
  // Even the forward plane mapping is refused for a singular record, unlike classification, which
  // accepts it.
  EXPECT_EQ(fxform_apply_plane(plane, p, n, &singular), 0);
  EXPECT_EQ(fxform_apply_inverse_plane(plane, p, n, &singular), 0);
  double inverse[16];
  EXPECT_EQ(fxform_invert_general(singular.matrix, inverse, 0.0), 0);
}

TEST_F(FacetTransformTest, KernelTransformParts) {
  const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // a quarter turn about z
  const double translation[3] = {10, 20, 30};
  // The scale applies to the rotated point but not to the translation: (1, 0, 0) turns to (0, 1,
  // 0), doubles to (0, 2, 0) and shifts to (10, 22, 30).
  FacetTransform *t = facet_transform_from_parts(rows, 2.0, translation);
  ASSERT_EQ(t, &g_facet_static_transform);
  EXPECT_EQ(t->type, FXFORM_SIMILARITY);
  EXPECT_EQ(t->scale, 2.0);
  const double p[3] = {1, 0, 0};
  double out[3];
  fxform_apply_point(out, p, t);
  EXPECT_DOUBLE_EQ(out[0], 10);
  EXPECT_DOUBLE_EQ(out[1], 22);
  EXPECT_DOUBLE_EQ(out[2], 30);
  fxform_release(t);  // the shared record is never pooled
  EXPECT_EQ(g_fxform_pool->in_use, 0);
}

// A kernel transform and its faceter form map points alike.
TEST_F(FacetTransformTest, KernelTransformsMapPointsAlike) {
  Transform rotation, scaling, translation, reflection, composed;
  transform_make_rotation(rotation, 0.9, UnitVector3(1, -2, 0.5));
  transform_make_scaling(scaling, 2.5);
  transform_make_translation(translation, Vector3(3, -1, 7));
  transform_make_reflection(reflection, Vector3(0, 1, 1));
  transform_compose(composed, &rotation, &scaling);
  // The result is also the first operand, so transform_compose has to cope with writing over its
  // own input.
  transform_compose(composed, &composed, &translation);
  struct Case {
    const char *name;
    const Transform *t;
    int type;
    int reversed;
  };
  const Case cases[] = {
      {"rotation", &rotation, FXFORM_SIMILARITY, 0},        {"scaling", &scaling, FXFORM_SIMILARITY, 0},
      {"translation", &translation, FXFORM_TRANSLATION, 0}, {"reflection", &reflection, FXFORM_AFFINE, 1},
      {"composed", &composed, FXFORM_SIMILARITY, 0},
  };
  const Point3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each conversion returns the same static record, so a result has to be used up before the
    // next call replaces it. Null input gives null instead of a record.
    FacetTransform *f = facet_transform_from(c.t);
    ASSERT_EQ(f, &g_facet_static_transform);
    EXPECT_EQ(f->type, c.type);
    EXPECT_EQ(f->reversed, c.reversed);
    for (const Point3 &p : points) {
      Point3 expected, mapped, back;
      point3_transform(expected, p, c.t);
      ASSERT_EQ(fxform_apply_point(&mapped, &p, f), 1);
      EXPECT_NEAR(mapped.x, expected.x, 1e-13);
      EXPECT_NEAR(mapped.y, expected.y, 1e-13);
      EXPECT_NEAR(mapped.z, expected.z, 1e-13);
      ASSERT_EQ(fxform_apply_inverse_point(&back, &mapped, f), 1);
      EXPECT_NEAR(back.x, p.x, 1e-13);
      EXPECT_NEAR(back.y, p.y, 1e-13);
      EXPECT_NEAR(back.z, p.z, 1e-13);
    }
  }
  EXPECT_EQ(facet_transform_from(nullptr), nullptr);
}

TEST(Mat4, RotationsProjectionsAndProducts) {
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    double a[16], b[16];
    const double unit[3] = {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
    mat4_axis_rotation(a, axis, 0.8);
    mat4_rotation(b, unit, 0.8);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-15);
  }
  double bad[16];
  // The axis index has to be 0, 1 or 2. The array is uninitialised, so the two checks show that an
  // index of 3 still writes the matrix, with 0 in the first element and 1 in the last.
  mat4_axis_rotation(bad, 3, 0.8);
  EXPECT_EQ(bad[0], 0.0);
  EXPECT_EQ(bad[15], 1.0);

  double m[16], inv[16], product[16];
  ASSERT_EQ(mat4_perspective(m, inv, 45, 0.75, 0.5, 100), 1);
  mat4_multiply(product, m, inv);
  expect_identity(product, 1e-14);
  ASSERT_EQ(mat4_parallel(m, inv, 10, 1.5, 1, 50), 1);
  mat4_multiply(product, m, inv);
  expect_identity(product, 1e-14);
  // Equal last arguments are refused, and the matrix is then exactly the identity, hence the
  // tolerance of 0.
  EXPECT_EQ(mat4_perspective(m, inv, 45, 0.75, 5, 5), 0);
  expect_identity(m, 0);
  EXPECT_EQ(mat4_parallel(m, inv, 0, 1, 1, 5), 0);

  const double v[4] = {1, 2, 3, 4};
  double row[4], column[4];
  double a[16];
  // Distinct entries 1 to 16 tell the two conventions apart. The row product runs down the first
  // column (1, 5, 9, 13) and gives 90, the column product runs along the first row (1, 2, 3, 4)
  // and gives 30.
  for (int i = 0; i < 16; ++i) a[i] = i + 1;
  mat4_apply_row(row, v, a);
  mat4_apply_column(column, v, a);
  EXPECT_EQ(row[0], 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
  EXPECT_EQ(column[0], 1 * 1 + 2 * 2 + 3 * 3 + 4 * 4);
}

}  // namespace
