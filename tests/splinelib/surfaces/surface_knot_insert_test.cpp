// Knots inserted into surfaces from curves and into periodic v directions, and Bezier patches
// split along v.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

double max_deviation(SplSurface *a, SplSurface *b) {
  double r[2][2];
  spl_surf_ranges(a, r[0], r[1]);
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      double u = r[0][0] + (r[0][1] - r[0][0]) * i / 20, v = r[1][0] + (r[1][1] - r[1][0]) * j / 20;
      worst = std::fmax(worst, dist(point(a, u, v), point(b, u, v)));
    }
  return worst;
}

// The distinct stored knots of a direction with their multiplicities.
std::vector<std::pair<double, int>> knot_runs(const SplSurface *s, bool along_u) {
  std::vector<std::pair<double, int>> out;
  SplNetNode *n = s->first_corner;
  while ((along_u ? n->prev_u : n->prev_v) != nullptr) n = along_u ? n->prev_u : n->prev_v;
  double *prev = nullptr;
  for (; n != nullptr; n = along_u ? n->next_u : n->next_v) {
    double *k = along_u ? n->u_knot : n->v_knot;
    if (k == prev) ++out.back().second;
    else out.push_back({*k, 1});
    prev = k;
  }
  return out;
}

int multiplicity_of(const SplSurface *s, bool along_u, double t) {
  for (const auto &run : knot_runs(s, along_u))
    if (run.first == t) return run.second;
  return 0;
}

// A cubic curve over the given span boundaries (its points do not matter here).
SplCurve *knot_carrier(const std::vector<double> &boundaries) {
  std::vector<double> pts(3 * (boundaries.size() + 2), 0.5);
  return spltest::make_curve(3, 3, pts, boundaries);
}

// Periodic in v: a cubic over 5 spans with uniform knots extended by the period, its last three
// point rows repeating the first three; one cubic span in u.
SplSurface *periodic_in_v() {
  const int d = 3, N = 5;
  std::vector<double> uk = {0, 0, 0, 1, 1, 1}, vk;
  for (int j = 1 - d; j <= N + d - 1; ++j) vk.push_back(j);
  std::vector<double> pts;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < N + d; ++j) {
      double angle = 2 * M_PI * (j % N) / N;
      pts.push_back(std::cos(angle) * (1 + 0.2 * i));
      pts.push_back(std::sin(angle) * (1 + 0.2 * i));
      pts.push_back(i + 0.1 * (j % N));
    }
  SplSurface *s = spl_surf_from_arrays(3, 0, d, d, 1, N, 0, 0, 0, 0, pts.data(), uk.data(), vk.data());
  s->closure_v = SPL_PERIODIC;
  return s;
}

}  // namespace

TEST(SurfaceCurveKnots, EveryInteriorKnotOfTheCurveIsInsertedWithItsMultiplicity) {
  SurfaceShape shape = wavy_shape(3, 3, 0.6, 1);  // u knots 0..3, v knots 0, 0.8, 1.6, 2.4
  SplSurface *ref = make_surface(shape);
  struct Case {
    const char *name;
    int in_v;
    std::vector<double> boundaries;
    int inserted;
    std::vector<std::pair<double, int>> multiplicities;  // afterwards
  };
  const Case cases[] = {
      // 0.7 twice, 1.5 once; 2 is already a knot of the surface.
      {"along u", 0, {0.0, 0.7, 0.7, 1.5, 2.0, 3.0}, 3, {{0.7, 2}, {1.5, 1}, {2.0, 1}}},
      {"along v", 1, {0.0, 0.5, 1.0, 2.4}, 2, {{0.5, 1}, {1.0, 1}, {0.8, 1}}},
      // A knot of multiplicity three is capped at the degree and counted once.
      {"triple knot", 0, {0.0, 2.5, 2.5, 2.5, 3.0}, 3, {{2.5, 3}}},
      {"no interior knots", 1, {0.0, 2.4}, 0, {}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    SplSurface *s = spl_surf_copy(ref, nullptr);
    SplCurve *c = knot_carrier(cs.boundaries);
    const int spans = cs.in_v != 0 ? s->span_count_v : s->span_count_u;
    EXPECT_EQ(spl_surf_insert_curve_knots(s, c, cs.in_v), cs.inserted);
    EXPECT_EQ(cs.in_v != 0 ? s->span_count_v : s->span_count_u, spans + cs.inserted);
    for (const auto &m : cs.multiplicities) EXPECT_EQ(multiplicity_of(s, cs.in_v == 0, m.first), m.second) << m.first;
    EXPECT_LT(max_deviation(ref, s), 1e-12);
    // Asked again, nothing more goes in.
    EXPECT_EQ(spl_surf_insert_curve_knots(s, c, cs.in_v), 0);
    spl_curve_destroy(&c);
    spl_surf_destroy(&s);
  }
  SplCurve *c = knot_carrier({0.0, 1.0, 2.0});
  EXPECT_EQ(spl_surf_insert_curve_knots(nullptr, c, 0), 0);
  EXPECT_EQ(spl_surf_insert_curve_knots(ref, nullptr, 0), 0);
  spl_curve_destroy(&c);
  spl_surf_destroy(&ref);
}

TEST(SurfacePeriodicV, InsertionKeepsThePeriodicNet) {
  for (double t : {0.4, 2.5, 4.7}) {
    SCOPED_TRACE(t);
    SplSurface *ref = periodic_in_v();
    SplSurface *s = spl_surf_copy(ref, nullptr);
    // The dispatcher takes the periodic path for v, like the direct call.
    EXPECT_EQ(spl_surf_insert_knot(t, 1, s, 1, g_spl_tol_param), 1);
    EXPECT_EQ(s->span_count_v, 6);
    EXPECT_LT(max_deviation(ref, s), 1e-12);
    // The last three point rows repeat the first three; the knots past the ends wrap.
    for (SplNetNode *col = s->first_corner; col != nullptr && col->point != nullptr; col = col->next_u) {
      SplNetNode *a = col, *b = col;
      for (int j = 0; j < 6; ++j) b = b->next_v;
      for (int j = 0; j < 3; ++j, a = a->next_v, b = b->next_v)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b->point[k], a->point[k], 1e-12);
    }
    SplNetNode *start = s->first_corner, *end = s->last_corner;
    for (int j = 0; j < 3; ++j, start = start->next_v, end = end->next_v)
      EXPECT_NEAR(*end->v_knot, *start->v_knot + 5.0, 1e-12);
    // Still periodic: a second insertion takes the periodic path again.
    double again = t < 2.5 ? 3.3 : 1.3;
    EXPECT_EQ(spl_surf_insert_knot_periodic_v(again, s, g_spl_tol_param), 1);
    EXPECT_EQ(s->span_count_v, 7);
    EXPECT_LT(max_deviation(ref, s), 1e-12);
    // Refused: an existing knot, a parameter at an end.
    EXPECT_EQ(spl_surf_insert_knot_periodic_v(again, s, g_spl_tol_param), 0);
    EXPECT_EQ(spl_surf_insert_knot_periodic_v(0.5 * g_spl_tol_param, s, g_spl_tol_param), 0);
    EXPECT_EQ(s->span_count_v, 7);
    spl_surf_destroy(&s);
    spl_surf_destroy(&ref);
  }
  // A direction that is not periodic is refused.
  SplSurface *open = make_surface(wavy_shape(2, 2, 0.5));
  EXPECT_EQ(spl_surf_insert_knot_periodic_v(0.5, open, g_spl_tol_param), 0);
  EXPECT_EQ(spl_surf_insert_knot_periodic_v(0.5, nullptr, g_spl_tol_param), 0);
  spl_surf_destroy(&open);
}

