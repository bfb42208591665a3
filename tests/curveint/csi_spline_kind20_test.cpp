// Spline curves against normal-ruled surfaces. The surface swept by the +z normals of the plane
// z = 0 along the circle of radius 2 about the origin in that plane is, near the circle, the
// cylinder x^2 + y^2 = 4 with its normal pointing away from the axis: its signed distance is
// hypot(x, y) - 2, positive outside. The truth below samples that distance along the curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/support/sanitized_build.h"

namespace {

constexpr double RADIUS = 2.0;
constexpr double AGREEMENT = 1e-9;
// How far from a meeting the sides are read off the sampled distance.
constexpr double SIDE_STEP = 1e-2;

const PlaneDef &base_plane() {
  static const Point3 origin(0, 0, 0);
  static const Vector3 up(0, 0, 1);
  static const PlaneDef plane(&origin, &up);
  return plane;
}

NormalRuledSurfaceDef along_circle() {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(RADIUS, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  return NormalRuledSurfaceDef(&circle, &base_plane(), nullptr);
}

// A Bezier curve of the points (degree: their count less one) over [0, 1].
SplineCurveData *bezier(const std::vector<Point3> &points) {
  const int degree = static_cast<int>(points.size()) - 1;
  std::vector<double> knots(degree + 1, 0.0);
  knots.resize(2 * (degree + 1), 1.0);
  return SplineCurveData::from_arrays(degree, 0, 0, 0, static_cast<int>(points.size()), points.data(), nullptr, 0.0,
                                      static_cast<int>(knots.size()), knots.data(), g_numeric_tolerance, nullptr);
}

double signed_distance(const CurveDef &curve, double t) {
  Point3 p;
  curve.point_at(&p, t, 0, 0);
  return std::hypot(p.x, p.y) - RADIUS;
}

// Distance from the circle itself: the surface is met only on it.
double distance_to_circle(const CurveDef &curve, double t) {
  Point3 p;
  curve.point_at(&p, t, 0, 0);
  return std::hypot(std::hypot(p.x, p.y) - RADIUS, p.z);
}

int side_of(double distance) { return distance < 0.0 ? CS_INSIDE : CS_OUTSIDE; }

struct Meeting {
  double parameter;
  int before, after;
};

// The sign changes of the sampled distance that lie on the circle, refined by bisection, with
// the sides either side.
std::vector<Meeting> sampled_crossings(const CurveDef &curve) {
  Interval range;
  curve.param_range(&range, nullptr);
  const int samples = sanitized_sample_count(4000);
  std::vector<Meeting> out;
  double t0 = range.low, h0 = signed_distance(curve, t0);
  for (int i = 1; i <= samples; ++i) {
    const double t1 = range.low + range.length() * i / samples, h1 = signed_distance(curve, t1);
    if ((h0 < 0.0) != (h1 < 0.0)) {
      double a = t0, b = t1;
      for (int step = 0; step < 100 && b - a > 1e-15; ++step) {
        const double m = 0.5 * (a + b);
        if ((signed_distance(curve, m) < 0.0) == (h0 < 0.0)) a = m;
        else b = m;
      }
      const double t = 0.5 * (a + b);
      if (distance_to_circle(curve, t) < g_resolution) out.push_back({t, side_of(h0), side_of(h1)});
    }
    t0 = t1, h0 = h1;
  }
  return out;
}

std::vector<IntersectionPoint> records_of(IntersectionPoint *list) {
  std::vector<IntersectionPoint> out;
  for (const IntersectionPoint *r = list; r != nullptr; r = r->next) out.push_back(*r);
  lib_free_intersection_points(list);
  return out;
}

std::vector<IntersectionPoint> meetings(const CurveDef &curve, const SurfaceDef &surface, const Box3 *box) {
  CurveBounds bounds(&curve, nullptr, nullptr);
  return records_of(csi_intersect(&curve, &surface, &bounds, box));
}

// Crossings where the curve passes the circle, in either direction and with the definition
// reversed, and none where it passes the cylinder away from the circle.
TEST(CsiSplineKind20, CrossingsAreTheSampledOnesOnTheDefiningCurve) {
  const NormalRuledSurfaceDef surface = along_circle();
  struct Case {
    const char *name;
    std::vector<Point3> points;
    bool reversed;
    size_t count;
  } cases[] = {
      {"out through the circle", {Point3(0, 0, 0), Point3(1.5, 0.8, 0), Point3(3, 0.5, 0)}, false, 1},
      {"in through the circle", {Point3(3, 0.5, 0), Point3(1.5, 0.8, 0), Point3(0, 0, 0)}, false, 1},
      {"out through the circle, reversed", {Point3(0, 0, 0), Point3(1.5, 0.8, 0), Point3(3, 0.5, 0)}, true, 1},
      {"across it twice", {Point3(-3, 0.5, 0), Point3(-1, 0.6, 0), Point3(1, 0.4, 0), Point3(3, 0.5, 0)}, false, 2},
      {"through the cylinder above the circle", {Point3(0, 0, 1), Point3(1.5, 0.8, 1), Point3(3, 0.5, 1)}, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineCurveDef curve(bezier(c.points), 0.0, nullptr, nullptr, nullptr, nullptr);
    if (c.reversed) curve.reverse();
    const std::vector<Meeting> expected = sampled_crossings(curve);
    ASSERT_EQ(expected.size(), c.count);
    const std::vector<IntersectionPoint> found = meetings(curve, surface, nullptr);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].parameter, expected[i].parameter, AGREEMENT);
      EXPECT_EQ(found[i].relation_before, expected[i].before);
      EXPECT_EQ(found[i].relation_after, expected[i].after);
      EXPECT_LT(distance_to_circle(curve, found[i].parameter), g_resolution);
    }
  }
}

