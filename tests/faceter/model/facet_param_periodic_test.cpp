/*
 * Checks three functions on periodic surface parameters: one brings a parameter into a range by
 * whole periods, one tells whether a parameter sits on a range end, and one picks the side of the
 * seam for the ends of a segment. The last leaves a record in the global g_fct_seam_end_set, which
 * the wrap then reads, so the order of calls matters. Tests that need a neutral wrap clear that
 * flag themselves.
 */
#include "faceter/model/facet_param_periodic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FacetParamPeriodic, WrapBringsParametersIntoTheRangeByWholePeriods) {
  // A seam side left recorded would change what the wrap returns at a range end, and the 3.0 and
  // -2.0 rows land on one.
  g_fct_seam_end_set = 0;
  const double two_pi = 2.0 * M_PI;
  struct Case {
    double t, period, low, high, expected;
  };
  // Both ends of the range count as inside it: 3.0 comes down to 1.0 and stops there, while -2.0
  // comes up to 0.0, although the two ends are a whole period apart.
  const Case cases[] = {
      {2.25, 1.0, 0.0, 1.0, 0.25},
      {-0.5, 1.0, 0.0, 1.0, 0.5},
      {0.5, 1.0, 0.0, 1.0, 0.5},
      {3.0, 1.0, 0.0, 1.0, 1.0},
      {-2.0, 1.0, 0.0, 1.0, 0.0},
      {1e12 + 0.25, 1.0, 0.0, 1.0, 0.25},  // far out: one step, not 10^12 of them
      {-1e12 - 0.75, 1.0, 0.0, 1.0, 0.25},
      {7.0, two_pi, 0.0, two_pi, 7.0 - two_pi},
      {5.0, 0.0, 0.0, 1.0, 1.0},  // no period: clamped
      {-5.0, -1.0, 0.0, 1.0, 0.0},
      {1.5, 2.0, 0.0, 1.0, 1.0},  // a period longer than the range: clamped after the step
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " period " << c.period);
    EXPECT_NEAR(fct_param_wrap(c.t, c.period, Interval(c.low, c.high)), c.expected, 1e-9);
  }
}

TEST(FacetParamPeriodic, RangeEndsAreFoundRelatively) {
  const Interval range(0.0, 2.0 * M_PI);
  // Starts at -1 so that a call which leaves it untouched can't pass for end 0 or end 1.
  int end = -1;
  EXPECT_EQ(fct_param_at_range_end(1e-12, range, &end), 1);
  EXPECT_EQ(end, 0);
  // This lies about 6e-13 beyond the upper end, so a strict comparison with the range would miss
  // it.
  EXPECT_EQ(fct_param_at_range_end(2.0 * M_PI * (1 + 1e-13), range, &end), 1);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(fct_param_at_range_end(1.0, range, &end), 0);
}

TEST(FacetParamPeriodic, SeamEndsFollowTheirNeighbourAndSteerTheWrap) {
  const double period = 2.0 * M_PI;
  const Interval range(0.0, period);
  struct Case {
    const char *what;
    double a, b;
    int result;
    double a_after, b_after;
    int recorded;
  };
  // In the first row the gap of 6.0 is more than half the period, so 0 becomes 2 pi and the gap
  // shrinks to about 0.28. The inner jump is just as wide, but neither value is on a range end, so
  // nothing moves and the result is 1.
  const Case cases[] = {
      {"start at 0 beside a high neighbour jumps to the period", 0.0, 6.0, 0, period, 6.0, 1},
      {"start at 0 beside a low neighbour stays", 0.0, 0.3, 0, 0.0, 0.3, 1},
      {"end at the period beside a low neighbour jumps to 0", 0.2, period, 0, 0.2, 0.0, 1},
      {"an inner jump", 0.1, 6.0, 1, 0.1, 6.0, 0},
      {"an inner step", 1.0, 1.5, 0, 1.0, 1.5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double a = c.a, b = c.b;
    EXPECT_EQ(fct_param_seam_end(&a, &b, period, range), c.result);
    EXPECT_EQ(a, c.a_after);
    EXPECT_EQ(b, c.b_after);
    // The fourth row follows one that records 1 and still expects 0, so each call must reset the
    // flag, not only raise it.
    EXPECT_EQ(g_fct_seam_end_set, c.recorded);
  }
  // The last table row left the flag at 0, so the upper seam side is recorded afresh before the
  // wrap is tried.
  double a = 0.0, b = 6.0;
  fct_param_seam_end(&a, &b, period, range);
  EXPECT_EQ(fct_param_wrap(0.0, period, range), period) << "a range end takes the recorded seam side";
  EXPECT_EQ(fct_param_wrap(1.0, period, range), 1.0);
  // The flag is global and outlives the test, so it is put back to 0.
  g_fct_seam_end_set = 0;
}

}  // namespace
