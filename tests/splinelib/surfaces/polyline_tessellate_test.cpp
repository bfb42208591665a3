// Segments and polylines as composites, regular polygons as point lists, and the tessellation
// of composites member by member.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/splinelib/curves/composite_wrap_util.h"
#include "tests/splinelib/data_test_util.h"
#include "tests/splinelib/spline_test_util.h"
#include "tests/support/raised_code.h"

using spltest::expect_wraps;
using spltest::make_list;

namespace {

constexpr double PI = 3.14159265358979323846;

std::vector<double> point_at(SplComposite *x, double t) {
  std::vector<double> p(x->dimension);
  spl_ccurve_point(t, x, p.data());
  return p;
}

// Largest distance of dense samples of every interval [params[k], params[k + 1]] from the
// chord between the interval's end points.
double worst_sag(SplComposite *x, const std::vector<double> &params) {
  const int dim = x->dimension;
  double worst = 0.0;
  // Written as k + 1 < size because size() - 1 would wrap round for an empty list.
  for (size_t k = 0; k + 1 < params.size(); ++k) {
    std::vector<double> a = point_at(x, params[k]), b = point_at(x, params[k + 1]);
    std::vector<double> d(dim);
    spl_vec_sub(b.data(), a.data(), d.data(), dim);
    // Where the two ends coincide the chord has no direction, so the deviation is measured from
    // the end point a instead of from a line.
    bool has_direction = spl_vec_normalise(d.data(), dim) != 0;
    // Samples 1 to 31 of 32; the ends are left out because they lie on the chord by construction.
    for (int s = 1; s < 32; ++s) {
      std::vector<double> p = point_at(x, params[k] + (params[k + 1] - params[k]) * s / 32.0);
      double dev = has_direction ? spl_point_line_distance(p.data(), a.data(), d.data(), dim)
                                 : spl_vec_distance(p.data(), a.data(), dim);
      worst = std::fmax(worst, dev);
    }
  }
  return worst;
}

}  // namespace

// The composite and the bare curve are built from the same list and compared, then the composite's
// points are checked against the vertices themselves.
TEST(PolylineComposites, PolylineThroughItsVerticesAtChordLengths) {
  struct Case {
    const char *name;
    int dim;
    std::vector<double> points;
    int form;
    int state;
  };
  // The two-point case is one segment of length 5 and so gets the line form. The square repeats
  // its first vertex at the end, and that repetition is what makes its state closed.
  const Case cases[] = {
      {"two points", 2, {0, 0, 3, 4}, SPL_FORM_LINE, SPL_OPEN},
      {"open zig-zag", 3, {0, 0, 0, 1, 0, 0, 1, 2, 0, 1, 2, 2}, SPL_FORM_GENERAL, SPL_OPEN},
      {"closed square", 2, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, SPL_FORM_GENERAL, SPL_CLOSED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplPointList *list = make_list(c.points, c.dim);
    SplComposite *x = spl_ccurve_from_polyline(list);
    SplCurve *curve = spl_curve_from_polyline(list);
    expect_wraps(x, curve);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->first->form, c.form);
    EXPECT_EQ(x->first->degree, 1);
    EXPECT_EQ(x->state, c.state);
    // Vertex i at the summed chord length up to it, straight in between.
    double t = 0.0;
    const int count = list->count;
    for (int i = 0; i < count; ++i) {
      const double *v = &c.points[i * c.dim];
      // v - c.dim is the previous vertex, which is why vertex 0 is skipped. For the zig-zag the
      // parameters come out as 0, 1, 3 and 5.
      if (i > 0) t += spl_vec_distance(v - c.dim, v, c.dim);
      std::vector<double> p = point_at(x, t);
      for (int k = 0; k < c.dim; ++k) EXPECT_NEAR(p[k], v[k], 1e-14) << i;
      if (i > 0) {
        double h = spl_vec_distance(v - c.dim, v, c.dim);
        // Half a chord back from vertex i lies the middle of the segment. For vertex 2 of the
        // zig-zag, t = 3 and h = 2, so parameter 2 must give (1, 1, 0).
        std::vector<double> mid = point_at(x, t - 0.5 * h);
        for (int k = 0; k < c.dim; ++k) EXPECT_NEAR(mid[k], 0.5 * (v[k] + v[k - c.dim]), 1e-14);
      }
    }
    EXPECT_NEAR(spltest::end_of(x->first), t, 1e-14);
    spl_ccurve_destroy(&x);
    spl_curve_destroy(&curve);
    spl_plist_destroy(&list);
  }
  // A null list, a single point and consecutive coincident points make nothing.
  EXPECT_EQ(spl_ccurve_from_polyline(nullptr), nullptr);
  SplPointList *one = make_list({1, 1}, 2);
  EXPECT_EQ(spl_ccurve_from_polyline(one), nullptr);
  // The second and third vertices are a tenth of the point tolerance apart. The whole polyline is
  // refused; the pair is not merged.
  SplPointList *dup = make_list({0, 0, 1, 1, 1, 1 + 0.1 * g_spl_tol_point, 2, 0}, 2);
  EXPECT_EQ(spl_ccurve_from_polyline(dup), nullptr);
  spl_plist_destroy(&one);
  spl_plist_destroy(&dup);
}

