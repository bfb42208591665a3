// Knot insertion, clamping, degree raising, knot removal and span patches leave the surface's
// shape alone.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// Largest distance between a and b over a grid of parameters of a's range.
double max_deviation(SplSurface *a, SplSurface *b, int n = 23) {
  // The first row receives the u range and the second the v range, both from a. The other surface
  // is evaluated at a's parameters, so a changed parameterization counts as a deviation just as a
  // changed shape does.
  double r[2][2];
  spl_surf_ranges(a, r[0], r[1]);
  double worst = 0.0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      // Both ends of each range are sampled. With three equal spans and n = 23 no sample falls on
      // an interior knot, since u = 1 of [0, 3] would need i = 23 / 3.
      double u = r[0][0] + (r[0][1] - r[0][0]) * i / n, v = r[1][0] + (r[1][1] - r[1][0]) * j / n;
      worst = std::max(worst, dist(point(a, u, v), point(b, u, v)));
    }
  return worst;
}

// One way of refining a surface. The function takes over its argument: it either changes it in
// place and returns the same pointer, or destroys it and returns a new surface. The caller
// therefore destroys just what comes back.
struct Refinement {
  const char *name;
  std::function<SplSurface *(SplSurface *)> apply;  // returns the refined surface (maybe a copy)
};

}  // namespace

TEST(SurfaceRefine, RefinementsLeaveTheSurfaceUnchanged) {
  // The knots 1.37 and 0.55 lie inside spans of the 3 by 3 span shape, while 2.0 already is a
  // simple interior knot, so the three insertions asked for there meet existing multiplicity. The
  // raising and copying cases destroy their input, as they return a separate surface.
  const Refinement cases[] = {
      {"insert u once", [](SplSurface *s) { spl_surf_insert_knot(1.37, 1, s, 0, g_spl_tol_param); return s; }},
      {"insert v twice", [](SplSurface *s) { spl_surf_insert_knot(0.55, 2, s, 1, g_spl_tol_param); return s; }},
      {"insert at a knot", [](SplSurface *s) { spl_surf_insert_knot(2.0, 3, s, 0, g_spl_tol_param); return s; }},
      {"raise u", [](SplSurface *s) { SplSurface *r = spl_surf_raise_degree_u(s); spl_surf_destroy(&s); return r; }},
      {"raise v", [](SplSurface *s) { SplSurface *r = spl_surf_raise_degree_v(s); spl_surf_destroy(&s); return r; }},
      {"raise uv", [](SplSurface *s) { SplSurface *r = spl_surf_raise_degree_uv(s); spl_surf_destroy(&s); return r; }},
      {"clamp at own ends", [](SplSurface *s) { spl_surf_trim_u(0.0, 3.0, s); spl_surf_trim_v(0.0, 2.4, s); return s; }},
      {"copy", [](SplSurface *s) { SplSurface *r = spl_surf_copy(s, nullptr); spl_surf_destroy(&s); return r; }},
      {"swap twice", [](SplSurface *s) { spl_surf_swap_uv(s); spl_surf_swap_uv(s); return s; }},
  };
  // The rational pass adds a weight to each control point, so the same refinements also have to
  // carry a fourth coordinate through.
  for (int rational : {0, 1})
    for (const Refinement &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " rational " << rational);
      SurfaceShape shape = wavy_shape(3, 3, 0.6, rational);
      SplSurface *orig = make_surface(shape);
      // Built from the same shape as the reference but sharing nothing with it, so the refinement
      // can change or destroy its surface freely.
      SplSurface *work = c.apply(make_surface(shape));
      ASSERT_NE(work, nullptr);
      EXPECT_LT(max_deviation(orig, work), 1e-12);
      spl_surf_destroy(&orig);
      spl_surf_destroy(&work);
    }
}

// The insertion routines return how many knots they really added, which can be fewer than asked
// for. The calls build on each other: the second one at u = 1.0 finds the knot the first one left
// at full multiplicity.
TEST(SurfaceRefine, InsertionCountsFollowTheMultiplicity) {
  SurfaceShape shape = wavy_shape(3, 3, 0.6);
  SplSurface *s = make_surface(shape);
  int spans = s->span_count_u;
  // An interior knot of multiplicity 1 on a bicubic reaches the degree with two more.
  EXPECT_EQ(spl_surf_insert_knot_u(1.0, 3, s, g_spl_tol_param), 2);
  // Repeated knots count as zero-length spans, so the two insertions take the count from 3 to 5.
  EXPECT_EQ(s->span_count_u, spans + 2);
  EXPECT_EQ(spl_surf_insert_knot_u(1.0, 3, s, g_spl_tol_param), 0);
  // Near the range start nothing is inserted.
  EXPECT_EQ(spl_surf_insert_knot_u(0.5 * g_spl_tol_param, 1, s, g_spl_tol_param), 0);
  // Times above the degree stop at the degree.
  EXPECT_EQ(spl_surf_insert_knot_v(1.1, 7, s, g_spl_tol_param), 3);
  spl_surf_destroy(&s);
}

