// Knot vectors read out, made from point sequences, curves, sections and grids, structural
// insertion of knot nodes, and the export of curves as full knot vectors.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using spltest::Lcg;
using spltest::make_curve;

namespace {

// A clamped cubic in 3-D over the given span boundaries, points from the sequence.
SplCurve *cubic_over(const std::vector<double> &boundaries, Lcg &rng) {
  std::vector<double> pts;
  for (size_t i = 0; i < boundaries.size() + 2; ++i)
    for (int k = 0; k < 3; ++k) pts.push_back(rng.next() * 4.0 - 2.0);
  return make_curve(3, 3, pts, boundaries);
}

// A point list of 3-D points (not owned by any curve).
SplPointList *plist_of(const std::vector<std::vector<double>> &points) {
  SplPointList *list = spl_plist_create(nullptr, nullptr, 0, 3);
  for (const auto &p : points) spl_plist_append_point(list, p.data(), 3);
  return list;
}

double distance3(const double *a, const double *b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The stored knots of the target (p - 1 phantoms, then t(0) .. t(n + p - 1)) and whether each
// node shares its predecessor's value.
std::vector<bool> sharing(const SplCurve *c) {
  std::vector<bool> out;
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr && n->next != nullptr; n = n->next)
    out.push_back(n->knot == n->next->knot);
  return out;
}

}  // namespace

