/*
 * Comparison, validity and self-intersection routines are driven here with curves whose
 * differences are known in advance. The usual pattern is to copy a curve, change one thing in the
 * copy, such as a knot, the direction, the degree or a control point, and expect a particular
 * result code. Record comparison sees stored data, while geometry comparison must see through
 * extra knots, reversal and degree raising. A curve wrapped in or appended to a composite is
 * released with that composite, so such curves have no destroy call of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;

// Equality is a signed answer: 1 for the same direction, -1 for the reverse and 0 for neither.
TEST(CurveCompare, RecordsAndDirections) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 1, rng);
  EXPECT_EQ(spl_curve_compare(c, c, 1e-12, 0), 0);
  SplCurve *moved = spl_curve_copy(c, nullptr, nullptr);
  *moved->first_node->next->knot += 1e-3;
  // The knot was moved by 1e-3, far beyond the tolerance 1e-6, so the record comparison stops with
  // its knot code.
  EXPECT_EQ(spl_curve_compare(c, moved, 1e-6, 0), 10);
  SplCurve *reversed = spl_curve_copy(c, nullptr, nullptr);
  spl_curve_reverse(reversed);
  int out = 0;
  EXPECT_EQ(spl_curve_equal(c, reversed, 1e-9, &out), -1);
  EXPECT_EQ(out, -1);
  EXPECT_EQ(spl_curve_equal(c, c, 1e-9, &out), 1);
  // The two curves differ in a single knot value, which is enough to make them incompatible.
  EXPECT_EQ(spl_curve_compatible(c, moved), 0);
  EXPECT_EQ(spl_curve_compatible(c, c), 1);
  int status = 0;
  // The fourth argument states the direction to test, -1 for reversed and 1 for the same.
  EXPECT_EQ(spl_curve_same_geometry(c, reversed, 1e-7, -1, &status), 1);
  // The same geometry with an extra knot.
  SplCurve *refined = spl_curve_copy(c, nullptr, nullptr);
  spl_curve_insert_knot(0.5 * (spltest::start_of(c) + spltest::end_of(c)) + 0.01, 1, refined,
                        1e-12);
  EXPECT_EQ(spl_curve_same_geometry(c, refined, 1e-7, 1, &status), 1);
  EXPECT_EQ(spl_curve_overlap(c, refined, 1e-7, &status), 1);
  // The control points are still equal, but the moved knot changes the shape between them.
  EXPECT_EQ(spl_curve_overlap(c, moved, 1e-7, &status), 0);
  EXPECT_EQ(status, 0);
  spl_curve_destroy(&c);
  spl_curve_destroy(&moved);
  spl_curve_destroy(&reversed);
  spl_curve_destroy(&refined);
}

TEST(CurveCompare, CompatibleMembersAndEnds) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(3, 0, rng);
  // From here on the composite holds c. The pointer stays usable for evaluation until the
  // composite is destroyed.
  SplComposite *one = spl_ccurve_from_curve(c);
  // With a single member the answer is 0, not 1.
  EXPECT_EQ(spl_ccurve_all_compatible(one), 0);
  double t = 0;
  std::vector<double> end = spltest::eval(c, spltest::end_of(c));
  EXPECT_EQ(spl_ccurve_end_param_of_point(end.data(), one, 1e-9, &t), 1);
  // Compared exactly: the stored end parameter is expected, not one found by iteration. The
  // interior point below is searched for, so it gets a tolerance.
  EXPECT_EQ(t, spltest::end_of(c));
  int status = 0;
  std::vector<double> mid = spltest::eval(c, 1.1);
  EXPECT_EQ(spl_ccurve_point_param(mid.data(), one, 1e-7, &t, &status), 1);
  EXPECT_NEAR(t, 1.1, 1e-6);
  // A shift of 0.1 is a hundred times the tolerance passed next, so the point no longer counts as
  // lying on the curve.
  mid[0] += 0.1;
  EXPECT_EQ(spl_ccurve_point_param(mid.data(), one, 1e-3, &t, &status), 0);
  SplComposite *copy = spl_ccurve_copy(one, nullptr);
  EXPECT_EQ(spl_ccurve_compare(one, copy, 1e-12, 0), 0);
  EXPECT_EQ(spl_ccurve_equal(one, copy, 1e-12, nullptr), 1);
  spl_ccurve_destroy(&one);
  spl_ccurve_destroy(&copy);
}

TEST(CurveCheck, FirstFailedCheck) {
  Lcg rng;
  SplCurve *c = spltest::random_cubic(4, 1, rng);
  EXPECT_EQ(spl_curve_check(c, 0), 0);
  EXPECT_EQ(spl_curve_check(nullptr, 0), 1);
  // Knot multiplicity degree + 1 inside.
  SplCurve *m = spl_curve_copy(c, nullptr, nullptr);
  // Four successive nodes, from first_node on, end up sharing this one knot, which is degree + 1
  // for a cubic.
  double *k2 = m->first_node->next->next->knot;
  m->first_node->next->knot = k2;
  m->first_node->next->next->next->knot = k2;
  m->first_node->knot = k2;
  EXPECT_EQ(spl_curve_check(m, 0), 20);
  // Restore a sound chain for the release: distinct values again.
  m->first_node->knot = spl_knot_create(-5.0);
  // The nodes before first_node repeat the end knot by pointing to the same value, so they must
  // follow it to the new one.
  for (SplCurveNode *n = m->first_node->prev; n != nullptr; n = n->prev)
    n->knot = m->first_node->knot;
  // The new values keep the chain ascending around the knot k2, which the third node still holds.
  m->first_node->next->knot = spl_knot_create(*k2 - 0.5);
  m->first_node->next->next->next->knot = spl_knot_create(*k2 + 0.1);
  spl_curve_destroy(&m);
  // Periodic by its record but with open ends.
  SplCurve *p = spl_curve_copy(c, nullptr, nullptr);
  p->closure = SPL_PERIODIC;
  EXPECT_EQ(spl_curve_check(p, 0), 27);
  // A weight that is not positive.
  p->closure = SPL_OPEN;
  // The closure was set back first, leaving the weight as the one defect. Index 3 is the weight of
  // a three-dimensional point.
  p->first_node->next->point[3] = -1.0;
  EXPECT_EQ(spl_curve_check(p, 0), 23);
  spl_curve_destroy(&p);
  SplComposite *x = spl_ccurve_from_curve(c);
  EXPECT_EQ(spl_ccurve_check(x, 0), 0);
  x->count = 0;
  EXPECT_EQ(spl_ccurve_check(x, 0), 3);
  // The true member count is put back so that the composite is consistent when it is released.
  x->count = 1;
  spl_ccurve_destroy(&x);
}

TEST(SelfIntersection, CountsCrossingsOfOpenAndClosedChains) {
  int status = 0;
  // A circle made of four arcs: closed, no crossing.
  const double c0[2] = {0, 0}, u[2] = {1, 0}, v[2] = {0, 1};
  SplComposite *circle =
      spl_ccurve_ellipse_arc(c0, u, v, 0, 2 * 3.14159265358979323846, 2, &status);
  // The joints between the arcs, including the one that closes the circle, are not counted as
  // crossings.
  EXPECT_EQ(spl_ccurve_self_intersection_count(&circle, 0, &status), 0);
  spl_ccurve_destroy(&circle);
  // A cubic Bezier with a loop: one crossing inside one span.
  SplCurve *loop = spltest::make_curve(2, 3, {0, 0, 3, 2, -1, 2, 2, 0}, {0, 1});
  // The curve is symmetric about x = 1 and meets itself at (1, 6/7), at parameters of about 0.173
  // and 0.827.
  SplComposite *x = spl_ccurve_from_curve(loop);
  EXPECT_EQ(spl_ccurve_self_intersection_count(&x, 0, &status), 1);
  spl_ccurve_destroy(&x);
  // A polyline folded back over itself: four crossings, none between neighbouring legs.
  SplCurve *zig =
      spltest::make_curve(2, 1, {0, 0, 4, 0, 4, 1, 1, -1, 1, 2, 3, -2}, {0, 1, 2, 3, 4, 5});
  // The first leg is crossed by the third at (2.5, 0), the fourth at (1, 0) and the fifth at (2,
  // 0), and the third meets the fifth at (2.125, -0.25).
  SplComposite *z = spl_ccurve_from_curve(zig);
  // The flag 1 lets the call replace the composite behind z, so zig must not be used afterwards.
  int n = spl_ccurve_self_intersection_count(&z, 1, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(n, 4);
  // Replaced by a copy cut at both parameters of every crossing: eight cuts, nine members.
  EXPECT_EQ(z->count, 9);
  spl_ccurve_destroy(&z);
}

namespace {
// The hook is a plain function without a context argument, so the reports gather in a global that
// must be cleared before use.
std::vector<std::pair<int, int>> g_reports;
void record_value(int code, int value) { g_reports.push_back({code, value}); }
}  // namespace

TEST(CurveCompare, BoxAndPointListCodesAndTheirReports) {
  double a_min[2] = {0, 0}, a_max[2] = {1, 1}, b_min[2] = {0, 0.5}, b_max[2] = {1, 2};
  // The boxes borrow the arrays above and need no release. Box c takes its lower corner from a and
  // its upper one from b, so it differs from a in the maximum only.
  SplBox a{a_min, a_max}, b{b_min, b_max}, c{a_min, b_max};
  struct Case {
    const SplBox *x;
    const SplBox *y;
    int code;
  } cases[] = {{&a, &a, 0}, {nullptr, &a, 3}, {&a, nullptr, 4}, {&a, &b, 1}, {&a, &c, 2}};
  // Boxes a and b differ in both corners, yet the code is 1: the minimum is reported ahead of the
  // maximum.
  for (const Case &cs : cases) EXPECT_EQ(spl_box_compare(cs.x, cs.y, 1e-9, 2, 0), cs.code);

  SplPointList *p = spl_plist_create(nullptr, nullptr, 0, 2);
  SplPointList *q = spl_plist_create(nullptr, nullptr, 0, 2);
  const double pt[2] = {1, 2}, other[2] = {1, 3};
  spl_plist_append_point(p, pt, 2);
  spl_plist_append_point(q, pt, 2);
  EXPECT_EQ(spl_plist_compare(p, q, 1e-9, 0), 0);
  spl_plist_append_point(q, other, 2);
  // One point against two: the counts differ, so the code is 3. After the next append both lists
  // have two points, and the second pair differs in y, 2 against 3, giving 4.
  EXPECT_EQ(spl_plist_compare(p, q, 1e-9, 0), 3);
  spl_plist_append_point(p, pt, 2);
  g_spl_diag_value_hook = record_value;
  g_reports.clear();
  // The last argument switches reporting on. The hook receives the result negated, as -4.
  EXPECT_EQ(spl_plist_compare(p, q, 1e-9, 1), 4);
  // The hook is removed before the ASSERT, which could leave the test early and keep it installed
  // for later tests.
  g_spl_diag_value_hook = nullptr;
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 9342);
  EXPECT_EQ(g_reports[0].second, -4);
  EXPECT_EQ(spl_plist_compare(p, nullptr, 1e-9, 0), 1);
  spl_plist_destroy(&p);
  spl_plist_destroy(&q);
}

TEST(SelfIntersection, MembersOfDifferentDegrees) {
  // The cubic y = 6t(1 - t), x = 3t, then a segment from its end back to (-1, 1): they meet at
  // their joint and cross once more at t = 1/8.
  SplCurve *cubic = spltest::make_curve(2, 3, {0, 0, 1, 2, 2, 2, 3, 0}, {0, 1});
  SplCurve *line = spltest::make_curve(2, 1, {3, 0, -1, 1}, {1, 2});
  SplComposite *x = spl_ccurve_from_curve(cubic);
  spl_ccurve_append(x, line);
  ASSERT_EQ(x->count, 2);
  int status = 0;
  // On the segment y = (3 - x) / 4, so with x = 3t the equation 6t(1 - t) = 3(1 - t) / 4 has the
  // roots t = 1, the joint, and t = 1/8. Only the second counts.
  EXPECT_EQ(spl_ccurve_self_intersection_count(&x, 0, &status), 1);
  EXPECT_EQ(status, 0);
  spl_ccurve_destroy(&x);
}

TEST(CurveCompare, SameGeometryAcrossDifferentKnotsAndDirections) {
  Lcg rng;
  for (int rational = 0; rational <= 1; ++rational) {
    SCOPED_TRACE(rational);
    SplCurve *base = spltest::random_cubic(4, rational, rng);
    double s = spltest::start_of(base), e = spltest::end_of(base);
    SplCurve *a = spl_curve_copy(base, nullptr, nullptr);
    SplCurve *b = spl_curve_copy(base, nullptr, nullptr);
    // The two copies get knots at different places and with different multiplicities, so neither
    // knot vector contains the other.
    spl_curve_insert_knot(s + 0.31 * (e - s), 1, a, 1e-12);
    spl_curve_insert_knot(s + 0.77 * (e - s), 2, b, 1e-12);
    int status = 0;
    EXPECT_EQ(spl_curve_same_geometry(a, b, 1e-7, 1, &status), 1);
    // Reversed, refined differently again.
    SplCurve *r = spl_curve_copy(base, nullptr, nullptr);
    spl_curve_insert_knot(s + 0.55 * (e - s), 1, r, 1e-12);
    spl_curve_reverse(r);
    SplCurve *c = spl_curve_copy(base, nullptr, nullptr);
    EXPECT_EQ(spl_curve_same_geometry(c, r, 1e-7, -1, &status), 1);
    // The same pair fails when the wrong direction is asked for, so the direction is not detected
    // automatically.
    EXPECT_EQ(spl_curve_same_geometry(c, r, 1e-7, 1, &status), 0);
    // A moved interior control point: not the same.
    SplCurve *m = spl_curve_copy(base, nullptr, nullptr);
    spl_curve_insert_knot(s + 0.4 * (e - s), 1, m, 1e-12);
    m->first_node->next->next->point[1] += 0.01;
    // A fresh copy keeps this result independent of anything the earlier comparisons did to c.
    SplCurve *c2 = spl_curve_copy(base, nullptr, nullptr);
    EXPECT_EQ(spl_curve_same_geometry(c2, m, 1e-7, 1, &status), 0);
    // A lower degree copy is raised before the comparison.
    SplCurve *quad = spltest::make_curve(3, 2, {0, 0, 0, 1, 2, 0, 3, 1, 1, 4, 0, 0}, {0, 1, 2});
    SplCurve *cubic = spl_curve_copy(quad, nullptr, nullptr);
    spl_curve_raise_to_degree(cubic, 3);
    // The quadratic and its raised copy have different control points and knot multiplicities but
    // trace the same points.
    EXPECT_EQ(spl_curve_same_geometry(quad, cubic, 1e-9, 1, &status), 1);
    EXPECT_EQ(status, 0);
    // The curves are made anew on each pass, so all nine are released inside the loop.
    for (SplCurve **x : {&base, &a, &b, &r, &c, &m, &c2, &quad, &cubic}) spl_curve_destroy(x);
  }
}
