// Parameter-plane curves through samples: straight and parabolic samples reproduced, the closure
// of closed and periodic sample sets, and refused sample sets.

#include "spline/curves/param_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/values/interval.h"
#include "spline/curves/param_curve_data.h"
#include "splinelib/spline_library.h"
#include "tests/support/raised_code.h"

namespace {

struct SampleRow {
  Param2 uv;
  ParamVec2 tangent;
};

// Samples whose 3-D points and tangents are the parameter-plane ones in the plane z = 0.
ParamSamples samples_of(const std::vector<SampleRow> &rows, bool periodic = false) {
  const int n = static_cast<int>(rows.size());
  ParamSamples s(0, periodic ? -n : n, std::make_unique<Point3[]>(n),
                 std::make_unique<Vector3[]>(n));
  s.param_points = std::make_unique<Param2[]>(n);
  s.param_tangents = std::make_unique<ParamVec2[]>(n);
  for (int i = 0; i < n; ++i) {
    s.points[i] = Point3(rows[i].uv.u, rows[i].uv.v, 0.0);
    s.tangents[i] = Vector3(rows[i].tangent.du, rows[i].tangent.dv, 0.0);
    s.param_points[i] = rows[i].uv;
    s.param_tangents[i] = rows[i].tangent;
  }
  return s;
}

struct OwnedCurve {
  ParamCurveData *h;
  explicit OwnedCurve(ParamCurveData *holder) : h(holder) {}
  ~OwnedCurve() { ParamCurveData::destroy(&h); }
};

Param2 at(const ParamCurveData *h, double t) {
  Param2 p;
  return ParamCurveData::point_at(p, t, h);
}

double gap(const Param2 &p, const Param2 &q) { return std::hypot(p.u - q.u, p.v - q.v); }

}  // namespace

// Tangents of different lengths along one line: the tangent lines coincide, each middle point is
// the length-weighted mean and the curve stays on the line through every sample.
TEST(ParamSamples, StraightSamplesGiveStraightPieces) {
  const std::vector<SampleRow> rows = {
      {{0, 0}, {1, 2}}, {{1, 2}, {3, 6}}, {{1.5, 3}, {0.5, 1}}, {{4, 8}, {2, 4}}};
  const ParamSamples s = samples_of(rows);
  OwnedCurve c(param_curve_through_samples(s));
  ASSERT_NE(c.h, nullptr);
  Interval r;
  ParamCurveData::param_range(r, c.h);
  EXPECT_DOUBLE_EQ(r.low, 0.0);
  EXPECT_DOUBLE_EQ(r.high, 3.0);
  EXPECT_EQ(c.h->closure, CLOSURE_OPEN);
  for (int i = 0; i < 4; ++i) EXPECT_LT(gap(at(c.h, i), rows[i].uv), 1e-12) << i;
  for (int k = 0; k <= 60; ++k) {
    const Param2 p = at(c.h, 3.0 * k / 60);
    EXPECT_NEAR(p.v, 2.0 * p.u, 1e-12) << k;
  }
  Param2 x;
  param_tangent_lines_meet(x, rows[0].uv, rows[0].tangent, rows[1].uv, rows[1].tangent);
  // la = |(1, 2)|, lb = |(3, 6)| = 3 la: X = (la b + lb a) / (la + lb) = (b + 3a) / 4.
  EXPECT_LT(gap(x, Param2(0.25, 0.5)), 1e-12);
}

// Samples of the parabola (s, s^2) with exact tangents: the tangent lines meet between the
// samples and every quadratic piece is the parabola itself, point for point.
TEST(ParamSamples, ParabolaSamplesAreReproduced) {
  std::vector<SampleRow> rows;
  for (int i = 0; i < 5; ++i) {
    const double s = -1.0 + 0.5 * i;
    // Tangent lengths vary: only their directions enter where the lines meet.
    rows.push_back({{s, s * s}, {0.5 + i, (0.5 + i) * 2.0 * s}});
  }
  const ParamSamples s = samples_of(rows);
  OwnedCurve c(param_curve_through_samples(s));
  for (int k = 0; k <= 80; ++k) {
    const Param2 p = at(c.h, 4.0 * k / 80);
    EXPECT_NEAR(p.v, p.u * p.u, 1e-12) << k;
  }
  // Index parameters: the parabola's parameter s is linear in the index on each piece.
  EXPECT_LT(gap(at(c.h, 0.5), Param2(-0.75, 0.5625)), 1e-12);
  EXPECT_LT(gap(at(c.h, 2.5), Param2(0.25, 0.0625)), 1e-12);
  EXPECT_LT(gap(at(c.h, 3.5), Param2(0.75, 0.5625)), 1e-12);
}

