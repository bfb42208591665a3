#include <gtest/gtest.h>

#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_continuity.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

// The closest curve point by dense sampling.
double sampled_distance(const SplineCurveData *h, const Point3 &p) {
  Interval r;
  SplineCurveData::param_range(r, h);
  double best = 1e300;
  for (int i = 0; i <= 20000; ++i) {
    const double d = distance(at(h, r.low + (r.high - r.low) * i / 20000), p);
    if (d < best) best = d;
  }
  return best;
}

TEST(SplineCurveQueries, ClosestPointIsTheTrueClosestPoint) {
  SplineCurveData *curves[] = {cubic_holder(0), cubic_holder(1)};
  const Point3 probes[] = {{1, 1, 1}, {2.5, 3, 0}, {4, -2, 1}, {0.2, 0.1, -0.3}, {-1, -1, 0}};
  for (SplineCurveData *h : curves)
    for (const Point3 &p : probes) {
      SCOPED_TRACE(p.x);
      Point3 foot;
      UnitVector3 tangent;
      double t = -1;
      SplineCurveData::closest_point(&p, h, &foot, &tangent, nullptr, &t);
      EXPECT_LT(distance(foot, at(h, t)), 1e-12);
      EXPECT_LT(distance(p, foot), sampled_distance(h, p) + 1e-7);
      // Seeded from elsewhere, the iteration reaches the same foot.
      const double seed = t < 1.5 ? t + 0.2 : t - 0.2;
      Point3 foot2;
      SplineCurveData::closest_point(&p, h, &foot2, nullptr, &seed, nullptr);
      EXPECT_LT(distance(p, foot2), sampled_distance(h, p) + 1e-7);
    }
  EXPECT_EQ(raised_code([] {
              const Point3 p(0, 0, 0);
              SplineCurveData::closest_point(&p, nullptr, nullptr, nullptr, nullptr, nullptr);
            }),
            MSG_SPLINE_CURVE_EVALUATION_FAILED);
  for (SplineCurveData *&h : curves) spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveQueries, PointsAtAndBeyondTheEnds) {
  SplineCurveData *h = cubic_holder();
  const Point3 start = at(h, 0.0);
  const Point3 beyond(6.0, 2.0, 2.5);
  double t = -1;
  SplineCurveData::closest_point(&start, h, nullptr, nullptr, nullptr, &t);
  EXPECT_EQ(t, 0.0);
  const double seed = 2.9;
  SplineCurveData::closest_point(&beyond, h, nullptr, nullptr, &seed, &t);
  EXPECT_EQ(t, 3.0);
  EXPECT_EQ(SplineCurveData::point_on_curve(&start, 0.0, h, nullptr, nullptr), 1);
  EXPECT_EQ(SplineCurveData::point_on_curve(&beyond, 0.0, h, nullptr, nullptr), 0);
  const Point3 off(at(h, 1.2).x, at(h, 1.2).y, at(h, 1.2).z + 0.01);
  EXPECT_EQ(SplineCurveData::point_on_curve(&off, 0.1, h, nullptr, nullptr), 1);
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveQueries, LengthsOfACircle) {
  SplineCurveData *h = circle_holder(2.0);
  Interval r;
  SplineCurveData::param_range(r, h);
  const double T = r.high - r.low;
  const double L = 4.0 * M_PI;
  EXPECT_NEAR(SplineCurveData::length(h, nullptr, 0), L, 1e-6);
  EXPECT_GE(SplineCurveData::length(h, nullptr, 1), L);
  EXPECT_NEAR(SplineCurveData::length_between(h, r.low, r.low + 2.0 * T), 2.0 * L, 1e-5);
  const double a = r.low + 0.2 * T;
  const double b = r.low + 1.7 * T;
  const double forward = SplineCurveData::length_between(h, a, b);
  EXPECT_NEAR(forward, -SplineCurveData::length_between(h, b, a), 1e-9);
  EXPECT_NEAR(forward, 1.5 * L, 1e-5);
  const Interval quarter(r.low, r.low + 0.25 * T);
  EXPECT_NEAR(SplineCurveData::length(h, &quarter, 0), 0.25 * L, 1e-6);
  EXPECT_EQ(raised_code([] { SplineCurveData::length(nullptr, nullptr, 0); }),
            MSG_SPLINE_CURVE_EVALUATION_FAILED);
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveQueries, ParamAtLengthInvertsTheLength) {
  SplineCurveData *h = cubic_holder();
  const double t = SplineCurveData::param_at_length(h, 0.5, 2.0);
  EXPECT_NEAR(SplineCurveData::length_between(h, 0.5, t), 2.0, 1e-6);
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveQueries, PlaneOfTheControlPolygon) {
  struct Case {
    const char *name;
    std::vector<double> points;
    int expected;
  } cases[] = {
      {"straight", {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, -1},
      {"planar", {0, 0, 1, 1, 0, 1, 1, 1, 1, 3, 2, 1}, 1},
      {"twisted", {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1}, 0},
      {"coincident start", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double boundaries[2] = {0.0, 1.0};
    SplineCurveData *h = SplineCurveData::make(
        spl_curve_from_arrays(3, 0, 3, 1, 1, 0, c.points.data(), boundaries), CLOSURE_OPEN);
    UnitVector3 n;
    EXPECT_EQ(SplineCurveData::polygon_plane(&h, &n), c.expected);
    if (c.expected == 1) {
      EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);
    }
    spl_host_curve_holder_destroy(&h);
  }
}

TEST(SplineCurveQueries, KnotBreaksByKind) {
  struct Case {
    const char *name;
    std::vector<double> points;
    int count;
    int kind;
  } cases[] = {
      // Quadratic with a double knot at 1: continuous, kinked at (1, 1, 0).
      {"kink", {0, 0, 0, 0.5, 0.5, 0, 1, 1, 0, 1.5, 0.5, 0, 2, 0, 0}, 1, SPLINE_BREAK_TANGENT},
      // Same direction, but the legs on the two sides differ in length.
      {"speed", {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 3, 0, 0, 5, 0, 0}, 1, SPLINE_BREAK_SPEED},
      {"smooth", {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 1.5, 0, 0, 2, 0, 0}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stored knots of a clamped quadratic with a double interior knot: 0 0 1 1 2 2.
    const double knots[6] = {0, 0, 1, 1, 2, 2};
    SplCurve *curve = spl_curve_from_arrays(3, 0, 2, 3, 0, 0, c.points.data(), knots);
    SplineKnotBreak *list = nullptr;
    int count = 0;
    spline_curve_knot_breaks(&curve, &list, &count);
    EXPECT_EQ(count, c.count);
    if (c.count == 1) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->kind, c.kind);
      EXPECT_DOUBLE_EQ(list->knot, 1.0);
    }
    spline_knot_breaks_free(&list);
    spl_curve_destroy(&curve);
  }
}

