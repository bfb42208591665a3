#include "pointeval/local_models/conic2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pointeval/evaluation/unset_value.h"

namespace {

double frame_value(const DiagonalConic2 &f, const Param2 &p) {
  return f.A * p.u * p.u + f.C * p.v * p.v + f.D * p.u + f.E * p.v + f.F;
}

double conic_value(const Conic2 &c, double x, double y) {
  return c.c0 + c.c1 * x + c.c2 * y + 0.5 * c.c3 * x * x + c.c4 * x * y + 0.5 * c.c5 * y * y;
}

bool finite(const Param2 &p) { return std::isfinite(p.u) && std::isfinite(p.v); }

TEST(Conic2Test, DiagonalConicNeedsNoRotation) {
  const Conic2 conic(0.5, 1.5, -2.0, 3.0, 0.0, -7.0, Param2(0.25, 0.75), CONIC_KIND_UNCLASSIFIED);
  const DiagonalConic2 &f = conic.principal();
  EXPECT_EQ(conic.cos_angle, 1.0);
  EXPECT_EQ(conic.sin_angle, 0.0);
  EXPECT_EQ(f.A, 1.5);
  EXPECT_EQ(f.C, -3.5);
  EXPECT_EQ(f.D, 1.5);
  EXPECT_EQ(f.E, -2.0);
  EXPECT_EQ(f.F, 0.5);
}

TEST(Conic2Test, PrincipalFrameDiagonalisesTheQuadraticPart) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coefficient(-5.0, 5.0);
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE(trial);
    const Conic2 conic(coefficient(random), coefficient(random), coefficient(random), coefficient(random),
                       coefficient(random), coefficient(random), Param2(0, 0), CONIC_KIND_UNCLASSIFIED);
    const DiagonalConic2 &f = conic.principal();
    // Eigenvalues of (1/2) [[c3, c4], [c4, c5]] in closed form.
    const double mean = (conic.c3 + conic.c5) / 4.0;
    const double radius = std::hypot((conic.c3 - conic.c5) / 4.0, conic.c4 / 2.0);
    const double lo = std::min(f.A, f.C), hi = std::max(f.A, f.C);
    EXPECT_NEAR(lo, mean - radius, 1e-12);
    EXPECT_NEAR(hi, mean + radius, 1e-12);
    EXPECT_NEAR(conic.cos_angle * conic.cos_angle + conic.sin_angle * conic.sin_angle, 1.0, 1e-15);
    // The frame's conic is the same conic: values agree at points turned back from the frame.
    for (const Param2 q : {Param2(0.3, -0.7), Param2(-1.1, 0.4), Param2(2.0, 1.5)}) {
      const Param2 p = conic.from_frame(q);
      EXPECT_NEAR(frame_value(f, q), conic_value(conic, p.u, p.v), 1e-11);
      const Param2 back = conic.to_frame(p);
      EXPECT_NEAR(back.u, q.u, 1e-14);
      EXPECT_NEAR(back.v, q.v, 1e-14);
    }
  }
}

