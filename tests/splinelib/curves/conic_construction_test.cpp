// Conic arcs wrapped as composites, arcs of parabolas and hyperbolas between two points, arcs
// through a middle point, and the apex where a control polygon's end legs meet.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/splinelib/curves/composite_wrap_util.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::expect_wraps;

namespace {

constexpr double PI = 3.14159265358979323846;

// Largest |residual| of an implicit equation over dense samples of a curve.
double worst_residual(SplCurve *c, const std::function<double(const double *)> &f) {
  double worst = 0.0;
  double t0 = spltest::start_of(c), t1 = spltest::end_of(c);
  for (int i = 0; i <= 200; ++i) {
    std::vector<double> p = spltest::eval(c, t0 + (t1 - t0) * i / 200.0);
    worst = std::fmax(worst, std::fabs(f(p.data())));
  }
  return worst;
}

void expect_ends(SplCurve *c, const double *start, const double *end, double tol) {
  std::vector<double> s = spltest::eval(c, spltest::start_of(c));
  std::vector<double> e = spltest::eval(c, spltest::end_of(c));
  for (int k = 0; k < c->dimension; ++k) {
    EXPECT_NEAR(s[k], start[k], tol) << k;
    EXPECT_NEAR(e[k], end[k], tol) << k;
  }
}

}  // namespace

