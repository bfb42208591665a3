/*
 * Conic arcs from the spline library are built in several ways and judged mostly by geometry:
 * sampled points are put into the equation of the circle, ellipse, parabola or hyperbola they
 * should lie on. A typical test builds a curve from plain arrays, samples it evenly between
 * spltest::start_of and spltest::end_of, and then releases it through its own pointer. Stored data
 * such as the form code, the middle weight and the closure is checked directly on the node chain.
 * The later tests go from evaluator callbacks or composites to conics, and end in four dimensions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Every non-empty span of a curve with its knots.
int live_spans(const SplCurve *c) {
  // The walk reads k->next for each of the span_count spans, so the chain must hold at least
  // span_count + 1 nodes from first_node on. Equal neighbouring knots bound a span of zero length,
  // which is passed over.
  int n = 0;
  const SplCurveNode *k = c->first_node;
  for (int i = 0; i < c->span_count; ++i, k = k->next)
    if (*k->knot < *k->next->knot) ++n;
  return n;
}

}  // namespace

// The middle weight follows from the shape factor as rho / (1 - rho) with unit end weights: 1/3
// gives 0.5 and 2/3 gives 2. A weight of exactly 1 is the parabola, below it the arc is elliptic
// and above it hyperbolic.
TEST(Conic, MakeArcClassifiesByShapeFactor) {
  struct Case {
    double rho;
    int form;
    double weight;
  } cases[] = {{0.5, SPL_FORM_PARABOLA, 1.0},
               {1.0 / 3.0, SPL_FORM_ELLIPTIC, 0.5},
               {2.0 / 3.0, SPL_FORM_HYPERBOLIC, 2.0}};
  const double p0[2] = {0, 0}, a[2] = {1, 1}, p1[2] = {2, 0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rho);
    SplCurve *arc = spl_curve_make_arc(p0, a, p1, c.rho, 2);
    EXPECT_EQ(arc->form, c.form);
    // In two dimensions the coordinates take indices 0 and 1, so index 2 holds the weight.
    EXPECT_NEAR(arc->first_node->next->point[2], c.weight, 1e-12);
    // The shoulder point is the point at the middle of the parameter range.
    double mid = 0.5 * (spltest::start_of(arc) + spltest::end_of(arc));
    std::vector<double> s = spltest::eval(arc, mid);
    EXPECT_NEAR(s[0], 1.0, 1e-12);
    // With the apex at height 1 and both ends at 0, the middle point has height w / (1 + w), which
    // is rho again: w = 2 gives 2/3.
    EXPECT_NEAR(s[1], c.rho, 1e-12);
    spl_curve_destroy(&arc);
  }
}

// The apex is the midpoint of the chord, so the conic degenerates to a straight segment, and the
// 3-4-5 triangle gives the length 5.
TEST(Conic, StraightArcParameterLengthIsTheChord) {
  const double p0[3] = {0, 0, 0}, mid[3] = {1.5, 2, 0}, p1[3] = {3, 4, 0};
  EXPECT_NEAR(spl_conic_param_length(p0, mid, p1, 1.0, 3), 5.0, 1e-12);
}

// Here u and v carry the half axes in their lengths. The cases cover a plain quarter, sweeps that
// need several pieces, a negative start angle, two full turns and a tiny sweep of 0.00005.
TEST(Conic, EllipseArcsStayOnTheirCurve) {
  struct Case {
    double a, b, a0, a1;
    int pieces;
  } cases[] = {{1, 1, 0, PI / 2, 1},   {1, 1, 0.3, 2.5, 2},  {3, 1, -1.0, 3.0, 3},
               {2, 0.5, 0, 2 * PI, 4}, {1, 1, 0, 2 * PI, 4}, {1.5, 1, 1.0, 1.00005, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.a1);
    const double centre[3] = {1, -2, 0.5};
    const double u[3] = {c.a, 0, 0}, v[3] = {0, c.b, 0};
    int status = 0;
    SplCurve *arc = spl_ellipse_arc(centre, u, v, c.a0, c.a1, 3, &status);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(status, 0);
    // One piece spans at most a quarter turn: 0.3 to 2.5 is 2.2 radians, or 1.4 quarters, hence 2
    // pieces, and -1 to 3 is 2.55 quarters, hence 3.
    EXPECT_EQ(live_spans(arc), c.pieces);
    double t0 = spltest::start_of(arc), t1 = spltest::end_of(arc);
    for (int i = 0; i <= 400; ++i) {
      std::vector<double> p = spltest::eval(arc, t0 + (t1 - t0) * i / 400.0);
      // Dividing by the half axes maps the ellipse to the unit circle, so one equation serves
      // every case.
      double x = (p[0] - centre[0]) / c.a, y = (p[1] - centre[1]) / c.b;
      EXPECT_NEAR(x * x + y * y, 1.0, 1e-9);
      EXPECT_NEAR(p[2], centre[2], 1e-12);
    }
    std::vector<double> s = spltest::eval(arc, t0), e = spltest::eval(arc, t1);
    // The equation alone would also hold for an arc on the wrong part of the ellipse, so the ends
    // are compared with the requested angles.
    EXPECT_NEAR(s[0], centre[0] + c.a * std::cos(c.a0), 1e-9);
    EXPECT_NEAR(e[1], centre[1] + c.b * std::sin(c.a1), 1e-9);
    if (c.a1 - c.a0 >= 2 * PI) {
      EXPECT_EQ(arc->closure, SPL_PERIODIC);
    }
    spl_curve_destroy(&arc);
  }
}

// The middle control point of a quarter circle is where the end tangents meet, (1, 1), and its
// weight is the cosine of half the sweep, cos(PI / 4). The coordinates are expected as plain
// values, not multiplied by that weight.
TEST(Conic, QuarterCircleHasTheKnownWeightAndApex) {
  const double c[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  int status = 0;
  SplCurve *arc = spl_ellipse_arc(c, u, v, 0, PI / 2, 2, &status);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->first_node->next->point[2], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(arc->first_node->next->point[0], 1.0, 1e-12);
  EXPECT_NEAR(arc->first_node->next->point[1], 1.0, 1e-12);
  spl_curve_destroy(&arc);

  // The composite version records closure in its own state field, and a full turn again takes four
  // quarter pieces, all in the first member.
  SplComposite *full = spl_ccurve_ellipse_arc(c, u, v, 0, 2 * PI, 2, &status);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->state, SPL_PERIODIC);
  EXPECT_EQ(live_spans(full->first), 4);
  spl_ccurve_destroy(&full);
}

// The axes are given as unit directions with separate half lengths 2 and 0.5. The start is then at
// angle PI / 2 and the end at PI, a quarter turn counterclockwise.
TEST(Conic, EllipseArcBetweenPointsRunsCounterClockwise) {
  const double c[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  const double start[2] = {0, 0.5}, end[2] = {-2, 0};
  int status = 0;
  SplCurve *arc = spl_ellipse_arc_between(c, u, 2.0, v, 0.5, start, end, 2, &status);
  ASSERT_NE(arc, nullptr);
  std::vector<double> s = spltest::eval(arc, spltest::start_of(arc));
  std::vector<double> e = spltest::eval(arc, spltest::end_of(arc));
  EXPECT_NEAR(s[0], 0.0, 1e-9);
  EXPECT_NEAR(s[1], 0.5, 1e-9);
  EXPECT_NEAR(e[0], -2.0, 1e-9);
  EXPECT_NEAR(e[1], 0.0, 1e-9);
  spl_curve_destroy(&arc);
}

// With these axes the curves are y = x * x and y * y - x * x = 1.
TEST(Conic, ParabolaAndHyperbolaArcsSatisfyTheirEquations) {
  const double o[2] = {0, 0}, ux[2] = {1, 0}, vy[2] = {0, 1};
  SplCurve *par = spl_parabola_arc(o, ux, vy, -1.0, 2.0, 2);
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(par->form, SPL_FORM_PARABOLA);
  SplCurve *hyp = spl_hyperbola_arc(o, ux, vy, -1.0, 2.0, 2);
  ASSERT_NE(hyp, nullptr);
  EXPECT_EQ(hyp->form, SPL_FORM_HYPERBOLIC);
  for (int i = 0; i <= 200; ++i) {
    // The same fraction is applied to each curve's own parameter range, so the two ranges need not
    // agree.
    double f = i / 200.0;
    std::vector<double> p = spltest::eval(
        par, spltest::start_of(par) + f * (spltest::end_of(par) - spltest::start_of(par)));
    EXPECT_NEAR(p[1], p[0] * p[0], 1e-9);
    std::vector<double> h = spltest::eval(
        hyp, spltest::start_of(hyp) + f * (spltest::end_of(hyp) - spltest::start_of(hyp)));
    EXPECT_NEAR(h[1] * h[1] - h[0] * h[0], 1.0, 1e-9);
    // The hyperbola equation holds on both branches, and the sign of y picks out the upper one.
    EXPECT_GT(h[1], 0.0);
  }
  spl_curve_destroy(&par);
  spl_curve_destroy(&hyp);
}

// Rescaling the parameter of a conic leaves w1 * w1 / (w0 * w2) unchanged. Weights 4, 2, 1 give 4
// / 4 = 1, so with unit ends the middle weight becomes 1.
TEST(Conic, UnitEndWeights) {
  const double p0[2] = {0, 0}, a[2] = {1, 1}, p1[2] = {2, 0};
  SplCurve *arc = spl_conic_arc(p0, a, p1, 2.0, nullptr, nullptr, 2, -1);
  arc->first_node->point[2] = 4.0;
  arc->first_node->next->point[2] = 2.0;
  arc->first_node->next->next->point[2] = 1.0;
  // Must be taken before the weights change, because afterwards the same parameter gives another
  // point of the conic.
  std::vector<double> before = spltest::eval(arc, 0.5 * spltest::end_of(arc));
  spl_conic_unit_end_weights(arc);
  EXPECT_DOUBLE_EQ(arc->first_node->point[2], 1.0);
  EXPECT_DOUBLE_EQ(arc->first_node->next->point[2], 1.0);
  EXPECT_DOUBLE_EQ(arc->first_node->next->next->point[2], 1.0);
  // The same conic, reparameterised: the old middle point still lies on it.
  const double q[2] = {before[0], before[1]};
  double t = 0;
  int status = 0;
  // Projection finds the new parameter of the old point. The evaluation that follows shows that
  // the point is really on the curve and not merely near it.
  ASSERT_EQ(spl_curve_project_point(arc, q, &t, &status), 1);
  std::vector<double> on = spltest::eval(arc, t);
  EXPECT_NEAR(on[0], q[0], 1e-9);
  EXPECT_NEAR(on[1], q[1], 1e-9);
  spl_curve_destroy(&arc);
}

namespace {

void circle_eval(double t, void *, double *point, double *tangent, int *) {
  point[0] = std::cos(t);
  point[1] = std::sin(t);
  tangent[0] = -std::sin(t);
  tangent[1] = std::cos(t);
}

// The derivative of this line is (2, -1), and the tangent is returned divided by its length, the
// root of 5. The circle's tangent has unit length already.
void line_eval(double t, void *, double *point, double *tangent, int *) {
  point[0] = 1.0 + 2.0 * t;
  point[1] = -t;
  tangent[0] = 2.0 / std::sqrt(5.0);
  tangent[1] = -1.0 / std::sqrt(5.0);
}

}  // namespace

TEST(Conic, FitReproducesCirclesAndLines) {
  int status = 0;
  SplCurve *arcs = spl_conic_fit(0.0, 1.2, circle_eval, nullptr, 2, &status);
  ASSERT_NE(arcs, nullptr);
  EXPECT_EQ(status, 0);
  for (int i = 0; i <= 100; ++i) {
    // The fit is evaluated directly at values from 0 to 1.2, so it has to keep the parameter range
    // of the evaluator.
    std::vector<double> p = spltest::eval(arcs, 1.2 * i / 100.0);
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-9);
  }
  spl_curve_destroy(&arcs);
  SplCurve *line = spl_conic_fit(0.0, 1.0, line_eval, nullptr, 2, &status);
  ASSERT_NE(line, nullptr);
  // A straight line needs no subdivision: one span whose middle weight is 1.
  EXPECT_EQ(line->span_count, 1);
  EXPECT_DOUBLE_EQ(line->first_node->next->point[2], 1.0);
  spl_curve_destroy(&line);
}

TEST(Conic, CompositeToConicsAndTheCoincidenceError) {
  const double c[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  int status = 0;
  SplComposite *circle = spl_ccurve_ellipse_arc(c, u, v, 0, 2.0, 2, &status);
  double range[2];
  spl_ccurve_param_range(circle, range);
  // The conversion runs over the full range of the composite. Its result is a separate object, and
  // both are released on their own.
  SplComposite *conics = spl_ccurve_to_conics(range[0], range[1], circle, &status);
  ASSERT_NE(conics, nullptr);
  for (int i = 0; i <= 100; ++i) {
    std::vector<double> p(2);
    spl_ccurve_point(range[0] + (range[1] - range[0]) * i / 100.0, conics, p.data());
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-9);
  }
  spl_ccurve_destroy(&conics);
  spl_ccurve_destroy(&circle);
  // An evaluated curve that has shrunk to a point: the coincidence error.
  auto point_eval = [](double, void *, double *point, double *tangent, int *) {
    point[0] = 1.0;
    point[1] = 2.0;
    tangent[0] = 1.0;
    tangent[1] = 0.0;
  };
  // All sampled points coincide, so no chord has a length, and the fit must raise this code
  // instead of returning a curve.
  EXPECT_EQ(raised_code([&] { spl_conic_fit(0.0, 1.0, point_eval, nullptr, 2, &status); }), 100002);
}

// The third coordinate follows v and the fourth follows u, so they must repeat the sine in p[1]
// and the cosine in p[0]. Coordinates beyond the third must therefore get the same treatment as
// the first two.
TEST(Conic, EllipseArcInFourDimensions) {
  const double c[4] = {0, 0, 0, 0}, u[4] = {1, 0, 0, 1}, v[4] = {0, 1, 1, 0};
  int status = 0;
  SplCurve *arc = spl_ellipse_arc(c, u, v, 0.2, 2.9, 4, &status);
  ASSERT_NE(arc, nullptr);
  double t0 = spltest::start_of(arc), t1 = spltest::end_of(arc);
  for (int i = 0; i <= 200; ++i) {
    std::vector<double> p = spltest::eval(arc, t0 + (t1 - t0) * i / 200.0);
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-9);
    EXPECT_NEAR(p[2], p[1], 1e-12);
    EXPECT_NEAR(p[3], p[0], 1e-12);
  }
  spl_curve_destroy(&arc);
}
