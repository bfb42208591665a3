// Bicubic interpolation of grids and rows of points: through the data, exact on bicubic
// polynomials, boundary tangents taken as given, bad nets refused.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "splinelib/spline_library.h"

namespace {

using Field = std::function<void(double s, double t, double *out)>;

// Largest distance allowed between an evaluated point or derivative and its expected value; the
// knot removal test uses its own bound of 1e-6.
constexpr double TOL = 1e-9;
constexpr int SPL_ERR_NET_SHAPE = 1362;
// End type that estimates the boundary derivative from the data. A given tangent list takes
// precedence over it, so tests pass it beside lists as well.
constexpr int FOUR_POINT = 1;
// End type that leaves the boundary free, used where no derivative list is given.
constexpr int FREE_END = 3;

// A bicubic polynomial surface: degree three in each of s and t.
void bicubic(double s, double t, double *out) {
  out[0] = s + 0.1 * t * t;
  out[1] = t - 0.05 * s * s * s + 0.02 * s * t;
  out[2] = 0.3 * s * s * t - 0.02 * s * s * s * t * t * t + 0.1 * t;
}
void bicubic_du(double s, double t, double *out) {
  // Partial derivative of bicubic() by s. It is worked out by hand, so it must change whenever
  // bicubic() does.
  out[0] = 1.0;
  out[1] = -0.15 * s * s + 0.02 * t;
  out[2] = 0.6 * s * t - 0.06 * s * s * t * t * t;
}
void bicubic_dv(double s, double t, double *out) {
  // Partial derivative of bicubic() by t, bound to it in the same way.
  out[0] = 0.2 * t;
  out[1] = 1.0 + 0.02 * s;
  out[2] = 0.3 * s * s - 0.06 * s * s * s * t * t + 0.1;
}

// A smooth non-polynomial sheet.
void wave(double s, double t, double *out) {
  // Sine and cosine are not polynomials, so a spline can be held to this sheet at the data points
  // but not between them.
  out[0] = 0.8 * s;
  out[1] = 0.7 * t + 0.1 * std::sin(s);
  out[2] = 0.5 * std::sin(0.9 * s) * std::cos(0.7 * t);
}

// Grid of columns (u, along right) by rows (v, along up) with point (i, j) = f(i, j).
SplPointGrid *grid_of(int columns, int rows, const Field &f) {
  // The field is sampled at whole numbers, the same values that the interpolated surface later
  // takes as u and v. The caller destroys the grid.
  SplPointGrid *g = spl_grid_create(columns, rows, 3);
  SplGridNode *row = g->corner;
  for (int j = 0; j < rows; ++j, row = row->up) {
    SplGridNode *n = row;
    // The field writes straight into the node, so it has to set all three components.
    for (int i = 0; i < columns; ++i, n = n->right) f(i, j, n->vector);
  }
  return g;
}

// Makes a standalone list with one node per vector. Each vector must hold at least three numbers,
// and the caller destroys the list.
SplPointList *list_of(const std::vector<std::vector<double>> &vectors) {
  SplPointList *l = spl_plist_create(nullptr, nullptr, static_cast<int>(vectors.size()), 3);
  SplPointNode *n = l->head;
  for (const auto &v : vectors) {
    for (int k = 0; k < 3; ++k) n->point[k] = v[k];
    n = n->next;
  }
  return l;
}

std::vector<std::vector<double>> sample(int count, const std::function<void(int, double *)> &f) {
  // Every vector starts as three zeros, and f fills number k through a bare pointer to its data.
  std::vector<std::vector<double>> out(count, std::vector<double>(3));
  for (int k = 0; k < count; ++k) f(k, out[k].data());
  return out;
}

double dist3(const double *a, const double *b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The distinct knots of a direction, from the first corner along the net.
std::vector<double> knots_of(const SplSurface *s, bool along_u) {
  std::vector<double> out;
  const double *last = nullptr;
  for (const SplNetNode *n = s->first_corner; n != nullptr; n = along_u ? n->next_u : n->next_v) {
    const double *k = along_u ? n->u_knot : n->v_knot;
    // Pointers are compared, not values: neighbouring nodes that share one knot count once, and
    // nodes without a knot are skipped.
    if (k != nullptr && k != last) out.push_back(*k);
    last = k;
  }
  return out;
}

TEST(SurfaceInterpolate, GridReproducesABicubicPolynomial) {
  struct Case {
    const char *name;
    int columns, rows;
    bool tangents;  // exact boundary derivatives instead of four-point estimates
  };
  // The case with three rows supplies tangents because three points alone do not fix a cubic; with
  // both end derivatives they do.
  const Case cases[] = {{"4 x 4 estimated", 4, 4, false},
                        {"6 x 5 estimated", 6, 5, false},
                        {"5 x 7 with tangents", 5, 7, true},
                        {"4 x 3 with tangents", 4, 3, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplPointGrid *g = grid_of(c.columns, c.rows, bicubic);
    // A grid's parameters are its indices, so the domain ends at columns - 1 and rows - 1.
    const double u1 = c.columns - 1;
    const double v1 = c.rows - 1;
    SplPointList *su = nullptr, *eu = nullptr, *sv = nullptr, *ev = nullptr;
    // Tangents across the u ends come one per row and those across the v ends one per column.
    // Without them the four lists stay null and the ends are estimated.
    if (c.tangents) {
      su = list_of(sample(c.rows, [](int j, double *o) { bicubic_du(0, j, o); }));
      eu = list_of(sample(c.rows, [&](int j, double *o) { bicubic_du(u1, j, o); }));
      sv = list_of(sample(c.columns, [](int i, double *o) { bicubic_dv(i, 0, o); }));
      ev = list_of(sample(c.columns, [&](int i, double *o) { bicubic_dv(i, v1, o); }));
    }
    int status = 0;
    SplSurface *s = spl_surf_interpolate_grid(g, 0.0, su, eu, FOUR_POINT, FOUR_POINT, 0.0, sv, ev,
                                              FOUR_POINT, FOUR_POINT, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s->degree_u, 3);
    EXPECT_EQ(s->degree_v, 3);
    // The 11 by 11 samples also fall between grid points: with six columns the step in u is 0.5.
    // Passing through the data would not be enough here; the whole polynomial has to come back.
    for (int a = 0; a <= 10; ++a)
      for (int b = 0; b <= 10; ++b) {
        const double u = u1 * a / 10, v = v1 * b / 10;
        double p[3], q[3];
        spl_surf_eval_point(u, v, s, p);
        bicubic(u, v, q);
        EXPECT_LT(dist3(p, q), TOL) << u << " " << v;
      }
    spl_surf_destroy(&s);
    // The loop works on copies of the pointers, so su, eu, sv and ev are not reset and must not be
    // used afterwards. In the estimated cases the copies are null.
    for (SplPointList *l : {su, eu, sv, ev}) spl_plist_destroy(&l);
    spl_grid_destroy(&g);
  }
}

TEST(SurfaceInterpolate, GridPassesThroughItsPointsAndTakesItsTangents) {
  const int columns = 6, rows = 5;
  SplPointGrid *g = grid_of(columns, rows, wave);
  // Arbitrary boundary derivatives, unrelated to the data.
  auto tangent = [](int k, double *o, double a) {
    o[0] = 1.0 + 0.1 * k;
    o[1] = a * std::cos(k);
    o[2] = 0.3 - 0.05 * k * a;
  };
  SplPointList *su = list_of(sample(rows, [&](int j, double *o) { tangent(j, o, 0.2); }));
  SplPointList *eu = list_of(sample(rows, [&](int j, double *o) { tangent(j, o, -0.4); }));
  SplPointList *sv = list_of(sample(columns, [&](int i, double *o) { tangent(i, o, 0.7); }));
  SplPointList *ev = list_of(sample(columns, [&](int i, double *o) { tangent(i, o, 1.1); }));
  struct Case {
    const char *name;
    bool u_lists, v_lists;
    int type;
  };
  // The type goes to all four ends, including those with a list. The second case thus passes
  // FREE_END for u too, and the check on du shows that the list wins.
  const Case cases[] = {{"all four lists", true, true, FOUR_POINT},
                        {"u lists, free v ends", true, false, FREE_END},
                        {"v lists, estimated u ends", false, true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    SplSurface *s = spl_surf_interpolate_grid(
        g, 0.0, c.u_lists ? su : nullptr, c.u_lists ? eu : nullptr, c.type, c.type, 0.0,
        c.v_lists ? sv : nullptr, c.v_lists ? ev : nullptr, c.type, c.type, &status);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < rows; ++j) {
        double p[3], q[3];
        // Indices serve directly as parameters because grid knots sit at whole numbers.
        spl_surf_eval_point(i, j, s, p);
        wave(i, j, q);
        EXPECT_LT(dist3(p, q), TOL) << i << " " << j;
      }
    double p[3], du[3], dv[3], want[3];
    if (c.u_lists) {
      for (int j = 0; j < rows; ++j) {
        // The u lists fix du on the edges u = 0 and u = 5, checked at each row's own v.
        spl_surf_eval_d1(0.0, j, s, p, du, dv);
        tangent(j, want, 0.2);
        EXPECT_LT(dist3(du, want), TOL) << j;
        spl_surf_eval_d1(columns - 1, j, s, p, du, dv);
        tangent(j, want, -0.4);
        EXPECT_LT(dist3(du, want), TOL) << j;
      }
    }
    if (c.v_lists) {
      for (int i = 0; i < columns; ++i) {
        // The v lists fix dv on the edges v = 0 and v = 4, checked at each column's own u.
        spl_surf_eval_d1(i, 0.0, s, p, du, dv);
        tangent(i, want, 0.7);
        EXPECT_LT(dist3(dv, want), TOL) << i;
        spl_surf_eval_d1(i, rows - 1, s, p, du, dv);
        tangent(i, want, 1.1);
        EXPECT_LT(dist3(dv, want), TOL) << i;
      }
    }
    spl_surf_destroy(&s);
  }
  for (SplPointList *l : {su, eu, sv, ev}) spl_plist_destroy(&l);
  spl_grid_destroy(&g);
}

TEST(SurfaceInterpolate, GridWithACollapsedSideMarksIt) {
  // The first point column (u start) is one point: a pole.
  SplPointGrid *g = grid_of(5, 4, [](double s, double t, double *o) {
    // The radius grows from 0 in the first column to 1 in the fifth. At s = 0 the angle t has no
    // effect, so all four rows give (0, 0, 1).
    const double r = s / 4.0;
    o[0] = r * std::cos(t);
    o[1] = r * std::sin(t);
    o[2] = 1.0 - r * r;
  });
  int status = 0;
  SplSurface *s = spl_surf_interpolate_grid(g, 0.0, nullptr, nullptr, FOUR_POINT, FOUR_POINT, 0.0,
                                            nullptr, nullptr, FOUR_POINT, FOUR_POINT, &status);
  ASSERT_NE(s, nullptr);
  // Only the start of u is collapsed, so just that one flag is expected and none in v.
  EXPECT_EQ(s->boundary_flags_u, 1);
  EXPECT_EQ(s->boundary_flags_v, 0);
  double p[3];
  // v = 2.5 lies between two rows, so this tests that the edge itself stays at the pole and not
  // merely its data points.
  spl_surf_eval_point(0.0, 2.5, s, p);
  EXPECT_LT(dist3(p, std::vector<double>{0, 0, 1}.data()), TOL);
  spl_surf_destroy(&s);
  spl_grid_destroy(&g);
}

// Rows of points ring-linked into a pair record.
SplPointListSet *rows_of(const std::vector<std::vector<std::vector<double>>> &rows) {
  SplPointList *first = nullptr;
  SplPointList *prev = nullptr;
  for (const auto &r : rows) {
    // Each list is created with the first list as its successor and the previous one as its
    // predecessor, which keeps the ring closed as it grows. Both are null for the first row.
    SplPointList *l = spl_plist_create(first, prev, static_cast<int>(r.size()), 3);
    SplPointNode *n = l->head;
    for (const auto &p : r) {
      for (int k = 0; k < 3; ++k) n->point[k] = p[k];
      n = n->next;
    }
    if (first == nullptr) first = l;
    prev = l;
  }
  // The record gets the row count with the first and last list. Callers destroy only the record,
  // not the separate lists.
  return spl_plist_pair_create(static_cast<int>(rows.size()), first, prev);
}

TEST(SurfaceInterpolate, RowsPassThroughEveryRowAtTheCommonKnots) {
  // Rows of unevenly spaced points, so that chord and uniform knots differ.
  std::vector<std::vector<std::vector<double>>> data;
  const double xs[] = {0.0, 0.3, 1.1, 1.6, 2.8};
  for (int j = 0; j < 4; ++j) {
    std::vector<std::vector<double>> row;
    for (double x : xs) {
      double p[3];
      // The rows are uneven as well: t takes the values 0, 1.5, 3.4 and 5.7, with gaps of 1.5, 1.9
      // and 2.3.
      wave(x, 1.3 * j + 0.2 * j * j, p);
      row.push_back({p[0], p[1], p[2]});
    }
    data.push_back(row);
  }
  const int rules[] = {SPL_KNOTS_CHORD, SPL_KNOTS_UNIFORM, SPL_KNOTS_CENTRIPETAL};
  for (int rule : rules) {
    SCOPED_TRACE(rule);
    SplPointListSet *set = rows_of(data);
    const std::vector<double> t0 = {1.0, 0.0, 0.5};
    // One start tangent per row. The u end gets no list and is estimated from the data.
    SplPointList *su = list_of({t0, t0, t0, t0});
    int status = 0;
    SplSurface *s = spl_surf_interpolate_rows(set, rule, rule, su, nullptr, FOUR_POINT,
                                              FOUR_POINT, 0.0, FOUR_POINT, FOUR_POINT, &status);
    ASSERT_NE(s, nullptr);
    // Unlike a grid, rows get knots computed by the rule, so the parameters of the data points
    // must be read back from the surface.
    const std::vector<double> ku = knots_of(s, true), kv = knots_of(s, false);
    // Five points a row and four rows should give one distinct knot each. These checks also guard
    // the indexing below.
    ASSERT_EQ(ku.size(), 5u);
    ASSERT_EQ(kv.size(), 4u);
    if (rule == SPL_KNOTS_UNIFORM) {
      // Uniform knots are the point indices, 0 to 4.
      for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(ku[k], k);
    }
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) {
        double p[3];
        spl_surf_eval_point(ku[i], kv[j], s, p);
        EXPECT_LT(dist3(p, data[j][i].data()), TOL) << i << " " << j;
      }
    for (int j = 0; j < 4; ++j) {
      double p[3], du[3], dv[3];
      spl_surf_eval_d1(ku[0], kv[j], s, p, du, dv);
      EXPECT_LT(dist3(du, t0.data()), TOL);
    }
    spl_surf_destroy(&s);
    spl_plist_destroy(&su);
    spl_plist_pair_destroy(&set);
  }
}

TEST(SurfaceInterpolate, BadNetsGiveNullWithTheirStatus) {
  const Field flat = [](double s, double t, double *o) {
    o[0] = s;
    o[1] = t;
    o[2] = 0.0;
  };
  SplPointGrid *g = grid_of(4, 3, flat);
  SplPointGrid *thin = grid_of(1, 3, flat);
  // The grid g has four columns and three rows, so a u list needs three vectors and a v list four.
  // The cases below swap the two to get a mismatch.
  SplPointList *three = list_of(sample(3, [](int, double *o) { o[0] = 1, o[1] = 0, o[2] = 0; }));
  SplPointList *four = list_of(sample(4, [](int, double *o) { o[0] = 1, o[1] = 0, o[2] = 0; }));
  struct GridCase {
    const char *name;
    SplPointGrid *grid;
    SplPointList *start_u;
    SplPointList *start_v;
    int type;
    int status;
  };
  const GridCase grids[] = {
      {"null grid", nullptr, nullptr, nullptr, FOUR_POINT, SPL_ERR_NET_SHAPE},
      {"one point a row", thin, nullptr, nullptr, FOUR_POINT, SPL_ERR_NET_SHAPE},
      {"u tangents one per u", g, four, nullptr, FOUR_POINT, SPL_ERR_NET_SHAPE},
      {"v tangents one per v", g, nullptr, three, FOUR_POINT, SPL_ERR_NET_SHAPE},
      {"given tangent without a list", g, nullptr, nullptr, 2, SPL_ERR_NET_SHAPE},
      {"good", g, three, four, FOUR_POINT, 0},
  };
  for (const GridCase &c : grids) {
    SCOPED_TRACE(c.name);
    int status = 0;
    SplSurface *s = spl_surf_interpolate_grid(c.grid, 0.0, c.start_u, nullptr, c.type, c.type,
                                              0.0, c.start_v, nullptr, c.type, c.type, &status);
    EXPECT_EQ(status, c.status);
    // A surface must come back exactly when the status is zero. For the refused cases the destroy
    // call below receives a null surface.
    EXPECT_EQ(s != nullptr, c.status == 0);
    spl_surf_destroy(&s);
  }
  // Coincident rows leave no distinct knots across them.
  SplPointGrid *same = grid_of(3, 3, [](double s, double, double *o) {
    o[0] = s;
    o[1] = 0.0;
    o[2] = 0.0;
  });
  int status = 0;
  // Both rows hold the same points, so the chord length between them is zero. The net's shape is
  // valid, hence a status other than SPL_ERR_NET_SHAPE.
  SplPointListSet *collapsed = rows_of({{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}});
  EXPECT_EQ(spl_surf_interpolate_rows(collapsed, SPL_KNOTS_CHORD, SPL_KNOTS_CHORD, nullptr, nullptr,
                                      FOUR_POINT, FOUR_POINT, 0.0, FOUR_POINT, FOUR_POINT, &status),
            nullptr);
  EXPECT_EQ(status, 1360);
  spl_plist_pair_destroy(&collapsed);
  // A grid's index is its parameter: coincident points do not stop it.
  status = 0;
  SplSurface *s = spl_surf_interpolate_grid(same, 0.0, nullptr, nullptr, FOUR_POINT, FOUR_POINT,
                                            0.0, nullptr, nullptr, FOUR_POINT, FOUR_POINT, &status);
  EXPECT_NE(s, nullptr);
  spl_surf_destroy(&s);

  struct RowsCase {
    const char *name;
    std::vector<std::vector<std::vector<double>>> rows;
  };
  // Shapes that cannot form a net: no second row, rows of three and two points, and rows with no
  // extent along u.
  const RowsCase bad_rows[] = {
      {"one row", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}},
      {"mismatched rows", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 0}, {1, 1, 0}}}},
      {"one point a row", {{{0, 0, 0}}, {{0, 1, 0}}}},
  };
  for (const RowsCase &c : bad_rows) {
    SCOPED_TRACE(c.name);
    SplPointListSet *set = rows_of(c.rows);
    status = 0;
    EXPECT_EQ(spl_surf_interpolate_rows(set, SPL_KNOTS_CHORD, SPL_KNOTS_CHORD, nullptr, nullptr,
                                        FOUR_POINT, FOUR_POINT, 0.0, FOUR_POINT, FOUR_POINT,
                                        &status),
              nullptr);
    EXPECT_EQ(status, SPL_ERR_NET_SHAPE);
    spl_plist_pair_destroy(&set);
  }
  status = 0;
  // With a null set the refusal must come from the missing rows, whatever the other arguments are.
  EXPECT_EQ(spl_surf_interpolate_rows(nullptr, 0, 0, nullptr, nullptr, 1, 1, 0.0, 1, 1, &status),
            nullptr);
  EXPECT_EQ(status, SPL_ERR_NET_SHAPE);
  spl_plist_destroy(&three);
  spl_plist_destroy(&four);
  spl_grid_destroy(&g);
  spl_grid_destroy(&thin);
  spl_grid_destroy(&same);
}

