// Projection variants given a vector (points whose tangent is square to it, points nearest to
// the line along it), callers' own candidate routines, and the nearest point of a power-basis
// span with its uniqueness.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

namespace {

// The parabola y = x^2, z = 0, for x = t - 1 over t in [0, 2], with a knot at 0.6 so that the
// search visits two spans.
SplCurve *parabola() {
  SplCurve *c = spltest::make_curve(3, 2, {-1, 1, 0, 0, -1, 0, 1, 1, 0}, {0.0, 2.0});
  spl_curve_insert_knot(0.6, 1, c, g_spl_tol_param);
  return c;
}

// The composite of the parabola followed by a far segment that is never the answer.
SplComposite *parabola_and_segment() {
  SplComposite *x = spl_ccurve_from_curve(parabola());
  double p[3] = {1, 1, 0}, q[3] = {1, 9, 0};
  spl_ccurve_append(x, spl_curve_make_line(p, q, 3));
  return x;
}

enum class Variant { SQUARE_TO_VECTOR, NEAREST_TO_LINE };

// The parabola alone and in a composite, searched by either variant.
struct Targets {
  SplCurve *curve = parabola();
  SplComposite *composite = parabola_and_segment();
  ~Targets() {
    spl_curve_destroy(&curve);
    spl_ccurve_destroy(&composite);
  }
  int project(Variant variant, bool in_composite, const double *vector, const double *point,
              double *t, int *status) {
    if (!in_composite)
      return variant == Variant::SQUARE_TO_VECTOR
                 ? spl_curve_project_candidates_a(curve, vector, point, t, status)
                 : spl_curve_project_candidates_b(curve, vector, point, t, status);
    composite->cursor = nullptr;
    int r = variant == Variant::SQUARE_TO_VECTOR
                ? spl_ccurve_project_candidates_a(composite, vector, point, t, status)
                : spl_ccurve_project_candidates_b(composite, vector, point, t, status);
    if (r == 1) {
      EXPECT_EQ(composite->cursor, composite->first) << "the member found is the cursor";
    }
    return r;
  }
};

// Candidates the caller names, from data of the caller's own layout.
struct FixedCandidates {
  double values[4];
};
int fixed_candidates(SplCurve *, void *data, double **candidates) {
  *candidates = static_cast<FixedCandidates *>(data)->values;
  return 3;
}

// x(s) = 2 s - 1, y = x^2 as a single power-basis span over [0, 1] (form 102).
SplCurve *power_parabola() {
  SplCurve *c = spltest::make_curve(2, 2, {-1, 1, 2, -4, 0, 4}, {0.0, 1.0});
  c->form = SPL_FORM_POWER_UNIT;
  return c;
}

}  // namespace

TEST(CurveProjectVector, CandidatesComeFromTheVector) {
  struct Case {
    const char *name;
    Variant variant;
    double vector[3];
    double point[3];
    double t;  // the answer
  };
  const double root = std::sqrt(0.2);
  const Case cases[] = {
      // The tangent is square to (0, 1, 0) only at the vertex, which beats both ends.
      {"tangent square to y", Variant::SQUARE_TO_VECTOR, {0, 1, 0}, {0.5, 0, 0}, 1.0},
      {"tangent square to y, off the plane", Variant::SQUARE_TO_VECTOR, {0, 2, 0}, {0.5, 0, 3}, 1.0},
      // Nearest to the line y = 0.2 along x: x = +-sqrt(0.2) and the vertex, of which
      // (sqrt(0.2), 0.2) is the nearest to the point.
      {"nearest to a line along x", Variant::NEAREST_TO_LINE, {1, 0, 0}, {0.6, 0.2, 0}, 1.0 + root},
      {"nearest to a line, off the plane", Variant::NEAREST_TO_LINE, {3, 0, 0}, {0.6, 0.2, 0.5}, 1.0 + root},
  };
  Targets targets;
  for (const Case &cs : cases) {
    for (bool composite : {false, true}) {
      SCOPED_TRACE(testing::Message() << cs.name << (composite ? ", composite" : ""));
      double t = -1.0;
      int status = 0;
      ASSERT_EQ(targets.project(cs.variant, composite, cs.vector, cs.point, &t, &status), 1);
      EXPECT_EQ(status, 0);
      EXPECT_NEAR(t, cs.t, 1e-9);
    }
  }
  // The plain projection of the same point lands elsewhere: the vector decides.
  SplCurve *c = parabola();
  double t = 0.0;
  int status = 0;
  const double p[3] = {0.5, 0, 0};
  ASSERT_EQ(spl_curve_project_point(c, p, &t, &status), 1);
  EXPECT_GT(std::fabs(t - 1.0), 0.3);
  spl_curve_destroy(&c);
}

