#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/sweep_map_point.h"
#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

constexpr int DENSE = 2000;

std::vector<double> dense_params(const SplineCurveData *h, int n = DENSE) {
  Interval r;
  SplineCurveData::param_range(r, h);
  std::vector<double> ts;
  for (int i = 0; i <= n; ++i) ts.push_back(r.low + (r.high - r.low) * i / n);
  return ts;
}

// A quarter of the circle of radius r about the z axis, counter-clockwise from (r, 0, 0).
SplineCurveData *quarter_arc(double r) {
  const double c[3] = {0, 0, 0};
  const double u[3] = {r, 0, 0};
  const double v[3] = {0, r, 0};
  int status = 0;
  return SplineCurveData::make(spl_ellipse_arc(c, u, v, 0.0, 0.5 * M_PI, 3, &status),
                               CLOSURE_OPEN);
}

// A clamped planar cubic in z = 0 that bends one way, gently enough for offsets of 0.3.
SplineCurveData *planar_cubic() {
  const double packed[15] = {0, 0, 0, 1, 1, 0, 2, 1.5, 0, 3, 1.4, 0, 4, 0.8, 0};
  const double boundaries[3] = {0.0, 1.0, 2.0};
  return SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, 2, 1, 0, packed, boundaries),
                               CLOSURE_OPEN);
}

// The exact offset point of a planar curve in z = 0 (side 1: toward C' x z).
Point3 exact_offset(const SplineCurveData *h, double t, double signed_distance) {
  Point3 p;
  Vector3 d;
  SplineCurveData::evaluate(t, h, &p, &d, nullptr);
  const double len = std::hypot(d.x, d.y);
  return Point3(p.x + signed_distance * d.y / len, p.y - signed_distance * d.x / len, p.z);
}

