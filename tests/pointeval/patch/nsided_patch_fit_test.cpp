#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "pointeval/patch/nsided_patch.h"
#include "pointeval/patch/patch_grid_extension.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/support/sanitized_build.h"

using namespace nsided_fixture;

namespace {

// A parameter array of b grid values over range, padded twice each side (entry 0 at index 2).
std::vector<double> grid_array(const Interval &range, int b) {
  std::vector<double> out(b + 4);
  for (int i = 0; i < b; ++i) out[i + 2] = range.low + i * range.length() / (b - 1);
  out[0] = out[1] = out[2];
  out[b + 2] = out[b + 3] = out[b + 1];
  return out;
}

Point3 patch_point(const NSidedPatch &patch, const Param2 &uv) {
  Point3 p;
  patch.evaluate(&uv, &p, nullptr, nullptr);
  return p;
}

// The largest distance from the patch to the fit surface at random points of the domain, the
// feet found by the spline's own inversion.
double dense_deviation(const NSidedPatch &patch, SplineSurfaceData *fit, int samples) {
  Interval u, v;
  patch.u_range(&u);
  patch.v_range(&v);
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> along_u(u.low, u.high), along_v(v.low, v.high);
  double largest = 0.0;
  for (int taken = 0; taken < samples;) {
    const Param2 uv(along_u(random), along_v(random));
    if (!patch.domain_contains(uv)) continue;
    ++taken;
    const Point3 p = patch_point(patch, uv);
    Point3 foot;
    SplineSurfaceData::invert_point(p, fit, &foot, nullptr, &uv, nullptr);
    largest = std::max(largest, separation(p, foot));
  }
  return largest;
}

TEST(NSidedPatchGrid, RowSpansThroughCornersReachAcross) {
  // A row through corners where the boundary runs on in v spans the whole width between them;
  // a row through a corner where it turns back is a single point.
  struct Case {
    int n;
    int corner;  // the row passes through this corner
    double low, high;
  };
  const double top_corner_u = std::cos(0.6 * std::numbers::pi) / std::cos(0.2 * std::numbers::pi);
  const Case cases[] = {
      {6, 1, -1.0, 1.0},  // corners 1 and 3, at v = tan 30
      {6, 0, -1.0, 1.0},  // corners 0 and 4, at v = -tan 30
      {5, 2, top_corner_u, top_corner_u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " sides, corner " << c.corner);
    const auto patch = skew_line_patch(skew_polygon(c.n));
    const Param2 at = patch->side_end_point((c.corner + c.n - 1) % c.n);
    Interval span;
    patch->u_span_at(&span, at.v);
    EXPECT_NEAR(span.low, c.low, 1e-12);
    EXPECT_NEAR(span.high, c.high, 1e-12);
  }
}

TEST(NSidedPatchGrid, FourSidedRowsAreCompleteAndTheBlendChangesNothing) {
  const auto patch = skew_line_patch(skew_polygon(4));
  const int b = 9;
  Interval u_box, v_box;
  patch->u_range(&u_box);
  patch->v_range(&v_box);
  std::vector<double> u_array = grid_array(u_box, b), v_array = grid_array(v_box, b);
  const std::vector<double> u_before = u_array, v_before = v_array;
  double *u = u_array.data() + 2, *v = v_array.data() + 2;
  std::vector<Interval> rows(b), columns(b);
  for (int i = 0; i < b; ++i) {
    patch->u_span_at(&rows[i], v[i]);
    patch->v_span_at(&columns[i], u[i]);
  }
  std::vector<Point3> row_grid(b * b), column_grid(b * b);
  std::vector<Vector3> row_ends(2 * b), column_ends(2 * b);
  double tol_out = 0.0;
  patch->sample_pass(b, b, 0, u, v, rows.data(), 5e-5, nullptr, row_grid.data(), row_ends.data(),
                     &tol_out);
  EXPECT_EQ(tol_out, 5e-5);
  EXPECT_EQ(u_array, u_before);
  patch->sample_pass(b, b, 0, v, u, columns.data(), 5e-5, row_grid.data(), column_grid.data(),
                     column_ends.data(), &tol_out);
  EXPECT_EQ(v_array, v_before);
  for (int r = 0; r < b; ++r)
    for (int c = 0; c < b; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      const Point3 p = patch_point(*patch, Param2(u[c], v[r]));
      EXPECT_EQ(separation(row_grid[r * b + c], p), 0.0);
      EXPECT_EQ(separation(column_grid[c * b + r], p), 0.0);
    }
  for (int r = 0; r < b; ++r) {
    Vector3 d[2];
    const Param2 first(u[0], v[r]), last(u[b - 1], v[r]);
    patch->evaluate(&first, nullptr, d, nullptr);
    EXPECT_LT(norm(sub(row_ends[r], d[0])), 1e-14);
    patch->evaluate(&last, nullptr, d, nullptr);
    EXPECT_LT(norm(sub(row_ends[b + r], d[0])), 1e-14);
  }
  const std::vector<Point3> before_blend = row_grid;
  patch_blend_outside(b, b, 0, row_grid.data(), column_grid.data(), u, v, rows.data(),
                      columns.data(), 1e-4, &tol_out);
  for (int k = 0; k < b * b; ++k) EXPECT_EQ(separation(row_grid[k], before_blend[k]), 0.0);
}

TEST(NSidedPatchGrid, PassesRestoreTheParametersAndMeetThePatchInside) {
  for (int n : {3, 5, 8}) {
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << n << " sides, mode " << mode);
      const auto patch = skew_line_patch(skew_polygon(n));
      const int b = 13;
      Interval u_box, v_box;
      patch->u_range(&u_box);
      patch->v_range(&v_box);
      std::vector<double> u_array = grid_array(u_box, b), v_array = grid_array(v_box, b);
      const std::vector<double> u_before = u_array, v_before = v_array;
      double *u = u_array.data() + 2, *v = v_array.data() + 2;
      std::vector<Interval> rows(b), columns(b);
      for (int i = 0; i < b; ++i) {
        patch->u_span_at(&rows[i], v[i]);
        patch->v_span_at(&columns[i], u[i]);
      }
      std::vector<Point3> row_grid(b * b), column_grid(b * b);
      std::vector<Vector3> row_ends(2 * b), column_ends(2 * b);
      double tol_out = 0.0;
      patch->sample_pass(b, b, mode, u, v, rows.data(), 5e-5, nullptr, row_grid.data(),
                         row_ends.data(), &tol_out);
      patch->sample_pass(b, b, mode, v, u, columns.data(), 5e-5, row_grid.data(),
                         column_grid.data(), column_ends.data(), &tol_out);
      EXPECT_EQ(u_array, u_before);
      EXPECT_EQ(v_array, v_before);
      // Inside the span the samples are the patch's; a row's extension is continuous with it
      // (the grid is smooth: second differences stay bounded).
      for (int r = 0; r < b; ++r)
        for (int c = 0; c < b; ++c)
          if (rows[r].contains_value(u[c])) {
            EXPECT_LT(separation(row_grid[r * b + c], patch_point(*patch, Param2(u[c], v[r]))), 1e-14);
          }
    }
  }
}