TEST(CurveProjectVector, MissingOrBrokenVectorsAreRefused) {
  const double point[3] = {0.5, 0, 0};
  const double broken[3] = {0, NAN, 0};
  Targets targets;
  for (Variant variant : {Variant::SQUARE_TO_VECTOR, Variant::NEAREST_TO_LINE}) {
    for (bool composite : {false, true}) {
      SCOPED_TRACE(composite);
      double t = -1.0;
      int status = 0;
      EXPECT_EQ(targets.project(variant, composite, nullptr, point, &t, &status), 0);
      EXPECT_EQ(t, -1.0);
      // Degenerate input: category 904, the kernel's message code 100002.
      EXPECT_EQ(raised_code([&] { targets.project(variant, composite, broken, point, &t, &status); }),
                100002);
    }
  }
  double t = 0.0;
  int status = 0;
  const double v[3] = {1, 0, 0};
  EXPECT_EQ(spl_curve_project_candidates_a(nullptr, v, point, &t, &status), 0);
  EXPECT_EQ(spl_ccurve_project_candidates_b(nullptr, v, point, &t, &status), 0);
}

TEST(CurveProjectVector, CallersCandidateRoutineKeepsItsOwnData) {
  SplCurve *c = parabola();
  // Candidates 0, 1/2 and 1 of every span; the fourth value is the caller's and must survive.
  FixedCandidates data{{0.0, 0.5, 1.0, 7.25}};
  const double point[3] = {0.3, 0.05, 0};
  double best = -1.0, t = -1.0;
  int status = 0;
  ASSERT_EQ(spl_curve_project_driver(c, fixed_candidates, &data, point, &best, &t, &status), 1);
  EXPECT_EQ(data.values[3], 7.25);
  EXPECT_EQ(data.values[1], 0.5);
  // The answer is the nearest of those candidates: span [0.6, 2] at its middle, t = 1.3.
  EXPECT_NEAR(t, 1.3, 1e-12);
  std::vector<double> q = spltest::eval(c, t);
  EXPECT_NEAR(best, (q[0] - 0.3) * (q[0] - 0.3) + (q[1] - 0.05) * (q[1] - 0.05), 1e-12);
  spl_curve_destroy(&c);
}

TEST(CurveNearestUnique, DistanceAndWhetherTheNearestPointStandsAlone) {
  SplCurve *span = power_parabola();
  struct Case {
    const char *name;
    double point[2];
    double a, b, margin;
    double distance, t;
    int unique;
  };
  const Case cases[] = {
      // Nearest at the vertex (distance 1/2); the ends are at squared distance 5/4.
      {"vertex, small margin", {0, 0.5}, 0.0, 1.0, 0.1, 0.5, 0.5, 1},
      {"vertex, wide margin", {0, 0.5}, 0.0, 1.0, 1.0, 0.5, 0.5, 0},
      // (0, 2): both ends at squared distance 2, nothing between comes nearer.
      {"two equal ends", {0, 2}, 0.0, 1.0, 0.0, std::sqrt(2.0), 0.0, 0},
      // On the right half only the end x = 1 is nearest.
      {"right half", {0, 2}, 0.5, 1.0, 0.2, std::sqrt(2.0), 1.0, 1},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    double t = -1.0;
    int unique = -1, status = 0;
    double d = spl_curve_nearest_unique(cs.point, span, cs.a, cs.b, cs.margin, &t, &unique, &status);
    EXPECT_NEAR(d, cs.distance, 1e-12);
    EXPECT_NEAR(t, cs.t, 1e-9);
    EXPECT_EQ(unique, cs.unique);
    EXPECT_EQ(status, 0);
  }
  // Only a power-basis span over [0, 1] is accepted: error 1359, category 904.
  span->form = SPL_FORM_GENERAL;
  const double p[2] = {0, 0};
  double t = 0.0;
  int unique = 0, status = 0;
  EXPECT_EQ(raised_code([&] { spl_curve_nearest_unique(p, span, 0, 1, 0, &t, &unique, &status); }), 100002);
  EXPECT_EQ(raised_code([&] { spl_curve_nearest_unique(p, nullptr, 0, 1, 0, &t, &unique, &status); }), 100002);
  span->form = SPL_FORM_POWER_UNIT;
  EXPECT_EQ(raised_code([&] { spl_curve_nearest_unique(nullptr, span, 0, 1, 0, &t, &unique, &status); }), 100002);
  EXPECT_EQ(raised_code([&] { spl_curve_nearest_unique(p, span, 0, 1, 0, nullptr, &unique, &status); }), 100002);
  // Without the unique flag the distance still comes.
  const double above[2] = {0, 0.5};
  EXPECT_NEAR(spl_curve_nearest_unique(above, span, 0, 1, 0, &t, nullptr, &status), 0.5, 1e-12);
  spl_curve_destroy(&span);
}
