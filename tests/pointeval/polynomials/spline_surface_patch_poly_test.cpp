/*
 * Checks how a spline surface is cut at its distinct knots into spans, and how the piece over a
 * pair of spans is turned into one rational polynomial patch. The tests walk a shared table of
 * surfaces, built afresh for each test and released by a guard. The span tests compare counts and
 * limits, and the patch test then uses those limits to map local (s, t) in [0, 1]^2 to surface
 * parameters. The surface's own evaluator serves as the reference for points and first
 * derivatives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "pointeval/polynomials/rational_poly_surface.h"
#include "pointeval/polynomials/spline_surface_patch_poly.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "spline/surfaces/spline_surface_spans.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "tests/support/raised_code.h"

namespace {

// A bicubic surface over u knots with a double inner knot and uneven v knots, its control
// points a bumpy height field; rational with uneven weights when asked.
SplineSurfaceData *uneven_knot_surface(bool rational) {
  // For degree 3 the knot count is the point count plus 4: 7 + 4 = 11 here and 6 + 4 = 10 in v.
  // The repeated 0.3 encloses no length, so u has three spans, not four.
  const std::vector<double> u_knots = {0, 0, 0, 0, 0.3, 0.3, 0.7, 1, 1, 1, 1};
  const std::vector<double> v_knots = {-1, -1, -1, -1, -0.2, 0.5, 2, 2, 2, 2};
  const int count_u = 7, count_v = 6;
  std::vector<Point3> points;
  std::vector<double> weights;
  for (int i = 0; i < count_u; ++i)
    for (int j = 0; j < count_v; ++j) {
      // Points run fastest in v, matching the i * count_v + j order; the weights are filled in the
      // same order.
      points.emplace_back(i / 6.0, j / 5.0, 0.3 * std::sin(1.7 * i + 0.9 * j));
      // The cosine keeps the weights between 0.7 and 1.3, so they stay positive and the
      // denominator cannot vanish.
      weights.push_back(rational ? 1.0 + 0.3 * std::cos(1.3 * i - 0.7 * j) : 1.0);
    }
  const int r = rational ? 1 : 0;
  return SplineSurfaceData::from_arrays(3, r, 0, nullptr, count_u, 3, r, 0, nullptr, count_v, points.data(),
                                        rational ? weights.data() : nullptr, 0.0,
                                        static_cast<int>(u_knots.size()), u_knots.data(),
                                        static_cast<int>(v_knots.size()), v_knots.data(), g_direction_tolerance);
}

// make returns a new surface on each call, and the caller must destroy it. Empty span lists mean
// that no limits are given and the table comparison is skipped.
struct SurfaceCase {
  const char *name;
  std::function<SplineSurfaceData *()> make;
  std::vector<Interval> u_spans;
  std::vector<Interval> v_spans;
};

std::vector<SurfaceCase> surface_cases() {
  return {
      {"double inner knot in u, uneven v", [] { return uneven_knot_surface(false); },
       {{0.0, 0.3}, {0.3, 0.7}, {0.7, 1.0}}, {{-1.0, -0.2}, {-0.2, 0.5}, {0.5, 2.0}}},
      {"rational, same knots", [] { return uneven_knot_surface(true); },
       {{0.0, 0.3}, {0.3, 0.7}, {0.7, 1.0}}, {{-1.0, -0.2}, {-0.2, 0.5}, {0.5, 2.0}}},
      {"one span in u, two in v", [] { return splgeom::saddle_holder(); }, {{0.0, 1.0}}, {{0.0, 1.0}, {1.0, 2.0}}},
      // The revolved sphere: a half circle of two rational quadratic spans, turned in four.
      {"rational sphere, periodic in v", [] { return splgeom::sphere_holder(1.5); }, {}, {}},
  };
}

// Destroys the surface at scope end, which also covers the early continue and a failed ASSERT that
// returns from the test. Do not copy a guard, since both copies would destroy the same pointer.
struct HolderGuard {
  SplineSurfaceData *h;
  ~HolderGuard() { SplineSurfaceData::destroy(&h); }
};

double distance(const Point3 &a, const Point3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(SplineSurfaceSpans, CountsAndIntervalsFollowTheDistinctKnots) {
  for (const SurfaceCase &c : surface_cases()) {
    SCOPED_TRACE(c.name);
    HolderGuard h{c.make()};
    ASSERT_NE(h.h, nullptr);
    // The sphere has no listed spans; it is still covered by the tiling and patch tests.
    if (c.u_spans.empty()) continue;
    ASSERT_EQ(spline_surface_span_count_u(h.h), static_cast<int>(c.u_spans.size()));
    ASSERT_EQ(spline_surface_span_count_v(h.h), static_cast<int>(c.v_spans.size()));
    Interval got;
    for (size_t i = 0; i < c.u_spans.size(); ++i) {
      spline_surface_span_u(got, static_cast<int>(i), h.h);
      EXPECT_DOUBLE_EQ(got.low, c.u_spans[i].low);
      EXPECT_DOUBLE_EQ(got.high, c.u_spans[i].high);
    }
    for (size_t j = 0; j < c.v_spans.size(); ++j) {
      spline_surface_span_v(got, static_cast<int>(j), h.h);
      EXPECT_DOUBLE_EQ(got.low, c.v_spans[j].low);
      EXPECT_DOUBLE_EQ(got.high, c.v_spans[j].high);
    }
    // The first index past the end and a negative index must both yield an empty interval instead
    // of the values left in got.
    EXPECT_TRUE(spline_surface_span_u(got, static_cast<int>(c.u_spans.size()), h.h).is_empty());
    EXPECT_TRUE(spline_surface_span_v(got, -1, h.h).is_empty());
  }
  Interval got;
  // Without a surface the count is zero and the interval is empty; neither call raises an error.
  EXPECT_EQ(spline_surface_span_count_u(nullptr), 0);
  EXPECT_TRUE(spline_surface_span_u(got, 0, nullptr).is_empty());
}

TEST(SplineSurfaceSpans, SpansTileTheParameterRange) {
  for (const SurfaceCase &c : surface_cases()) {
    SCOPED_TRACE(c.name);
    HolderGuard h{c.make()};
    Interval ru, rv, span;
    splgeom::surface_ranges(h.h, ru, rv);
    const int nu = spline_surface_span_count_u(h.h), nv = spline_surface_span_count_v(h.h);
    ASSERT_GT(nu, 0);
    ASSERT_GT(nv, 0);
    double at = ru.low;
    // span is filled in the body and read in the loop step, so at holds the end of the previous
    // span when the next one is compared. Equality is exact: neighbouring spans must share the
    // very same knot value, without a gap or an overlap.
    for (int i = 0; i < nu; ++i, at = span.high) EXPECT_EQ(spline_surface_span_u(span, i, h.h).low, at);
    EXPECT_EQ(at, ru.high);
    at = rv.low;
    for (int j = 0; j < nv; ++j, at = span.high) EXPECT_EQ(spline_surface_span_v(span, j, h.h).low, at);
    EXPECT_EQ(at, rv.high);
  }
}

// Every patch polynomial, evaluated at local (s, t), is the surface at the span's (u, v), and
// its derivatives are the surface's scaled by the span lengths.
TEST(SplineSurfacePatchPoly, EveryPatchIsTheSurfaceOverItsSpan) {
  for (const SurfaceCase &c : surface_cases()) {
    SCOPED_TRACE(c.name);
    HolderGuard h{c.make()};
    const int nu = spline_surface_span_count_u(h.h), nv = spline_surface_span_count_v(h.h);
    double worst = 0.0, worst_d = 0.0;
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        // The zero vector over 1 is just a starting value, needed to construct the patch before it
        // is filled.
        RationalPolySurface patch(BivariatePolyVector3(), BivariatePolynomial(1.0));
        spline_surface_patch_poly(patch, i, j, h.h);
        const RationalPolySurface ds = patch.derivative_s();
        const RationalPolySurface dt = patch.derivative_t();
        Interval u, v;
        spline_surface_span_u(u, i, h.h);
        spline_surface_span_v(v, j, h.h);
        // The five steps include 0 and 1, so span edges are tested too. On the uneven surfaces the
        // double knot leaves a cubic with 3 - 2 = 1 continuous derivative, so the first
        // derivatives agree from both sides.
        for (int a = 0; a <= 4; ++a)
          for (int b = 0; b <= 4; ++b) {
            const double s = a / 4.0, t = b / 4.0;
            Point3 p;
            Vector3 d[2];
            // d receives the derivative in u first and in v second.
            SplineSurfaceData::evaluate(Param2(u.low + s * (u.high - u.low), v.low + t * (v.high - v.low)), h.h, &p,
                                        d, nullptr);
            worst = std::fmax(worst, distance(patch.point(s, t), p));
            const Point3 pu = ds.point(s, t), pv = dt.point(s, t);
            const double du = u.high - u.low, dv = v.high - v.low;
            // By the chain rule, u = low + s du gives dS/ds = du Su. Over the span from 0.3 to 0.7
            // the patch derivative is therefore 0.4 times that of the surface.
            worst_d = std::fmax(worst_d, distance(pu, Point3(d[0].x * du, d[0].y * du, d[0].z * du)));
            worst_d = std::fmax(worst_d, distance(pv, Point3(d[1].x * dv, d[1].y * dv, d[1].z * dv)));
          }
      }
    EXPECT_LT(worst, 1e-12);
    EXPECT_LT(worst_d, 1e-10);
  }
}

TEST(SplineSurfacePatchPoly, AnIndexOutsideTheSpansIsRefused) {
  HolderGuard h{uneven_knot_surface(false)};
  RationalPolySurface patch(BivariatePolyVector3(), BivariatePolynomial(1.0));
  // The u spans are numbered 0 to 2, so 3 is the first invalid index. Unlike the span queries,
  // which return an empty interval, the patch builder raises an error, with the same code for a
  // bad index and a null surface.
  EXPECT_EQ(raised_code([&] { spline_surface_patch_poly(patch, 3, 0, h.h); }), MSG_SPLINE_SURFACE_NO_DATA);
  EXPECT_EQ(raised_code([&] { spline_surface_patch_poly(patch, 0, -1, h.h); }), MSG_SPLINE_SURFACE_NO_DATA);
  EXPECT_EQ(raised_code([&] { spline_surface_patch_poly(patch, 0, 0, nullptr); }), MSG_SPLINE_SURFACE_NO_DATA);
}

}  // namespace
