#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/output_capture.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"

namespace {

TEST(Param2, DirectionsNormaliseOrAreNull) {
  const double tol = g_direction_tolerance;
  const struct {
    const char *name;
    double du, dv;
    double expected_du, expected_dv;
  } cases[] = {
      {"3-4-5", 3, 4, 0.6, 0.8},
      {"zero", 0, 0, 0, 0},
      {"exactly the tolerance", 0, tol, 0, 1},
      {"just below the tolerance", tol * (1 - 1e-9), 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ParamDir2 e(c.du, c.dv);
    EXPECT_NEAR(e.du, c.expected_du, 1e-15);
    EXPECT_NEAR(e.dv, c.expected_dv, 1e-15);
    const double pair[2] = {c.du, c.dv};
    const ParamDir2 from_pair(pair);
    EXPECT_EQ(from_pair.du, e.du);
    const ParamDir2 from_vec(ParamVec2(c.du, c.dv));
    EXPECT_EQ(from_vec.dv, e.dv);
  }
  ParamDir2 n;
  param_dir2_neg(n, ParamDir2(3, 4));
  EXPECT_EQ(n.du, -0.6);
  EXPECT_EQ(n.dv, -0.8);
}

TEST(Param2, DisplacementArithmeticWithAliasing) {
  EXPECT_EQ(param_vec2_cross(ParamVec2(1, 0), ParamVec2(0, 1)), 1);
  EXPECT_EQ(param_vec2_cross(ParamVec2(0, 1), ParamVec2(1, 0)), -1);
  EXPECT_EQ(param_vec2_dot(ParamVec2(1, 2), ParamVec2(3, 4)), 11);
  EXPECT_EQ(param_vec2_length(ParamVec2(3, 4)), 5);
  ParamVec2 d(1, 2);
  param_vec2_add(d, d, ParamVec2(3, 4));
  EXPECT_EQ(d.du, 4);
  EXPECT_EQ(d.dv, 6);
  param_vec2_sub_in_place(d, ParamVec2(1, 1));
  param_vec2_scale_in_place(d, 2);
  param_vec2_div_in_place(d, 3);
  EXPECT_EQ(d.du, 2);
  EXPECT_EQ(d.dv, 10.0 / 3);
  param_vec2_neg(d, d);
  EXPECT_EQ(d.du, -2);

  Param2 p(1, 1);
  param2_add_vec(p, p, ParamVec2(2, 3));
  EXPECT_EQ(p.u, 3);
  EXPECT_EQ(p.v, 4);
  param2_add_vec(p, ParamVec2(-3, -4), p);
  EXPECT_EQ(p.u, 0);
  ParamVec2 diff;
  param2_diff(diff, Param2(5, 7), Param2(1, 2));
  EXPECT_EQ(diff.du, 4);
  EXPECT_EQ(diff.dv, 5);
  EXPECT_EQ(param2_dot_vec(Param2(1, 2), ParamDir2(0, 1)), 2);
  EXPECT_EQ(param2_dot_vec(ParamVec2(2, 0), Param2(3, 9)), 6);
}

TEST(Param2, DebugPrintSnapsBelowTheResolution) {
  CapturedStream out;
  param2_debug_print(Param2(1e-30, 2), out.file());
  std::fputs("|", out.file());
  param_vec2_debug_print(ParamVec2(-0.5, g_resolution / 2), out.file());
  EXPECT_EQ(out.text(), "0 2|-0.5, 0");
}

}  // namespace
