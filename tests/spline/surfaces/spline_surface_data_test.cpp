/*
 * Checks how a surface holder evaluates, wraps periodic parameters, caches the patch of the
 * current span, compares, copies and answers queries about its control net. Evaluation fills the
 * holder's patch and stamp, and edits through the holder's methods must clear the stamp so that
 * the next evaluation extracts afresh. Several tests write to the underlying surface directly to
 * reach states the methods would not produce, and these depend on the order of evaluations and
 * edits.
 */
#include <gtest/gtest.h>

#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

namespace {

TEST(SplineSurfaceData, SphereHolderIsASphere) {
  SplineSurfaceData *h = sphere_holder(1.5);
  ASSERT_NE(h->surface, nullptr);
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const Point3 p = at(h, ru.low + ru.length() * i / 6, rv.low + rv.length() * j / 6);
      EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.5, 1e-12);
    }
  SplineSurfaceData::destroy(&h);
  EXPECT_EQ(h, nullptr);
  // The first destroy nulls the pointer, and a second one on null must do nothing.
  SplineSurfaceData::destroy(&h);
}

// A direction that is not periodic reports period 0 and its parameter passes through unchanged,
// even below the range. The periodic range is half open, so its high end maps to the low end. A v
// of low - 1.5 T gains two periods and becomes low + 0.5 T.
TEST(SplineSurfaceData, PeriodicDirectionWrapsByWholePeriods) {
  SplineSurfaceData *h = sphere_holder();
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  const double T = SplineSurfaceData::v_period(h);
  EXPECT_DOUBLE_EQ(T, rv.length());
  EXPECT_EQ(SplineSurfaceData::u_period(h), 0.0);
  Param2 w;
  SplineSurfaceData::wrap_params(w, Param2(ru.low - 1.0, rv.high), h);
  EXPECT_EQ(w.u, ru.low - 1.0);
  EXPECT_DOUBLE_EQ(w.v, rv.low);
  SplineSurfaceData::wrap_params(w, Param2(ru.low, rv.low - 1.5 * T), h);
  EXPECT_NEAR(w.v, rv.low + 0.5 * T, 1e-12);
  const double u = ru.low + 0.3 * ru.length();
  for (double f : {0.1, 0.55, 0.9}) {
    const Point3 base = at(h, u, rv.low + f * T);
    for (int k : {-2, -1, 1, 3}) EXPECT_LT(distance(at(h, u, rv.low + (f + k) * T), base), 1e-9);
  }
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceData, PatchCacheFollowsTheSpanAndEdits) {
  SplineSurfaceData *h = saddle_holder();
  const Point3 first = at(h, 0.3, 0.4);
  const SplSurface *patch = h->patch;
  ASSERT_NE(h->stamp, nullptr);
  at(h, 0.6, 0.7);
  EXPECT_EQ(h->patch, patch);  // same span: no new extraction
  // Crosses the interior v knot at 1, so another span's patch is needed.
  at(h, 0.6, 1.7);
  EXPECT_NE(h->stamp, nullptr);
  // Shifting the knots makes the cached patch stale, so the stamp must be cleared. The old point
  // at u = 0.3 is then found at 2.3.
  SplineSurfaceData::shift_u(2.0, h);
  EXPECT_EQ(h->stamp, nullptr);
  EXPECT_LT(distance(at(h, 2.3, 0.4), first), 1e-12);
  // An empty target interval is ignored, so u still starts at 2.0.
  SplineSurfaceData::map_u_range(1.0, 1.0, h);
  Interval ru;
  EXPECT_DOUBLE_EQ(SplineSurfaceData::u_range(ru, h).low, 2.0);
  // Maps v from [0, 2] to [10, 14], a factor of 2, so the old v = 0.4 becomes 10 + 0.8 = 10.8.
  SplineSurfaceData::map_v_range(10.0, 14.0, h);
  EXPECT_LT(distance(at(h, 2.3, 10.8), first), 1e-12);
  SplineSurfaceData::destroy(&h);
}

// Forward differences in z are compared with the analytic values, and their error grows with the
// step e, hence the loose tolerances. d1 holds the u and v derivatives. A step in u applied to
// both gives d2[0] as uu and d2[1] as uv.
TEST(SplineSurfaceData, DerivativesMatchDifferences) {
  SplineSurfaceData *h = saddle_holder();
  const double u = 0.4;
  const double v = 1.3;
  const double e = 1e-6;
  Point3 p;
  Vector3 d1[2];
  Vector3 d2[3];
  SplineSurfaceData::evaluate(Param2(u, v), h, &p, d1, d2);
  const Point3 pu = at(h, u + e, v);
  const Point3 pv = at(h, u, v + e);
  EXPECT_NEAR((pu.z - p.z) / e, d1[0].z, 1e-5);
  EXPECT_NEAR((pv.z - p.z) / e, d1[1].z, 1e-5);
  Vector3 d1e[2];
  SplineSurfaceData::evaluate(Param2(u + e, v), h, nullptr, d1e, nullptr);
  EXPECT_NEAR((d1e[0].z - d1[0].z) / e, d2[0].z, 1e-4);
  EXPECT_NEAR((d1e[1].z - d1[1].z) / e, d2[1].z, 1e-4);
  EXPECT_GE(g_surface_eval_grid_order, 2);
  SplineSurfaceData::destroy(&h);
}