TEST(SplineCurveOffset, CirclesAndArcsChangeTheirRadiusByTheDistance) {
  struct Case {
    const char *name;
    bool full;
    int side;
    double distance;
    double radius;
    int closure;
  };
  const Case cases[] = {
      {"circle outward", true, 1, 0.5, 2.5, CLOSURE_PERIODIC},
      {"circle inward", true, 0, 0.5, 1.5, CLOSURE_PERIODIC},
      {"circle far inward", true, 0, 1.9, 0.1, CLOSURE_PERIODIC},
      {"arc outward", false, 1, 1.0, 3.0, CLOSURE_OPEN},
      {"arc inward", false, 0, 1.25, 0.75, CLOSURE_OPEN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned source(c.full ? circle_holder(2.0) : quarter_arc(2.0));
    Owned result(SplineCurveData::offset({source.h, c.distance, c.side, nullptr}));
    ASSERT_NE(result.h, nullptr);
    EXPECT_EQ(result.h->closure, c.closure);
    Interval sr;
    Interval rr;
    SplineCurveData::param_range(sr, source.h);
    SplineCurveData::param_range(rr, result.h);
    EXPECT_DOUBLE_EQ(rr.low, sr.low);
    double worst = 0.0;
    for (double t : dense_params(result.h)) {
      const Point3 p = at(result.h, t);
      worst = std::fmax(worst, std::fabs(std::hypot(p.x, p.y) - c.radius));
      EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    EXPECT_LE(worst, g_fit_tolerance);
    if (!c.full) {
      Point3 p;
      EXPECT_LT(distance(SplineCurveData::start_point(p, result.h), Point3(c.radius, 0, 0)), 1e-9);
      EXPECT_LT(distance(SplineCurveData::end_point(p, result.h), Point3(0, c.radius, 0)), 1e-9);
    }
  }
}

TEST(SplineCurveOffset, PlanarCubicOffsetIsWithinToleranceBothWays) {
  Owned source(planar_cubic());
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    const double d = 0.3;
    Owned result(SplineCurveData::offset({source.h, d, side, nullptr}));
    ASSERT_NE(result.h, nullptr);
    // The polygon turns clockwise, so its plane normal is -z and side 1 runs toward
    // C' x -z (the convex side). Exact offset points lie on the result ...
    for (double t : dense_params(source.h, 200))
      EXPECT_LE(distance_to_curve(result.h, exact_offset(source.h, t, side == 1 ? -d : d)),
                g_fit_tolerance);
    // ... and the result's points lie at the distance from the source.
    for (double t : dense_params(result.h, 200))
      EXPECT_NEAR(distance_to_curve(source.h, at(result.h, t)), d, g_fit_tolerance);
  }
}

TEST(SplineCurveOffset, StraightCurvesNeedANormal) {
  Owned line(line_holder(Point3(0, 0, 0), Point3(4, 0, 0)));
  EXPECT_EQ(SplineCurveData::offset({line.h, 1.0, 1, nullptr}), nullptr);
  const Vector3 up(0, 0, 1);
  struct Case {
    int side;
    double distance;
    double y;
  };
  // Side 1 runs toward C' x normal = x cross z = -y; a negative distance is the other side.
  const Case cases[] = {{1, 1.0, -1.0}, {0, 1.0, 1.0}, {1, -0.5, 0.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.y);
    Owned result(SplineCurveData::offset({line.h, c.distance, c.side, &up}));
    ASSERT_NE(result.h, nullptr);
    EXPECT_EQ(result.h->closure, CLOSURE_OPEN);
    for (double t : dense_params(result.h, 50)) {
      const Point3 p = at(result.h, t);
      EXPECT_NEAR(p.y, c.y, 1e-9);
      EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    Point3 p;
    EXPECT_NEAR(SplineCurveData::start_point(p, result.h).x, 0.0, 1e-9);
    EXPECT_NEAR(SplineCurveData::end_point(p, result.h).x, 4.0, 1e-9);
  }
}

TEST(SplineCurveOffset, RefusalsAndCopies) {
  Owned circle(circle_holder(2.0));
  // Below the minimum distance the offset is the curve itself.
  Owned tiny(SplineCurveData::offset({circle.h, 0.1 * g_resolution, 1, nullptr}));
  ASSERT_NE(tiny.h, nullptr);
  EXPECT_NE(tiny.h, circle.h);
  EXPECT_EQ(SplineCurveData::equals(tiny.h, circle.h, 0.0), 1);
  // The inner offset at or beyond the radius would cusp: none.
  EXPECT_EQ(SplineCurveData::offset({circle.h, 2.0, 0, nullptr}), nullptr);
  EXPECT_EQ(SplineCurveData::offset({circle.h, 2.5, 0, nullptr}), nullptr);
  // A twisted control polygon has no plane; a null curve nothing.
  Owned twisted(cubic_holder());
  EXPECT_EQ(SplineCurveData::offset({twisted.h, 0.5, 1, nullptr}), nullptr);
  EXPECT_EQ(SplineCurveData::offset({nullptr, 0.5, 1, nullptr}), nullptr);
  // A corner: the offsets of its two sides do not meet.
  const double corner[9] = {0, 0, 0, 2, 0, 0, 2, 2, 0};
  const double boundaries[3] = {0.0, 1.0, 2.0};
  Owned bent(SplineCurveData::make(spl_curve_from_arrays(3, 0, 1, 2, 1, 0, corner, boundaries),
                                   CLOSURE_OPEN));
  EXPECT_EQ(SplineCurveData::offset({bent.h, 0.5, 1, nullptr}), nullptr);
}

TEST(SplineCurveOffset, DegreeAboveThreeRaises303002) {
  const double packed[15] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0};
  const double boundaries[2] = {0.0, 1.0};
  Owned quartic(SplineCurveData::make(spl_curve_from_arrays(3, 0, 4, 1, 1, 0, packed, boundaries),
                                      CLOSURE_OPEN));
  EXPECT_EQ(raised_code([&] { SplineCurveData::offset({quartic.h, 0.5, 1, nullptr}); }),
            MSG_SPLINE_QUERY_OFFSET_DEGREE);
}

TEST(SplineCurveOffset, MinimumDistanceComesFromTheSweepToleranceOption) {
  Owned circle(circle_holder(2.0));
  {
    NamedOption minimum("sweep_tol#erance", 0.75);
    Owned result(SplineCurveData::offset({circle.h, 0.5, 1, nullptr}));
    ASSERT_NE(result.h, nullptr);
    EXPECT_EQ(SplineCurveData::equals(result.h, circle.h, 0.0), 1);
  }
  {
    // An option of another kind sets no minimum: even a tiny distance offsets.
    NamedOption minimum("sweep_tol#erance", 1);
    Owned result(SplineCurveData::offset({circle.h, 0.1 * g_resolution, 1, nullptr}));
    ASSERT_NE(result.h, nullptr);
    EXPECT_EQ(SplineCurveData::equals(result.h, circle.h, 0.0), 0);
  }
  // Without the option the offset by 0.5 is computed again.
  Owned result(SplineCurveData::offset({circle.h, 0.5, 1, nullptr}));
  ASSERT_NE(result.h, nullptr);
  EXPECT_NEAR(std::hypot(at(result.h, 0.3).x, at(result.h, 0.3).y), 2.5, g_fit_tolerance);
}

TEST(SplineCurveOffset, OffsetTowardAVector) {
  struct Case {
    const char *name;
    bool circle;
    Vector3 v;
    Point3 start;  // where the result starts
    double radius;  // circles: the new radius; lines: -1
  };
  const Case cases[] = {
      {"circle out and up", true, Vector3(1, 0, 0.5), Point3(3, 0, 0.5), 3.0},
      {"circle in and down", true, Vector3(-0.5, 0, -1), Point3(1.5, 0, -1), 1.5},
      {"circle, tangential part dropped", true, Vector3(1, 0.7, 0), Point3(3, 0, 0), 3.0},
      {"straight line sideways", false, Vector3(0, 1, 0), Point3(0, 1, 0), -1},
      {"straight line, tangential part dropped", false, Vector3(2, -1, 0), Point3(0, -1, 0), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned source(c.circle ? circle_holder(2.0) : line_holder(Point3(0, 0, 0), Point3(4, 0, 0)));
    Owned result(SplineCurveData::offset_toward({source.h, &c.v}));
    ASSERT_NE(result.h, nullptr);
    Point3 p;
    EXPECT_LT(distance(SplineCurveData::start_point(p, result.h), c.start), 1e-7);
    for (double t : dense_params(result.h, 400)) {
      const Point3 q = at(result.h, t);
      EXPECT_NEAR(q.z, c.start.z, 1e-9);
      if (c.radius > 0)
        EXPECT_NEAR(std::hypot(q.x, q.y), c.radius, g_fit_tolerance);
      else
        EXPECT_NEAR(q.y, c.start.y, 1e-9);
    }
  }
  Owned circle(circle_holder(2.0));
  const Vector3 tiny(0.1 * g_resolution, 0, 0);
  Owned copy(SplineCurveData::offset_toward({circle.h, &tiny}));
  EXPECT_EQ(SplineCurveData::equals(copy.h, circle.h, 0.0), 1);
  Owned twisted(cubic_holder());
  const Vector3 v(1, 0, 0);
  EXPECT_EQ(SplineCurveData::offset_toward({twisted.h, &v}), nullptr);
}

TEST(SplineCurveVectorOp, OrientationCurveIsThePathMovedByTheVector) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    Owned path(cubic_holder(rational));
    Owned guide(SplineCurveData::apply_vector_op(path.h, 1.0, -2.0, 0.5, 0.0));
    ASSERT_NE(guide.h, nullptr);
    for (double t : dense_params(path.h, 30)) {
      const Point3 p = at(path.h, t);
      EXPECT_LT(distance(at(guide.h, t), Point3(p.x - 1.0, p.y + 2.0, p.z - 0.5)), 1e-12);
    }
  }
  EXPECT_EQ(SplineCurveData::apply_vector_op(nullptr, 1, 0, 0, 0), nullptr);
}