TEST(ConicConstruction, CompositeEntriesWrapTheirCurve) {
  const double p0[2] = {2, 0}, apex[2] = {2, 2}, p1[2] = {0, 2};
  const double q[2] = {std::sqrt(2.0), std::sqrt(2.0)};  // on the circle of radius 2
  const double k0 = 1.0, k1 = 4.0;
  const double o[2] = {0, 0}, ux[2] = {1, 0}, vy[2] = {0, 1};
  const double c3[3] = {1, 0, 0}, u3[3] = {1, 0, 0}, v3[3] = {0, 1, 0};
  const double start3[3] = {3, 0, 0}, end3[3] = {1, 0.5, 0};
  struct Case {
    const char *name;
    std::function<SplComposite *()> composite;
    std::function<SplCurve *()> curve;
  };
  const std::vector<Case> cases = {
      {"conic_arc", [&] { return spl_ccurve_conic_arc(p0, apex, p1, 0.5, &k0, &k1, 2, -1); },
       [&] { return spl_conic_arc(p0, apex, p1, 0.5, &k0, &k1, 2, -1); }},
      {"make_arc", [&] { return spl_ccurve_make_arc(p0, apex, p1, 0.6, 2); },
       [&] { return spl_curve_make_arc(p0, apex, p1, 0.6, 2); }},
      {"conic_from_points", [&] { return spl_ccurve_conic_from_points(p0, apex, p1, q, 2); },
       [&] { return spl_conic_from_points(p0, apex, p1, q, 2); }},
      {"parabola_arc", [&] { return spl_ccurve_parabola_arc(o, ux, vy, -1.0, 0.5, 2); },
       [&] { return spl_parabola_arc(o, ux, vy, -1.0, 0.5, 2); }},
      {"hyperbola_arc", [&] { return spl_ccurve_hyperbola_arc(o, ux, vy, 0.5, 2.0, 2); },
       [&] { return spl_hyperbola_arc(o, ux, vy, 0.5, 2.0, 2); }},
      {"ellipse_arc_between",
       [&] {
         int status = 0;
         return spl_ccurve_ellipse_arc_between(c3, u3, 2.0, v3, 0.5, start3, end3, 3, &status);
       },
       [&] {
         int status = 0;
         return spl_ellipse_arc_between(c3, u3, 2.0, v3, 0.5, start3, end3, 3, &status);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplComposite *x = c.composite();
    SplCurve *curve = c.curve();
    expect_wraps(x, curve);
    if (x != nullptr) {
      EXPECT_EQ(x->state, SPL_OPEN);
    }
    spl_ccurve_destroy(&x);
    spl_curve_destroy(&curve);
  }
  // Empty parameter ranges make no composite.
  EXPECT_EQ(spl_ccurve_parabola_arc(o, ux, vy, 0.5, 0.5, 2), nullptr);
  EXPECT_EQ(spl_ccurve_hyperbola_arc(o, ux, vy, 0.5, 0.5, 2), nullptr);
}

TEST(ConicConstruction, ConicArcKeepsGivenKnotsAndForms) {
  const double p0[2] = {0, 0}, apex[2] = {1, 1}, p1[2] = {2, 0};
  const double k0 = -1.0, k1 = 2.5;
  struct Case {
    double w;
    int form;  // given; negative classifies
    int expected_form;
    double stored_weight;
  };
  const Case cases[] = {{0.5, -1, SPL_FORM_ELLIPTIC, 0.5},
                        {2.0, -1, SPL_FORM_HYPERBOLIC, 2.0},
                        {1.0 + 0.1 * g_spl_tol_numeric_scaled, -1, SPL_FORM_PARABOLA, 1.0},
                        {0.5, SPL_FORM_CIRCLE, SPL_FORM_CIRCLE, 0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    SplComposite *x = spl_ccurve_conic_arc(p0, apex, p1, c.w, &k0, &k1, 2, c.form);
    ASSERT_NE(x, nullptr);
    SplCurve *arc = x->first;
    EXPECT_EQ(arc->form, c.expected_form);
    EXPECT_EQ(arc->rational, 1);
    EXPECT_EQ(arc->degree, 2);
    EXPECT_EQ(arc->first_node->next->point[2], c.stored_weight);
    EXPECT_EQ(spltest::start_of(arc), k0);
    EXPECT_EQ(spltest::end_of(arc), k1);
    // The composite's parameters are the member's: its ends are the arc's end points.
    double p[2];
    spl_ccurve_point(k0, x, p);
    EXPECT_NEAR(p[0], p0[0], 1e-14);
    spl_ccurve_point(k1, x, p);
    EXPECT_NEAR(p[0], p1[0], 1e-14);
    spl_ccurve_destroy(&x);
  }
  // Without knots the range starts at 0 and is the parameter length.
  SplComposite *x = spl_ccurve_conic_arc(p0, apex, p1, 1.0, nullptr, nullptr, 2, -1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(spltest::start_of(x->first), 0.0);
  EXPECT_DOUBLE_EQ(spltest::end_of(x->first), spl_conic_param_length(p0, apex, p1, 1.0, 2));
  spl_ccurve_destroy(&x);
  // A weight that is no number, as a shape factor of one gives, makes no arc.
  for (double w : {INFINITY, -INFINITY, NAN}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(spl_conic_arc(p0, apex, p1, w, nullptr, nullptr, 2, -1), nullptr);
    EXPECT_EQ(spl_ccurve_conic_arc(p0, apex, p1, w, &k0, &k1, 2, SPL_FORM_ELLIPTIC), nullptr);
  }
  for (double rho : {1.0, static_cast<double>(NAN)}) {
    SCOPED_TRACE(rho);
    EXPECT_EQ(spl_curve_make_arc(p0, apex, p1, rho, 2), nullptr);
    EXPECT_EQ(spl_ccurve_make_arc(p0, apex, p1, rho, 2), nullptr);
  }
}

TEST(ConicConstruction, ArcThroughAMiddlePointLiesOnItsConic) {
  // The conics through (1, 0) and (0, 1) tangent to x = 1 and y = 1 there (apex (1, 1)) are
  // (x - 1)(y - 1) = (x + y - 1)^2 / (4 w^2) for the middle weight w: the unit circle for
  // w = sqrt(1/2), a parabola for w = 1, a hyperbola for w = 2. The middle point chosen on each
  // (the shoulder point, where the chord's perpendicular bisector meets the conic) must give
  // that weight, an arc through it and on its conic.
  const double p0[2] = {1, 0}, apex[2] = {1, 1}, p1[2] = {0, 1};
  struct Case {
    double weight;
    int form;
  };
  const Case cases[] = {{std::sqrt(0.5), SPL_FORM_ELLIPTIC},
                        {1.0, SPL_FORM_PARABOLA},
                        {2.0, SPL_FORM_HYPERBOLIC},
                        {0.1, SPL_FORM_ELLIPTIC}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weight);
    const double rho = c.weight / (1.0 + c.weight);
    const double shoulder = (1.0 - rho) * 0.5 + rho;
    const double q[2] = {shoulder, shoulder};
    SplCurve *arc = spl_conic_from_points(p0, apex, p1, q, 2);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->form, c.form);
    EXPECT_NEAR(arc->first_node->next->point[2], c.weight, 1e-12);
    std::vector<double> mid =
        spltest::eval(arc, 0.5 * (spltest::start_of(arc) + spltest::end_of(arc)));
    EXPECT_NEAR(mid[0], q[0], 1e-12);
    EXPECT_NEAR(mid[1], q[1], 1e-12);
    const double lambda = 1.0 / (4.0 * c.weight * c.weight);
    EXPECT_LT(worst_residual(arc,
                             [&](const double *p) {
                               double chord = p[0] + p[1] - 1.0;
                               return (p[0] - 1.0) * (p[1] - 1.0) - lambda * chord * chord;
                             }),
              1e-12);
    spl_curve_destroy(&arc);
  }
  // A middle point on a corner of the triangle gives no trustworthy weight: a parabola.
  SplCurve *arc = spl_conic_from_points(p0, apex, p1, p0, 2);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->form, SPL_FORM_PARABOLA);
  EXPECT_EQ(arc->first_node->next->point[2], 1.0);
  spl_curve_destroy(&arc);
}

TEST(ConicConstruction, ParabolaArcBetweenTwoPoints) {
  // Vertex (1, 2), axis along x, opening along y, focal parameter f: y - 2 = (x - 1)^2 / (4 f).
  // The axis and opening vectors need not be unit.
  const double vertex[2] = {1, 2}, u[2] = {2, 0}, v[2] = {0, 3};
  for (double f : {0.5, 2.0, 0.1}) {
    SCOPED_TRACE(f);
    auto y_of = [&](double x) { return 2.0 + (x - 1.0) * (x - 1.0) / (4.0 * f); };
    const double start[2] = {0.0, y_of(0.0)}, end[2] = {3.0, y_of(3.0)};
    SplCurve *arc = spl_parabola_arc_between_curve(vertex, u, v, f, start, end, 2);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->form, SPL_FORM_PARABOLA);
    expect_ends(arc, start, end, 1e-12 * (1.0 + 1.0 / f));
    EXPECT_LT(worst_residual(arc, [&](const double *p) { return p[1] - y_of(p[0]); }),
              1e-11 * (1.0 + 1.0 / f));
    SplComposite *x = spl_parabola_arc_between(vertex, u, v, f, start, end, 2);
    expect_wraps(x, arc);
    spl_ccurve_destroy(&x);
    spl_curve_destroy(&arc);
  }
  // Points off the parabola are carried to it along the opening direction: the ends keep
  // their axis coordinate.
  const double off_start[2] = {-1.0, 0.0}, off_end[2] = {2.0, 10.0};
  SplCurve *arc = spl_parabola_arc_between_curve(vertex, u, v, 0.5, off_start, off_end, 2);
  ASSERT_NE(arc, nullptr);
  const double on_start[2] = {-1.0, 4.0}, on_end[2] = {2.0, 2.5};
  expect_ends(arc, on_start, on_end, 1e-12);
  spl_curve_destroy(&arc);
  // Degenerate input: a zero axis or opening vector, no focal parameter, or two points at the
  // same axis coordinate.
  const double zero[2] = {0, 0};
  const double start[2] = {0, 2.5}, end[2] = {3, 4}, above[2] = {0, 7};
  EXPECT_EQ(spl_parabola_arc_between_curve(vertex, zero, v, 0.5, start, end, 2), nullptr);
  EXPECT_EQ(spl_parabola_arc_between_curve(vertex, u, zero, 0.5, start, end, 2), nullptr);
  EXPECT_EQ(spl_parabola_arc_between_curve(vertex, u, v, 0.0, start, end, 2), nullptr);
  EXPECT_EQ(spl_parabola_arc_between_curve(vertex, u, v, 0.5, start, above, 2), nullptr);
  EXPECT_EQ(spl_parabola_arc_between(vertex, u, v, 0.5, start, above, 2), nullptr);
  EXPECT_EQ(spl_parabola_arc_between(vertex, zero, v, 0.5, start, end, 2), nullptr);
}