TEST(PolylineComposites, SegmentWithGivenKnots) {
  const double p[3] = {1, 2, 3}, q[3] = {-1, 0, 7};
  struct Case {
    double t0, t1;
  };
  // The knots are independent of the segment's length, which is about 4.9 here: a negative start
  // and a range of only 0.5 are both valid.
  const Case cases[] = {{0.0, 1.0}, {-2.0, 5.0}, {10.0, 10.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t0);
    SplComposite *x = spl_ccurve_make_line_knots(c.t0, c.t1, p, q, 3);
    SplCurve *curve = spl_curve_make_line_knots(c.t0, c.t1, p, q, 3);
    expect_wraps(x, curve);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->first->form, SPL_FORM_LINE);
    // Compared exactly, because given knots must be taken over unchanged.
    EXPECT_EQ(spltest::start_of(x->first), c.t0);
    EXPECT_EQ(spltest::end_of(x->first), c.t1);
    for (int i = 0; i <= 8; ++i) {
      double f = i / 8.0;
      // The segment is linear in its parameter: for knots -2 and 5, f = 0.5 is t = 1.5 and must
      // give the midpoint (0, 1, 5).
      std::vector<double> at = point_at(x, c.t0 + f * (c.t1 - c.t0));
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], (1 - f) * p[k] + f * q[k], 1e-14);
    }
    spl_ccurve_destroy(&x);
    spl_curve_destroy(&curve);
  }
  // Coincident ends (within the point tolerance) and missing ends make no segment.
  const double near_p[3] = {1, 2, 3 + 0.5 * g_spl_tol_point};
  EXPECT_EQ(spl_ccurve_make_line_knots(0.0, 1.0, p, near_p, 3), nullptr);
  EXPECT_EQ(spl_ccurve_make_line_knots(0.0, 1.0, nullptr, q, 3), nullptr);
  EXPECT_EQ(spl_ccurve_make_line_knots(0.0, 1.0, p, nullptr, 3), nullptr);
  EXPECT_EQ(spl_ccurve_make_line_knots(0.0, 1.0, p, q, 0), nullptr);
  // Knots that do not increase give no parameter range.
  const double bad_knots[][2] = {{2.0, 1.0}, {1.0, 1.0}, {0.0, NAN}, {NAN, 1.0}};
  // The NaN pairs are there because every ordered comparison with NaN is false: a check for t0 >=
  // t1 would let them through, whereas requiring t0 < t1 rejects them.
  for (const auto &k : bad_knots) {
    SCOPED_TRACE(k[0]);
    EXPECT_EQ(spl_ccurve_make_line_knots(k[0], k[1], p, q, 3), nullptr);
    EXPECT_EQ(spl_curve_make_line_knots(k[0], k[1], p, q, 3), nullptr);
  }
}

