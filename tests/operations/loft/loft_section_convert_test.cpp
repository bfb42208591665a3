/*
 * Checks the conversions between LoftSection and curve records, parameter-plane records and curve
 * definitions. Each test builds a source from literal points and knots, sends it through a
 * section, and compares the two sides, mostly at sampled parameters, with the de Boor evaluation
 * of loft_checks standing for the section. Curve and Plane own one record each and destroy it at
 * the end of their scope. Records here take the full clamped knot vector, while a section keeps
 * one copy less of each end knot, so the knots expected of a section are two fewer than those
 * given to the record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/operations/loft/loft_section_checks.h"

namespace {

using loft_checks::flat_knots;

double gap(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A curve record destroyed with the test.
struct Curve {
  // Each holder owns its record alone: a copied holder would have the same pointer and destroy the
  // record a second time, so pass data on rather than the holder.
  SplineCurveData *data = nullptr;
  explicit Curve(SplineCurveData *c) : data(c) {}
  ~Curve() { spl_host_curve_holder_destroy(&data); }
};

struct Plane {
  ParamCurveData *data = nullptr;
  explicit Plane(ParamCurveData *c) : data(c) {}
  ~Plane() { ParamCurveData::destroy(&data); }
};

// One cubic span over [0, 2] without interior knots. The vector is the full clamped one: 4 points
// + degree 3 + 1 = 8 knots.
SplineCurveData *open_cubic() {
  const Point3 points[4] = {Point3(0, 0, 0), Point3(1, 2, 0), Point3(3, 2, 1), Point3(4, 0, 0)};
  const double knots[8] = {0, 0, 0, 0, 2, 2, 2, 2};
  return SplineCurveData::from_arrays(3, 0, 0, 0, 4, points, nullptr, 0.0, 8, knots, 1e-12, nullptr);
}

// The full circle of radius 2 about (1, 0, 0) as four rational quadratic quarters.
const double QUARTER_WEIGHT = std::sqrt(0.5);
// Points on the circle have weight 1 and the corners of the square around it cos 45 degrees =
// sqrt(0.5), which makes each quadratic quarter an exact arc. The interior knots are double, so
// neighbouring quarters share their joint point: 9 points + degree 2 + 1 = 12 knots.
SplineCurveData *rational_circle() {
  const Point3 points[9] = {Point3(3, 0, 0),  Point3(3, 2, 0),   Point3(1, 2, 0),  Point3(-1, 2, 0), Point3(-1, 0, 0),
                            Point3(-1, -2, 0), Point3(1, -2, 0), Point3(3, -2, 0), Point3(3, 0, 0)};
  const double w = QUARTER_WEIGHT;
  const double weights[9] = {1, w, 1, w, 1, w, 1, w, 1};
  const double knots[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  SplineCurveData *circle = SplineCurveData::from_arrays(2, 1, 1, 0, 9, points, weights, 0.0, 12, knots, 1e-12, nullptr);
  // A failed build is passed on as null, for the caller's ASSERT_NE to report.
  if (circle != nullptr) SplineCurveData::mark_periodic(circle);
  return circle;
}

// Both curves agree at dense parameters of a's range mapped linearly onto b's.
void expect_same_points(const SplineCurveData *a, const SplineCurveData *b) {
  // Each curve is sampled over its own range, so a conversion may shift or scale the parameter but
  // not change it unevenly: s = 0.5 is the middle of both ranges.
  Interval ra, rb;
  SplineCurveData::param_range(ra, a);
  SplineCurveData::param_range(rb, b);
  for (int i = 0; i <= 1000; ++i) {
    const double s = i / 1000.0;
    Point3 pa, pb;
    SplineCurveData::point_at(pa, ra.low + s * (ra.high - ra.low), a);
    SplineCurveData::point_at(pb, rb.low + s * (rb.high - rb.low), b);
    // A fatal assertion leaves only this helper; the calling test carries on with its next check.
    ASSERT_LT(gap(pa, pb), 1e-12) << s;
  }
}

TEST(LoftSectionConvert, CurveRecordsGoThroughSectionsAndBackUnchanged) {
  struct Case {
    const char *name;
    SplineCurveData *(*make)();
    int rational;
    int periodic;
    // The section's flat knots, with one copy of each end knot dropped: 8 become 4 + 3 - 1 = 6 for
    // the cubic, 12 become 9 + 2 - 1 = 10 for the circle.
    std::vector<double> knots;
  } cases[] = {{"clamped cubic", open_cubic, 0, 0, {0, 0, 0, 2, 2, 2}},
               {"rational circle", rational_circle, 1, 1, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Curve curve(c.make());
    ASSERT_NE(curve.data, nullptr);
    LoftSection s;
    s.from_curve_data(curve.data);
    ASSERT_TRUE(s.is_filled());
    EXPECT_EQ(s.row_count(), 1);
    EXPECT_EQ(flat_knots(s), c.knots);
    EXPECT_EQ(s.closed(), c.periodic);
    // The section's own evaluation follows the curve.
    for (int i = 0; i <= 200; ++i) {
      // The same t goes to both evaluators, so the section has to keep the record's parameter
      // range as well as its shape.
      const double t = s.range_start() + (s.range_end() - s.range_start()) * i / 200.0;
      Point3 on_curve;
      SplineCurveData::point_at(on_curve, t, curve.data);
      EXPECT_LT(gap(loft_checks::evaluate(s, t), on_curve), 1e-12) << t;
    }
    int dimension = 0;
    Curve back(loft_section_to_curve_data(s, &dimension));
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(dimension, 3);
    EXPECT_EQ(SplineCurveData::is_rational(back.data), c.rational);
    EXPECT_EQ(SplineCurveData::is_periodic(back.data), c.periodic);
    expect_same_points(curve.data, back.data);
    // Weights are the stored ones and points the Cartesian ones.
    int dim = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
    Point3 *points = nullptr;
    double *weights = nullptr, *knots = nullptr;
    SplineCurveData::to_arrays(back.data, &dim, &degree, &rational, &count, &points, &weights, &knot_count, &knots);
    // Fatal because the loop below reads s.position(i) for every point of the record.
    ASSERT_EQ(count, s.point_count());
    for (int i = 0; i < count; ++i) {
      Point3 expected;
      // A section stores coordinates already multiplied by the weight, so they are divided out
      // before comparing. The circle's corner (3, 2, 0) with weight 0.7071 is stored as about
      // (2.1213, 1.4142, 0, 0.7071).
      s.position(i).cartesian(expected);
      EXPECT_LT(gap(points[i], expected), 1e-14);
      // A polynomial curve has no weights to compare, so neither the array nor weight() is read
      // for it.
      if (c.rational) {
        EXPECT_DOUBLE_EQ(weights[i], s.position(i).weight());
      }
    }
    std::free(points);
    std::free(weights);
    std::free(knots);
    // The member conversion is checked only for returning a record; the shape was compared above
    // on the result of loft_section_to_curve_data.
    Curve direct(s.to_curve_data());
    EXPECT_NE(direct.data, nullptr);
    EXPECT_EQ(s.to_param_curve_data(), nullptr);  // a three-dimensional section
  }
}

TEST(LoftSectionConvert, NearlyEqualKnotsBecomeOneMultipleKnot) {
  const Point3 points[5] = {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 0, 0), Point3(3, 1, 0), Point3(4, 0, 0)};
  // The two middle knots lie 1e-13 apart. Merged, they leave three distinct values with
  // multiplicities 2, 2, 2, which is the 5 + 2 - 1 = 6 flat knots a section of five points needs.
  const double knots[8] = {0, 0, 0, 0.5, 0.5 + 1e-13, 1, 1, 1};
  Curve curve(SplineCurveData::from_arrays(2, 0, 0, 0, 5, points, nullptr, 0.0, 8, knots, 1e-15, nullptr));
  ASSERT_NE(curve.data, nullptr);
  LoftSection s;
  s.from_curve_data(curve.data);
  // count() is the number of distinct values, and index 1 below is the merged knot, so the count
  // has to hold first.
  ASSERT_EQ(s.knots().count(), 3);
  EXPECT_EQ(*s.knots().multiplicity(1), 2);
  EXPECT_NEAR(*s.knots().value(1), 0.5, 1e-12);
}

// A clamped curve leaves along its first control leg and arrives along its last. For "there and
// back" these are (1, 0, 0) and (-1, 0, 0), a cusp at the origin; for "turning loop" both are (1,
// 0, 0).
TEST(LoftSectionConvert, EndsThatMeetMakeASmoothLoopOnlyWithOneTangent) {
  struct Case {
    const char *name;
    Point3 middle[3];
    int periodic;
  } cases[] = {
      // Out along x and straight back: the end tangents are opposite.
      {"there and back", {Point3(1, 0, 0), Point3(2, 0, 0), Point3(1, 0, 0)}, 0},
      // Out along x, round and back into the origin along x again: one tangent.
      {"turning loop", {Point3(1, 0, 0), Point3(1, 1, 0), Point3(-1, 0, 0)}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A quadratic starting and ending at the origin.
    const Point3 points[5] = {Point3(0, 0, 0), c.middle[0], c.middle[1], c.middle[2], Point3(0, 0, 0)};
    const double knots[6] = {0, 0, 1, 2, 3, 3};
    LoftSection s;
    // The closing 0 leaves the section unmarked as closed, so a periodic record can only come from
    // the conversion comparing the ends and their tangents.
    s.make_from_arrays(2, 5, points, nullptr, knots, 0);
    Curve curve(s.to_curve_data());
    ASSERT_NE(curve.data, nullptr);
    EXPECT_EQ(SplineCurveData::is_periodic(curve.data), c.periodic);
  }
}

TEST(LoftSectionConvert, ParameterPlaneCurvesLiftToZeroHeightAndComeBack) {
  const Point3 points[4] = {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, -1, 0), Point3(3, 1, 0)};
  // Full clamped vector for the record: 4 points + degree 2 + 1 = 7 knots, with one interior knot
  // at 0.4.
  const double knots[7] = {0, 0, 0, 0.4, 1, 1, 1};
  Plane plane(ParamCurveData::from_arrays(2, 0, 0, 0, 4, points, nullptr, 0.0, 7, knots, 1e-12));
  ASSERT_NE(plane.data, nullptr);
  LoftSection lifted;
  lifted.from_param_curve_data(plane.data);
  ASSERT_TRUE(lifted.is_filled());
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    Param2 uv;
    ParamCurveData::point_at(uv, t, plane.data);
    const Point3 p = loft_checks::evaluate(lifted, t);
    EXPECT_LT(gap(p, Point3(uv.u, uv.v, 0.0)), 1e-12);
  }
  // Two coordinates per point make a parameter-plane section.
  GenericArray row;
  homogeneous_point_array(row, 4, 4);
  for (int i = 0; i < 4; ++i) *homogeneous_array_point(row, i) = HomogeneousPoint(2, {points[i].x, points[i].y});
  KnotArray k;
  // Starting at knots + 1 and taking five values drops one copy of each end knot: {0, 0, 0.4, 1,
  // 1}, the 4 + 2 - 1 knots a section expects.
  knot_array_from_vector(k, 5, knots + 1);
  LoftSection flat;
  flat.make_single_row(2, row, k, 0);
  // The coordinate count of the points decides which conversion applies: two coordinates refuse a
  // space curve, as three refuse a parameter-plane one.
  EXPECT_EQ(flat.to_curve_data(), nullptr);
  Plane back(flat.to_param_curve_data());
  ASSERT_NE(back.data, nullptr);
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    Param2 a, b;
    ParamCurveData::point_at(a, t, plane.data);
    ParamCurveData::point_at(b, t, back.data);
    EXPECT_LT(std::hypot(a.u - b.u, a.v - b.v), 1e-12);
  }
}

TEST(LoftSectionConvert, DefinitionPiecesAreParameterisedOverTheirLength) {
  const Point3 root(1, 2, 3), centre(1, 0, 0);
  const UnitVector3 along(0.6, 0.8, 0.0), normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const LineDef line(&root, &along, 1.0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  const EllipseDef ellipse(&centre, &normal, &major, 0.5);
  // The piece taken below, [0.5, 1.7], lies strictly inside the cubic's only span [0, 2], so both
  // of its ends fall where the curve has no knot.
  SplineCurveDef spline(open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char *name;
    const CurveDef *definition;
    double t0, t1;
    int degree;
  } cases[] = {{"line", &line, -1.0, 4.0, 1},
               {"circle arc", &circle, 0.0, 1.5, 2},
               {"ellipse across the seam", &ellipse, 2.5, 4.0, 2},
               {"spline piece", &spline, 0.5, 1.7, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoftSection s;
    s.from_curve_def(c.definition, c.t0, c.t1);
    ASSERT_TRUE(s.is_filled());
    EXPECT_EQ(s.degree(), c.degree);
    const double length = c.definition->length_between(c.t0, c.t1);
    EXPECT_DOUBLE_EQ(s.range_start(), 0.0);
    // The tolerance grows with the length because the rounding error of the range end does too.
    EXPECT_NEAR(s.range_end(), length, 1e-12 * length);
    // Ends at the definition's points; in between on the curve, found by its own inversion
    // through the arc length: the piece's point at a fraction of its range lies on the
    // definition.
    Point3 start, end;
    c.definition->point_at(&start, c.t0, 0, 0);
    c.definition->point_at(&end, c.t1, 0, 0);
    EXPECT_LT(gap(loft_checks::evaluate(s, 0.0), start), 1e-12);
    EXPECT_LT(gap(loft_checks::evaluate(s, s.range_end()), end), 1e-12);
    // A rational quadratic arc does not run through its angle at an even rate, so equal fractions
    // of the two ranges need not give equal points. The samples are put into the implicit equation
    // instead, with half axes 2 and 2 * ratio: 2 for the circle, 1 for the ellipse.
    if (c.definition == &circle || c.definition == &ellipse) {
      const double ratio = c.definition == &circle ? 1.0 : 0.5;
      for (int i = 0; i <= 200; ++i) {
        const Point3 p = loft_checks::evaluate(s, s.range_end() * i / 200.0);
        const double x = (p.x - 1.0) / 2.0, y = p.y / (2.0 * ratio);
        EXPECT_NEAR(x * x + y * y, 1.0, 1e-12);
        EXPECT_NEAR(p.z, 0.0, 1e-14);
      }
    } else {
      for (int i = 0; i <= 200; ++i) {
        const double f = i / 200.0;
        Point3 expected;
        // Equal fractions correspond here: f = 0.5 on the spline piece is definition parameter 0.5
        // + 0.5 * 1.2 = 1.1 and the middle of the section's range.
        c.definition->point_at(&expected, c.t0 + f * (c.t1 - c.t0), 0, 0);
        // A line and a spline piece keep their parameter's proportions under the linear map.
        EXPECT_LT(gap(loft_checks::evaluate(s, f * s.range_end()), expected), 1e-12);
      }
    }
  }
  // A null definition is accepted and leaves the section unfilled.
  LoftSection none;
  none.from_curve_def(nullptr, 0.0, 1.0);
  EXPECT_FALSE(none.is_filled());
}

}  // namespace
