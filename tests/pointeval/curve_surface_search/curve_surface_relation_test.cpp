#include "pointeval/curve_surface_search/curve_surface_relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/pointeval/evaluation/box_adaptor.h"
#include "tests/pointeval/pointeval_fixtures.h"

namespace {

// The signed distance of the curve from the surface along the foot point's normal, with its
// slope along the curve, or (slopes off) without it, as a relation that cannot give f'.
class DistanceRelation final : public CurveSurfaceRelation {
 public:
  DistanceRelation(CurveAdaptor *curve, SurfaceAdaptor *surface, bool slopes_ = true)
      : CurveSurfaceRelation(curve, surface, g_resolution), slopes(slopes_) {}

  PointRecord *evaluate_pair(CurvePoint *cp, SurfacePoint *sp) override {
    ++pairs;
    cp->evaluate(1);
    sp->evaluate(0);
    Vector3 n;
    sp->normal(n);
    const Vector3 r(cp->position.x - sp->position.x, cp->position.y - sp->position.y,
                    cp->position.z - sp->position.z);
    pair_record.set(cp, sp, vec3_dot(r, n), slopes ? vec3_dot(cp->first, n) : g_unset_double,
                    g_unset_double, RECORD_SAMPLE);
    return &pair_record;
  }

  std::unique_ptr<PointRecord> sample(double t) {
    return std::unique_ptr<PointRecord>(keep_record(evaluate(t)));
  }

