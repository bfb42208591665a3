// Boxes of curves, composites, lists of composites and surfaces, and point grids: each must hold
// what it bounds (densely sampled) and be the control-point box where that is the definition;
// shape codes and parameter clamping of composites.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

using spltest::Lcg;
using spltest::make_curve;

namespace {

// The largest amount by which samples of the curve leave its box (0 when all lie inside).
double outside_by(SplCurve *c, const SplBox *box, int count) {
  const double lo = spltest::start_of(c), hi = spltest::end_of(c);
  double worst = 0.0;
  for (int s = 0; s < count; ++s) {
    std::vector<double> p = spltest::eval(c, lo + (hi - lo) * s / (count - 1));
    for (int i = 0; i < c->dimension; ++i)
      worst = std::fmax(worst, spl_box_coord_dist(p[i], box->min[i], box->max[i]));
  }
  return worst;
}

// The box of the plain control points, from the stored arrays.
void control_box(SplCurve *c, std::vector<double> &lo, std::vector<double> &hi) {
  const int d = c->dimension;
  const int w = d + (c->rational != 0 ? 1 : 0);
  std::vector<double> pts = spltest::control_points(c);
  lo.assign(d, INFINITY);
  hi.assign(d, -INFINITY);
  for (size_t k = 0; k < pts.size(); k += w)
    for (int i = 0; i < d; ++i) {
      double x = c->rational == -1 ? pts[k + i] / pts[k + d] : pts[k + i];
      lo[i] = std::fmin(lo[i], x);
      hi[i] = std::fmax(hi[i], x);
    }
}

SplList *list_of(const std::vector<void *> &data) {
  SplList *list = spl_list_create();
  for (void *d : data) spl_list_append(list, nullptr, d);
  return list;
}

}  // namespace

TEST(CurveBoxes, ControlPointBoxOfEveryStorageForm) {
  Lcg rng;
  for (int rational : {0, 1, -1}) {
    SCOPED_TRACE(rational);
    SplCurve *c = spltest::random_cubic(5, rational, rng);
    // Garbage in the stored box: the box is recomputed.
    c->box->min[0] = 1e9;
    SplBox *box = spl_curve_get_box(c);
    ASSERT_EQ(box, c->box);
    std::vector<double> lo, hi;
    control_box(c, lo, hi);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(box->min[i], lo[i]);
      EXPECT_DOUBLE_EQ(box->max[i], hi[i]);
    }
    EXPECT_LE(outside_by(c, box, 400), 1e-14);
    spl_curve_destroy(&c);
  }
  EXPECT_EQ(spl_curve_get_box(nullptr), nullptr);
}

TEST(CurveBoxes, WeightsNotAllPositiveSplitTheCurve) {
  // Weights 1, 0, 1 with the middle point a direction: the upper unit semicircle. Its box is
  // [-1, 1] x [0, 1]; the pieces' control boxes hold it without reaching far beyond.
  SplCurve *half = make_curve(2, 2, {1, 0, 1, 0, 1, 0, -1, 0, 1}, {0.0, 1.0}, -1);
  SplBox *box = spl_curve_get_box(half);
  EXPECT_LE(outside_by(half, box, 1000), 1e-14);
  EXPECT_DOUBLE_EQ(box->min[0], -1.0);
  EXPECT_DOUBLE_EQ(box->max[0], 1.0);
  EXPECT_DOUBLE_EQ(box->min[1], 0.0);
  EXPECT_GE(box->max[1], 1.0);
  EXPECT_LE(box->max[1], 2.0);
  // The split leaves the curve itself as it was.
  EXPECT_EQ(half->span_count, 1);
  std::vector<double> top = spltest::eval(half, 0.5);
  EXPECT_NEAR(top[0], 0.0, 1e-15);
  EXPECT_NEAR(top[1], 1.0, 1e-15);
  spl_curve_destroy(&half);

  // Two spans with a zero weight: split at the first interior knot.
  SplCurve *two = make_curve(2, 2, {2, 0, 1, 1, 1, 1, 1, 0, 0, 0, -1, 1}, {0.0, 1.0, 2.0}, -1);
  box = spl_curve_get_box(two);
  EXPECT_LE(outside_by(two, box, 1000), 1e-14);
  spl_curve_destroy(&two);

  // Every weight negative: the splitting stops at its bound and the box of the divided control
  // points is taken, which still holds the curve (the same curve as with positive weights).
  SplCurve *negative = make_curve(2, 2, {-1, 0, -1, -1, -1, -1, 0, -2, -1}, {0.0, 1.0}, -1);
  box = spl_curve_get_box(negative);
  EXPECT_LE(outside_by(negative, box, 500), 1e-14);
  EXPECT_DOUBLE_EQ(box->min[0], 0.0);
  EXPECT_DOUBLE_EQ(box->max[0], 1.0);
  spl_curve_destroy(&negative);
}

