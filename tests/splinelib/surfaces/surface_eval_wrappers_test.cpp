// The evaluation wrappers of surfaces: at the cursor, along parameter curves, over point lists,
// the span search, the unit square map, high-degree work buffers and the normal at the middle.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// A profile line from (1, 0, 0) to (2, 0, 3) turned a full turn about the z axis: closed in v
// over [0, 2 pi], the point at (u, v) at radius 1 + u and height 3 u.
SplSurface *cylinder_like() {
  double a[3] = {1, 0, 0}, b[3] = {2, 0, 3}, o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
  SplCurve *profile = spl_curve_make_line_knots(0.0, 1.0, a, b, 3);
  int status = 0;
  SplSurface *s = spl_surf_make_full_revolution(profile, o, d, 0, 0.0, &status);
  spl_curve_destroy(&profile);
  return s;
}

std::vector<double> d1_fd(SplSurface *s, double u, double v, bool along_u) {
  const double h = 1e-6;
  std::vector<double> a = along_u ? point(s, u + h, v) : point(s, u, v + h);
  std::vector<double> b = along_u ? point(s, u - h, v) : point(s, u, v - h);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * h);
  return a;
}

}  // namespace

TEST(SurfaceEvalWrappers, FirstDerivativesAtTheCursor) {
  SurfaceShape shape = wavy_shape(3, 3, 0.7, 1);
  SplSurface *s = make_surface(shape);
  Lcg rng;
  for (int k = 0; k < 30; ++k) {
    double u = 3.0 * rng.next(), v = 2.4 * rng.next();
    SCOPED_TRACE(testing::Message() << u << ", " << v);
    spl_surf_locate(u, v, s);
    double p[3], du[3], dv[3];
    spl_surf_eval_d1_at_cursor(u, v, s, p, du, dv);
    EXPECT_LT(dist(std::vector<double>(p, p + 3), reference_point(shape, u, v)), 1e-12);
    EXPECT_LT(dist(std::vector<double>(du, du + 3), d1_fd(s, u, v, true)), 1e-6);
    EXPECT_LT(dist(std::vector<double>(dv, dv + 3), d1_fd(s, u, v, false)), 1e-6);
    // Null outputs are skipped.
    double only_dv[3];
    spl_surf_eval_d1_at_cursor(u, v, s, nullptr, nullptr, only_dv);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(only_dv[c], dv[c]);
  }
  spl_surf_eval_d1_at_cursor(0.5, 0.5, nullptr, nullptr, nullptr, nullptr);
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, AlongAParameterCurve) {
  SurfaceShape shape = wavy_shape(3, 3, 0.7);
  SplSurface *s = make_surface(shape);
  double a[2] = {0.2, 0.1}, b[2] = {2.7, 2.2};
  SplCurve *line = spl_curve_make_line_knots(0.0, 1.0, a, b, 2);
  for (int k = 0; k <= 20; ++k) {
    double t = k / 20.0;
    SCOPED_TRACE(t);
    double u = a[0] + t * (b[0] - a[0]), v = a[1] + t * (b[1] - a[1]);
    double p[3], q[3], tangent[3];
    ASSERT_EQ(spl_surf_eval_on_pcurve(t, line, s, p), 0);
    ASSERT_EQ(spl_surf_eval_on_pcurve_d1(t, line, s, q, tangent), 0);
    EXPECT_LT(dist(std::vector<double>(p, p + 3), reference_point(shape, u, v)), 1e-12);
    EXPECT_LT(dist(std::vector<double>(q, q + 3), reference_point(shape, u, v)), 1e-12);
    // The chain rule: u' S_u + v' S_v, against a difference along the curve.
    const double h = 1e-6;
    std::vector<double> fwd = reference_point(shape, u + h * (b[0] - a[0]), v + h * (b[1] - a[1]));
    std::vector<double> back = reference_point(shape, u - h * (b[0] - a[0]), v - h * (b[1] - a[1]));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(tangent[c], (fwd[c] - back[c]) / (2 * h), 1e-6);
  }
  // Failures: no records, or a curve that is not in the parameter plane.
  double p[3], tangent[3];
  double a3[3] = {0, 0, 0}, b3[3] = {1, 1, 1};
  SplCurve *space = spl_curve_make_line(a3, b3, 3);
  EXPECT_EQ(spl_surf_eval_on_pcurve(0.5, space, s, p), 1);
  EXPECT_EQ(spl_surf_eval_on_pcurve_d1(0.5, space, s, p, tangent), 1);
  EXPECT_EQ(spl_surf_eval_on_pcurve(0.5, nullptr, s, p), 1);
  EXPECT_EQ(spl_surf_eval_on_pcurve_d1(0.5, line, nullptr, p, tangent), 1);
  spl_curve_destroy(&space);
  spl_curve_destroy(&line);
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, ParameterCurveAcrossTheSeamOfAClosedDirection) {
  SplSurface *s = cylinder_like();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->closure_v, 1);
  // v runs from 5.5 to 8: past the end of [0, 2 pi] it stands for v - 2 pi.
  double a[2] = {0.3, 5.5}, b[2] = {0.6, 8.0};
  SplCurve *line = spl_curve_make_line_knots(0.0, 1.0, a, b, 2);
  for (int k = 0; k <= 20; ++k) {
    double t = k / 20.0;
    SCOPED_TRACE(t);
    double u = a[0] + t * (b[0] - a[0]), v = a[1] + t * (b[1] - a[1]);
    double p[3], tangent[3];
    ASSERT_EQ(spl_surf_eval_on_pcurve_d1(t, line, s, p, tangent), 0);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0 + u, 1e-12);
    EXPECT_NEAR(p[2], 3.0 * u, 1e-12);
    double vw = v >= 2 * M_PI ? v - 2 * M_PI : v;
    EXPECT_LT(dist(std::vector<double>(p, p + 3), point(s, u, vw)), 1e-12);
    const double h = 1e-6;
    double tw = t < 0.5 ? t + h : t - h;  // stay on one side of the seam
    std::vector<double> near = point(s, a[0] + tw * (b[0] - a[0]),
                                     std::fmod(a[1] + tw * (b[1] - a[1]), 2 * M_PI));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(tangent[c], (near[c] - p[c]) / (tw - t), 1e-4);
  }
  spl_curve_destroy(&line);
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, PointListsOfParametersBecomeSurfacePoints) {
  SurfaceShape shape = wavy_shape(2, 2, 0.4);
  SplSurface *s = make_surface(shape);
  const double uv[4][3] = {{0.0, 0.0, 9}, {0.7, 1.1, 9}, {2.0, 1.6, 9}, {1.3, 0.2, 9}};
  SplPointList *wide = spl_plist_create(nullptr, nullptr, 0, 3);
  SplPointList *flat = spl_plist_create(nullptr, nullptr, 0, 2);
  for (const auto &q : uv) {
    spl_plist_append_point(wide, q, 3);
    spl_plist_append_point(flat, q, 2);
  }
  EXPECT_EQ(spl_surf_eval_plist(s, wide), 1);
  EXPECT_EQ(spl_surf_eval_plist(s, flat), 1);
  SplPointNode *n = wide->head, *m = flat->head;
  for (const auto &q : uv) {
    std::vector<double> ref = reference_point(shape, q[0], q[1]);
    EXPECT_LT(dist(std::vector<double>(n->point, n->point + 3), ref), 1e-12);
    // A list of two coordinates keeps the first two of the point.
    EXPECT_NEAR(m->point[0], ref[0], 1e-12);
    EXPECT_NEAR(m->point[1], ref[1], 1e-12);
    n = n->next;
    m = m->next;
  }
  // Lists that cannot hold a parameter pair, and missing records.
  SplPointList *line = spl_plist_create(nullptr, nullptr, 0, 1);
  const double x = 0.5;
  spl_plist_append_point(line, &x, 1);
  EXPECT_EQ(spl_surf_eval_plist(s, line), 0);
  EXPECT_EQ(line->head->point[0], 0.5);
  EXPECT_EQ(spl_surf_eval_plist(nullptr, wide), 0);
  EXPECT_EQ(spl_surf_eval_plist(s, nullptr), 0);
  spl_plist_destroy(&line);
  spl_plist_destroy(&wide);
  spl_plist_destroy(&flat);
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, SpanSearchFindsTheSpanHoldingTheParameters) {
  SurfaceShape shape = wavy_shape(3, 3, 0.5);  // u knots 0, 1, 2, 3; v knots 0, 0.8, 1.6, 2.4
  SplSurface *s = make_surface(shape);
  struct Case {
    const char *name;
    double u, v;
    double span_u, span_v;  // start knots of the span expected
  };
  const Case cases[] = {
      {"inside", 1.4, 2.0, 1.0, 1.6},
      {"first span", 0.2, 0.1, 0.0, 0.0},
      {"below an open range", -1.0, -5.0, 0.0, 0.0},
      {"above an open range", 7.0, 3.0, 2.0, 1.6},
      {"range ends", 3.0, 2.4, 2.0, 1.6},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    for (int start : {0, 1}) {
      // From the first corner and from a cursor elsewhere on the net.
      if (start == 0) s->cursor = s->first_corner;
      else spl_surf_set_cursor(2, 0, s);
      SplNetNode *n = spl_surf_find_span(s, cs.u, cs.v);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(*n->u_knot, cs.span_u);
      EXPECT_EQ(*n->v_knot, cs.span_v);
      EXPECT_NE(n->next_u->u_knot, n->u_knot) << "a span of positive length";
      EXPECT_NE(n->next_v->v_knot, n->v_knot);
    }
  }
  // At an interior knot the span holds it: t <= u <= t(next).
  SplNetNode *at = spl_surf_find_span(s, 2.0, 0.8);
  EXPECT_LE(*at->u_knot, 2.0);
  EXPECT_GE(*at->next_u->u_knot, 2.0);
  EXPECT_LE(*at->v_knot, 0.8);
  EXPECT_GE(*at->next_v->v_knot, 0.8);
  // A closed direction wraps: its end is the first span, a period on lands inside.
  s->closure_u = SPL_CLOSED;
  EXPECT_EQ(*spl_surf_find_span(s, 3.0, 1.0)->u_knot, 0.0);
  EXPECT_EQ(*spl_surf_find_span(s, 4.5, 1.0)->u_knot, 1.0);
  EXPECT_EQ(*spl_surf_find_span(s, -0.5, 1.0)->u_knot, 2.0);
  EXPECT_EQ(spl_surf_find_span(nullptr, 0.0, 0.0), nullptr);
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, UnitSquareMapsBothWays) {
  SurfaceShape shape = wavy_shape(3, 2, 0.5);  // [0, 3] x [0, 1.6]
  SplSurface *s = make_surface(shape);
  for (double a : {0.0, 0.25, 1.0}) {
    for (double b : {0.0, 0.6, 1.0}) {
      const double unit[2] = {a, b};
      double uv[2], back[2];
      spl_surf_param_from_unit(unit, s, uv);
      EXPECT_NEAR(uv[0], 3.0 * a, 1e-15);
      EXPECT_NEAR(uv[1], 1.6 * b, 1e-15);
      EXPECT_EQ(spl_surf_param_to_unit(back, s, uv), 0);
      EXPECT_NEAR(back[0], a, 1e-15);
      EXPECT_NEAR(back[1], b, 1e-15);
    }
  }
  // A v range of zero length maps to one half and says so.
  *s->last_corner->v_knot = 0.0;
  const double uv[2] = {1.5, 0.0};
  double out[2];
  EXPECT_EQ(spl_surf_param_to_unit(out, s, uv), 1);
  EXPECT_NEAR(out[0], 0.5, 1e-15);
  EXPECT_EQ(out[1], 0.5);
  *s->last_corner->v_knot = 1.6;
  EXPECT_EQ(spl_surf_param_to_unit(out, nullptr, uv), 1);
  spl_surf_param_from_unit(uv, nullptr, out);
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, WorkBuffersServeHighDegrees) {
  // A Bezier patch of the highest degree, 25, in u with points (i / 25, j, (i / 25)^2): the
  // Bernstein sums give x = u, y = v and z = u^2 + u (1 - u) / 25.
  const int d = 25;
  std::vector<double> pts;
  for (int i = 0; i <= d; ++i)
    for (int j = 0; j <= 1; ++j) {
      double x = static_cast<double>(i) / d;
      pts.insert(pts.end(), {x, static_cast<double>(j), x * x});
    }
  double k[2] = {0.0, 1.0};
  SplSurface *s = spl_surf_from_arrays(3, 0, d, 1, 1, 1, 1, 1, 0, 0, pts.data(), k, k);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 0) spl_surf_work_reserve(d, 1);  // grown ahead of use
    if (round == 1) spl_surf_work_reserve(2, 2);  // a smaller request changes nothing
    if (round == 2) spl_surf_work_free();         // and evaluation grows them again
    for (int m = 0; m <= 10; ++m) {
      double u = m / 10.0, v = 0.3;
      double p[3];
      double *out[1] = {p};
      spl_surf_locate(u, v, s);
      spl_surf_eval_derivs(u, v, 0, 0, s, out);
      EXPECT_NEAR(p[0], u, 1e-13);
      EXPECT_NEAR(p[1], v, 1e-13);
      EXPECT_NEAR(p[2], u * u + u * (1 - u) / d, 1e-13);
    }
  }
  spl_surf_destroy(&s);
}

