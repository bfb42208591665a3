/*
 * Checks that two curves can be brought to common knots and multiplicities, and blended, without a
 * change of shape. The tests build curves, call the library on them and compare knots and sampled
 * points with expected lists and reference curves. The calls change their arguments in place, so
 * the copies must be taken beforehand. The fixture's allocator counts blocks, so a test destroys
 * what it built before it asks for a count of zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

class CurveCompatibility : public spltest::RecordingAllocator {};

using Knot = std::pair<double, int>;  // value and multiplicity

// The distinct interior knots of a curve with their multiplicities.
std::vector<Knot> interior_knots(const SplCurve *c) {
  std::vector<Knot> out;
  const double a = spltest::start_of(c), b = spltest::end_of(c);
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next) {
    // Nodes of one multiple knot share a single stored value, so the pointers are compared, not
    // the numbers. A double knot at 0.5 is thus listed once, with multiplicity 2; two separately
    // stored knots of equal value would be listed twice.
    if (n->prev != nullptr && n->prev->knot == n->knot) continue;
    if (*n->knot > a && *n->knot < b) out.push_back({*n->knot, spl_knot_multiplicity(n)});
  }
  return out;
}

// A planar curve of the given degree over [0, end] with the given interior span boundaries.
SplCurve *planar(int degree, const std::vector<double> &interior, double end = 1.0) {
  std::vector<double> knots = {0.0};
  for (double k : interior) knots.push_back(k);
  knots.push_back(end);
  // A curve of n spans needs degree + n points, and n is the number of interior boundaries plus
  // one. Degree 3 with {0.5} gives 5 points; {0.5, 0.5} gives 6, the repeated value acting as a
  // span of zero length and so making a double knot.
  const int count = degree + static_cast<int>(interior.size()) + 1;
  std::vector<double> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(i);
    points.push_back(std::sin(1.7 * i) + 0.3 * i * i);
  }
  return make_curve(2, degree, points, knots);
}

}  // namespace

TEST_F(CurveCompatibility, MatchKnotsInsertsEachOthersKnots) {
  const double tol = 1e-6;
  struct Case {
    const char *name;
    int degree_a, degree_b;
    std::vector<double> knots_a, knots_b;
    // a is built over [0, end_a] and b over [0, 1]. The shape check multiplies by this to return
    // to a's old parameter: with 2.0, the new s = 0.25 is compared with the old 0.5.
    double end_a;
    std::vector<Knot> expect_a, expect_b;  // after, on the common range
  };
  const std::vector<Case> cases = {
      {"disjoint", 3, 3, {0.3}, {0.6}, 1.0, {{0.3, 1}, {0.6, 1}}, {{0.3, 1}, {0.6, 1}}},
      {"interleaved", 2, 3, {0.2, 0.7}, {0.5}, 1.0,
       {{0.2, 1}, {0.5, 1}, {0.7, 1}}, {{0.2, 1}, {0.5, 1}, {0.7, 1}}},
      {"within the tolerance", 3, 3, {0.5}, {0.5 + 0.5 * tol}, 1.0, {{0.5, 1}},
       {{0.5 + 0.5 * tol, 1}}},
      // Values are matched, not multiplicities.
      {"a double knot", 3, 3, {0.5, 0.5}, {0.5}, 1.0, {{0.5, 2}}, {{0.5, 1}}},
      // a over [0, 2] goes onto the common range [0, 1] with b: its knot 1 becomes 0.5.
      {"ranges differ", 3, 3, {1.0}, {0.25}, 2.0, {{0.25, 1}, {0.5, 1}}, {{0.25, 1}, {0.5, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *a = planar(c.degree_a, c.knots_a, c.end_a);
    SplCurve *b = planar(c.degree_b, c.knots_b);
    SplCurve *a0 = spl_curve_copy(a, nullptr, nullptr);
    SplCurve *b0 = spl_curve_copy(b, nullptr, nullptr);
    EXPECT_EQ(spl_curve_match_knots(a, b, tol), 0);
    // Values are compared exactly, so an inserted knot has to carry the other curve's value bit
    // for bit.
    EXPECT_EQ(interior_knots(a), c.expect_a);
    EXPECT_EQ(interior_knots(b), c.expect_b);
    // The cursor has to be at the first node afterwards, wherever the insertions took it.
    EXPECT_EQ(a->cursor, a->first_node);
    EXPECT_EQ(b->cursor, b->first_node);
    EXPECT_EQ(spltest::start_of(a), 0.0);
    EXPECT_EQ(spltest::end_of(a), 1.0);
    // The shapes do not move: a(s) is the old a at s times its old length.
    for (int k = 0; k <= 50; ++k) {
      const double s = k / 50.0;
      std::vector<double> p = spltest::eval(a, s), q = spltest::eval(a0, s * c.end_a);
      EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1]), 1e-12) << s;
    }
    EXPECT_LT(spltest::max_deviation(b, b0, 51), 1e-12);
    spl_curve_destroy(&a);
    spl_curve_destroy(&b);
    spl_curve_destroy(&a0);
    spl_curve_destroy(&b0);
  }
  // Refused: a negative tolerance, an empty range, a missing curve.
  SplCurve *a = planar(3, {0.5});
  SplCurve *point = make_curve(1, 1, {0, 1}, {1.0, 1.0});
  EXPECT_EQ(spl_curve_match_knots(a, a, -1.0), 1);
  EXPECT_EQ(spl_curve_match_knots(a, point, tol), 1);
  EXPECT_EQ(spl_curve_match_knots(point, a, tol), 1);
  EXPECT_EQ(spl_curve_match_knots(nullptr, a, tol), 1);
  EXPECT_EQ(spl_curve_match_knots(a, nullptr, tol), 1);
  // The refused calls must leave a as it was, with its one simple knot.
  EXPECT_EQ(interior_knots(a), (std::vector<Knot>{{0.5, 1}}));
  spl_curve_destroy(&a);
  spl_curve_destroy(&point);
  EXPECT_EQ(blocks_left(), 0u);
}

// Knots are paired within the tolerance and the lower multiplicity of a pair is raised, but no new
// value is inserted: in the case "apart" both lists stay as they were. One call can raise both
// curves. In "b lower" a goes from 1 to 2 at 0.2, while b goes from 1 to 3 at 0.5.
TEST_F(CurveCompatibility, MatchMultiplicitiesRaisesTheLowerOne) {
  const double tol = 1e-6;
  struct Case {
    const char *name;
    int degree_a, degree_b;
    std::vector<double> knots_a, knots_b;
    std::vector<Knot> expect_a, expect_b;
  };
  const std::vector<Case> cases = {
      {"a lower", 3, 3, {0.5}, {0.5, 0.5}, {{0.5, 2}}, {{0.5, 2}}},
      {"b lower", 3, 3, {0.2, 0.5, 0.5, 0.5}, {0.2, 0.2, 0.5},
       {{0.2, 2}, {0.5, 3}}, {{0.2, 2}, {0.5, 3}}},
      // Not above the curve's own degree.
      {"degree bound", 3, 2, {0.5, 0.5, 0.5}, {0.5}, {{0.5, 3}}, {{0.5, 2}}},
      // Within the tolerance the knots pair up; each keeps its own value.
      {"near", 3, 3, {0.5}, {0.5 + 0.5 * tol, 0.5 + 0.5 * tol}, {{0.5, 2}},
       {{0.5 + 0.5 * tol, 2}}},
      {"apart", 3, 3, {0.3, 0.8}, {0.6, 0.6}, {{0.3, 1}, {0.8, 1}}, {{0.6, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *a = planar(c.degree_a, c.knots_a);
    SplCurve *b = planar(c.degree_b, c.knots_b);
    SplCurve *a0 = spl_curve_copy(a, nullptr, nullptr);
    SplCurve *b0 = spl_curve_copy(b, nullptr, nullptr);
    EXPECT_EQ(spl_curve_match_multiplicities(a, b, tol), 0);
    EXPECT_EQ(interior_knots(a), c.expect_a);
    EXPECT_EQ(interior_knots(b), c.expect_b);
    EXPECT_LT(spltest::max_deviation(a, a0, 51), 1e-12);
    EXPECT_LT(spltest::max_deviation(b, b0, 51), 1e-12);
    spl_curve_destroy(&a);
    spl_curve_destroy(&b);
    spl_curve_destroy(&a0);
    spl_curve_destroy(&b0);
  }
  SplCurve *a = planar(3, {0.5});
  // A missing curve counts as nothing to do and gives 0, whereas spl_curve_match_knots answers 1
  // for it.
  EXPECT_EQ(spl_curve_match_multiplicities(a, nullptr, tol), 0);
  EXPECT_EQ(spl_curve_match_multiplicities(nullptr, a, tol), 0);
  spl_curve_destroy(&a);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(CurveCompatibility, BlendOfTwoCurves) {
  // A quadratic and a cubic with different knots over [0, 1]: made compatible, their blend at t
  // is the blend of their points, whatever t.
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    SCOPED_TRACE(t);
    SplCurve *a = planar(2, {0.3});
    SplCurve *b = planar(3, {0.6, 0.8});
    // planar starts both curves at the same point, (0, 0). Without the shift the blend at s = 0
    // would be the same whatever t.
    spl_curve_translate(b, std::vector<double>{0.5, -2.0}.data());
    SplCurve *a0 = spl_curve_copy(a, nullptr, nullptr);
    SplCurve *b0 = spl_curve_copy(b, nullptr, nullptr);
    SplCurve *blend = spl_curve_blend(t, a, b, 0);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->degree, 3);
    // b was built with the knots 0.6 and 0.8 only, but a blend with 0 < t < 1 also needs a's knot
    // 0.3. The equality therefore shows that the call refines b itself, which is why the points
    // are checked against a0 and b0.
    EXPECT_EQ(interior_knots(blend), interior_knots(b));
    for (int k = 0; k <= 40; ++k) {
      const double s = k / 40.0;
      std::vector<double> p = spltest::eval(blend, s), q = spltest::eval(a0, s),
                          r = spltest::eval(b0, s);
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(p[i], (1 - t) * q[i] + t * r[i], 1e-12);
    }
    // The box is the blend's own.
    ASSERT_NE(blend->box, nullptr);
    for (int i = 0; i < 2; ++i) {
      // Starting from the infinities, the first node sets both bounds. The comparison below is
      // exact, as the box has to be made of the stored coordinates.
      double lo = INFINITY, hi = -INFINITY;
      for (SplCurveNode *n = blend->first_node; n != nullptr; n = n->next) {
        lo = std::fmin(lo, n->point[i]);
        hi = std::fmax(hi, n->point[i]);
      }
      EXPECT_EQ(blend->box->min[i], lo);
      EXPECT_EQ(blend->box->max[i], hi);
    }
    spl_curve_destroy(&blend);
    spl_curve_destroy(&a);
    spl_curve_destroy(&b);
    spl_curve_destroy(&a0);
    spl_curve_destroy(&b0);
  }

  // Two rational quadratics over the same knots, first weights 1 (compatibility leaves their
  // weights as they are). Blended in homogeneous form the blend is the weighted mean of the
  // points; otherwise the coordinates and the weights blend each on their own.
  const std::vector<double> knots = {0.0, 0.5, 1.0};
  const std::vector<double> weights_a = {1, 2, 0.5, 1}, weights_b = {1, 0.5, 2, 1};
  const std::vector<double> points_a = {0, 0, 1, 1, 2, 1.5, 3, 0};
  const std::vector<double> points_b = {0, 1, 1, 1, 3, 0.5, 2, 3};
  std::vector<double> stored_a, stored_b;
  for (int i = 0; i < 4; ++i) {
    stored_a.insert(stored_a.end(), {points_a[2 * i], points_a[2 * i + 1], weights_a[i]});
    stored_b.insert(stored_b.end(), {points_b[2 * i], points_b[2 * i + 1], weights_b[i]});
  }
  // The weight functions, as curves of one coordinate.
  SplCurve *weight_a = make_curve(1, 2, weights_a, knots);
  SplCurve *weight_b = make_curve(1, 2, weights_b, knots);
  const double t = 0.3;
  for (int homogeneous : {1, 0}) {
    SCOPED_TRACE(homogeneous);
    SplCurve *a = make_curve(2, 2, stored_a, knots, 1);
    SplCurve *b = make_curve(2, 2, stored_b, knots, 1);
    SplCurve *blend = spl_curve_blend(t, a, b, homogeneous);
    ASSERT_NE(blend, nullptr);
    ASSERT_EQ(blend->rational, 1);
    // There is one node more than there are control points, so the loop counts to four instead of
    // running to the end of the list.
    ASSERT_EQ(spltest::node_count(blend), 5);
    SplCurveNode *n = blend->first_node;
    for (int i = 0; i < 4; ++i, n = n->next) {
      const double wa = weights_a[i], wb = weights_b[i];
      const double w = (1 - t) * wa + t * wb;
      EXPECT_NEAR(n->point[2], w, 1e-14);
      for (int k = 0; k < 2; ++k) {
        const double xa = points_a[2 * i + k], xb = points_b[2 * i + k];
        // For i = 2 and k = 0 the weights are 0.5 and 2, so w = 0.35 + 0.6 = 0.95, and the
        // coordinates are 2 and 3. The homogeneous form gives (0.7 + 1.8) / 0.95, about 2.63, the
        // other one 1.4 + 0.9 = 2.3.
        const double expect = homogeneous != 0 ? ((1 - t) * wa * xa + t * wb * xb) / w
                                               : (1 - t) * xa + t * xb;
        EXPECT_NEAR(n->point[k], expect, 1e-14);
      }
    }
    // Only in homogeneous form is the whole curve the weighted mean of the two, because numerator
    // and denominator are then both blended linearly. The references are built anew, so they do
    // not depend on what the call did to a and b.
    if (homogeneous != 0) {
      SplCurve *a0 = make_curve(2, 2, stored_a, knots, 1);
      SplCurve *b0 = make_curve(2, 2, stored_b, knots, 1);
      for (int k = 0; k <= 20; ++k) {
        const double s = k / 20.0;
        std::vector<double> p = spltest::eval(blend, s), q = spltest::eval(a0, s),
                            r = spltest::eval(b0, s);
        const double wa = (1 - t) * spltest::eval(weight_a, s)[0];
        const double wb = t * spltest::eval(weight_b, s)[0];
        for (int i = 0; i < 2; ++i)
          EXPECT_NEAR(p[i], (wa * q[i] + wb * r[i]) / (wa + wb), 1e-12) << s;
      }
      spl_curve_destroy(&a0);
      spl_curve_destroy(&b0);
    }
    spl_curve_destroy(&blend);
    spl_curve_destroy(&a);
    spl_curve_destroy(&b);
  }
  spl_curve_destroy(&weight_a);
  spl_curve_destroy(&weight_b);
  SplCurve *a = planar(2, {});
  EXPECT_EQ(spl_curve_blend(0.5, a, nullptr, 0), nullptr);
  EXPECT_EQ(spl_curve_blend(0.5, nullptr, a, 0), nullptr);
  spl_curve_destroy(&a);
  EXPECT_EQ(blocks_left(), 0u);
}
