// Iso-parameter curves, sides and boundaries of surfaces as composite curves.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

std::vector<double> composite_point(SplComposite *x, double t) {
  std::vector<double> p(x->dimension);
  spl_ccurve_point(t, x, p.data());
  return p;
}

// The surface point at fraction f along side (0 v start, 1 u end, 2 v end, 3 u start, each run
// counter-clockwise round the parameter rectangle).
std::vector<double> side_point(SplSurface *s, int side, double f) {
  double r[2][2];
  spl_surf_ranges(s, r[0], r[1]);
  double us = r[0][0], ue = r[0][1], vs = r[1][0], ve = r[1][1];
  switch (side) {
    case 0: return point(s, us + f * (ue - us), vs);
    case 1: return point(s, ue, vs + f * (ve - vs));
    case 2: return point(s, ue - f * (ue - us), ve);
    default: return point(s, us, ve - f * (ve - vs));
  }
}

// The member of the composite at fraction f of its own range.
std::vector<double> member_point(SplCurve *m, double f) {
  return spltest::eval(m, start_of(m) + f * (end_of(m) - start_of(m)));
}

}  // namespace

TEST(IsoComposite, CompositesAtFixedParametersLieOnTheSurface) {
  SurfaceShape shape = wavy_shape(3, 2, 0.6, 1);
  SplSurface *s = make_surface(shape);
  for (double fixed : {0.0, 0.45, 1.6}) {
    SCOPED_TRACE(fixed);
    SplComposite *cu = spl_surf_ccurve_at_u(fixed, s, nullptr);
    SplComposite *cv = spl_surf_ccurve_at_v(fixed, s, nullptr);
    ASSERT_NE(cu, nullptr);
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cu->count, 1);
    EXPECT_EQ(cv->count, 1);
    EXPECT_EQ(cu->dimension, 3);
    EXPECT_EQ(cu->state, 0);
    for (int k = 0; k <= 20; ++k) {
      double v = 1.6 * k / 20, u = 3.0 * k / 20;
      EXPECT_LT(dist(composite_point(cu, v), point(s, fixed, v)), 1e-12);
      EXPECT_LT(dist(composite_point(cv, u), point(s, u, fixed)), 1e-12);
      // The composite's box holds its points.
      std::vector<double> p = composite_point(cu, v);
      EXPECT_EQ(spl_box_contains_point(p.data(), cu->box, 3), 1);
    }
    spl_ccurve_destroy(&cu);
    spl_ccurve_destroy(&cv);
  }
  // A curve of the iso curve's shape is filled and becomes the member.
  SplCurve *given = spl_surf_curve_at_u(0.0, s, nullptr);
  SplComposite *into = spl_surf_ccurve_at_u(2.5, s, given);
  ASSERT_NE(into, nullptr);
  EXPECT_EQ(into->first, given);
  EXPECT_LT(dist(composite_point(into, 0.7), point(s, 2.5, 0.7)), 1e-12);
  spl_ccurve_destroy(&into);
  // Outside the range, or without a surface: no composite.
  EXPECT_EQ(spl_surf_ccurve_at_u(3.5, s, nullptr), nullptr);
  EXPECT_EQ(spl_surf_ccurve_at_v(-0.5, s, nullptr), nullptr);
  EXPECT_EQ(spl_surf_ccurve_at_v(0.5, nullptr, nullptr), nullptr);
  spl_surf_destroy(&s);
}