TEST(SurfaceRefine, RaisedSurfaceCountsTheNewZeroLengthIntervals) {
  SurfaceShape shape = wavy_shape(3, 2, 0.6);
  SplSurface *s = make_surface(shape);
  SplSurface *r = spl_surf_raise_degree_u(s);
  ASSERT_NE(r, nullptr);
  // A cubic is C2 at a simple knot. Degree 4 has the same continuity only at a double knot, which
  // is why raising the degree must repeat each interior knot.
  EXPECT_EQ(r->degree_u, 4);
  // Every interior knot gains one: 3 spans + 2 interior knots.
  EXPECT_EQ(r->span_count_u, 5);
  // Raising returned a new surface and left the source in place, so both are destroyed.
  spl_surf_destroy(&r);
  spl_surf_destroy(&s);
}

TEST(SurfaceRefine, ClampingInsideTheEndSpansKeepsTheSurfaceThere) {
  SurfaceShape shape = wavy_shape(3, 3, 0.6, 1);
  SplSurface *orig = make_surface(shape);
  SplSurface *s = make_surface(shape);
  // Both new ends lie inside the end spans, 0.4 in [0, 1] and 2.7 in [2, 3]. No interior knot is
  // cut off, and the spans become [0.4, 1], [1, 2] and [2, 2.7], still three.
  spl_surf_trim_u(0.4, 2.7, s);
  double r[2];
  spl_surf_ranges(s, r, nullptr);
  EXPECT_DOUBLE_EQ(r[0], 0.4);
  EXPECT_DOUBLE_EQ(r[1], 2.7);
  EXPECT_EQ(s->span_count_u, 3);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      // Samples stay within the trimmed u range, where the two surfaces have to agree, and cover v
      // in full.
      double u = 0.4 + 2.3 * i / 20, v = 2.4 * j / 20;
      EXPECT_LT(dist(point(orig, u, v), point(s, u, v)), 1e-12);
    }
  spl_surf_destroy(&orig);
  spl_surf_destroy(&s);
}

TEST(SurfaceRefine, InsertedKnotsAreRemovedAgain) {
  SurfaceShape shape = wavy_shape(3, 3, 0.6);
  SplSurface *orig = make_surface(shape);
  SplSurface *s = make_surface(shape);
  // Two knots at u = 1.5 take the u spans from 3 to 5, and one at v = 0.3 takes the v spans from 3
  // to 4. These are the knots the removal below has to find.
  spl_surf_insert_knot_u(1.5, 2, s, g_spl_tol_param);
  spl_surf_insert_knot_v(0.3, 1, s, g_spl_tol_param);
  // With tolerance 0 nothing goes.
  int status = 0;
  spl_surf_remove_knots(s, 0.0, 3, &status);
  EXPECT_EQ(s->span_count_u, 5);
  spl_surf_remove_knots(s, 1e-9, 3, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s->span_count_u, 3);
  EXPECT_EQ(s->span_count_v, 3);
  EXPECT_LT(max_deviation(orig, s), 1e-10);
  // Three spans of a cubic give 6 points per direction, so the net holds 36 points of 3
  // coordinates. Comparing the nets point by point is stricter than sampling: removal must give
  // back the original control points, not just a surface close to it.
  std::vector<double> a(orig->span_count_u + 3 == 6 ? 36 * 3 : 0), b(a.size());
  spl_surf_to_arrays(orig, a.data(), nullptr, nullptr, nullptr);
  spl_surf_to_arrays(s, b.data(), nullptr, nullptr, nullptr);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-10);
  // The original's interior knots carry shape: a small tolerance keeps them.
  spl_surf_remove_knots(s, 1e-6, 3, &status);
  EXPECT_EQ(s->span_count_u, 3);
  // Measuring at the cursor leaves the surface alone; a bad mode sets status 1.
  spl_surf_set_cursor(1, 0, s);
  // The first number picks the u direction and the second the mode, where -1 only measures. The
  // error found is above the 1e-6 allowed in the removal before, in line with the interior knots
  // having stayed.
  double err = spl_surf_remove_knot_at_cursor(s, 0, -1, 1, &status);
  EXPECT_GT(err, 1e-6);
  EXPECT_EQ(s->span_count_u, 3);
  spl_surf_remove_knot_at_cursor(s, 0, 0, 1, &status);
  EXPECT_EQ(status, 1);
  spl_surf_destroy(&orig);
  spl_surf_destroy(&s);
}