TEST(ConicConstruction, HyperbolaArcBetweenTwoPoints) {
  // Centre C, unit axes u and v, semi-axes a and b: the branch (y'/b)^2 - (x'/a)^2 = 1, y' > 0,
  // in the frame x' = u.(P - C), y' = v.(P - C); here in a tilted plane of 3-D space.
  const double s = std::sqrt(0.5);
  const double c[3] = {1, -1, 2}, u[3] = {s, s, 0}, v[3] = {0, 0, 1};
  struct Case {
    double a, b, s0, s1;
  };
  const Case cases[] = {{2.0, 0.5, -1.0, 1.5}, {0.5, 3.0, 0.2, 4.0}, {1.0, 1.0, 2.0, -2.0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.a);
    auto point = [&](double t, double *out) {
      for (int i = 0; i < 3; ++i)
        out[i] = c[i] + t * k.a * u[i] + std::sqrt(t * t + 1.0) * k.b * v[i];
    };
    double start[3], end[3];
    point(k.s0, start);
    point(k.s1, end);
    SplCurve *arc = spl_hyperbola_arc_between_curve(c, u, k.a, v, k.b, start, end, 3);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->form, SPL_FORM_HYPERBOLIC);
    expect_ends(arc, start, end, 1e-12);
    EXPECT_LT(worst_residual(
                  arc,
                  [&](const double *p) {
                    double d[3];
                    spl_vec_sub(p, c, d, 3);
                    double x = spl_vec_dot(d, u, 3) / k.a, y = spl_vec_dot(d, v, 3) / k.b;
                    EXPECT_GT(y, 0.0);
                    // Off the plane of the axes counts as a residual too.
                    double normal[3];
                    spl_vec_cross3(u, v, normal);
                    return std::fabs(y * y - x * x - 1.0) + std::fabs(spl_vec_dot(d, normal, 3));
                  }),
              1e-10);
    SplComposite *x = spl_hyperbola_arc_between(c, u, k.a, v, k.b, start, end, 3);
    expect_wraps(x, arc);
    spl_ccurve_destroy(&x);
    spl_curve_destroy(&arc);
  }
  // No semi-axis along u, or two points at the same axis coordinate: nothing.
  const double p[3] = {2, 0, 3}, q[3] = {2, 0, 5};
  EXPECT_EQ(spl_hyperbola_arc_between_curve(c, u, 0.0, v, 1.0, p, q, 3), nullptr);
  EXPECT_EQ(spl_hyperbola_arc_between_curve(c, u, 1.0, v, 1.0, p, q, 3), nullptr);
  EXPECT_EQ(spl_hyperbola_arc_between(c, u, 1.0, v, 1.0, p, q, 3), nullptr);
}