TEST(SurfacePatchSplitV, PartsReproduceTheirHalvesOfThePatch) {
  struct Case {
    const char *name;
    int form;
    int rational;
    double t;  // the split argument: a parameter (103) or a fraction (104)
  };
  const Case cases[] = {{"Bezier", SPL_FORM_BEZIER, 0, 3.2},
                        {"Bezier, rational", SPL_FORM_BEZIER, 1, 3.2},
                        {"normalised Bezier", SPL_FORM_BEZIER_UNIT, 1, 0.4}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    // One bicubic span over [0, 1] x [2, 5].
    SurfaceShape shape = wavy_shape(1, 1, 0.7, cs.rational);
    shape.vk = {2.0, 5.0};
    SplSurface *ref = make_surface(shape);
    ref->form = cs.form;
    SplSurface *patch = spl_surf_copy(ref, nullptr);
    SplSurface *left = spl_surf_copy(ref, nullptr);
    EXPECT_EQ(spl_surf_split_patch_v(patch, cs.t, left), 1);
    double r[2][2], l[2][2];
    spl_surf_ranges(patch, r[0], r[1]);
    spl_surf_ranges(left, l[0], l[1]);
    EXPECT_NEAR(l[1][0], 2.0, 1e-15);
    EXPECT_NEAR(l[1][1], 3.2, 1e-14);
    EXPECT_NEAR(r[1][0], 3.2, 1e-14);
    EXPECT_NEAR(r[1][1], 5.0, 1e-15);
    EXPECT_EQ(left->rational_u, ref->rational_u);
    EXPECT_EQ(left->form, cs.form);
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) {
        double u = i / 10.0, lower = 2.0 + 1.2 * j / 10, upper = 3.2 + 1.8 * j / 10;
        EXPECT_LT(dist(point(left, u, lower), point(ref, u, lower)), 1e-12);
        EXPECT_LT(dist(point(patch, u, upper), point(ref, u, upper)), 1e-12);
      }
    spl_surf_destroy(&left);
    spl_surf_destroy(&patch);
    spl_surf_destroy(&ref);
  }
}

TEST(SurfacePatchSplitV, AnIntervalOfNoLengthSplitsAtItsStart) {
  SurfaceShape shape = wavy_shape(1, 1, 0.7);
  shape.vk = {2.0, 5.0};
  SplSurface *patch = make_surface(shape);
  patch->form = SPL_FORM_BEZIER;
  *patch->last_corner->v_knot = 2.0;
  SplSurface *left = spl_surf_copy(patch, nullptr);
  std::vector<std::vector<double>> before;
  for (SplNetNode *col = patch->first_corner; col != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr; n = n->next_v) before.emplace_back(n->point, n->point + 3);
  EXPECT_EQ(spl_surf_split_patch_v(patch, 4.0, left), 1);
  // The patch keeps its points; the left part collapses onto each column's first point.
  size_t idx = 0;
  for (SplNetNode *col = patch->first_corner, *lc = left->first_corner; col != nullptr;
       col = col->next_u, lc = lc->next_u)
    for (SplNetNode *n = col, *m = lc; n != nullptr; n = n->next_v, m = m->next_v, ++idx) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(n->point[k], before[idx][k]);
        EXPECT_EQ(m->point[k], col->point[k]);
      }
    }
  EXPECT_EQ(*left->last_corner->v_knot, 2.0);
  EXPECT_EQ(spl_surf_split_patch_v(nullptr, 0.5, left), 0);
  EXPECT_EQ(spl_surf_split_patch_v(patch, 0.5, nullptr), 0);
  spl_surf_destroy(&left);
  spl_surf_destroy(&patch);
}
