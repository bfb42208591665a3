#include "pointeval/relations/surface_point_relation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/surface_point.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/pointeval/evaluation/box_adaptor.h"

using pointeval_fixture::BoxAdaptor;

namespace {

double dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vector3 &v) { return std::sqrt(dot(v, v)); }

// A dome: the cubic profile (0, 0, 1) (0.5, 0, 1) (1, 0, 0.5) (1, 0, 0) turned a full turn about
// the z axis. Its profile starts on the axis, square to it: a smooth pole at u = 0, where Sv
// vanishes and Su is the meridian's tangent.
SplineSurfaceData *revolved_dome() {
  const double points[12] = {0, 0, 1, 0.5, 0, 1, 1, 0, 0.5, 1, 0, 0};
  const double boundaries[2] = {0.0, 1.0};
  SplineCurveData *profile = SplineCurveData::make(
      spl_curve_from_arrays(3, 0, 3, 1, 1, 0, points, boundaries), CLOSURE_OPEN);
  double error = 0.0;
  SplineSurfaceData *s = SplineSurfaceData::make_revolved(profile, Point3(0, 0, 0),
                                                          UnitVector3(0, 0, 1), 0.0, 0.0, &error);
  spl_host_curve_holder_destroy(&profile);
  return s;
}

struct Dome {
  Dome() : surface(revolved_dome()), adaptor(&surface, nullptr) {}
  SplineSurfaceDef surface;
  BoxAdaptor adaptor;
};

TEST(OrientAtDegenerate, AtThePoleTheMeridianFollowsATangentDirection) {
  Dome dome;
  const double u0 = dome.adaptor.box.u.low;
  for (const double angle : {0.0, 0.4, 1.9, 3.5, 5.5}) {
    for (const double tilt : {0.0, 0.6}) {
      SCOPED_TRACE(::testing::Message() << angle << " " << tilt);
      SurfacePoint p(&dome.adaptor, u0, dome.adaptor.box.v.low + 1.0);
      ASSERT_EQ(p.classify(), SURFACE_POINT_U_LOW_SIDE);
      // A tilt out of the tangent plane leaves the meridian to match unchanged.
      const Vector3 d(std::cos(angle), std::sin(angle), tilt);
      p.orient_at_degenerate(d);
      EXPECT_EQ(p.uv.u, u0);
      p.evaluate(1);
      EXPECT_LT(length(Vector3(p.position.x, p.position.y, p.position.z - 1.0)), 1e-12);
      const Vector3 flat(d.x, d.y, 0.0);
      EXPECT_NEAR(std::fabs(dot(p.Su, flat)) / (length(p.Su) * length(flat)), 1.0, 1e-9);
    }
  }
}

TEST(OrientAtDegenerate, ADirectionAlongTheAxisTakesTheBetterFallbackSample) {
  Dome dome;
  const Interval &v = dome.adaptor.box.v;
  SurfacePoint p(&dome.adaptor, dome.adaptor.box.u.low, v.low + 2.0);
  const Vector3 axis(0, 0, 1);
  p.orient_at_degenerate(axis);
  // Every meridian is square to the axis: the point goes to the start of the side or to its
  // ninth tenth, whichever gives the smaller |f|, and stays at the pole.
  const double ninth = v.low + 0.9 * v.length();
  EXPECT_TRUE(p.uv.v == v.low || std::fabs(p.uv.v - ninth) < 1e-12) << p.uv.v;
  p.evaluate(0);
  EXPECT_LT(length(Vector3(p.position.x, p.position.y, p.position.z - 1.0)), 1e-12);
  SurfacePoint other(&dome.adaptor, dome.adaptor.box.u.low, p.uv.v == v.low ? ninth : v.low);
  SurfacePointRelation at_other(&axis, &other), at_chosen(&axis, &p);
  const double mine = std::fabs(at_chosen.evaluate(p.uv.v)->value);
  const double theirs = std::fabs(at_other.evaluate(other.uv.v)->value);
  EXPECT_LE(mine, theirs);
}

TEST(OrientAtDegenerate, TheRelationsSlopeMatchesItsValues) {
  Dome dome;
  SurfacePoint p(&dome.adaptor, dome.adaptor.box.u.low, 0.5);
  const Vector3 d(0.3, 0.8, 0.1);
  SurfacePointRelation relation(&d, &p);
  EXPECT_EQ(relation.u_free, 0);
  const double step = 1e-6;
  for (const double t : {0.3, 1.7, 4.0}) {
    SCOPED_TRACE(t);
    const double first = relation.evaluate(t)->first;
    const double up = relation.evaluate(t + step)->value;
    const double down = relation.evaluate(t - step)->value;
    EXPECT_NEAR(first, (up - down) / (2 * step), 1e-6);
  }
}

}  // namespace