TEST(ConicConstruction, FullEllipseBetweenOnePointIsAPeriodicComposite) {
  // Start and end at the same point: the arc runs once round, as four arcs in a periodic chain.
  const double c[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  const double p[2] = {0, 0.5};
  int status = 0;
  SplComposite *x = spl_ccurve_ellipse_arc_between(c, u, 2.0, v, 0.5, p, p, 2, &status);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x->state, SPL_PERIODIC);
  double range[2];
  spl_ccurve_param_range(x, range);
  for (int i = 0; i <= 100; ++i) {
    double q[2];
    spl_ccurve_point(range[0] + (range[1] - range[0]) * i / 100.0, x, q);
    EXPECT_NEAR(q[0] * q[0] / 4.0 + q[1] * q[1] / 0.25, 1.0, 1e-9);
  }
  double first[2], last[2];
  spl_ccurve_point(range[0], x, first);
  spl_ccurve_point(range[1], x, last);
  EXPECT_NEAR(first[1], 0.5, 1e-12);
  EXPECT_NEAR(last[1], 0.5, 1e-12);
  spl_ccurve_destroy(&x);
}

TEST(ConicConstruction, TangentApexOfControlPolygons) {
  struct Case {
    const char *name;
    int dim, degree;
    std::vector<double> points;
    std::vector<double> knots;
    int rational;
    int result;
    std::vector<double> apex;
  };
  const double w = 0.5;
  const std::vector<Case> cases = {
      // One span: the point of node 1, in plain coordinates.
      {"quadratic span", 2, 2, {0, 0, 1, 1, 2, 0}, {0, 1}, 0, 1, {1, 1}},
      {"rational span", 2, 2, {0, 0, 1, 3, 2, w, 2, 0, 1}, {0, 1}, 1, 1, {3, 2}},
      {"multiplied span", 2, 2, {0, 0, 1, 3 * w, 2 * w, w, 2, 0, 1}, {0, 1}, -1, 1, {3, 2}},
      // Several spans: the first leg along x from the origin, the last along y into (4, 4).
      {"two spans", 2, 3, {0, 0, 1, 0, 3, 1, 4, 3, 4, 4}, {0, 1, 2}, 0, 1, {4, 0}},
      {"three spans 3-D",
       3,
       2,
       {0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0, 3, 1, 0, 3},
       {0, 1, 2, 3},
       0,
       1,
       {0, 0, 3}},
      // Parallel legs, a zero leg, and skew legs in space do not meet.
      {"parallel", 2, 3, {0, 0, 1, 0, 2, 1, 3, 1, 4, 1}, {0, 1, 2}, 0, 0, {}},
      {"zero leg", 2, 3, {0, 0, 0, 0, 2, 1, 4, 3, 4, 4}, {0, 1, 2}, 0, 0, {}},
      {"skew", 3, 2, {0, 0, 0, 1, 0, 0, 2, 2, 2, 0, 1, 1, 0, 2, 1}, {0, 1, 2, 3}, 0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *curve = spltest::make_curve(c.dim, c.degree, c.points, c.knots, c.rational);
    ASSERT_NE(curve, nullptr);
    std::vector<double> out(c.dim, 0.0);
    EXPECT_EQ(spl_curve_tangent_apex(curve, out.data()), c.result);
    if (c.result != 0) {
      for (int k = 0; k < c.dim; ++k) EXPECT_NEAR(out[k], c.apex[k], 1e-12) << k;
    }
    spl_curve_destroy(&curve);
  }
  double out[2];
  EXPECT_EQ(spl_curve_tangent_apex(nullptr, out), 0);
  // The apex of an elliptic arc made by angle is where its end tangents meet.
  const double o[2] = {0, 0}, ux[2] = {1, 0}, vy[2] = {0, 1};
  int status = 0;
  SplCurve *quarter = spl_ellipse_arc(o, ux, vy, 0.0, PI / 2, 2, &status);
  ASSERT_NE(quarter, nullptr);
  ASSERT_EQ(spl_curve_tangent_apex(quarter, out), 1);
  EXPECT_NEAR(out[0], 1.0, 1e-12);
  EXPECT_NEAR(out[1], 1.0, 1e-12);
  spl_curve_destroy(&quarter);
}
