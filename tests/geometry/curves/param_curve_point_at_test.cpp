// Moving a parameter curve's point at a parameter: afterwards the curve passes through the given
// point there, asked for its own point it is unchanged everywhere (insert a knot, nothing moves),
// the far end stays put, a handle that shared the implementation keeps the old curve, and an
// empty definition answers null.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "geometry/curves/param_curve_def.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "tests/geometry/curves/param_curve_fixtures.h"

namespace {

double gap(const Param2 &a, const Param2 &b) { return std::hypot(a.u - b.u, a.v - b.v); }

Param2 at(const ParamCurveDef &curve, double s) {
  Param2 uv;
  curve.uv_at(&uv, s);
  return uv;
}

struct Case {
  const char *name;
  std::function<ParamCurveDef()> make;
  double fraction;  // where in the handle's range the point moves
};

ParamCurveDef cubic() { return ParamCurveDef(param_curve_fixture::open_cubic(), g_resolution, nullptr); }

const Case CASES[] = {
    {"a cubic at its start", cubic, 0.0},
    {"a cubic at its end", cubic, 1.0},
    {"a cubic inside", cubic, 0.37},
    {"a cubic run the other way, inside",
     [] {
       ParamCurveDef curve = cubic();
       curve.reverse();
       return curve;
     },
     0.6},
    {"a cubic moved in the plane, inside",
     [] {
       ParamCurveDef moved;
       const ParamVec2 d(0.25, -1.5);
       cubic().shifted(&moved, &d);
       return moved;
     },
     0.8},
    {"a segment inside", [] { return ParamCurveDef(param_curve_fixture::segment(0, 0, 2, 1, 1.0, 3.0), g_resolution, nullptr); },
     0.5},
};

TEST(ParamCurvePointAt, TheCurvePassesThroughTheGivenPointThere) {
  for (const Case &c : CASES) {
    SCOPED_TRACE(c.name);
    ParamCurveDef curve = c.make();
    const ParamCurveDef before = curve;  // shares the implementation
    Interval range;
    curve.param_range(&range);
    const double s = range.low + c.fraction * (range.high - range.low);
    const Param2 old = at(curve, s);
    const Param2 target(old.u + 0.03, old.v - 0.02);
    ASSERT_EQ(curve.point_at(s, &target), &curve);
    EXPECT_LT(gap(at(curve, s), target), 1e-12);
    // The far end stays where it was.
    const double far = c.fraction < 0.5 ? range.high : range.low;
    EXPECT_LT(gap(at(curve, far), at(before, far)), 1e-12);
    Interval after;
    curve.param_range(&after);
    EXPECT_NEAR(after.low, range.low, 1e-12);
    EXPECT_NEAR(after.high, range.high, 1e-12);
    EXPECT_LT(gap(at(before, s), old), 1e-15) << "the other handle keeps the old curve";
  }
}

TEST(ParamCurvePointAt, MovingAPointToWhereItIsChangesNothing) {
  for (const Case &c : CASES) {
    SCOPED_TRACE(c.name);
    ParamCurveDef curve = c.make();
    const ParamCurveDef before = curve;
    Interval range;
    curve.param_range(&range);
    const double s = range.low + c.fraction * (range.high - range.low);
    const Param2 same = at(curve, s);
    ASSERT_NE(curve.point_at(s, &same), nullptr);
    for (int i = 0; i <= 50; ++i) {
      const double r = range.low + i / 50.0 * (range.high - range.low);
      EXPECT_LT(gap(at(curve, r), at(before, r)), 1e-12) << "at " << r;
    }
  }
}

TEST(ParamCurvePointAt, AnEmptyDefinitionGivesNull) {
  ParamCurveDef empty;
  const Param2 target(1, 1);
  EXPECT_EQ(empty.point_at(0.5, &target), nullptr);
}

}  // namespace