TEST(Conic2Test, AsymptoteDirections) {
  const struct {
    const char *name;
    DiagonalConic2 frame;
    ParamVec2 a, b;
  } cases[] = {
      {"circle-like", {1, 1, 0, 0, -1}, {-1, 0}, {1, 0}},
      {"hyperbola x^2 - y^2 = 1", {1, -1, 0, 0, -1}, {1, 1}, {-1, 1}},
      {"hyperbola -x^2 + 4y^2 = 1", {-1, 4, 0, 0, -1}, {-2, 1}, {2, 1}},
      {"parabola in x", {2, 0, 0, 1, 0}, {0, 1}, {0, 1}},
      {"parabola in y", {0, 3, 1, 0, 0}, {-1, 0}, {1, 0}},
      {"flat ellipse", {5, 1, 0, 0, -1}, {0, 1}, {0, 1}},
      {"negative ellipse", {-1, -2, 0, 0, 1}, {1, 0}, {-1, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ParamVec2 a = c.frame.asymptote_a(), b = c.frame.asymptote_b();
    EXPECT_DOUBLE_EQ(a.du, c.a.du);
    EXPECT_DOUBLE_EQ(a.dv, c.a.dv);
    EXPECT_DOUBLE_EQ(b.du, c.b.du);
    EXPECT_DOUBLE_EQ(b.dv, c.b.dv);
  }
}

TEST(Conic2Test, AsymptotesTurnBackIntoThePlane) {
  // x y = 0 about the origin: the frame is turned by 45 degrees; the branches are the axes.
  const Conic2 conic(0, 0, 0, 0, 1, 0, Param2(0.5, 0.5), CONIC_KIND_UNCLASSIFIED);
  const ParamDir2 a = conic.asymptote_a(), b = conic.asymptote_b();
  EXPECT_NEAR(std::fabs(a.du * a.dv), 0.0, 1e-15);
  EXPECT_NEAR(std::fabs(b.du * b.dv), 0.0, 1e-15);
  EXPECT_NEAR(std::fabs(param_vec2_dot(a, b)), 0.0, 1e-15);
}

TEST(Conic2Test, CurvatureAtTheOrigin) {
  for (const double r : {0.1, 1.0, 7.5}) {
    SCOPED_TRACE(r);
    // x^2 - 2 r x + y^2 = 0: the circle of radius r through the origin, centre (r, 0).
    const Conic2 circle(0, -2 * r, 0, 2, 0, 2, Param2(0, 0), CONIC_KIND_UNCLASSIFIED);
    EXPECT_NEAR(circle.curvature_at_origin(), -1.0 / r, 1e-12 / r);
    const Conic2 negated(0, 2 * r, 0, -2, 0, -2, Param2(0, 0), CONIC_KIND_UNCLASSIFIED);
    EXPECT_NEAR(negated.curvature_at_origin(), 1.0 / r, 1e-12 / r);
    // Kind 0 always answers; a missed origin is unset for the default kind; other kinds never.
    const Conic2 off(10 * g_resolution, -2 * r, 0, 2, 0, 2, Param2(0, 0), CONIC_KIND_UNCLASSIFIED);
    EXPECT_EQ(off.curvature_at_origin(), g_unset_double);
    const Conic2 off_curve(10 * g_resolution, -2 * r, 0, 2, 0, 2, Param2(0, 0), CONIC_KIND_CURVE_POINT);
    EXPECT_NEAR(off_curve.curvature_at_origin(), -1.0 / r, 1e-12 / r);
    const Conic2 singular(0, -2 * r, 0, 2, 0, 2, Param2(0, 0), CONIC_KIND_SINGULAR_POINT);
    EXPECT_EQ(singular.curvature_at_origin(), g_unset_double);
  }
  const Conic2 flat(0, 0, 0, 2, 0, 2, Param2(0, 0), CONIC_KIND_CURVE_POINT);
  EXPECT_EQ(flat.curvature_at_origin(), g_unset_double);
}

TEST(Conic2Test, RayPoint) {
  // (x - 2)^2 + y^2 = 1.
  const DiagonalConic2 circle{1, 1, -4, 0, 3};
  const Param2 hit = circle.ray_point(1, 0);
  EXPECT_DOUBLE_EQ(hit.u, 1.0);  // the nearer root of the two, 1 and 3
  EXPECT_DOUBLE_EQ(hit.v, 0.0);
  const Param2 back = circle.ray_point(-1, 0);
  EXPECT_DOUBLE_EQ(back.u, 1.0);
  // Along (1, 1) the line misses the circle: the point of closest approach, t = -e / g = 1.
  const Param2 miss = circle.ray_point(1, 1);
  EXPECT_DOUBLE_EQ(miss.u, 1.0);
  EXPECT_DOUBLE_EQ(miss.v, 1.0);
  // Origin on the conic and a direction without any term: the origin itself.
  const DiagonalConic2 through{0, 1, 0, 0, 0};
  const Param2 at = through.ray_point(1, 0);
  EXPECT_EQ(at.u, 0.0);
  EXPECT_EQ(at.v, 0.0);
  // The value is F all along the line (g = e = 0, F not 0): the origin is as close as any.
  const DiagonalConic2 constant_along{0, 1, 0, 1, 2};
  const Param2 flat = constant_along.ray_point(1, 0);
  EXPECT_EQ(flat.u, 0.0);
  EXPECT_EQ(flat.v, 0.0);
}

TEST(Conic2Test, NearPointLiesOnTheConic) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coefficient(-3.0, 3.0), magnitude(0.2, 3.0);
  const char *names[] = {"ellipse", "hyperbola", "parabola"};
  for (int shape = 0; shape < 3; ++shape) {
    for (int trial = 0; trial < 100; ++trial) {
      SCOPED_TRACE(names[shape]);
      SCOPED_TRACE(trial);
      DiagonalConic2 f{};
      const double sign = coefficient(random) < 0 ? -1.0 : 1.0;
      f.A = sign * magnitude(random);
      f.C = shape == 0 ? sign * magnitude(random) : shape == 1 ? -sign * magnitude(random) : 0.0;
      f.D = coefficient(random);
      f.E = shape == 2 ? sign * magnitude(random) : coefficient(random);
      // F so that the conic passes through a random point: never an empty ellipse.
      const Param2 on(coefficient(random), coefficient(random));
      f.F = -(f.A * on.u * on.u + f.C * on.v * on.v + f.D * on.u + f.E * on.v);
      const double scale = std::max({std::fabs(f.A), std::fabs(f.C), std::fabs(f.D), std::fabs(f.E), std::fabs(f.F)});
      const Param2 p = f.near_point();
      ASSERT_TRUE(finite(p));
      EXPECT_LT(std::fabs(frame_value(f, p)), 1e-12 * scale);
    }
  }
}

TEST(Conic2Test, AxisExtent) {
  EXPECT_EQ((DiagonalConic2{0, 0, 1, 0, 0}).axis_extent(), g_conic_tolerance);
  EXPECT_NEAR((DiagonalConic2{1, 0.5, 0, 0, 4}).axis_extent(), 2.0, 1e-8);
  EXPECT_NEAR((DiagonalConic2{-1, 0.5, 0, 0, -4}).axis_extent(), 2.0, 1e-8);
  // The axis does not reach the conic (X > 0, F well below 0; X < 0, F well above): no extent.
  EXPECT_EQ((DiagonalConic2{1, 0.5, 0, 0, -4}).axis_extent(), 0.0);
  EXPECT_EQ((DiagonalConic2{-1, 0.5, 0, 0, 4}).axis_extent(), 0.0);
}

TEST(Conic2Test, PointsMatchTestsBothParts) {
  // The line v = u through the origin, with a quadratic part that the doubled test sees.
  const Conic2 line(0, 1, -1, 0, 0, 0, Param2(0.5, 0.5), CONIC_KIND_UNCLASSIFIED);
  EXPECT_EQ(points_match(&line, Param2(0.7, 0.7)), 1);
  EXPECT_EQ(points_match(&line, Param2(0.7, 0.7 + 1e-6)), 0);
  // The doubled quadratic part is stricter than the conic's own value: at a^2 = 1.5e-8 the value
  // (1/2) a^2 is within the resolution, a^2 is not.
  const Conic2 bent(0, 1, -1, 1, 0, 0, Param2(0.5, 0.5), CONIC_KIND_UNCLASSIFIED);
  const double a = std::sqrt(1.5e-8), b = std::sqrt(0.5e-8);
  EXPECT_EQ(points_match(&bent, Param2(0.5 + a, 0.5 + a)), 0);
  EXPECT_EQ(points_match(&bent, Param2(0.5 + b, 0.5 + b)), 1);
  // More than half a period away: never the same conic.
  const Conic2 flat(0, 0, 0, 0, 0, 0, Param2(0.0, 0.0), CONIC_KIND_UNCLASSIFIED);
  EXPECT_EQ(points_match(&flat, Param2(0.6, 0.0)), 0);
  EXPECT_EQ(points_match(&flat, Param2(0.4, -0.4)), 1);
}

TEST(Conic2Test, CopiesRecomputeTheFrame) {
  Conic2 conic(1, 0, 0, 2, 1, 2, Param2(0.1, 0.2), CONIC_KIND_CURVE_POINT);
  conic.principal();
  Conic2 copy(conic);
  EXPECT_EQ(copy.frame.A, g_unset_double);
  EXPECT_EQ(copy.kind, CONIC_KIND_CURVE_POINT);
  copy.set(0, 1, 0, 0, 0, 0, Param2(0.3, 0.4));
  EXPECT_EQ(copy.kind, CONIC_KIND_UNCLASSIFIED);
  Conic2 *moved = conic.clone_at(Param2(0.9, 0.8));
  EXPECT_EQ(moved->origin.u, 0.9);
  EXPECT_EQ(moved->c3, 2.0);
  EXPECT_EQ(moved->frame.A, g_unset_double);
  delete moved;
}

TEST(Conic2Test, DegenerateConicsGiveNoNan) {
  const struct {
    const char *name;
    Conic2 conic;
  } cases[] = {
      {"all zero", Conic2(0, 0, 0, 0, 0, 0, Param2(0, 0), CONIC_KIND_UNCLASSIFIED)},
      {"constant", Conic2(1, 0, 0, 0, 0, 0, Param2(0, 0), CONIC_KIND_UNCLASSIFIED)},
      {"line, A = C = 0", Conic2(0.5, 1, 2, 0, 0, 0, Param2(0, 0), CONIC_KIND_UNCLASSIFIED)},
      {"F = e = 0", Conic2(0, 0, 0, 0, 0, 2, Param2(0, 0), CONIC_KIND_UNCLASSIFIED)},
      {"parabola", Conic2(0, 0, 1, 2, 0, 0, Param2(0, 0), CONIC_KIND_UNCLASSIFIED)},
      {"pair of lines", Conic2(0, 0, 0, 0, 1, 0, Param2(0, 0), CONIC_KIND_UNCLASSIFIED)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const DiagonalConic2 &f = c.conic.principal();
    for (const Param2 p : {f.centre(), f.ray_point(1, 0), f.ray_point(0, 1), f.near_point(), f.gradient_point(),
                           f.vertex(), f.vertex_u(), f.vertex_v(), c.conic.branch_point_towards(ParamVec2(0, 0)),
                           c.conic.branch_point_towards(ParamVec2(1, 0)), c.conic.branch_point_towards(ParamVec2(0, 1))}) {
      EXPECT_TRUE(finite(p));
    }
    EXPECT_TRUE(std::isfinite(f.axis_extent()));
    EXPECT_TRUE(std::isfinite(c.conic.centre_offset_along(ParamVec2(0, 0))));
    EXPECT_TRUE(std::isfinite(c.conic.centre_offset_along(ParamVec2(1, 0))));
    EXPECT_TRUE(std::isfinite(c.conic.curvature_at_origin()));
    const ParamDir2 a = c.conic.asymptote_a(), b = c.conic.principal_axis_point(ParamVec2(1, 1));
    EXPECT_TRUE(std::isfinite(a.du) && std::isfinite(a.dv) && std::isfinite(b.du) && std::isfinite(b.dv));
  }
  const Conic2 zero;
  EXPECT_EQ(zero.principal().centre().u, g_unset_double);
  EXPECT_EQ(zero.principal().near_point().u, g_unset_double);
  EXPECT_EQ(zero.principal().vertex().u, g_unset_double);
  EXPECT_EQ(zero.centre_offset_along(ParamVec2(0, 0)), g_unset_double);
  EXPECT_EQ(zero.curvature_at_origin(), g_unset_double);
}

}  // namespace