TEST(CurveBoxes, ShapeCodes) {
  struct Case {
    const char *name;
    int dim, degree;
    std::vector<double> points;
    std::vector<double> knots;
    int rational;
    int form;
  };
  const Case cases[] = {
      {"segment", 2, 1, {0, 0, 1, 1}, {0, 1}, 0, SPL_FORM_LINE},
      {"polyline", 2, 1, {0, 0, 1, 1, 2, 0}, {0, 1, 2}, 0, SPL_FORM_GENERAL},
      {"parabola", 2, 2, {0, 0, 1, 1, 2, 0}, {0, 1}, 0, SPL_FORM_PARABOLA},
      {"two quadratic spans", 2, 2, {0, 0, 1, 1, 2, 0, 3, 1}, {0, 1, 2}, 0, SPL_FORM_GENERAL},
      {"unit weights", 2, 2, {0, 0, 1, 1, 1, 1, 2, 0, 1}, {0, 1}, 1, SPL_FORM_PARABOLA},
      {"middle weight below one", 2, 2, {0, 0, 1, 1, 1, 0.5, 2, 0, 1}, {0, 1}, 1,
       SPL_FORM_ELLIPTIC},
      {"middle weight above one", 2, 2, {0, 0, 1, 1, 1, 2, 2, 0, 1}, {0, 1}, 1,
       SPL_FORM_HYPERBOLIC},
      {"end weights 2 and 0.5", 2, 2, {0, 0, 2, 1, 1, 1, 1, 0, 0.5}, {0, 1}, 1,
       SPL_FORM_PARABOLA},
      {"cubic", 2, 3, {0, 0, 1, 1, 2, 1, 3, 0}, {0, 1}, 0, SPL_FORM_GENERAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *curve = make_curve(c.dim, c.degree, c.points, c.knots, c.rational);
    curve->form = 77;
    EXPECT_EQ(spl_curve_classify_form(curve), c.form);
    EXPECT_EQ(curve->form, c.form);
    spl_curve_destroy(&curve);
  }
  // Just off the parabola the arc is elliptic.
  SplCurve *near = make_curve(2, 2, {0, 0, 1, 1, 1, 1 - 1e-3, 2, 0, 1}, {0, 1}, 1);
  EXPECT_EQ(spl_curve_classify_form(near), SPL_FORM_ELLIPTIC);
  spl_curve_destroy(&near);
  EXPECT_EQ(spl_curve_classify_form(nullptr), 0);
}

TEST(CurveBoxes, CompositeBoxUsesTheMembersBoxes) {
  Lcg rng;
  SplComposite *x = spl_ccurve_create(3);
  spl_ccurve_append(x, spltest::random_cubic(3, 0, rng));
  spl_ccurve_append(x, spltest::random_cubic(4, 1, rng));
  SplBox *box = spl_ccurve_get_box(x);
  ASSERT_EQ(box, x->box);
  SplCurve *m = x->first;
  for (int k = 0; k < 2; ++k, m = m->next) {
    SCOPED_TRACE(k);
    EXPECT_LE(outside_by(m, box, 300), 1e-14);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(box->min[i], std::fmin(x->first->box->min[i], x->first->next->box->min[i]));
    EXPECT_EQ(box->max[i], std::fmax(x->first->box->max[i], x->first->next->box->max[i]));
  }
  // A member's stored box is taken as it is, not recomputed.
  x->first->next->box->max[2] = 100.0;
  EXPECT_EQ(spl_ccurve_get_box(x)->max[2], 100.0);
  // A member without a box gets one.
  spl_box_destroy(&x->first->box, 3);
  EXPECT_LE(outside_by(x->first, spl_ccurve_get_box(x), 300), 1e-14);
  EXPECT_NE(x->first->box, nullptr);
  spl_ccurve_destroy(&x);
  EXPECT_EQ(spl_ccurve_get_box(nullptr), nullptr);
}

TEST(CurveBoxes, ClampParameterToTheCompositeRange) {
  // Two members over [1, 2] and [2, 4].
  SplComposite *x = spl_ccurve_create(1);
  spl_ccurve_append(x, make_curve(1, 1, {0, 1}, {1.0, 2.0}));
  spl_ccurve_append(x, make_curve(1, 1, {1, 3}, {0.0, 2.0}));
  const double tau = g_spl_tol_param;
  struct Case {
    double t;
    int code;
    double result;
  };
  const Case cases[] = {{-5.0, -1, 1.0},       {1.0 + 0.5 * tau, -1, 1.0}, {1.0 + 2 * tau, 0, 1.0 + 2 * tau},
                        {3.0, 0, 3.0},         {4.0 - tau, 0, 4.0 - tau},  {4.0 - 0.5 * tau, 1, 4.0},
                        {9.0, 1, 4.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    double t = c.t;
    EXPECT_EQ(spl_ccurve_clamp_param(x, &t), c.code);
    EXPECT_EQ(t, c.result);
  }
  double t = -5.0;
  EXPECT_EQ(spl_ccurve_clamp_param(nullptr, &t), 0);
  EXPECT_EQ(t, -5.0);
  spl_ccurve_destroy(&x);
}

TEST(CurveBoxes, ListOfCompositesGivesOneThreeDimensionalBox) {
  // A space curve, a plane curve and a 1-D composite over [2, 5].
  SplComposite *space = spl_ccurve_from_curve(make_curve(3, 1, {0, 0, -1, 1, 2, 3}, {0, 1}));
  SplComposite *plane = spl_ccurve_from_curve(make_curve(2, 1, {-2, 1, 0.5, 4}, {0, 1}));
  SplComposite *line = spl_ccurve_from_curve(make_curve(1, 1, {7, 9}, {2.0, 5.0}));
  struct Case {
    const char *name;
    std::vector<void *> members;
    double lo[3];
    double hi[3];
  };
  const Case cases[] = {
      {"space, plane, line", {space, plane, line}, {-2, 0, -1}, {1, 5, 3}},
      // The third coordinate of a plane composite is the planar value; a 1-D composite later
      // extends only the second coordinate, by its parameter range.
      {"plane, line", {plane, line}, {-2, 1, SPL_BOX_WEIGHT_LIMIT}, {0.5, 5, SPL_BOX_WEIGHT_LIMIT}},
      // A 1-D composite first: its values in x, its parameter range in y.
      {"line, plane", {line, plane}, {-2, 1, SPL_BOX_WEIGHT_LIMIT}, {9, 5, SPL_BOX_WEIGHT_LIMIT}},
      // Missing composites are passed over, also in front.
      {"null, plane", {nullptr, plane}, {-2, 1, SPL_BOX_WEIGHT_LIMIT}, {0.5, 4, SPL_BOX_WEIGHT_LIMIT}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplList *list = list_of(c.members);
    SplBox *box = spl_box_create(3);
    // What the box held before does not matter.
    for (int i = 0; i < 3; ++i) {
      box->min[i] = -1e6;
      box->max[i] = 1e6;
    }
    EXPECT_EQ(spl_ccurve_list_box3(list, box), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(box->min[i], c.lo[i]) << i;
      EXPECT_EQ(box->max[i], c.hi[i]) << i;
    }
    spl_box_destroy(&box, 3);
    spl_list_destroy(&list);
  }
  SplBox *box = spl_box_create(3);
  EXPECT_EQ(spl_ccurve_list_box3(nullptr, box), 0);
  EXPECT_EQ(box->min[0], SPL_BOX_EMPTY_MIN);
  spl_box_destroy(&box, 3);
  spl_ccurve_destroy(&space);
  spl_ccurve_destroy(&plane);
  spl_ccurve_destroy(&line);
}

TEST(CurveBoxes, ListOfSurfacesAndPointGrid) {
  SplSurface *a = spltest::make_surface(spltest::wavy_shape(2, 3, 0.5));
  spltest::SurfaceShape shifted = spltest::wavy_shape(3, 2, 2.0);
  for (size_t k = 0; k < shifted.points.size(); k += 3) shifted.points[k] += 1.5;
  SplSurface *b = spltest::make_surface(shifted);
  spl_surf_box(a);
  spl_surf_box(b);
  for (std::vector<void *> members : {std::vector<void *>{a, b}, std::vector<void *>{nullptr, a, b}}) {
    SCOPED_TRACE(members.size());
    SplList *list = list_of(members);
    SplBox *box = spl_box_create(3);
    box->min[0] = -1e6;
    EXPECT_EQ(spl_surf_list_box(list, box), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(box->min[i], std::fmin(a->box->min[i], b->box->min[i]));
      EXPECT_EQ(box->max[i], std::fmax(a->box->max[i], b->box->max[i]));
    }
    // Every surface point lies inside.
    for (SplSurface *s : {a, b})
      for (int k = 0; k <= 10; ++k)
        for (int j = 0; j <= 10; ++j) {
          double u0[2], v0[2], p[3];
          spl_surf_ranges(s, u0, v0);
          spl_surf_eval_point(u0[0] + (u0[1] - u0[0]) * k / 10, v0[0] + (v0[1] - v0[0]) * j / 10, s, p);
          EXPECT_LE(spl_box_dist_sq(box, p, 3), 1e-28);
        }
    spl_box_destroy(&box, 3);
    spl_list_destroy(&list);
  }
  spl_surf_destroy(&a);
  spl_surf_destroy(&b);

  // A 3 x 2 grid of 2-vectors (i - 1, i * j): the box is reset, not merged with a stale one.
  SplPointGrid *grid = spl_grid_create(3, 2, 2);
  SplGridNode *row = grid->corner;
  for (int j = 0; j < 2; ++j, row = row->up) {
    SplGridNode *n = row;
    for (int i = 0; i < 3; ++i, n = n->right) {
      n->vector[0] = i - 1.0;
      n->vector[1] = i * j * 1.0;
    }
  }
  grid->box->min[0] = -50.0;
  grid->box->max[1] = 50.0;
  EXPECT_EQ(spl_grid_box(grid), 0);
  EXPECT_EQ(grid->box->min[0], -1.0);
  EXPECT_EQ(grid->box->max[0], 1.0);
  EXPECT_EQ(grid->box->min[1], 0.0);
  EXPECT_EQ(grid->box->max[1], 2.0);
  // A grid without a box gets one.
  spl_box_destroy(&grid->box, 2);
  EXPECT_EQ(spl_grid_box(grid), 0);
  ASSERT_NE(grid->box, nullptr);
  EXPECT_EQ(grid->box->max[1], 2.0);
  spl_grid_destroy(&grid);
  EXPECT_EQ(spl_grid_box(nullptr), 0);
}
