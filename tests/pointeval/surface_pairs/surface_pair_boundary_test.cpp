#include "pointeval/surface_pairs/surface_pair_boundary.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/curve_point.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/settings/tolerance.h"

TEST(PeriodicParamIntoRange, WholePeriodsThenTheRangesEnds) {
  const double tol = g_direction_tolerance;
  struct Case {
    double t, period, low, high, expected;
  };
  const std::vector<Case> cases = {
      {1.0, 4.0, 0.0, 4.0, 1.0},          // inside: unchanged
      {-3.0, 4.0, 0.0, 4.0, 1.0},         // one period up
      {13.0, 4.0, 0.0, 4.0, 1.0},         // three periods down
      {-0.5 * tol, 4.0, 0.0, 4.0, 0.0},   // within the tolerance below: clamped, not wrapped
      {4.0 + 0.5 * tol, 4.0, 0.0, 4.0, 4.0},
      {-2.0 * tol, 4.0, 0.0, 4.0, 4.0 - 2.0 * tol},
      {2.5, 1.0, 1.0, 2.0, 1.5},          // a range shorter than the period above it
      {7.0, 0.0, 1.0, 2.0, 2.0},          // no period: only clamped
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(periodic_param_into_range(c.t, c.period, c.low, c.high), c.expected, 1e-15);
  }
}

namespace {

// The plane z = 0 over [lo, hi]^2 as a bicubic: S(u, v) = (lo + (hi - lo) u, lo + (hi - lo) v, 0).
SplineSurfaceData *square_plane(double lo, double hi) {
  const std::vector<double> g = csi_fixture::greville(3, 1);
  std::vector<Point3> points;
  for (const double gu : g)
    for (const double gv : g) points.emplace_back(lo + (hi - lo) * gu, lo + (hi - lo) * gv, 0.0);
  const std::vector<double> knots = csi_fixture::clamped_knots(3, 1);
  return SplineSurfaceData::from_arrays(3, 0, 0, nullptr, 4, 3, 0, 0, nullptr, 4, points.data(),
                                        nullptr, 0.0, static_cast<int>(knots.size()),
                                        knots.data(), static_cast<int>(knots.size()),
                                        knots.data(), g_direction_tolerance);
}

}  // namespace

// The side y = 0 of the unit plane patch, lying in a second plane: along the second's own side
// y = 0 when that plane is the same square, along no side when it is larger.
TEST(StretchBoundaryIndex, TheOtherSideAStretchRunsAlong) {
  SplineSurfaceDef own(csi_fixture::plane_patch());
  std::unique_ptr<SurfaceAdaptor> own_adaptor(make_surface_adaptor(&own, nullptr));
  auto *own_spline = static_cast<SplineSurfaceAdaptor *>(own_adaptor.get());
  LinearParamMap *side = own_spline->boundary(own_spline->index_of_side(BOX_SIDE_V_LOW));
  ASSERT_NE(side, nullptr);
  const Interval &range = side->curve->range;
  struct Case {
    const char *name;
    double lo, hi;
    double from, to;  // fractions of the side's range
    bool along_side;
  };
  const Case cases[] = {
      {"same square, whole side", 0.0, 1.0, 0.0, 1.0, true},
      {"same square, part of the side", 0.0, 1.0, 0.2, 0.7, true},
      {"larger square", -1.0, 2.0, 0.0, 1.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceDef other(square_plane(c.lo, c.hi));
    std::unique_ptr<SurfaceAdaptor> other_adaptor(make_surface_adaptor(&other, nullptr));
    const Interval stretch(range.low + c.from * (range.high - range.low),
                           range.low + c.to * (range.high - range.low));
    CurvePoint a(side->curve, stretch.low);
    CurvePoint b(side->curve, stretch.high);
    a.evaluate(0);
    b.evaluate(0);
    // Known by position only: the index locates them.
    SurfacePoint start(other_adaptor.get(), a.position);
    SurfacePoint end(other_adaptor.get(), b.position);
    const int expected =
        c.along_side
            ? static_cast<SplineSurfaceAdaptor *>(other_adaptor.get())->index_of_side(BOX_SIDE_V_LOW)
            : -1;
    EXPECT_EQ(stretch_boundary_index(side, stretch, &start, &end), expected);
  }
}