TEST(SurfaceInterpolate, ToleranceRemovesKnotsTheDataDoNotNeed) {
  // A bilinear sheet needs no interior knots at all.
  SplPointGrid *g = grid_of(6, 5, [](double s, double t, double *o) {
    o[0] = s;
    o[1] = t;
    o[2] = 0.1 * s * t;
  });
  int status = 0;
  // With zero tolerance no knot is removed, which gives the span counts to compare against.
  SplSurface *exact = spl_surf_interpolate_grid(g, 0.0, nullptr, nullptr, FOUR_POINT, FOUR_POINT,
                                                0.0, nullptr, nullptr, FOUR_POINT, FOUR_POINT,
                                                &status);
  SplSurface *lean = spl_surf_interpolate_grid(g, 1e-6, nullptr, nullptr, FOUR_POINT, FOUR_POINT,
                                               1e-6, nullptr, nullptr, FOUR_POINT, FOUR_POINT,
                                               &status);
  ASSERT_NE(exact, nullptr);
  ASSERT_NE(lean, nullptr);
  // One span between neighbouring points: six columns make five and five rows make four.
  EXPECT_EQ(exact->span_count_u, 5);
  EXPECT_EQ(exact->span_count_v, 4);
  // Only a reduction is required in each direction, not a particular number of spans left.
  EXPECT_LT(lean->span_count_u, exact->span_count_u);
  EXPECT_LT(lean->span_count_v, exact->span_count_v);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j) {
      double p[3];
      spl_surf_eval_point(i, j, lean, p);
      const double q[3] = {static_cast<double>(i), static_cast<double>(j), 0.1 * i * j};
      // Removing knots may move the surface, but at the data points by less than the tolerance
      // that was passed in.
      EXPECT_LT(dist3(p, q), 1e-6);
    }
  spl_surf_destroy(&exact);
  spl_surf_destroy(&lean);
  spl_grid_destroy(&g);
}

}  // namespace