TEST(KnotRead, SpanKnotsOfCurvesAndComposites) {
  Lcg rng;
  SplCurve *c = cubic_over({0.0, 1.0, 1.0, 2.5, 4.0}, rng);
  double out[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
  EXPECT_EQ(spl_curve_get_span_knots(c, out), 4);
  const double expect[5] = {0.0, 1.0, 1.0, 2.5, 4.0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expect[i]) << i;
  EXPECT_EQ(out[5], -9.0);
  // A negative span count is handed back without writing.
  c->span_count = -2;
  out[0] = -9;
  EXPECT_EQ(spl_curve_get_span_knots(c, out), -2);
  EXPECT_EQ(out[0], -9.0);
  c->span_count = 4;
  EXPECT_EQ(spl_curve_get_span_knots(nullptr, out), 0);
  spl_curve_destroy(&c);

  // Two members meeting at 2: the joint is written once.
  SplComposite *x = spl_ccurve_from_curve(cubic_over({0.0, 1.0, 2.0}, rng));
  spl_ccurve_append(x, cubic_over({2.0, 3.5}, rng));
  double all[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
  EXPECT_EQ(spl_ccurve_get_span_knots(x, all), 4);
  const double joined[4] = {0.0, 1.0, 2.0, 3.5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(all[i], joined[i]) << i;
  EXPECT_EQ(all[4], -9.0);
  // A broken chain and an empty composite give no values.
  x->state = -1;
  EXPECT_EQ(spl_ccurve_get_span_knots(x, all), 0);
  SplComposite *empty = spl_ccurve_create(3);
  EXPECT_EQ(spl_ccurve_get_span_knots(empty, all), 0);
  spl_ccurve_destroy(&empty);
  spl_ccurve_destroy(&x);
}

TEST(KnotRules, ChordKnotsBetweenTwoKnotsFollowTheDataChain) {
  struct Case {
    const char *name;
    int k;      // cursor node
    int count;  // knots rewritten after it
  };
  const Case cases[] = {{"whole range", 0, 3}, {"inside", 1, 2}, {"one knot", 2, 1}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    Lcg rng;
    SplCurve *c = cubic_over({0.0, 1.0, 2.0, 3.0, 4.0}, rng);
    std::vector<std::vector<double>> data;
    for (int j = 0; j < cs.count; ++j) data.push_back({rng.next() * 3, rng.next() * 3, rng.next() * 3});
    SplPointList *list = plist_of(data);
    const double t0 = cs.k, t1 = cs.k + cs.count + 1;
    std::vector<double> p0 = spltest::eval(c, t0), p1 = spltest::eval(c, t1);
    // Cumulative chord lengths of P(t0), the data, P(t1).
    std::vector<double> length = {0.0};
    const double *prev = p0.data();
    for (const auto &q : data) {
      length.push_back(length.back() + distance3(prev, q.data()));
      prev = q.data();
    }
    const double total = length.back() + distance3(prev, p1.data());
    c->cursor = c->first_node;
    for (int i = 0; i < cs.k; ++i) c->cursor = c->cursor->next;
    SplCurveNode *k = c->cursor;
    spl_curve_chord_knots_between(c, cs.count, list->head);
    EXPECT_EQ(c->cursor, k);
    SplCurveNode *n = k->next;
    for (int j = 1; j <= cs.count; ++j, n = n->next)
      EXPECT_NEAR(*n->knot, t0 + (t1 - t0) * length[j] / total, 1e-13) << j;
    EXPECT_EQ(*n->knot, t1);
    // A list shorter than the count leaves the knots as they are.
    std::vector<double> before = spltest::stored_knots(c);
    SplPointList *short_list = plist_of({{0, 0, 0}});
    spl_curve_chord_knots_between(c, cs.count + 1, short_list->head);
    EXPECT_EQ(spltest::stored_knots(c), before);
    spl_plist_destroy(&short_list);
    spl_plist_destroy(&list);
    spl_curve_destroy(&c);
  }
}

TEST(KnotRules, AveragedKnotsTakeTheMeanIncrement) {
  Lcg rng;
  const std::vector<std::vector<double>> boundaries = {
      {0.0, 1.0, 3.0, 4.0}, {2.0, 2.5, 5.0, 8.0}, {-1.0, -0.9, -0.8, -0.7}};
  SplCurve *first = cubic_over(boundaries[0], rng);
  for (size_t i = 1; i < boundaries.size(); ++i) spl_curve_ring_splice(first, cubic_over(boundaries[i], rng));
  SplCurve *target = spl_curve_create(3, nullptr, nullptr, 0, 3, 3, 0, 0);
  spl_curve_average_knots(3, first, target);
  // Each knot is the mean over the curves of its offset from the curve's first stored knot.
  std::vector<double> got = spltest::stored_knots(target);
  std::vector<std::vector<double>> each;
  for (SplCurve *c = first; each.size() < 3; c = c->next) each.push_back(spltest::stored_knots(c));
  ASSERT_EQ(got.size(), each[0].size());
  for (size_t i = 0; i < got.size(); ++i) {
    double mean = 0.0;
    for (const auto &k : each) mean += (k[i] - k[0]) / 3.0;
    EXPECT_NEAR(got[i], mean, 1e-14) << i;
  }
  // The clamped ends are shared as in the first curve; every cursor is back on its first node.
  EXPECT_EQ(sharing(target), sharing(first));
  SplCurve *c = first;
  for (int i = 0; i < 3; ++i, c = c->next) EXPECT_EQ(c->cursor, c->first_node);
  // No curves: the target is not touched.
  SplCurve *untouched = spl_curve_create(3, nullptr, nullptr, 0, 3, 3, 0, 0);
  spl_curve_average_knots(0, first, untouched);
  EXPECT_EQ(untouched->first_node->knot, nullptr);
  spl_curve_destroy(&untouched);
  spl_curve_destroy(&target);
  spl_curve_ring_destroy(&first);
}

TEST(KnotRules, KnotsFromSectionsAndGridsAreMeanDistances) {
  // Sections: a base curve moved by (0, 0, 2) and then scaled about the origin; each knot step
  // is the mean distance between corresponding control points.
  Lcg rng;
  SplCurve *first = cubic_over({0.0, 1.0, 2.0}, rng);
  SplCurve *second = spl_curve_copy(first, nullptr, nullptr);
  const double up[3] = {0, 0, 2};
  spl_curve_translate(second, up);
  SplCurve *third = spl_curve_copy(second, nullptr, nullptr);
  for (SplCurveNode *n = third->first_node; n != nullptr; n = n->next)
    for (int k = 0; k < 3; ++k) n->point[k] *= 1.5;
  double step2 = 0.0;
  for (SplCurveNode *a = second->first_node, *b = third->first_node; a != nullptr; a = a->next, b = b->next)
    step2 += distance3(a->point, b->point) / 5.0;
  spl_curve_ring_splice(first, second);
  spl_curve_ring_splice(first, third);
  SplCurve *target = spl_curve_create(3, nullptr, nullptr, 0, 2, 2, 0, 0);
  spl_curve_knots_from_sections(first, target);
  std::vector<double> got = spltest::stored_knots(target);
  const std::vector<double> expect = {0.0, 0.0, 2.0, 2.0 + step2, 2.0 + step2};
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expect[i], 1e-13) << i;
  EXPECT_EQ(target->first_node->knot, target->first_node->prev->knot);
  EXPECT_EQ(target->end_node->knot, target->end_node->next->knot);
  spl_curve_destroy(&target);
  spl_curve_ring_destroy(&first);

  // Grid: column i at x_i, row j at y_j, the x spacing stretched by (1 + j / 2) on row j, so the
  // mean column step is 1.5 times the step of x.
  const double xs[4] = {0.0, 1.0, 3.0, 6.0}, ys[3] = {0.0, 2.0, 2.5};
  SplPointGrid *grid = spl_grid_create(4, 3, 3);
  SplGridNode *row = grid->corner;
  for (int j = 0; j < 3; ++j, row = row->up) {
    SplGridNode *n = row;
    for (int i = 0; i < 4; ++i, n = n->right) {
      n->vector[0] = xs[i] * (1.0 + 0.5 * j);
      n->vector[1] = ys[j];
      n->vector[2] = 0.25;
    }
  }
  SplCurve *along_u = spl_curve_create(3, nullptr, nullptr, 0, 3, 3, 0, 0);
  SplCurve *along_v = spl_curve_create(3, nullptr, nullptr, 0, 2, 2, 0, 0);
  spl_curve_knots_from_grid_u(grid, along_u);
  spl_curve_knots_from_grid_v(grid, along_v);
  const std::vector<double> u_expect = {0, 0, 0, 1.5, 4.5, 9.0, 9.0, 9.0};
  // Row steps: at column i the rows are (x_i, 0), (1.5 x_i, 2), (2 x_i, 2.5).
  double v1 = 0.0, v2 = 0.0;
  for (double x : xs) {
    v1 += std::hypot(0.5 * x, 2.0) / 4.0;
    v2 += std::hypot(0.5 * x, 0.5) / 4.0;
  }
  const std::vector<double> v_expect = {0, 0, v1, v1 + v2, v1 + v2};
  std::vector<double> gu = spltest::stored_knots(along_u), gv = spltest::stored_knots(along_v);
  ASSERT_EQ(gu.size(), u_expect.size());
  ASSERT_EQ(gv.size(), v_expect.size());
  for (size_t i = 0; i < gu.size(); ++i) EXPECT_NEAR(gu[i], u_expect[i], 1e-13) << i;
  for (size_t i = 0; i < gv.size(); ++i) EXPECT_NEAR(gv[i], v_expect[i], 1e-13) << i;
  spl_curve_destroy(&along_u);
  spl_curve_destroy(&along_v);
  spl_grid_destroy(&grid);
}

TEST(KnotNodes, StructuralInsertionMakesTheKnotsOfBoehmsInsertion) {
  const double tol = g_spl_tol_param;
  struct Case {
    const char *name;
    double t;
    int times;
    int inserted;
  };
  const Case cases[] = {
      {"new knot twice", 1.3, 2, 2},
      {"snapped up to a knot", 2.0 - 0.5 * tol, 2, 1},
      {"snapped down to a knot", 2.0 + 0.5 * tol, 3, 2},
      {"knot already there", 2.0, 1, 0},
      {"near the start", 0.5 * tol, 1, 0},
      {"near the end", 4.0 - 0.5 * tol, 1, 0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    Lcg rng;
    SplCurve *boehm = cubic_over({0.0, 1.0, 2.0, 3.0, 4.0}, rng);
    SplCurve *nodes = spl_curve_copy(boehm, nullptr, nullptr);
    SplCurve *ref = spl_curve_copy(boehm, nullptr, nullptr);
    EXPECT_EQ(spl_curve_insert_knot_open(cs.t, cs.times, boehm, tol), cs.inserted);
    EXPECT_EQ(spl_curve_insert_knot_nodes(cs.t, cs.times, nodes), cs.inserted);
    EXPECT_EQ(nodes->span_count, boehm->span_count);
    EXPECT_EQ(spltest::stored_knots(nodes), spltest::stored_knots(boehm));
    EXPECT_EQ(sharing(nodes), sharing(boehm));
    // The new nodes carry point storage: with Boehm's points written in, the curve is his.
    SplCurveNode *a = boehm->first_node, *b = nodes->first_node;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next)
      for (int k = 0; k < 3; ++k) b->point[k] = a->point[k];
    EXPECT_EQ(a, b);
    EXPECT_LT(spltest::max_deviation(nodes, ref, 200), 1e-12);
    spl_curve_destroy(&boehm);
    spl_curve_destroy(&nodes);
    spl_curve_destroy(&ref);
  }
  EXPECT_EQ(spl_curve_insert_knot_nodes(1.0, 1, nullptr), 0);
}

TEST(CurveExport, FullKnotVectorsAndWeightedPoints) {
  struct Case {
    const char *name;
    SplCurve *curve;
    int swap;
    double scale;
  };
  Lcg rng;
  std::vector<double> periodic_pts;
  for (int i = 0; i < 9; ++i) {
    double a = 2.0 * M_PI * (i % 6) / 6.0;
    periodic_pts.push_back(std::cos(a));
    periodic_pts.push_back(0.6 * std::sin(a));
    periodic_pts.push_back(0.1 * (i % 6));
  }
  std::vector<double> periodic_knots;
  for (int i = -2; i <= 8; ++i) periodic_knots.push_back(i);
  SplCurve *periodic = make_curve(3, 3, periodic_pts, periodic_knots, 0, false);
  periodic->closure = SPL_PERIODIC;
  const Case cases[] = {
      {"plain", spltest::random_cubic(3, 0, rng), 0, 1.0},
      {"rational, swapped and scaled", spltest::random_cubic(4, 1, rng), 1, 2.0},
      {"periodic, clamped on a copy", periodic, 0, 1.0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    SplCurve *c = cs.curve;
    const int p = c->degree, n = c->span_count, rational = c->rational;
    std::vector<double> knots_before = spltest::stored_knots(c);
    int count = 0;
    std::vector<double> U(n + 2 * p + 1), P((n + p) * 4);
    EXPECT_EQ(spl_curve_export_full(c, &count, U.data(), P.data(), cs.swap, cs.scale), 1);
    EXPECT_EQ(count, n + 2 * p + 1);
    const int w = rational != 0 ? 4 : 3;
    // The exported B-spline, evaluated by its definition, is the curve.
    for (int s = 0; s <= 50; ++s) {
      double t = spltest::start_of(c) + (spltest::end_of(c) - spltest::start_of(c)) * s / 50;
      double num[3] = {0, 0, 0}, den = 0.0;
      for (int i = 0; i < n + p; ++i) {
        double b = spltest::basis(U, i, p, t * cs.scale);
        double wt = rational != 0 ? P[i * w + 3] : 1.0;
        for (int k = 0; k < 3; ++k) num[k] += b * P[i * w + k];
        den += b * wt;
      }
      std::vector<double> ref = spltest::eval(c, t);
      int x = cs.swap != 0 ? 1 : 0, y = 1 - x;
      EXPECT_NEAR(num[x] / den, ref[0], 1e-12) << t;
      EXPECT_NEAR(num[y] / den, ref[1], 1e-12) << t;
      EXPECT_NEAR(num[2] / den, ref[2], 1e-12) << t;
    }
    // The first and last values repeat the stored ends; the curve itself is not changed.
    EXPECT_EQ(U[0], U[1]);
    EXPECT_EQ(U[count - 1], U[count - 2]);
    EXPECT_EQ(spltest::stored_knots(c), knots_before);
    spl_curve_destroy(&c);
  }
  int count = 0;
  EXPECT_EQ(spl_curve_export_full(nullptr, &count, nullptr, nullptr, 0, 1.0), 0);
}
