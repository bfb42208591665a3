#include "pointeval/surface_pair_boundary.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/tolerance.h"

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