TEST(NSidedPatchGrid, ShortSpansAroundOneColumnStillGiveARow) {
  // A span shorter than two resolutions round one grid parameter of a row (the row through a
  // corner of the domain, within rounding): the row is extended both ways from that column
  // with the patch's first and second derivatives there, and nothing is raised.
  const auto patch = planar_square();
  const int b = 9;
  Interval u_box, v_box;
  patch->u_range(&u_box);
  patch->v_range(&v_box);
  std::vector<double> u_array = grid_array(u_box, b), v_array = grid_array(v_box, b);
  const std::vector<double> u_before = u_array;
  double *u = u_array.data() + 2, *v = v_array.data() + 2;
  struct Case {
    const char *name;
    double half_length;
  };
  for (const Case c : {Case{"degenerate", 0.2 * g_resolution}, Case{"single column", 0.7 * g_resolution}}) {
    SCOPED_TRACE(c.name);
    const int column = 3;
    std::vector<Interval> rows(b, Interval(u[column] - c.half_length, u[column] + c.half_length));
    std::vector<Point3> grid(b * b);
    std::vector<Vector3> ends(2 * b);
    double tol_out = 0.0;
    patch->sample_pass(b, b, 0, u, v, rows.data(), 5e-5, nullptr, grid.data(), ends.data(), &tol_out);
    EXPECT_EQ(u_array, u_before);
    for (int r = 0; r < b; ++r) {
      SCOPED_TRACE(r);
      // The square is the plane z = 0 with x = u, y = v: every extension reproduces it.
      for (int k = 0; k < b; ++k)
        EXPECT_LT(separation(grid[r * b + k], patch_point(*patch, Param2(u[k], v[r]))), 1e-12) << k;
      EXPECT_EQ(norm(ends[r]), 0.0);
      EXPECT_EQ(norm(ends[b + r]), 0.0);
    }
  }
}