TEST(IsoComposite, ParameterSidesRunRoundTheRectangle) {
  SurfaceShape shape = wavy_shape(2, 3, 0.5);
  SplSurface *s = make_surface(shape);  // [0, 2] x [0, 2.4]
  struct Case {
    int side;
    double from[2], to[2];
    double t0, t1;
  };
  const Case cases[] = {{0, {0, 0}, {2, 0}, 0, 2},
                        {1, {2, 0}, {2, 2.4}, 0, 2.4},
                        {2, {2, 2.4}, {0, 2.4}, 0, 2},
                        {3, {0, 2.4}, {0, 0}, 0, 2.4}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.side);
    SplComposite *x = spl_surf_param_side_ccurve(s, cs.side);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->count, 1);
    EXPECT_EQ(x->dimension, 2);
    EXPECT_EQ(x->state, 0);
    double range[2];
    spl_ccurve_param_range(x, range);
    EXPECT_NEAR(range[0], cs.t0, 1e-14);
    EXPECT_NEAR(range[1], cs.t1, 1e-14);
    for (int k = 0; k <= 10; ++k) {
      double f = k / 10.0;
      std::vector<double> p = composite_point(x, cs.t0 + f * (cs.t1 - cs.t0));
      EXPECT_NEAR(p[0], cs.from[0] + f * (cs.to[0] - cs.from[0]), 1e-14);
      EXPECT_NEAR(p[1], cs.from[1] + f * (cs.to[1] - cs.from[1]), 1e-14);
    }
    // The box is the segment's extent.
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(x->box->min[k], std::fmin(cs.from[k], cs.to[k]), 1e-14);
      EXPECT_NEAR(x->box->max[k], std::fmax(cs.from[k], cs.to[k]), 1e-14);
    }
    spl_ccurve_destroy(&x);
  }
  EXPECT_EQ(spl_surf_param_side_ccurve(s, 4), nullptr);
  EXPECT_EQ(spl_surf_param_side_ccurve(s, -1), nullptr);
  EXPECT_EQ(spl_surf_param_side_ccurve(nullptr, 0), nullptr);
  spl_surf_destroy(&s);
}

TEST(IsoComposite, SidesAndBoundaryFollowTheSurfaceEdges) {
  SurfaceShape shape = wavy_shape(2, 2, 0.8, 1);
  SplSurface *s = make_surface(shape);
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    SplComposite *x = spl_surf_side_ccurve(s, side);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->count, 1);
    EXPECT_EQ(x->dimension, 3);
    for (int k = 0; k <= 10; ++k)
      EXPECT_LT(dist(member_point(x->first, k / 10.0), side_point(s, side, k / 10.0)), 1e-12);
    spl_ccurve_destroy(&x);
  }
  EXPECT_EQ(spl_surf_side_ccurve(s, 5), nullptr);

  // The boundary: the four sides in order, meeting at the corners, a closed chain.
  SplComposite *b = spl_surf_boundary(s);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 4);
  EXPECT_EQ(b->state, 1);
  SplCurve *m = b->first;
  for (int side = 0; side < 4; ++side, m = m->next) {
    SCOPED_TRACE(side);
    for (int k = 0; k <= 10; ++k)
      EXPECT_LT(dist(member_point(m, k / 10.0), side_point(s, side, k / 10.0)), 1e-12);
    // Parameters run on from member to member.
    if (side > 0) {
      EXPECT_NEAR(start_of(m), end_of(m->prev), 1e-12);
    }
  }
  spl_ccurve_destroy(&b);
  EXPECT_EQ(spl_surf_boundary(nullptr), nullptr);
  spl_surf_destroy(&s);
}

TEST(IsoComposite, CollapsedSideIsLeftOut) {
  // The sphere octant's u start is the pole: three sides remain and still close.
  SplSurface *s = sphere_octant(2.0);
  ASSERT_NE(s->boundary_flags_u & 1, 0);
  EXPECT_EQ(spl_surf_side_ccurve(s, 3), nullptr);
  SplComposite *b = spl_surf_boundary(s);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 3);
  EXPECT_EQ(b->state, 1);
  SplCurve *m = b->first;
  for (int side = 0; side < 3; ++side, m = m->next) {
    SCOPED_TRACE(side);
    for (int k = 0; k <= 10; ++k) {
      std::vector<double> p = member_point(m, k / 10.0);
      EXPECT_LT(dist(p, side_point(s, side, k / 10.0)), 1e-12);
      EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0, 1e-12);
    }
  }
  spl_ccurve_destroy(&b);
  spl_surf_destroy(&s);
}
