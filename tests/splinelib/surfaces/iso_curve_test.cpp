// Iso-parameter curves, boundaries, corners and curves fitted on surfaces.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

// Both directions are checked against direct surface evaluation, once polynomial and once
// rational. The shape has 3 spans each way, covering [0, 3] in u and [0, 2.4] in v.
TEST(IsoCurve, CurvesAtFixedParametersLieOnTheSurface) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    SurfaceShape shape = wavy_shape(3, 3, 0.7, rational);
    SplSurface *s = make_surface(shape);
    // Each value serves as a fixed u and as a fixed v, so it must stay within the shorter v range:
    // 0.0 is the start of both, 1.0 falls on a u knot and 2.4 is the v end.
    for (double fixed : {0.0, 0.37, 1.0, 2.4}) {
      SplCurve *cu = spl_surf_curve_at_u(fixed, s, nullptr);
      SplCurve *cv = spl_surf_curve_at_v(fixed, s, nullptr);
      ASSERT_NE(cu, nullptr);
      ASSERT_NE(cv, nullptr);
      for (int k = 0; k <= 20; ++k) {
        double t = 2.4 * k / 20, r = 3.0 * k / 20;
        EXPECT_LT(dist(spltest::eval(cu, t), point(s, fixed, t)), 1e-12);
        EXPECT_LT(dist(spltest::eval(cv, r), point(s, r, fixed)), 1e-12);
      }
      spl_curve_destroy(&cu);
      spl_curve_destroy(&cv);
    }
    EXPECT_EQ(spl_surf_curve_at_u(3.5, s, nullptr), nullptr);
    spl_surf_destroy(&s);
  }
}

TEST(IsoCurve, BoundariesRunAroundTheRectangle) {
  SurfaceShape shape = wavy_shape(2, 2, 0.5);
  SplSurface *s = make_surface(shape);
  SplComposite *pb = spl_surf_param_boundary(s);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pb->count, 4);
  EXPECT_EQ(pb->state, 1);
  // Side 2 is the v end, run backwards from u = 2 to u = 0 while its own parameter still rises
  // from 0. So t = 0 must give the surface point (2.0, 1.6) and t = 2 the point (0.0, 1.6).
  SplCurve *side2 = spl_surf_side_curve(s, 2);
  ASSERT_NE(side2, nullptr);
  EXPECT_DOUBLE_EQ(*side2->first_node->knot, 0.0);
  EXPECT_LT(dist(spltest::eval(side2, 0.0), point(s, 2.0, 1.6)), 1e-12);
  EXPECT_LT(dist(spltest::eval(side2, 2.0), point(s, 0.0, 1.6)), 1e-12);
  SplCurve *line = spl_surf_param_side(s, 0);
  // The match depends on direction as well as position: the same segment reversed is no side at
  // all and gives -1.
  EXPECT_EQ(spl_surf_param_side_of_line(line, s), 0);
  spl_curve_reverse(line);
  EXPECT_EQ(spl_surf_param_side_of_line(line, s), -1);
  SplPointList *corners = spl_surf_corners(s, 2);
  EXPECT_EQ(corners->count, 4);
  spl_plist_destroy(&corners);
  spl_curve_destroy(&line);
  spl_curve_destroy(&side2);
  spl_ccurve_destroy(&pb);
  spl_surf_destroy(&s);
}

TEST(IsoCurve, CurvesFittedOnTheSurface) {
  SurfaceShape shape = wavy_shape(3, 3, 0.6);
  SplSurface *s = make_surface(shape);
  struct Case { std::vector<double> params; int result; };
  // Parameters are flat u, v pairs. The last case gives the same point twice, which leaves no
  // curve to fit.
  const Case cases[] = {{{0.3, 0.2, 2.5, 2.0}, 0}, {{0.3, 0.2, 1.0, 0.5, 1.8, 1.3, 2.6, 2.2}, 0},
                        {{0.3, 0.2, 0.3, 0.2}, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.params.size());
    SplPointList *pts = spl_plist_create(nullptr, nullptr, 0, 3);
    for (size_t i = 0; i < c.params.size(); i += 2) {
      std::vector<double> p = point(s, c.params[i], c.params[i + 1]);
      spl_plist_append_point(pts, p.data(), 3);
    }
    SplComposite *pc = nullptr, *sc = nullptr;
    int status = 0;
    int r = spl_surf_fit_curve(s, pts, &pc, &sc, 0, 0, 0, 0, &status);
    // Results 2 and 3 count as the same refusal, so the coincident case accepts either.
    EXPECT_EQ(r == 2 ? 3 : r, c.result);
    if (c.result == 0) {
      ASSERT_NE(pc, nullptr);
      ASSERT_NE(sc, nullptr);
      // The parameter curve passes through the points' parameters.
      std::vector<double> first = spltest::eval(pc->first, *pc->first->first_node->knot);
      // The fit is given 3D points only, so it has to recover (u, v) itself; hence 1e-8 here
      // instead of 1e-12.
      EXPECT_NEAR(first[0], c.params[0], 1e-8);
      EXPECT_NEAR(first[1], c.params[1], 1e-8);
    }
    spl_ccurve_destroy(&pc);
    spl_ccurve_destroy(&sc);
    spl_plist_destroy(&pts);
  }
  spl_surf_destroy(&s);
}
