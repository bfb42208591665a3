// Closed-form projections onto extruded conic chains and onto surfaces of revolution whose
// profile is projected on a converted record, against the subdivision search.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_kind.h"
#include "tests/splinelib/surfaces/surface_kind_test_util.h"

using namespace spltest;

namespace {

// Plane control points (x, y, weight) of a chain of degree-2 pieces placed at origin + x e1 +
// y e2 and extruded by d; the chain runs in u when chain_u, else in v.
SplSurface *extrude(const std::vector<std::array<double, 3>> &chain, const double origin[3],
                    const double e1[3], const double e2[3], const double d[3], bool chain_u,
                    int rational) {
  const int pieces = (static_cast<int>(chain.size()) - 1) / 2;
  std::vector<double> ck(2, 0.0), lk = {0.0, 1.0};
  for (int i = 1; i < pieces; ++i) ck.push_back(i), ck.push_back(i);
  ck.push_back(pieces), ck.push_back(pieces);
  auto emit = [&](std::vector<double> &pts, const std::array<double, 3> &c, double f) {
    for (int a = 0; a < 3; ++a) pts.push_back(origin[a] + c[0] * e1[a] + c[1] * e2[a] + f * d[a]);
    if (rational) pts.push_back(c[2]);
  };
  const int spans = static_cast<int>(ck.size()) - 3;  // empty spans at the doubled knots count
  std::vector<double> pts;
  if (chain_u) {
    for (const auto &c : chain)
      for (double f : {0.0, 1.0}) emit(pts, c, f);
    return spl_surf_from_arrays(3, 0, 2, 1, spans, 1, 0, 0, rational, rational, pts.data(),
                                ck.data(), lk.data());
  }
  for (double f : {0.0, 1.0})
    for (const auto &c : chain) emit(pts, c, f);
  return spl_surf_from_arrays(3, 0, 1, 2, 1, spans, 0, 0, rational, rational, pts.data(),
                              lk.data(), ck.data());
}

// The kind routine on its own: 1 when it places the point.
int closed_form(SplSurface *s, int kind, const double *x, double *u, double *v, double tol) {
  if (kind == SPL_KIND_EXTRUDED) return spl_surf_project_extruded(s, x, u, v, tol, nullptr);
  SplSurfKind k;
  if (spl_surf_kind(s, &k) != SPL_KIND_REVOLVED_CONVERTED ||
      spl_surf_kind_convert(s, &k, nullptr) != 1)
    return -1;
  const int r = spl_surf_project_revolved_c(s, x, u, v, tol, nullptr, &k);
  spl_surf_kind_free(&k);
  return r;
}

TEST(SurfaceKindSweep, ClassifierAndAgreementWithTheSearch) {
  const double h = std::sqrt(0.5);
  const double o[3] = {0.5, -1.0, 0.25}, x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0};
  const double up[3] = {0, 0, 2}, slant[3] = {0.6, 0.8, 1.5};
  // A tilted base plane for the oblique sheet.
  const double t1[3] = {0.8, 0.0, 0.6}, t2[3] = {0.0, 1.0, 0.0};
  struct Case {
    const char *name;
    SplSurface *s;
    int kind;
  } cases[] = {
      {"elliptic half cylinder, chain in u",
       extrude({{{2.0, 0.0, 1.0}}, {{2.0, 1.0, h}}, {{0.0, 1.0, 1.0}}, {{-2.0, 1.0, h}},
                {{-2.0, 0.0, 1.0}}},
               o, x_axis, y_axis, up, true, 1),
       SPL_KIND_EXTRUDED},
      {"three quarter circle, chain in v, slanted",
       extrude({{{1.0, 0.0, 1.0}}, {{1.0, 1.0, h}}, {{0.0, 1.0, 1.0}}, {{-1.0, 1.0, h}},
                {{-1.0, 0.0, 1.0}}, {{-1.0, -1.0, h}}, {{0.0, -1.0, 1.0}}},
               o, x_axis, y_axis, slant, false, 1),
       SPL_KIND_EXTRUDED},
      {"parabolic sheet in a tilted plane, oblique",
       extrude({{{-1.0, 1.0, 1.0}}, {{0.0, -1.0, 1.0}}, {{1.0, 1.0, 1.0}}}, o, t1, t2, slant,
               true, 0),
       SPL_KIND_EXTRUDED},
      {"cubic profile, full turn",
       revolve({{{1.0, 0.0, 1.0}}, {{2.0, 0.5, 1.0}}, {{1.5, 1.5, 1.0}}, {{0.5, 2.0, 1.0}}}, 3,
               {0, 0, 0, 1, 1, 1}, 4),
       SPL_KIND_REVOLVED_CONVERTED},
      {"rational cubic profile of two spans, half turn",
       revolve({{{1.0, -1.0, 1.0}}, {{1.8, -0.5, 0.8}}, {{1.2, 0.5, 1.3}}, {{2.0, 1.2, 1.0}},
                {{1.0, 1.5, 1.0}}},
               3, {0, 0, 0, 0.4, 1, 1, 1}, 2),
       SPL_KIND_REVOLVED_CONVERTED},
      {"straight degree-2 profile", revolve({{{1.0, 0.0, 1.0}}, {{2.0, 0.5, 1.0}}, {{3.0, 1.0, 1.0}}}, 2, {0, 0, 1, 1}, 4),
       SPL_KIND_REVOLVED_CONVERTED},
      {"annulus, three quarters", revolve({{{0.5, 0.0, 1.0}}, {{2.0, 0.0, 1.0}}}, 1, {0, 1}, 3),
       SPL_KIND_REVOLVED_CONVERTED},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Owned own(c.s);
    ASSERT_EQ(spl_surf_kind(c.s, nullptr), c.kind);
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
          EXPECT_NEAR(pv, v, 1e-8);
          ASSERT_EQ(closed_form(c.s, c.kind, x.data(), &pu, &pv, tol), 1) << u << " " << v;
          EXPECT_LT(dist(point(c.s, pu, pv), x), 1e-9);
          expect_off_surface_agrees_with_search(c.s, x, tol, 0.3);
        }
    }
  }
}

