#pragma once
// Checks that a composite made by a composite entry of the library is a one-member wrapping of
// the curve its curve entry makes from the same arguments.

#include <gtest/gtest.h>

#include <vector>

#include "tests/splinelib/spline_test_util.h"

namespace spltest {

// The composite holds one member, a ring of one, that is the curve knot for knot and point for
// point, and its box holds densely sampled points of that member.
inline void expect_wraps(SplComposite *x, SplCurve *c) {
  ASSERT_NE(x, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(x->count, 1);
  EXPECT_EQ(x->dimension, c->dimension);
  ASSERT_NE(x->first, nullptr);
  EXPECT_EQ(x->first->next, x->first);
  EXPECT_EQ(x->first->form, c->form);
  EXPECT_EQ(x->first->closure, c->closure);
  EXPECT_EQ(stored_knots(x->first), stored_knots(c));
  EXPECT_EQ(control_points(x->first), control_points(c));
  ASSERT_NE(x->box, nullptr);
  double t0 = start_of(c), t1 = end_of(c);
  for (int i = 0; i <= 50; ++i) {
    std::vector<double> p = eval(c, t0 + (t1 - t0) * i / 50.0);
    for (int k = 0; k < c->dimension; ++k) {
      EXPECT_LE(x->box->min[k], p[k] + 1e-12);
      EXPECT_GE(x->box->max[k], p[k] - 1e-12);
    }
  }
}

}  // namespace spltest