TEST(SurfacePatch, BezierPowerRoundTripAndPowerEvaluation) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    SurfaceShape shape = wavy_shape(3, 3, 0.6, rational);
    SplSurface *s = make_surface(shape);
    // Extraction takes no parameters and works on the span the surface's cursor is on, so the
    // locate call must come first. Here that is [1, 2] in u and [0.8, 1.6] in v.
    spl_surf_locate(1.3, 1.1, s);
    int status = 0;
    SplSurface *patch = spl_surf_extract_span(s, nullptr, &status);
    ASSERT_NE(patch, nullptr);
    // The Bezier patch is the surface on its span.
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) {
        // The patch keeps the parameters of the surface, so both are evaluated at the same u and v
        // and not over a unit square.
        double u = 1.0 + i / 6.0, v = 0.8 + 0.8 * j / 6.0;
        EXPECT_LT(dist(point(s, u, v), point(patch, u, v)), 1e-12);
      }
    int w = 3 + rational;
    std::vector<double> before;
    // The net is walked column by column in u and upwards in v within each column. A walk ends at
    // a null link or at a node that carries no point. The points are saved because the conversion
    // below overwrites them in place.
    for (SplNetNode *c = patch->first_corner; c != nullptr && c->point != nullptr; c = c->next_u)
      for (SplNetNode *n = c; n != nullptr && n->point != nullptr; n = n->next_v)
        before.insert(before.end(), n->point, n->point + w);
    spl_surf_bezier_to_power(patch);
    EXPECT_EQ(patch->form, SPL_FORM_POWER);
    // Horner evaluation of the power form against the surface's derivatives.
    SplPointGrid *grid = spl_grid_create(3, 3, 3);
    spl_surf_derivatives(1.3, 1.1, 2, 2, patch, grid->corner);
    // The reference derivatives come as a list with the u order running fastest and total order at
    // most 2, which gives six entries. The table of index pairs below repeats that order, so entry
    // k of the list belongs to pair k.
    auto d = derivs(s, 1.3, 1.1, 2, 2);
    SplGridNode *g = grid->corner;
    const int idx[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
    for (int k = 0; k < 6; ++k) {
      SplGridNode *n = g;
      // In the grid a step right raises the u order and a step up the v order, so the pair {1, 1}
      // is reached by one step each way.
      for (int i = 0; i < idx[k][0]; ++i) n = n->right;
      for (int j = 0; j < idx[k][1]; ++j) n = n->up;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(n->vector[c], d[k][c], 1e-10 * (1 + std::fabs(d[k][c])));
    }
    spl_grid_destroy(&grid);
    spl_surf_power_to_bezier(patch);
    EXPECT_EQ(patch->form, SPL_FORM_BEZIER);
    size_t at = 0;
    // The same walk as when the points were saved, so the running index pairs each coordinate with
    // its old value, weights included.
    for (SplNetNode *c = patch->first_corner; c != nullptr && c->point != nullptr; c = c->next_u)
      for (SplNetNode *n = c; n != nullptr && n->point != nullptr; n = n->next_v)
        for (int k = 0; k < w; ++k, ++at) EXPECT_NEAR(n->point[k], before[at], 1e-14 * (1 + std::fabs(before[at])));
    spl_surf_destroy(&patch);
    spl_surf_destroy(&s);
  }
}