  bool slopes;
  int pairs = 0;
};

// The plane z = 0 as a bilinear patch over [0, 1]^2, (u, v) -> (u, v, 0).
SplineSurfaceData *unit_square() {
  const Point3 points[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  const double knots[] = {0, 0, 1, 1};
  return SplineSurfaceData::from_arrays(1, 0, 0, nullptr, 2, 1, 0, 0, nullptr, 2, points, nullptr,
                                        0.0, 4, knots, 4, knots, g_direction_tolerance);
}

// The planar cubic through the control points (x, y) given, in z = 0, over [0, 1].
SplineCurveData *planar_cubic(const double (&xy)[4][2]) {
  double points[12];
  for (int i = 0; i < 4; ++i) {
    points[3 * i] = xy[i][0];
    points[3 * i + 1] = xy[i][1];
    points[3 * i + 2] = 0.0;
  }
  const double boundaries[2] = {0.0, 1.0};
  return SplineCurveData::make(spl_curve_from_arrays(3, 0, 3, 1, 1, 0, points, boundaries),
                               CLOSURE_OPEN);
}

TEST(CurveSurfaceRelation, IntervalEndsAreAlignedAcrossThePeriod) {
  // The full-turn cylinder of radius 1 is periodic in v; the helix-like line below is only a
  // carrier of curve parameters.
  SplineSurfaceDef cylinder(pointeval_fixture::spline_cylinder(1.0));
  pointeval_fixture::BoxAdaptor adaptor(&cylinder, nullptr);
  ASSERT_NE(adaptor.periodic_flags & ADAPTOR_PERIODIC_V, 0);
  const double period = cylinder.period_v();
  const Point3 origin(2, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const LineDef line(&origin, &up, 1.0);
  CurveAdaptor on_line(&line, 0.0, 3.0);
  DistanceRelation relation(&on_line, &adaptor);
  struct Case {
    double a_v, b_v, expected_b_v;
  };
  const double v0 = adaptor.box.v.low;
  const Case cases[] = {
      {v0 + 0.1, v0 + period - 0.1, v0 - 0.1},           // just short of a turn: back by one
      {v0 + period - 0.1, v0 + 0.2, v0 + period + 0.2},  // and forward
      {v0 + 0.1, v0 + 0.3 + 2 * period, v0 + 0.3},       // two turns away
      {v0 + 0.1, v0 + 0.4, v0 + 0.4},                    // within half a turn: unchanged
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.b_v);
    CurveSurfacePointRecord a(&on_line, &adaptor), b(&on_line, &adaptor);
    a.t = a.point.t = 0.5;
    b.t = b.point.t = 2.5;
    a.surface_point.set_param(0.2, c.a_v);
    b.surface_point.set_param(0.7, c.b_v);
    relation.prepare_interval(&a, &b, 0);
    EXPECT_EQ(relation.start.t, 0.5);
    EXPECT_EQ(relation.start.v, c.a_v);
    EXPECT_EQ(relation.end.t, 2.5);
    EXPECT_EQ(relation.end.u, 0.7);
    EXPECT_NEAR(relation.end.v, c.expected_b_v, 1e-12);
    EXPECT_EQ(relation.hint.t, g_unset_double);
    // A continuing interval keeps its end as the hint instead.
    relation.prepare_interval(&a, &b, 1);
    EXPECT_EQ(relation.end.t, g_unset_double);
    EXPECT_EQ(relation.hint.t, 2.5);
    EXPECT_NEAR(relation.hint.v, c.expected_b_v, 1e-12);
    // An interval without an end has neither.
    relation.prepare_interval(&a, nullptr, 0);
    EXPECT_EQ(relation.end.t, g_unset_double);
    EXPECT_EQ(relation.hint.t, g_unset_double);
  }
}

TEST(CurveSurfaceRelation, FootPointsFollowTheCurve) {
  // A line crossing the wavy bicubic: each evaluation is a foot point (the offset along the
  // normal), the hint walks with the samples, and the crossing is found.
  SplineSurfaceDef surface(pointeval_fixture::wavy_bicubic(false));
  SplineSurfaceAdaptor adaptor(&surface, nullptr);
  const Point3 root(0.4, 0.5, -1.0);
  const UnitVector3 along(0.1, 0.05, 1.0);
  const LineDef line(&root, &along, 1.0);
  CurveAdaptor on_line(&line, 0.0, 2.0);
  DistanceRelation relation(&on_line, &adaptor);
  auto a = relation.sample(0.0);
  auto b = relation.sample(2.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  relation.prepare_interval(a.get(), b.get(), 0);
  for (const double t : {0.3, 0.9, 1.4}) {
    SCOPED_TRACE(t);
    PointRecord *r = relation.evaluate(t);
    ASSERT_NE(r, nullptr);
    auto *paired = static_cast<CurveSurfacePointRecord *>(r);
    SurfacePoint &sp = paired->surface_point;
    sp.evaluate(1);
    const Vector3 offset(paired->point.position.x - sp.position.x,
                         paired->point.position.y - sp.position.y,
                         paired->point.position.z - sp.position.z);
    EXPECT_NEAR(vec3_dot(offset, sp.Su), 0.0, 1e-9);
    EXPECT_NEAR(vec3_dot(offset, sp.Sv), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(r->value), vec3_length(offset), 1e-12);
    EXPECT_EQ(relation.hint.t, t);
  }
  relation.clear();
  relation.solve_between(a.get(), b.get());
  ASSERT_NE(relation.solutions, nullptr);
  EXPECT_EQ(relation.solutions->next, nullptr);
  const SurfacePoint &hit = static_cast<CurveSurfacePointRecord *>(relation.solutions->record)->surface_point;
  CurvePoint at(&on_line, relation.solutions->record->t);
  at.evaluate(0);
  SurfacePoint on_surface(&adaptor, hit.uv);
  on_surface.evaluate(0);
  EXPECT_LT(vec3_length(Vector3(at.position.x - on_surface.position.x,
                                at.position.y - on_surface.position.y,
                                at.position.z - on_surface.position.z)),
            g_resolution);
}

TEST(CurveSurfaceRelation, CoincidentIntervals) {
  SplineSurfaceDef square(unit_square());
  SplineSurfaceAdaptor on_square(&square, nullptr);
  const Point3 root(0, 0, 0);
  const Vector3 up(0, 0, 1);
  PlaneDef plane(&root, &up);
  AnalyticSurfaceAdaptor on_plane(&plane, nullptr);
  // In z = 0: a line across the square from side u = 0 to side u = 1 (its range reaches beyond
  // both); an arch that leaves side v = 0 and comes back to it; a straight line rising off it.
  const Point3 start(-0.5, 0.5, 0);
  const UnitVector3 across(1, 0, 0);
  const LineDef across_line(&start, &across, 1.0);
  // y(t) = -0.2 + 3.3 t (1 - t) on the arch: it meets v = 0 at t0 and 1 - t0.
  const double arch_points[4][2] = {{0.1, -0.2}, {0.3, 0.9}, {0.7, 0.9}, {0.9, -0.2}};
  const double t0 = (1.0 - std::sqrt(1.0 - 4.0 * 0.2 / 3.3)) / 2.0;
  const SplineCurveDef arch(planar_cubic(arch_points), 0.0, nullptr, nullptr, nullptr, nullptr);
  const UnitVector3 rising(0.6, 0, 0.8);
  const LineDef rising_line(&start, &rising, 1.0);
  struct Case {
    const char *name;
    const CurveDef *curve;
    SurfaceAdaptor *adaptor;
    double low, high;  // the curve's range
    double a, b;       // the records
    bool slopes;
    int expected;
  };
  const Case cases[] = {
      {"on a plane over the whole range", &across_line, &on_plane, 0.0, 2.0, 0.0, 2.0, true, 1},
      {"on a plane, ends inside, tangential", &across_line, &on_plane, 0.0, 2.0, 0.5, 1.5, true, 1},
      {"on a plane, ends inside, without slopes", &across_line, &on_plane, 0.0, 2.0, 0.5, 1.5, false, 0},
      {"across the square, side to side", &across_line, &on_square, 0.0, 2.0, 0.5, 1.5, false, 1},
      {"across the square, one end inside", &across_line, &on_square, 0.0, 2.0, 0.5, 1.2, false, 0},
      {"an arch from a side back to it", &arch, &on_square, 0.0, 1.0, t0, 1.0 - t0, false, 0},
      {"off the plane", &rising_line, &on_plane, 0.0, 2.0, 0.0, 2.0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveAdaptor adaptor(c.curve, c.low, c.high);
    DistanceRelation relation(&adaptor, c.adaptor, c.slopes);
    auto a = relation.sample(c.a);
    auto b = relation.sample(c.b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    relation.prepare_interval(a.get(), b.get(), 0);
    EXPECT_EQ(relation.is_coincident_interval(a.get(), b.get()), c.expected);
  }
}

TEST(CurveSurfaceRelation, WhileBusyAFootOutsideTheDomainStops) {
  SplineSurfaceDef square(unit_square());
  SplineSurfaceAdaptor on_square(&square, nullptr);
  // Above the square's plane, from over its middle to beyond its side u = 1.
  const Point3 start(0.5, 0.5, 0.2);
  const UnitVector3 across(1, 0, 0);
  const LineDef line(&start, &across, 1.0);
  CurveAdaptor adaptor(&line, 0.0, 1.0);
  for (const int busy : {0, 1}) {
    SCOPED_TRACE(busy);
    DistanceRelation relation(&adaptor, &on_square);
    relation.busy = busy;
    for (const double t : {0.2, 0.8}) {
      SCOPED_TRACE(t);
      relation.abort_code = RELATION_ABORT_NONE;
      PointRecord *r = relation.evaluate(t);
      const bool outside = t > 0.5;
      if (busy == 1 && outside) {
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(relation.abort_code, RELATION_ABORT_STOP);
      } else {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(relation.abort_code, RELATION_ABORT_NONE);
        EXPECT_NEAR(std::fabs(r->value), 0.2, 1e-12);
      }
    }
  }
}

}  // namespace