// A curve tangent to the circle at (2, 0, 0) touches the surface there; it stays on the side it
// bends to against the circle: outside for a line or a curve bending away from the axis (in the
// base plane or out of it), inside for one bending towards the axis more than the circle does.
TEST(CsiSplineKind20, TouchingTheDefiningCurveStaysOnTheSideItBendsTo) {
  const NormalRuledSurfaceDef surface = along_circle();
  struct Case {
    const char *name;
    std::vector<Point3> points;  // each touching at parameter 0.5
    int state;
  } cases[] = {
      {"tangent line", {Point3(2, -1, 0), Point3(2, 0, 0), Point3(2, 1, 0)}, CS_TOUCH_OUTSIDE},
      {"bending away from the axis", {Point3(3, -1, 0), Point3(1, 0, 0), Point3(3, 1, 0)}, CS_TOUCH_OUTSIDE},
      {"bending out of the base plane", {Point3(2, -1, 1), Point3(2, 0, -1), Point3(2, 1, 1)}, CS_TOUCH_OUTSIDE},
      {"bending towards the axis more than the circle", {Point3(1, -1, 0), Point3(3, 0, 0), Point3(1, 1, 0)},
       CS_TOUCH_INSIDE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineCurveDef curve(bezier(c.points), 0.0, nullptr, nullptr, nullptr, nullptr);
    // The truth: the distance vanishes at the touch and has the same sign on both sides.
    ASSERT_LT(std::fabs(signed_distance(curve, 0.5)), AGREEMENT);
    const int before = side_of(signed_distance(curve, 0.5 - SIDE_STEP));
    ASSERT_EQ(before, side_of(signed_distance(curve, 0.5 + SIDE_STEP)));
    ASSERT_EQ(c.state, before == CS_OUTSIDE ? CS_TOUCH_OUTSIDE : CS_TOUCH_INSIDE);
    const std::vector<IntersectionPoint> found = meetings(curve, surface, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].parameter, 0.5, 1e-6);
    EXPECT_EQ(found[0].relation_before, c.state);
    EXPECT_EQ(found[0].relation_after, c.state);
    EXPECT_NEAR(found[0].surface_param.v, 0.0, AGREEMENT);
  }
}

// A curve that runs along the defining curve (a straight spline on the x axis here) up to a kink
// at x = 1 and then leaves it: the piece's ends carry the on state, beyond the box where the box
// stops short of the kink. The kink is located within the resolution.
TEST(CsiSplineKind20, CoincidentSideOutsideTheBoxIsBeyondTheBox) {
  const SplineCurveDef axis(bezier({Point3(-3, 0, 0), Point3(3, 0, 0)}), 0.0, nullptr, nullptr, nullptr, nullptr);
  const NormalRuledSurfaceDef surface(&axis, &base_plane(), nullptr);
  const Point3 points[] = {Point3(-1, 0, 0), Point3(1, 0, 0), Point3(2, -1, 0)};
  const double knots[] = {0, 0, 0.5, 1, 1};
  const SplineCurveDef kinked(
      SplineCurveData::from_arrays(1, 0, 0, 0, 3, points, nullptr, 0.0, 5, knots, g_numeric_tolerance, nullptr), 0.0,
      nullptr, nullptr, nullptr, nullptr);
  const Box3 short_of_kink(Interval(-2, 0), Interval(-1, 1), Interval(-1, 1));
  struct Case {
    const char *name;
    const Box3 *box;
    int kink_state;
  } cases[] = {{"no box", nullptr, CS_ON}, {"box short of the kink", &short_of_kink, CS_ON_BEYOND_BOX}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<IntersectionPoint> found = meetings(kinked, surface, c.box);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].parameter, 0.0, AGREEMENT);
    EXPECT_EQ(found[0].relation_after, CS_ON);
    EXPECT_NEAR(found[1].parameter, 0.5, g_resolution);
    EXPECT_NEAR(found[1].position.x, 1.0, g_resolution);
    EXPECT_EQ(found[1].relation_before, c.kink_state);
  }
}

}  // namespace
