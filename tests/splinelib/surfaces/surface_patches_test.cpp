// Corner patches and their joining, boundary-filled surfaces and parameter-list height fields:
// the library's refusals of data they cannot build from.

#include <gtest/gtest.h>

#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "splinelib/spline_library.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

namespace {

using namespace spltest;

// A flat corner patch over [u0, u1] x [v0, v1]: positions on z = 0, unit derivatives, no twist.
SplSurface *flat_patch(double u0, double u1, double v0, double v1, int *status) {
  const double p[4][3] = {{u0, v0, 0}, {u0, v1, 0}, {u1, v0, 0}, {u1, v1, 0}};
  const double eu[3] = {1, 0, 0}, ev[3] = {0, 1, 0}, zero[3] = {0, 0, 0};
  const double *pos[4] = {p[0], p[1], p[2], p[3]};
  const double *du[4] = {eu, eu, eu, eu};
  const double *dv[4] = {ev, ev, ev, ev};
  const double *tw[4] = {zero, zero, zero, zero};
  const double u[2] = {u0, u1}, v[2] = {v0, v1};
  double work[SPL_PATCH_WORK_DOUBLES];
  return spl_surf_patch_from_corners(u, v, pos, du, dv, tw, work, 3, status);
}

TEST(SurfacePatches, CornerPatchRefusesAnEmptyCell) {
  int status = 0;
  SplSurface *s = flat_patch(0.0, 1.0, 0.0, 1.0, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, 0);
  // The flat data give the plane z = 0 with x = u and y = v.
  EXPECT_LT(dist(point(s, 0.3, 0.8), {0.3, 0.8, 0.0}), 1e-14);
  spl_surf_destroy(&s);
  EXPECT_EQ(flat_patch(1.0, 1.0, 0.0, 1.0, &status), nullptr);
  EXPECT_NE(status, 0);
  status = 0;
  EXPECT_EQ(flat_patch(0.0, 1.0, 2.0, 1.0, &status), nullptr);
  EXPECT_NE(status, 0);
}

TEST(SurfacePatches, JoinConsumesEveryPatchAndRefusesGaps) {
  int status = 0;
  // Two patches meeting along u = 1 join; a third placed apart does not.
  SplSurface *table[2] = {flat_patch(0, 1, 0, 1, &status), flat_patch(1, 2, 0, 1, &status)};
  SplSurface *joined = spl_surf_join_patches(table, 2, 1);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(table[1], nullptr);
  EXPECT_LT(dist(point(joined, 1.7, 0.4), {1.7, 0.4, 0.0}), 1e-14);
  spl_surf_destroy(&joined);
  SplSurface *apart[2] = {flat_patch(0, 1, 0, 1, &status), flat_patch(0, 1, 2, 3, &status)};
  EXPECT_EQ(spl_surf_join_patches(apart, 1, 2), nullptr);
  EXPECT_EQ(apart[0], nullptr);
  EXPECT_EQ(apart[1], nullptr);
  SplSurface *with_hole[2] = {flat_patch(0, 1, 0, 1, &status), nullptr};
  EXPECT_EQ(spl_surf_join_patches(with_hole, 2, 1), nullptr);
  EXPECT_EQ(with_hole[0], nullptr);
  EXPECT_EQ(spl_surf_join_patches(with_hole, 0, 0), nullptr);
}

// A list of values as the parameter-list routine reads them.
struct ValueList {
  std::vector<double> values;
  std::vector<SplListItem> items;
  explicit ValueList(std::vector<double> v) : values(std::move(v)), items(values.size()) {
    for (size_t k = 0; k < values.size(); ++k) {
      items[k].next = k + 1 < values.size() ? &items[k + 1] : nullptr;
      items[k].link = k > 0 ? &items[k - 1] : nullptr;
      items[k].data = &values[k];
    }
  }
  const SplListItem *first() const { return items.empty() ? nullptr : &items[0]; }
};

TEST(SurfacePatches, ParamListsNeedEvenlySpacedIncreasingValues) {
  const double f[4] = {0.5, 0, 1, 0};
  const double g[3] = {0, -1, 0};
  constexpr int limit = 6;
  double work[limit * limit * 3];
  struct Case {
    const char *name;
    std::vector<double> u;
    bool made;
  };
  const Case cases[] = {{"four values", {0, 1, 2, 3}, true},
                        {"six values", {0, 0.2, 0.4, 0.6, 0.8, 1.0}, true},
                        {"three values", {0, 1, 2}, false},
                        {"seven values", {0, 1, 2, 3, 4, 5, 6}, false},
                        {"uneven", {0, 1, 2.5, 3}, false},
                        {"decreasing", {3, 2, 1, 0}, false}};
  const ValueList v({-1, 0, 1, 2});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ValueList u(c.u);
    int status = 0;
    SplSurface *s = spl_surf_from_param_lists(f, u.first(), v.first(), g, limit, work, &status);
    EXPECT_EQ(s != nullptr, c.made);
    EXPECT_EQ(status == 0, c.made);
    if (s == nullptr) continue;
    // z = 0.5 + u^2 - v^2 whatever the degree the list gives.
    const double x = c.u.front() + 0.3 * (c.u.back() - c.u.front());
    EXPECT_LT(dist(point(s, x, 0.7), {x, 0.7, 0.5 + x * x - 0.49}), 1e-12);
    EXPECT_EQ(s->degree_u, static_cast<int>(c.u.size()) - 1);
    spl_surf_destroy(&s);
  }
}

TEST(SurfacePatches, RationalLoopNeedsCornerWeightsThatAgree) {
  // A rational quadratic from (0, 0, 0) to (1, 0, 0) whose end weights differ (1 and 2), closed
  // by three lines: no scaling of the four curves gives one weight at every corner.
  SplCurve *arc = make_curve(3, 2, {0, 0, 0, 1, 0.5, 1, 0, 0.4, 1, 0, 0, 2}, {0, 1}, 1);
  const double p1[3] = {1, 0, 0}, p2[3] = {1, 1, 0}, p3[3] = {0, 1, 0}, p0[3] = {0, 0, 0};
  SplCurve *right = spl_curve_make_line(p1, p2, 3);
  SplCurve *top = spl_curve_make_line(p2, p3, 3);
  SplCurve *left = spl_curve_make_line(p3, p0, 3);
  EXPECT_EQ(spl_surf_from_four_boundaries(arc, right, top, left), nullptr);
  // Three sides suffice: the collapsed side takes whatever weights the corners need.
  SplCurve *diagonal = spl_curve_make_line(p1, p3, 3);
  SplCurve *closing = spl_curve_make_line(p3, p0, 3);
  SplSurface *s = spl_surf_from_three_boundaries(arc, diagonal, closing);
  ASSERT_NE(s, nullptr);
  // The side along the arc reproduces it.
  for (int k = 0; k <= 8; ++k) {
    const double t = k / 8.0;
    double u[2], v[2];
    spl_surf_ranges(s, u, v);
    EXPECT_LT(dist(point(s, u[0] + t * (u[1] - u[0]), v[0]), eval(arc, t)), 1e-12);
  }
  spl_surf_destroy(&s);
  for (SplCurve *c : {arc, right, top, left, diagonal, closing}) spl_curve_destroy(&c);
}

}  // namespace