TEST(SurfacePatch, PlanarBicubicStaysPlanarInPowerForm) {
  // One span in each direction gives a 4 by 4 net over [0, 1] x [0, 0.8].
  SurfaceShape shape = wavy_shape(1, 1, 0.0);
  // Put every control point on the plane x + 2y - z = 1.
  for (size_t i = 0; i < shape.points.size(); i += 3) shape.points[i + 2] = shape.points[i] + 2 * shape.points[i + 1] - 1;
  SplSurface *s = make_surface(shape);
  spl_surf_locate(0.5, 0.4, s);
  int status = 0;
  SplSurface *patch = spl_surf_span_patch(s, nullptr, &status);
  ASSERT_NE(patch, nullptr);
  // Two orders in each direction leave room for the position, the u derivative to its right and
  // the v derivative above it.
  SplPointGrid *grid = spl_grid_create(2, 2, 3);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      spl_surf_derivatives(i / 10.0, 0.8 * j / 10.0, 1, 1, patch, grid->corner);
      const double *p = grid->corner->vector, *du = grid->corner->right->vector, *dv = grid->corner->up->vector;
      // The basis functions sum to one, so a plane that holds all control points holds the whole
      // surface. For the derivatives the constant drops out, which is why they are checked against
      // 0 instead of 1.
      EXPECT_NEAR(p[0] + 2 * p[1] - p[2], 1.0, 1e-13);
      EXPECT_NEAR(du[0] + 2 * du[1] - du[2], 0.0, 1e-12);
      EXPECT_NEAR(dv[0] + 2 * dv[1] - dv[2], 0.0, 1e-12);
    }
  spl_grid_destroy(&grid);
  spl_surf_destroy(&patch);
  spl_surf_destroy(&s);
}

TEST(SurfacePatch, SplitAndRaiseKeepThePatch) {
  SurfaceShape shape = wavy_shape(1, 1, 0.7, 1);
  SplSurface *s = make_surface(shape);
  SplSurface *right = spl_surf_copy(s, nullptr);
  SplSurface *left = spl_surf_copy(s, nullptr);
  // On a single clamped span the control points already are Bezier points, so setting the form is
  // enough and no conversion is needed.
  right->form = SPL_FORM_BEZIER;
  // The surface passed first keeps the part above u = 0.3, and the copy passed last is overwritten
  // with the part below. Hence the samples at u = 0.8 and u = 0.1.
  spl_surf_split_patch_u(right, 0.3, left);
  for (int i = 0; i <= 8; ++i) {
    double v = 0.8 * i / 8;
    EXPECT_LT(dist(point(s, 0.1, v), point(left, 0.1, v)), 1e-12);
    EXPECT_LT(dist(point(s, 0.8, v), point(right, 0.8, v)), 1e-12);
  }
  SplSurface *raised = spl_surf_copy(s, nullptr);
  // The last argument selects v, so only that degree goes from 3 to 4.
  spl_surf_patch_raise_degree(raised, 1);
  EXPECT_EQ(raised->degree_v, 4);
  EXPECT_LT(max_deviation(s, raised), 1e-12);
  spl_surf_destroy(&raised);
  spl_surf_destroy(&left);
  spl_surf_destroy(&right);
  spl_surf_destroy(&s);
}

