// Iso-parameter curves of power-basis patches against the surface they came from.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// The item and the one-item list live on the stack and point at the vector's storage, so the
// evaluator writes straight into the result and nothing has to be freed.
std::vector<double> power_point(SplCurve *c, double t) {
  std::vector<double> out(static_cast<size_t>(c->dimension));
  SplListItem item{nullptr, nullptr, out.data()};
  SplList list{1, &item, &item};
  spl_curve_eval_mapped(t, 0, c, &list);
  return out;
}

}  // namespace

TEST(SurfacePatchCurves, IsoCurvesOfAPowerPatchLieOnTheSurface) {
  for (int rational = 0; rational <= 1; ++rational) {
    SCOPED_TRACE(rational != 0 ? "rational" : "polynomial");
    SplSurface *s = make_surface(wavy_shape(2, 2, 0.7, rational));
    // Locating comes first because it selects the span that the extraction copies: (1.3, 1.1) lies
    // in [1, 2] x [0.8, 1.6], which is the range the curves below must have.
    spl_surf_locate(1.3, 1.1, s);
    int status = 0;
    SplSurface *patch = spl_surf_extract_span(s, nullptr, &status);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(spl_patch_curve_at_u(1.3, patch, nullptr), nullptr);  // not yet power form
    spl_surf_bezier_to_power(patch);
    ASSERT_EQ(patch->form, SPL_FORM_POWER);
    // Both ends of the span and one inner value in each direction; the ends would show a patch cut
    // at the wrong knots.
    const double us[] = {1.0, 1.3, 2.0}, vs[] = {0.8, 1.1, 1.6};
    for (double u : us) {
      SplCurve *c = spl_patch_curve_at_u(u, patch, nullptr);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->form, SPL_FORM_POWER);
      // The curve keeps the surface's own v range instead of being rescaled to [0, 1], so the same
      // v can be passed to the curve and to the surface.
      EXPECT_DOUBLE_EQ(start_of(c), 0.8);
      EXPECT_DOUBLE_EQ(end_of(c), 1.6);
      for (int j = 0; j <= 8; ++j) {
        double v = 0.8 + 0.1 * j;
        std::vector<double> a = power_point(c, v), b = point(s, u, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << u << " " << v;
      }
      spl_curve_pool_put(&c);
    }
    for (double v : vs) {
      SplCurve *c = spl_patch_curve_at_v(v, patch, nullptr);
      ASSERT_NE(c, nullptr);
      EXPECT_DOUBLE_EQ(start_of(c), 1.0);
      EXPECT_DOUBLE_EQ(end_of(c), 2.0);
      for (int i = 0; i <= 10; ++i) {
        double u = 1.0 + 0.1 * i;
        std::vector<double> a = power_point(c, u), b = point(s, u, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << u << " " << v;
      }
      // A given curve of the same shape is filled again.
      EXPECT_EQ(spl_patch_curve_at_v(v, patch, c), c);
      // Refilling returned the same curve, so a single put gives it back.
      spl_curve_pool_put(&c);
    }
    // Taking curves from the patch must leave the patch itself as it was.
    EXPECT_EQ(patch->degree_u, 3);
    spl_surf_destroy(&patch);
    spl_surf_destroy(&s);
  }
  EXPECT_EQ(spl_patch_curve_at_v(0.5, nullptr, nullptr), nullptr);
}

TEST(SurfacePatchCurves, WeightsAlongUOnlyGiveAPolynomialCurveAlongV) {
  SurfaceShape shape = wavy_shape(1, 1, 0.7, 1);
  // The weight of column i, the same on every row.
  for (int i = 0; i < shape.cols(); ++i)
    for (int j = 0; j < shape.rows(); ++j) shape.points[(i * shape.rows() + j) * 4 + 3] = 1.0 + 0.3 * i;
  SplSurface *s = spl_surf_from_arrays(3, 0, 3, 3, 1, 1, 1, 1, 1, 0, shape.points.data(),
                                       shape.uk.data(), shape.vk.data());
  ASSERT_NE(s, nullptr);
  spl_surf_locate(0.4, 0.3, s);
  int status = 0;
  SplSurface *patch = spl_surf_extract_span(s, nullptr, &status);
  ASSERT_NE(patch, nullptr);
  spl_surf_bezier_to_power(patch);
  SplCurve *c = spl_patch_curve_at_u(0.4, patch, nullptr);
  ASSERT_NE(c, nullptr);
  // This is the point of the test: the patch is rational, the curve taken from it is not.
  EXPECT_EQ(c->rational, 0);
  for (int j = 0; j <= 8; ++j) {
    double v = 0.1 * j;
    std::vector<double> a = power_point(c, v), b = point(s, 0.4, v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << v;
  }
  spl_curve_pool_put(&c);
  spl_surf_destroy(&patch);
  spl_surf_destroy(&s);
}