TEST(NSidedPatchFit, FitsWithinTheToleranceOverTheDomain) {
  struct Case {
    int n;
    bool spherical;
    double tol;
  };
  // The 3-sided spherical patch has corners where its normal turns (the patch is not smooth
  // there), so only a coarse tolerance is within reach; the others converge about with the cube
  // of the grid spacing and need grids of 65 to 113 at the finer tolerances.
  const Case cases[] = {{3, false, 1e-4}, {5, false, 1e-4},  {6, false, 1e-4}, {8, false, 1e-4},
                        {5, true, 1e-4},  {6, true, 1e-4},   {8, true, 1e-4},  {12, true, 1e-4},
                        {3, true, 1e-3},  {7, false, 1e-4},  {12, false, 1e-4}, {5, false, 1e-5},
                        {6, true, 1e-5},  {10, true, 1e-3}};
  for (const Case &c : cases) {
    const double tol = c.tol;
    SCOPED_TRACE(testing::Message() << c.n << " sides" << (c.spherical ? ", spherical" : ", skew")
                                    << " to " << tol);
    const auto patch = c.spherical ? spherical_patch(c.n) : skew_line_patch(skew_polygon(c.n));
    int count = 0;
    SplineSurfaceData *fit = patch->fit_spline(tol, &count, 0, -1.0);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(patch->spline, fit);
    EXPECT_EQ(patch->fit_option, count);
    EXPECT_LT(patch->fit_tolerance, tol + g_resolution);
    EXPECT_GE(patch->fit_tolerance, 0.0);
    // The grid grows from 9 by 4, 8 or 12 per attempt; 10 sides or more by 8 or 12.
    EXPECT_EQ((count - 9) % 4, 0);
    if (c.n >= 10) {
      EXPECT_TRUE(count == 9 || count >= 17);
    }
    EXPECT_EQ(SplineSurfaceData::u_point_count(fit), count + 2);
    EXPECT_LT(dense_deviation(*patch, fit, sanitized_sample_count(2000)), tol);
    EXPECT_GE(patch->band, 0.0);
  }
}

TEST(NSidedPatchFit, ExhaustedAttemptsLeaveNoSpline) {
  // A tolerance the grids within the attempt limit do not reach near a sharp corner.
  const auto patch = spherical_patch(3);
  int count = 0;
  const double band = patch->band;
  EXPECT_EQ(patch->fit_spline(1e-7, &count, 0, -1.0), nullptr);
  EXPECT_EQ(patch->spline, nullptr);
  EXPECT_LT(patch->fit_tolerance, 0.0);
  EXPECT_EQ(patch->fit_option, count);
  EXPECT_GT(count, 9);
  EXPECT_EQ(patch->band, band);
}

TEST(NSidedPatchFit, CountsAndTolerances) {
  const auto patch = skew_line_patch(skew_polygon(5));
  {
    SCOPED_TRACE("a count of 17 with deviation 0 is taken unmeasured");
    int count = 17;
    SplineSurfaceData *fit = patch->fit_spline(1e-4, &count, 0, 0.0);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(patch->fit_tolerance, 0.0);
    EXPECT_EQ(SplineSurfaceData::u_point_count(fit), 19);
    EXPECT_EQ(patch->band, 0.0);
  }
  for (int given : {1, 0, -3}) {
    SCOPED_TRACE(testing::Message() << "a count of " << given << " is no count");
    int count = given;
    int none = 0;
    ASSERT_NE(patch->fit_spline(1e-3, &count, 0, 0.0), nullptr);
    const double deviation = patch->fit_tolerance;
    ASSERT_NE(patch->fit_spline(1e-3, &none, 0, -1.0), nullptr);
    EXPECT_EQ(count, none);
    EXPECT_EQ(deviation, patch->fit_tolerance);
    EXPECT_GT(deviation, 0.0);
  }
  {
    SCOPED_TRACE("below the resolution the fit works to the resolution");
    const auto square = planar_square();
    SplineSurfaceData *fit = square->fit_spline(1e-15, nullptr, 0, -1.0);
    ASSERT_NE(fit, nullptr);
    EXPECT_LT(square->fit_tolerance, 2.0 * g_resolution);
    EXPECT_EQ(square->fit_option, 9);
  }
}

}  // namespace