TEST(PolylineComposites, RegularPolygonAsAPointList) {
  struct Case {
    int n;
    double normal[3];
  };
  // The normals are deliberately not all of unit length, as only their direction may count. The
  // one pointing along -z reverses the sense in which the vertices run.
  const Case cases[] = {{3, {0, 0, 1}}, {6, {0, 0, -2}}, {7, {1, 1, 1}}, {12, {0, 3, 0}}};
  const double centre[3] = {1, -2, 0.5};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    // A radius vector across the normal, so that the vertices lie on a circle.
    double axis[3], radius[3], w[3];
    spl_vec_copy(c.normal, axis, 3);
    spl_vec_normalise(axis, 3);
    // The seed must not be parallel to any normal of the cases, or the cross product would vanish
    // and leave no radius.
    const double seed[3] = {0.3, 0.9, -0.4};
    spl_vec_cross3(axis, seed, radius);
    spl_vec_scale(2.0, radius, radius, 3);
    // With a unit axis and a radius across it, w is the radius turned by a quarter turn at equal
    // length, so cos(a) * radius + sin(a) * w traces the circle.
    spl_vec_cross3(axis, radius, w);
    SplPointList *list = spl_plist_regular_polygon(c.n, centre, radius, c.normal);
    ASSERT_NE(list, nullptr);
    // One point more than corners: the last repeats the first and closes the polygon.
    ASSERT_EQ(list->count, c.n + 1);
    EXPECT_EQ(list->dimension, 3);
    const SplPointNode *v = list->head;
    for (int i = 0; i <= c.n; ++i, v = v->next) {
      // The remainder brings the closing point back to angle 0: for n = 6, point 1 is at 60
      // degrees and point 6 at 0 again.
      const double a = 2.0 * PI * (i % c.n) / c.n;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v->point[k], centre[k] + std::cos(a) * radius[k] + std::sin(a) * w[k], 1e-14)
            << i;
    }
    // Its box is the box of its vertices.
    ASSERT_NE(list->box, nullptr);
    for (int k = 0; k < 3; ++k) {
      double lo = list->head->point[k], hi = lo;
      for (const SplPointNode *n = list->head; n != nullptr; n = n->next) {
        lo = std::fmin(lo, n->point[k]);
        hi = std::fmax(hi, n->point[k]);
      }
      // Exact equality holds because a box built from the vertices contains the very same doubles.
      EXPECT_EQ(list->box->min[k], lo);
      EXPECT_EQ(list->box->max[k], hi);
    }
    spl_plist_destroy(&list);
  }
  const double radius[3] = {1, 0, 0}, up[3] = {0, 0, 1};
  const double tiny[3] = {0, 0, 0.5 * g_spl_tol_point};
  // Two corners make no polygon, and a normal shorter than the point tolerance has no usable
  // direction.
  EXPECT_EQ(spl_plist_regular_polygon(2, centre, radius, up), nullptr);
  EXPECT_EQ(spl_plist_regular_polygon(4, centre, radius, tiny), nullptr);
  EXPECT_EQ(spl_plist_regular_polygon(4, nullptr, radius, up), nullptr);
  EXPECT_EQ(spl_plist_regular_polygon(4, centre, nullptr, up), nullptr);
  EXPECT_EQ(spl_plist_regular_polygon(4, centre, radius, nullptr), nullptr);
}

