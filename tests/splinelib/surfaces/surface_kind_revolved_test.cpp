// Closed-form projections onto surfaces of revolution (cones, revolved lines and revolved
// rational arcs) against the subdivision search.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_kind.h"
#include "tests/splinelib/surfaces/surface_kind_test_util.h"

using namespace spltest;

namespace {

// Profile points (radius, height, weight) of degree dp revolved by `quarters` quarter turns
// about z, in pieces of two spans (one for a line) with doubled knots between them.
SplSurface *revolve(const std::vector<std::array<double, 3>> &profile, int dp, int quarters) {
  const int pieces = dp == 1 ? 1 : (static_cast<int>(profile.size()) - 1) / 2;
  std::vector<double> U(dp, 0.0);
  for (int i = 1; i < pieces; ++i) U.push_back(i), U.push_back(i);
  for (int i = 0; i < dp; ++i) U.push_back(pieces);
  return spltest::revolve(profile, dp, U, quarters);
}

TEST(SurfaceKindRevolved, ClassifierAndAgreementWithTheSearch) {
  const double h = std::sqrt(0.5);
  struct Case {
    const char *name;
    SplSurface *s;
    int kind;
    bool closed_form;  // by the routine of kinds 4 and 5
  } cases[] = {
      {"cone", revolve({{{1.0, 0.0, 1.0}}, {{0.3, 2.0, 1.0}}}, 1, 4), SPL_KIND_CONICAL, true},
      {"half cylinder", revolve({{{1.5, -1.0, 1.0}}, {{1.5, 1.0, 1.0}}}, 1, 2), SPL_KIND_CONICAL, true},
      // A straight degree-2 profile has a flat control triangle: it goes to the converted record.
      {"revolved line", revolve({{{1.0, 0.0, 1.0}}, {{2.0, 0.5, 1.0}}, {{3.0, 1.0, 1.0}}}, 2, 4),
       SPL_KIND_REVOLVED_CONVERTED, false},
      {"revolved arc, full", revolve({{{2.0, -1.0, 1.0}}, {{3.0, -1.0, h}}, {{3.0, 0.0, 1.0}},
                                      {{3.0, 1.0, h}}, {{2.0, 1.0, 1.0}}}, 2, 4),
       SPL_KIND_REVOLVED_FULL, true},
      {"revolved arc, three quarters",
       revolve({{{0.0, 1.0, 1.0}}, {{1.0, 1.0, h}}, {{1.0, 0.0, 1.0}}}, 2, 3), SPL_KIND_REVOLVED, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Owned own(c.s);
    SplSurfKind k;
    ASSERT_EQ(spl_surf_kind(c.s, &k), c.kind);
    const double ue = *c.s->last_corner->u_knot, ve = *c.s->last_corner->v_knot;
    for (double tol : {1e-9, 1e-6, 1e-3}) {
      SCOPED_TRACE(tol);
      for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 5; ++j) {
          const double u = ue * i / 4.0, v = ve * (j + 0.3) / 5.6;
          std::vector<double> x = point(c.s, u, v);
          double pu = -1, pv = -1;
          ASSERT_EQ(spl_surf_project_point(c.s, x.data(), &pu, &pv, tol, nullptr), 1);
          EXPECT_LT(dist(point(c.s, pu, pv), x), 1e-10) << u << " " << v;
          EXPECT_NEAR(pu, u, 1e-8);
          // The closed form itself places the point, but for the pole of a partial turn.
          const bool pole = c.kind == SPL_KIND_REVOLVED && std::hypot(x[0], x[1]) < 1e-12;
          const int closed = c.kind == SPL_KIND_CONICAL
                                 ? spl_surf_project_conical(c.s, x.data(), &pu, &pv, tol, nullptr)
                                 : spl_surf_project_revolved(c.s, x.data(), &pu, &pv, tol, nullptr);
          EXPECT_EQ(closed, c.closed_form && !pole ? 1 : 0);
          if (closed == 1) {
            EXPECT_LT(dist(point(c.s, pu, pv), x), 1e-9);
          }
          expect_off_surface_agrees_with_search(c.s, x, tol, 0.3);
        }
    }
  }
}

TEST(SurfaceKindRevolved, PointOnTheAxisTakesTheSeam) {
  const double h = std::sqrt(0.5);
  // A hemisphere closed over its pole, revolved a full turn.
  Owned dome(revolve({{{1.0, 0.0, 1.0}}, {{1.0, 1.0, h}}, {{0.0, 1.0, 1.0}}}, 2, 4));
  ASSERT_EQ(spl_surf_kind(dome.s, nullptr), SPL_KIND_REVOLVED_FULL);
  const double pole[3] = {0.0, 0.0, 1.0};
  double u = -1, v = -1;
  ASSERT_EQ(spl_surf_project_revolved(dome.s, pole, &u, &v, 1e-9, nullptr), 1);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 0.0);
}

}  // namespace