TEST(SplineCurveVectorOp, TwistTurnsTheVectorAboutTheTangent) {
  // Along the x axis, the vector (0, 0, 1) turned about +x by a quarter turn times t.
  Owned path(line_holder(Point3(0, 0, 0), Point3(4, 0, 0)));
  const double twist = 0.5 * M_PI;
  Owned guide(SplineCurveData::apply_vector_op(path.h, 0.0, 0.0, -1.0, twist));
  ASSERT_NE(guide.h, nullptr);
  for (int i = 0; i <= 100; ++i) {
    const double t = i / 100.0;
    const double a = twist * t;
    EXPECT_LE(distance_to_curve(guide.h, Point3(4 * t, -std::sin(a), std::cos(a))),
              g_fit_tolerance);
  }
  Point3 p;
  EXPECT_LT(distance(SplineCurveData::start_point(p, guide.h), Point3(0, 0, 1)), 1e-9);
  EXPECT_LT(distance(SplineCurveData::end_point(p, guide.h), Point3(4, -1, 0)), 1e-9);
}

TEST(SplineCurveVectorOp, TwistAlongAnArcFollowsTheTurningTangent) {
  // On the arc of radius 2 the vector z turned about the tangent by theta leans outward:
  // the guide runs at radius 2 + sin(theta) and height cos(theta).
  Owned path(quarter_arc(2.0));
  const double twist = 1.2;
  Owned guide(SplineCurveData::apply_vector_op(path.h, 0.0, 0.0, -1.0, twist));
  ASSERT_NE(guide.h, nullptr);
  Interval r;
  SplineCurveData::param_range(r, path.h);
  for (double t : dense_params(path.h, 60)) {
    const Point3 p = at(path.h, t);
    const double phi = std::atan2(p.y, p.x);
    const double theta = twist * (t - r.low) / (r.high - r.low);
    const double radius = 2.0 + std::sin(theta);
    EXPECT_LE(distance_to_curve(guide.h, Point3(radius * std::cos(phi), radius * std::sin(phi),
                                                std::cos(theta))),
              g_fit_tolerance);
  }
}