// A clamped cubic in z = 0 over the span boundaries, points given as (x, y) pairs.
SplineCurveData *planar_cubic(const std::vector<double> &xy, const std::vector<double> &bounds) {
  std::vector<double> packed;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) packed.insert(packed.end(), {xy[i], xy[i + 1], 0});
  const int spans = static_cast<int>(bounds.size()) - 1;
  return SplineCurveData::make(
      spl_curve_from_arrays(3, 0, 3, spans, 1, 0, packed.data(), bounds.data()), CLOSURE_OPEN);
}

TEST(SplineCurveQueries, NodeParametersOfAClampedCubic) {
  // Stored knots 0 0 0 | 0 1 3 6 | 6 6: node i carries knot t(i); nodes 3 to 5 share 6.
  SplineCurveData *h = planar_cubic({0, 0, 1, 1, 2, 1, 3, 0, 4, 1, 5, 0}, {0, 1, 3, 6});
  struct Case {
    int index;
    int side;
    double expect;
  };
  const Case cases[] = {
      {0, 0, 0.5},        // halfway into the span [0, 1]
      {0, 1, 0.0},        // the run of phantoms before it shares its knot: 0 + 2.5 * 0 / 2
      {1, 0, 2.0},        // halfway into [1, 3]
      {1, 1, 7.0 / 6.0},  // back over node 0 and the two phantoms: 0 + 3.5 * 1 / 3
      {2, 0, 3.5},        // [3, 6] is followed by a run of three: 3 + 0.5 * 3 / 3
      {2, 1, 4.0},        // 1 + 1.5 * (3 - 1) / 1
      {3, 0, 3.5},        // first of the run at 6, spread over [3, 6]: 3 + 0.5 * 3 / 3
      {3, 1, 3.5},
      {4, 0, 4.5},        // second of the run: 3 + 1.5 * 3 / 3
      {5, 0, 6.0},        // the last node has no successor
      {5, 1, 6.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index * 10 + c.side);
    EXPECT_NEAR(spline_curve_node_param(h, c.index, c.side), c.expect, 1e-12);
  }
  spl_host_curve_holder_destroy(&h);
}

TEST(SplineCurveQueries, SmallestInflectionSpacing) {
  struct Case {
    const char *name;
    std::vector<double> xy;
    std::vector<double> bounds;
    double expect;
  };
  const Case cases[] = {
      // Turns right at points 1 and 2, straight at 3, left from 4: the spacing runs from
      // node_param(1, 1) = 7 / 6 to node_param(2, 0) = 2.5.
      {"one inflection", {0, 0, 1, 1, 2, 1, 3, 0, 4, -1, 5, -1, 6, 0}, {0, 1, 2, 3, 4}, 4.0 / 3.0},
      // A convex polygon: the length of the range.
      {"none", {0, 0, 1, 1, 2, 1.5, 3, 1.4, 4, 0.8}, {0, 1, 2}, 2.0},
      // Straight: no turn at all.
      {"straight", {0, 0, 1, 0, 2, 0, 3, 0, 4, 0}, {0, 1, 5}, 5.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineCurveData *h = planar_cubic(c.xy, c.bounds);
    EXPECT_NEAR(spline_curve_min_inflection_spacing(h), c.expect, 1e-12);
    spl_host_curve_holder_destroy(&h);
  }
  // A null curve has no range.
  EXPECT_EQ(spline_curve_min_inflection_spacing(nullptr), 0.0);
}

}  // namespace