TEST(CompositeTessellate, JointsAppearOnceAndRangesAreClipped) {
  // Two straight members: each tessellates to its ends, the joint written once.
  const double p[2] = {0, 0}, q[2] = {3, 4}, r[2] = {3, 10};
  SplComposite *bend = spl_ccurve_make_polyline3(p, q, r, 2);
  ASSERT_NE(bend, nullptr);
  double range[2];
  spl_ccurve_param_range(bend, range);
  // The joint is read from the first member, so the cases below do not depend on how the composite
  // assigns its parameters.
  const double joint = spltest::end_of(bend->first);
  struct Case {
    double t0, t1;
    std::vector<double> params;
  };
  // A range that starts or ends at the joint must list it once, with nothing from the member it
  // merely touches. The last range lies wholly inside the second member and so has no joint.
  const Case cases[] = {{range[0], range[1], {range[0], joint, range[1]}},
                        {range[0] + 1.0, range[1] - 1.0, {range[0] + 1.0, joint, range[1] - 1.0}},
                        {joint, range[1], {joint, range[1]}},
                        {range[0], joint, {range[0], joint}},
                        {joint + 1.0, joint + 2.0, {joint + 1.0, joint + 2.0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t0);
    double params[16];
    int status = 0;
    int intervals = spl_ccurve_tessellate(bend, c.t0, c.t1, 0.1, 0.01, params, 16, &status);
    EXPECT_EQ(status, 0);
    // The result counts intervals, one fewer than the parameters written: the full range gives 2
    // intervals and 3 parameters.
    ASSERT_EQ(intervals, static_cast<int>(c.params.size()) - 1);
    for (int i = 0; i <= intervals; ++i) EXPECT_DOUBLE_EQ(params[i], c.params[i]) << i;
  }
  // Empty ranges and missing composites give nothing.
  double params[16];
  int status = 0;
  EXPECT_EQ(spl_ccurve_tessellate(bend, 2.0, 2.0, 0.1, 0.01, params, 16, &status), 0);
  EXPECT_EQ(spl_ccurve_tessellate(bend, 3.0, 2.0, 0.1, 0.01, params, 16, &status), 0);
  EXPECT_EQ(spl_ccurve_tessellate(nullptr, 0.0, 1.0, 0.1, 0.01, params, 16, &status), 0);
  // A composite that exists but has no members, as opposed to the null one above.
  SplComposite *none = spl_ccurve_create(2);
  EXPECT_EQ(spl_ccurve_tessellate(none, 0.0, 1.0, 0.1, 0.01, params, 16, &status), 0);
  spl_ccurve_destroy(&none);
  spl_ccurve_destroy(&bend);
}

TEST(CompositeTessellate, FullEllipseMeetsTheChordTolerances) {
  const double c[2] = {0, 0}, u[2] = {3, 0}, v[2] = {0, 1};
  int status = 0;
  SplComposite *ellipse = spl_ccurve_ellipse_arc(c, u, v, 0.0, 2.0 * PI, 2, &status);
  ASSERT_NE(ellipse, nullptr);
  double range[2];
  spl_ccurve_param_range(ellipse, range);
  std::vector<double> joints;
  SplCurve *m = ellipse->first;
  // The members of the closed ellipse form a ring, so the walk ends on returning to the first;
  // waiting for a null link would never finish.
  do {
    joints.push_back(spltest::start_of(m));
    m = m->next;
  } while (m != ellipse->first);
  for (double tol : {0.1, 0.01, 1e-4}) {
    SCOPED_TRACE(tol);
    std::vector<double> params(4096);
    int n = spl_ccurve_tessellate(ellipse, range[0], range[1], 1.0, tol, params.data(),
                                  static_cast<int>(params.size()), &status);
    ASSERT_GT(n, 4);
    EXPECT_EQ(status, 0);
    // Cut down to the n + 1 parameters written, so that back() is the real end and not an unused
    // slot.
    params.resize(n + 1);
    EXPECT_EQ(params.front(), range[0]);
    EXPECT_EQ(params.back(), range[1]);
    // Strict increase also catches a joint written twice, once by each member that shares it.
    for (int i = 0; i < n; ++i) EXPECT_LT(params[i], params[i + 1]) << i;
    // Every joint of the members is a tessellation parameter.
    for (double j : joints)
      EXPECT_TRUE(std::find(params.begin(), params.end(), j) != params.end()) << j;
    EXPECT_LT(worst_sag(ellipse, params), tol);
  }
  // A buffer too small for the members' points: the tessellation error (category 906).
  double small[3];
  // More than 4 intervals were required at this tolerance above, so at least 6 parameters are
  // needed and 3 slots cannot hold them.
  EXPECT_EQ(raised_code([&] {
              spl_ccurve_tessellate(ellipse, range[0], range[1], 1.0, 1e-4, small, 3, &status);
            }),
            100008);
  // Without a reporter to unwind, the error number comes back in the status and the result
  // is 0.
  SplErrorHook saved = g_spl_error_hook;
  // The hook is global, so it is put back right after the call. The check in between is an EXPECT,
  // which carries on after a failure; an ASSERT would return early and leave later tests without a
  // hook.
  spl_set_error_hook(nullptr);
  // Cleared so that the number checked below can only come from this call.
  status = 0;
  EXPECT_EQ(spl_ccurve_tessellate(ellipse, range[0], range[1], 1.0, 1e-4, small, 3, &status), 0);
  spl_set_error_hook(saved);
  EXPECT_EQ(status, 6990);
  spl_ccurve_destroy(&ellipse);
}