TEST(SplineCurveMapPoints, ControlPointsTravelAlongTheDirectionOntoThePlane) {
  // The plane z = 5 and the direction (1, 0, 2): the map is affine, so every curve point
  // travels the same way as the control points.
  const SweepSurfaceRecord plane{Point3(0, 0, 5), UnitVector3(0, 0, 1)};
  const SweepDirectionRecord direction{Vector3(1, 0, 2)};
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    Owned source(cubic_holder(rational));
    Owned mapped(SplineCurveData::map_points(source.h, &plane, &direction));
    ASSERT_NE(mapped.h, nullptr);
    EXPECT_EQ(SplineCurveData::is_rational(mapped.h), rational);
    for (double t : dense_params(source.h, 30)) {
      const Point3 p = at(source.h, t);
      const double s = (5.0 - p.z) / 2.0;
      EXPECT_LT(distance(at(mapped.h, t), Point3(p.x + s, p.y, 5.0)), 1e-12);
    }
  }
  // A direction parallel to the plane leaves the curve where it is.
  Owned source(cubic_holder());
  const SweepDirectionRecord along{Vector3(1, 1, 0)};
  Owned same(SplineCurveData::map_points(source.h, &plane, &along));
  ASSERT_NE(same.h, nullptr);
  EXPECT_EQ(SplineCurveData::equals(same.h, source.h, 1e-12), 1);
}

}  // namespace