TEST(SplineSurfaceData, EqualityAndCopies) {
  SplineSurfaceData *a = saddle_holder();
  SplineSurfaceData *b = SplineSurfaceData::copy(a);
  EXPECT_EQ(SplineSurfaceData::equals(a, b, 0.0), 1);
  // Even at tolerance 0 a shift of half g_resolution counts as equal. The next shift of 1e-3
  // exceeds that but lies within 1e-2. A different closure is unequal whatever the tolerance.
  b->surface->first_corner->next_u->point[2] += 0.5 * g_resolution;
  EXPECT_EQ(SplineSurfaceData::equals(a, b, 0.0), 1);
  b->surface->first_corner->next_u->point[2] += 1e-3;
  EXPECT_EQ(SplineSurfaceData::equals(a, b, 0.0), 0);
  EXPECT_EQ(SplineSurfaceData::equals(a, b, 1e-2), 1);
  b->closure_u = CLOSURE_CLOSED;
  EXPECT_EQ(SplineSurfaceData::equals(a, b, 1e-2), 0);
  SplineSurfaceData::destroy(&a);
  SplineSurfaceData::destroy(&b);
}

TEST(SplineSurfaceData, QueriesOfTheNet) {
  SplineSurfaceData *h = saddle_holder();
  EXPECT_EQ(SplineSurfaceData::degree_u(h), 3);
  EXPECT_EQ(SplineSurfaceData::v_point_count(h), 5);
  EXPECT_EQ(SplineSurfaceData::u_clamped(h), 1);
  EXPECT_EQ(SplineSurfaceData::v_clamped(h), 1);
  Point3 p;
  // The impossible start values of rational and dimension make the checks fail if control_point
  // does not write them.
  double w = -1;
  int rational = -1;
  int dimension = 0;
  SplineSurfaceData::control_point(h, 1, 2, &p, &w, &rational, &dimension);
  EXPECT_EQ(rational, 0);
  EXPECT_EQ(dimension, 3);
  EXPECT_NEAR(p.x, 1.0 / 3.0, 1e-15);
  EXPECT_NEAR(p.y, 1.0, 1e-15);
  // The last argument steps through distinct knots, 0, 1 and 2, without counting the repeats at
  // the ends.
  EXPECT_DOUBLE_EQ(SplineSurfaceData::v_knot_at(h, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(SplineSurfaceData::v_knot_at(h, 0, 1), 1.0);
  EXPECT_DOUBLE_EQ(SplineSurfaceData::v_knot_at(h, 0, 2), 2.0);
  EXPECT_EQ(SplineSurfaceData::u_end_flag(0.0, h), 0);
  h->surface->boundary_flags_u = SPLINE_BOUNDARY_START;
  EXPECT_EQ(SplineSurfaceData::u_end_flag(0.0, h), 1);
  // The end is matched exactly: even 1e-15 away from it the flag is not reported.
  EXPECT_EQ(SplineSurfaceData::u_end_flag(1e-15, h), 0);
  FILE *file = std::tmpfile();
  SplineSurfaceData::debug_print(h, "> ", file);
  EXPECT_GT(std::ftell(file), 100);
  std::fclose(file);
  SplineSurfaceData::destroy(&h);
}

}  // namespace

namespace {

TEST(SplineSurfaceData, AFailedSpanPatchRaisesAndCachesNothing) {
  SplineSurfaceData *h = saddle_holder();
  const Point3 reference = at(h, 0.5, 1.5);
  // Moves the cache to the lower v span. Without this, the patch cached for v = 1.5 could answer
  // the later call and no extraction would be tried.
  at(h, 0.5, 0.5);
  ASSERT_NE(h->stamp, nullptr);
  // A degree beyond the library's patch work area makes the next extraction fail.
  const int degree = h->surface->degree_u;
  h->surface->degree_u = 1000;
  EXPECT_NE(raised_code([&] { at(h, 0.5, 1.5); }), 0);
  EXPECT_EQ(h->stamp, nullptr);
  // The true degree must be back before the holder is evaluated or destroyed. The evaluation then
  // shows that the failure left nothing stale behind.
  h->surface->degree_u = degree;
  EXPECT_LT(distance(at(h, 0.5, 1.5), reference), 1e-15);
  SplineSurfaceData::destroy(&h);
}

}  // namespace