TEST(SurfaceKindSweep, ConvertedRecordEdges) {
  // A dome whose cubic profile ends on the axis, revolved a full turn: the pole takes the seam.
  Owned dome(revolve({{{1.0, 0.0, 1.0}}, {{1.0, 0.6, 1.0}}, {{0.5, 1.0, 1.0}}, {{0.0, 1.0, 1.0}}},
                     3, {0, 0, 0, 1, 1, 1}, 4));
  SplSurfKind k;
  ASSERT_EQ(spl_surf_kind(dome.s, &k), SPL_KIND_REVOLVED_CONVERTED);
  // Without its conversion the record projects nothing; freeing it then is harmless.
  const double pole[3] = {0.0, 0.0, 1.0};
  double u = -1, v = -1;
  EXPECT_EQ(spl_surf_project_revolved_c(dome.s, pole, &u, &v, 1e-9, nullptr, &k), 0);
  spl_surf_kind_free(&k);
  spl_surf_kind_free(nullptr);
  ASSERT_EQ(spl_surf_kind_convert(dome.s, &k, nullptr), 1);
  EXPECT_EQ(spl_surf_kind_convert(dome.s, &k, nullptr), 0);  // already converted
  ASSERT_EQ(spl_surf_project_revolved_c(dome.s, pole, &u, &v, 1e-9, nullptr, &k), 1);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 0.0);
  spl_surf_kind_free(&k);
  EXPECT_EQ(k.profile, nullptr);
  // A record of another kind is not converted.
  const double o[3] = {0, 0, 0}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0}, d[3] = {0, 0, 1};
  Owned sheet(extrude({{{-1.0, 1.0, 1.0}}, {{0.0, -1.0, 1.0}}, {{1.0, 1.0, 1.0}}}, o, e1, e2, d,
                      true, 0));
  ASSERT_EQ(spl_surf_kind(sheet.s, &k), SPL_KIND_EXTRUDED);
  EXPECT_EQ(spl_surf_kind_convert(sheet.s, &k, nullptr), 0);
  EXPECT_EQ(spl_surf_project_revolved_c(sheet.s, pole, &u, &v, 1e-9, nullptr, &k), 0);
  // Beyond the ends of the straight direction the extruded routine answers 0.
  const double beyond[3] = {0.0, 0.0, 1.5};
  EXPECT_EQ(spl_surf_project_extruded(sheet.s, beyond, &u, &v, 1e-9, nullptr), 0);
}

}  // namespace