TEST(SurfaceJoin, SplitHalvesJoinBackIntoTheSurface) {
  for (bool in_v : {false, true}) {
    SCOPED_TRACE(in_v);
    SurfaceShape shape = wavy_shape(2, 2, 0.6);
    SplSurface *orig = make_surface(shape);
    // Two halves by clamping copies at the middle knot.
    SplSurface *a = spl_surf_copy(orig, nullptr), *b = spl_surf_copy(orig, nullptr);
    if (!in_v) {
      // The middle knot is simple, so asking for three adds two and brings it to multiplicity 3. A
      // cubic then passes through a control column there, and the net can be cut at that column.
      spl_surf_insert_knot_u(1.0, 3, a, g_spl_tol_param);
      spl_surf_insert_knot_u(1.0, 3, b, g_spl_tol_param);
    } else {
      spl_surf_insert_knot_v(0.8, 3, a, g_spl_tol_param);
      spl_surf_insert_knot_v(0.8, 3, b, g_spl_tol_param);
    }
    // Keep [start, middle] of a and [middle, end] of b by rebuilding from their arrays.
    auto half = [&](SplSurface *s, bool low) {
      // Swapping first lets the rest cut in u for both directions. The surface is swapped back
      // before returning.
      if (in_v) spl_surf_swap_uv(s);
      // After the insertion there are 3 + 4 = 7 columns and 3 + 2 = 5 rows.
      int cols = s->degree_u + s->span_count_u, rows = s->degree_v + s->span_count_v;
      std::vector<double> pts(cols * rows * 3), uk(2 * s->degree_u + s->span_count_u + 1),
          vk(2 * s->degree_v + s->span_count_v + 1);
      spl_surf_to_arrays(s, pts.data(), nullptr, uk.data(), vk.data());
      double mid = in_v ? 0.8 : 1.0;
      // The low half takes columns 0 to 3 and the high half columns 3 to 6. Column 3 lies on the
      // cut and belongs to both, so the halves share their boundary curve.
      int keep = low ? 4 : cols - 3;  // point columns on each side of the triple knot
      int first_col = low ? 0 : 3;
      std::vector<double> sub;
      for (int j = 0; j < rows; ++j)
        for (int i = first_col; i < first_col + keep; ++i)
          for (int c = 0; c < 3; ++c) sub.push_back(pts[(j * cols + i) * 3 + c]);
      std::vector<double> ends = low ? std::vector<double>{uk[0], mid} : std::vector<double>{mid, uk.back()};
      std::vector<double> vb;
      // The full vector repeats each end knot; dropping three values on either side leaves the
      // span boundaries, 3 of the 9 values here.
      for (size_t k = 3; k + 3 < vk.size(); ++k) vb.push_back(vk[k]);
      std::vector<double> w(keep * rows, 1.0);
      SplSurface *h = spl_surf_from_arrays_weighted(3, 0, 3, 3, keep - 3, rows - 3, 1, 1, 0, 0,
                                                    sub.data(), w.data(), 0, 0, ends.data(), vb.data());
      if (in_v) {
        spl_surf_swap_uv(s);
        spl_surf_swap_uv(h);
      }
      return h;
    };
    SplSurface *lo = half(a, true), *hi = half(b, false);
    EXPECT_EQ(in_v ? spl_surf_meets_v(lo, hi) : spl_surf_meets_u(lo, hi), 1);
    // Appending takes over the second half and clears the caller's pointer, so only the joined
    // surface is left to destroy.
    if (in_v) spl_surf_append_v(lo, &hi);
    else spl_surf_append_u(lo, &hi);
    EXPECT_EQ(hi, nullptr);
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) {
        double u = 2.0 * i / 10, v = 1.6 * j / 10;
        EXPECT_LT(dist(point(orig, u, v), point(lo, u, v)), 1e-12);
      }
    spl_surf_destroy(&lo);
    spl_surf_destroy(&a);
    spl_surf_destroy(&b);
    spl_surf_destroy(&orig);
  }
}

TEST(SurfaceRefine, PeriodicInsertionKeepsThePeriodicNet) {
  // A periodic cubic in u: uniform knots extended by the period, last three columns repeating
  // the first three.
  const int d = 3, N = 5, rows = 4;
  // The loop gives the u knots -2 to 7, of which 0 to 5 is the range of the surface. The v vector
  // likewise lists each end knot three times, one fewer than a full clamped cubic vector has.
  std::vector<double> uk, vk = {0, 0, 0, 1, 1, 1};
  for (int i = 1 - d; i <= N + d - 1; ++i) uk.push_back(i);
  std::vector<double> pts;
  for (int i = 0; i < N + d; ++i)
    for (int j = 0; j < rows; ++j) {
      // Eight columns are written from five distinct ones: columns 5, 6 and 7 take the points of
      // 0, 1 and 2.
      int c = i % N;
      double angle = 2 * M_PI * c / N;
      pts.push_back(std::cos(angle) * (1 + 0.2 * j));
      pts.push_back(std::sin(angle) * (1 + 0.2 * j));
      pts.push_back(j + 0.1 * c);
    }
  // The values 0.4 and 4.7 lie in the first and last spans, whose control columns include all
  // three repeated ones at that end. Inserting there has to keep both copies equal. The value 2.5
  // lies in the middle span.
  for (double t : {0.4, 2.5, 4.7}) {
    SCOPED_TRACE(t);
    SplSurface *orig = spl_surf_from_arrays(3, 0, d, d, N, 1, 0, 0, 0, 0, pts.data(), uk.data(), vk.data());
    // The closure is set before copying so that the copy is treated as periodic too.
    orig->closure_u = SPL_PERIODIC;
    SplSurface *s = spl_surf_copy(orig, nullptr);
    EXPECT_EQ(spl_surf_insert_knot(t, 1, s, 0, g_spl_tol_param), 1);
    EXPECT_EQ(s->span_count_u, N + 1);
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 4; ++j) {
        double u = 5.0 * i / 20, v = j / 4.0;
        EXPECT_LT(dist(point(orig, u, v), point(s, u, v)), 1e-12);
      }
    // Still periodic: a second insertion takes the periodic path again.
    EXPECT_EQ(spl_surf_insert_knot_periodic_u(t < 2.5 ? 3.3 : 1.3, s, g_spl_tol_param), 1);
    spl_surf_destroy(&s);
    spl_surf_destroy(&orig);
  }
}
