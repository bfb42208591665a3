/*
 * Builds cubic spline curves in space and in the parameter plane from control points, distinct
 * knots and one multiplicity for the inner knots, and checks them by evaluation. End knots get
 * multiplicity 3 whatever the inner one is, so n knots with inner multiplicity m need m(n - 2) + 4
 * control points. Each curve is released at the end of its test through the address of its
 * pointer.
 */
#include "pointeval/local_models/spline_from_points.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_closure.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

namespace {

// Lists one multiplicity for each distinct knot. Nodes of a repeated knot share the same knot
// storage, so comparing addresses is enough to find where the next knot begins, and no tolerance
// on values is needed.
std::vector<int> knot_multiplicities(const SplCurve *c) {
  std::vector<int> out;
  const double *last = nullptr;
  for (SplCurveNode *n = spl_curve_first_node(c); n != nullptr; n = n->next) {
    if (n->knot != last) out.push_back(spl_knot_multiplicity(n));
    last = n->knot;
  }
  return out;
}

Point3 bezier(const Point3 p[4], double s) {
  // The four cubic Bernstein weights, which sum to 1; at s = 0 and s = 1 only the first or the
  // last control point remains.
  const double b[4] = {(1 - s) * (1 - s) * (1 - s), 3 * s * (1 - s) * (1 - s),
                       3 * s * s * (1 - s), s * s * s};
  Point3 out(0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    out.x += b[i] * p[i].x;
    out.y += b[i] * p[i].y;
    out.z += b[i] * p[i].z;
  }
  return out;
}

}  // namespace

TEST(SplineFromPoints, TwoKnotsWithDoubleMultiplicityMakeTheBezierCubic) {
  const Point3 points[4] = {Point3(0, 0, 0), Point3(1, 2, 0), Point3(3, 2, 1), Point3(4, 0, 2)};
  // Two knots leave no inner knot, so four points suffice and the curve is a single span. Starting
  // at 0.5 means that the curve parameter is 0.5 + s, which would expose code that assumes a range
  // starting at zero.
  const double knots[2] = {0.5, 1.5};
  SplineCurveData *curve = spline_curve_from_points(2, points, knots, 2);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->closure, CLOSURE_UNKNOWN);
  EXPECT_EQ(curve->curve->span_count, 1);
  EXPECT_EQ(curve->curve->cursor, curve->curve->first_node);
  Interval range;
  SplineCurveData::param_range(range, curve);
  EXPECT_EQ(range.low, 0.5);
  EXPECT_EQ(range.high, 1.5);
  for (double s : {0.0, 0.25, 0.5, 0.8, 1.0}) {
    SCOPED_TRACE(s);
    Point3 p;
    SplineCurveData::point_at(p, 0.5 + s, curve);
    const Point3 expected = bezier(points, s);
    EXPECT_NEAR(p.x, expected.x, 1e-14);
    EXPECT_NEAR(p.y, expected.y, 1e-14);
    EXPECT_NEAR(p.z, expected.z, 1e-14);
  }
  spl_host_curve_holder_destroy(&curve);
}

TEST(SplineFromPoints, ChainsPassThroughTheirSamples) {
  // Samples at the knots 0, 0.4, 1, 1.7; with triple knots the curve passes through every third
  // control point, with double knots through the point dividing the two around the knot in the
  // ratio of the neighbouring knot intervals.
  const double knots[4] = {0.0, 0.4, 1.0, 1.7};
  for (int multiplicity : {2, 3}) {
    SCOPED_TRACE(multiplicity);
    // By the count m(4 - 2) + 4 this is 8 for double and 10 for triple inner knots.
    const int count = multiplicity == 2 ? 8 : 10;
    std::vector<Point3> points;
    std::vector<Param2> params;
    for (int i = 0; i < count; ++i) {
      points.emplace_back(i, 0.3 * i * i, 1.0 - 0.1 * i);
      params.emplace_back(0.1 * i, 1.0 - 0.05 * i * i);
    }
    SplineCurveData *space = spline_curve_from_points(4, points.data(), knots, multiplicity);
    ParamCurveData *plane = param_spline_from_points(4, params.data(), knots, multiplicity);
    ASSERT_NE(space, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(space->curve->dimension, 3);
    EXPECT_EQ(plane->curve->dimension, 2);
    EXPECT_EQ(plane->closure, CLOSURE_UNKNOWN);
    const std::vector<int> expected = {3, multiplicity, multiplicity, 3};
    EXPECT_EQ(knot_multiplicities(space->curve), expected);
    EXPECT_EQ(knot_multiplicities(plane->curve), expected);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      Point3 sample;
      Param2 param;
      if (multiplicity == 3) {
        // Three control points per span put the samples at indices 0, 3, 6 and 9.
        sample = points[3 * i];
        param = params[3 * i];
      } else if (i == 0 || i == 3) {
        sample = points[i == 0 ? 0 : count - 1];
        param = params[i == 0 ? 0 : count - 1];
      } else {
        // The share of the interval before the knot in the two intervals around it. At knot 0.4
        // this is 0.4 / 1.0, so the sample is 0.6 of point 2 plus 0.4 of point 3, with x = 2.4; at
        // knot 1.0 it is 0.6 / 1.3 between points 4 and 5.
        const double a = (knots[i] - knots[i - 1]) / (knots[i + 1] - knots[i - 1]);
        const Point3 &p = points[2 * i];
        const Point3 &q = points[2 * i + 1];
        sample = Point3((1 - a) * p.x + a * q.x, (1 - a) * p.y + a * q.y, (1 - a) * p.z + a * q.z);
        const Param2 &r = params[2 * i];
        const Param2 &s = params[2 * i + 1];
        param = Param2((1 - a) * r.u + a * s.u, (1 - a) * r.v + a * s.v);
      }
      Point3 p;
      Param2 uv;
      SplineCurveData::point_at(p, knots[i], space);
      ParamCurveData::point_at(uv, knots[i], plane);
      EXPECT_NEAR(p.x, sample.x, 1e-12);
      EXPECT_NEAR(p.y, sample.y, 1e-12);
      EXPECT_NEAR(p.z, sample.z, 1e-12);
      EXPECT_NEAR(uv.u, param.u, 1e-12);
      EXPECT_NEAR(uv.v, param.v, 1e-12);
    }
    spl_host_curve_holder_destroy(&space);
    ParamCurveData::destroy(&plane);
  }
}

TEST(SplineFromPoints, ShapesOutsideTheChainsGiveNull) {
  const Point3 points[10] = {};
  const Param2 params[10] = {};
  const double knots[3] = {0, 1, 2};
  struct Case {
    int count;
    int multiplicity;
  };
  // One knot spans no interval, and inner multiplicities 1 and 4 fall on either side of the
  // supported 2 and 3. Both builders must answer with null, so there is nothing to release here.
  for (const Case &c : {Case{1, 2}, Case{3, 1}, Case{3, 4}}) {
    SCOPED_TRACE(c.count * 10 + c.multiplicity);
    EXPECT_EQ(spline_curve_from_points(c.count, points, knots, c.multiplicity), nullptr);
    EXPECT_EQ(param_spline_from_points(c.count, params, knots, c.multiplicity), nullptr);
  }
}