TEST(ParamSamples, TwoSamplesGiveOnePiece) {
  const ParamSamples s = samples_of({{{0, 0}, {1, 0}}, {{1, 1}, {0, 1}}});
  OwnedCurve c(param_curve_through_samples(s));
  ASSERT_NE(c.h, nullptr);
  EXPECT_EQ(c.h->curve->span_count, 1);
  // The tangent lines meet at (1, 0): the middle control point.
  EXPECT_LT(gap(at(c.h, 0.5), Param2(0.75, 0.25)), 1e-12);
}

// A closed sample polygon is periodic when its end tangents agree (in direction, whatever their
// lengths), closed when they differ; a negative count asks for a periodic curve with clamped ends.
TEST(ParamSamples, ClosureFollowsTheSamples) {
  const Param2 corner[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    const char *name;
    ParamVec2 last_tangent;
    bool negative_count;
    bool close_polygon;
    int closure;
  } cases[] = {
      {"equal end tangents", {2, 0}, false, true, CLOSURE_PERIODIC},
      {"different end tangents", {0, -1}, false, true, CLOSURE_CLOSED},
      {"open polygon", {1, 0}, false, false, CLOSURE_OPEN},
      {"negative count", {1, 0}, true, false, CLOSURE_PERIODIC},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<SampleRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back({corner[i], {1, 1}});
    rows[0].tangent = ParamVec2(1, 0);
    rows.push_back({k.close_polygon ? corner[0] : Param2(0, 0.5), k.last_tangent});
    const ParamSamples s = samples_of(rows, k.negative_count);
    OwnedCurve c(param_curve_through_samples(s));
    ASSERT_NE(c.h, nullptr);
    EXPECT_EQ(c.h->closure, k.closure);
    if (k.negative_count) {
      EXPECT_EQ(c.h->curve->closure, SPL_CLOSED);
    }
    for (int i = 0; i < 5; ++i) EXPECT_LT(gap(at(c.h, i), rows[i].uv), 1e-12) << i;
  }
}

// Null tangents leave no weights: the middle point is the midpoint, not a division by zero.
TEST(ParamSamples, NullTangentsGiveTheMidpoint) {
  Param2 x;
  param_tangent_lines_meet(x, Param2(0, 0), ParamVec2(0, 0), Param2(2, 4), ParamVec2(0, 0));
  EXPECT_LT(gap(x, Param2(1, 2)), 1e-15);
  // Tangents pointing away from each other: the meeting point lies behind a, so it is refused.
  param_tangent_lines_meet(x, Param2(0, 0), ParamVec2(-1, 1), Param2(2, 0), ParamVec2(-1, -1));
  EXPECT_LT(gap(x, Param2(1, 0)), 1e-15);
}

TEST(ParamSamples, FewerThanTwoSamplesAreRefused) {
  const ParamSamples one = samples_of({{{0, 0}, {1, 0}}});
  EXPECT_EQ(raised_code([&] { param_curve_through_samples(one); }), 104001);
  ParamSamples no_params(0, 2, std::make_unique<Point3[]>(2), std::make_unique<Vector3[]>(2));
  EXPECT_EQ(raised_code([&] { param_curve_through_samples(no_params); }), 104001);
  const ParamSample missing = no_params.sample(1);
  EXPECT_EQ(missing.param_point.u, PARAM_SAMPLE_UNSET);
  EXPECT_EQ(missing.second_param_tangent.dv, PARAM_SAMPLE_UNSET);
  EXPECT_EQ(missing.parameter, PARAM_SAMPLE_UNSET);
}