TEST(SurfaceEvalWrappers, NormalAtTheMiddleOfTheRanges) {
  SplSurface *s = sphere_octant(2.0);
  double p[3], n[3];
  EXPECT_EQ(spl_surf_mid_normal(s, p, n), 0);
  std::vector<double> mid = point(s, 0.5, 0.5);
  EXPECT_LT(dist(std::vector<double>(p, p + 3), mid), 1e-14);
  // On the sphere the normal is radial.
  double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  EXPECT_NEAR(r, 2.0, 1e-12);
  double along = (p[0] * n[0] + p[1] * n[1] + p[2] * n[2]) / r;
  EXPECT_NEAR(std::fabs(along), 1.0, 1e-12);
  double q[3], m[3];
  EXPECT_EQ(spl_surf_point_normal(0.5, 0.5, s, q, m), 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(m[c], n[c]);
  spl_surf_destroy(&s);
  // Two-dimensional and missing surfaces have no normal.
  SurfaceShape flat = wavy_shape(1, 1, 0.0);
  flat.dim = 2;
  flat.points.clear();
  for (int i = 0; i < flat.cols(); ++i)
    for (int j = 0; j < flat.rows(); ++j) flat.points.insert(flat.points.end(), {1.0 * i, 1.0 * j});
  SplSurface *plane = make_surface(flat);
  EXPECT_EQ(spl_surf_mid_normal(plane, p, n), -1);
  EXPECT_EQ(spl_surf_mid_normal(nullptr, p, n), -1);
  spl_surf_destroy(&plane);
}
