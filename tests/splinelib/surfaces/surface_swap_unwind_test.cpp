#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/structured_exception.h"
#include "tests/splinelib/surfaces/surface_test_util.h"

using spltest::SurfaceShape;

namespace {

constexpr int ALLOCATION_FAILED = 100007;
constexpr long MAX_FAILURE_POINTS = 400;

// Hands out blocks through the kernel's own hooks, except that the allocation with index
// fail_at returns nothing. Frees always go to the kernel's hook.
long g_allocations = 0;
long g_fail_at = -1;
SplAllocHook g_saved_alloc = nullptr;

void *failing_alloc(int bytes) {
  if (g_fail_at >= 0 && g_allocations++ == g_fail_at) return nullptr;
  return g_saved_alloc(bytes);
}

// Cubic in u over three spans, quadratic in v over one: every count differs between the two
// directions, so a surface left swapped shows in its degrees and spans as well as its points.
SurfaceShape lopsided_shape() {
  SurfaceShape s;
  s.du = 3;
  s.dv = 2;
  s.uk = {0.0, 1.0, 2.0, 3.0};
  s.vk = {0.0, 1.5};
  for (int i = 0; i < s.cols(); ++i)
    for (int j = 0; j < s.rows(); ++j) {
      s.points.push_back(i * 0.9);
      s.points.push_back(j * 1.1 + 0.2 * i);
      s.points.push_back(0.5 * i * i - 0.7 * j + 0.3 * i * j);
    }
  return s;
}

struct Snapshot {
  int degree_u, degree_v, spans_u, spans_v;
  std::vector<std::vector<double>> points;
};

constexpr double SAMPLE_U[] = {0.0, 0.4, 1.5, 2.2, 3.0};
constexpr double SAMPLE_V[] = {0.0, 0.3, 0.75, 1.5};

Snapshot snapshot(SplSurface *s) {
  Snapshot out{s->degree_u, s->degree_v, s->span_count_u, s->span_count_v, {}};
  for (double u : SAMPLE_U)
    for (double v : SAMPLE_V) out.points.push_back(spltest::point(s, u, v));
  return out;
}

void expect_unchanged(const Snapshot &before, SplSurface *s) {
  ASSERT_EQ(s->degree_u, before.degree_u);
  ASSERT_EQ(s->degree_v, before.degree_v);
  ASSERT_EQ(s->span_count_u, before.spans_u);
  ASSERT_EQ(s->span_count_v, before.spans_v);
  Snapshot after = snapshot(s);
  for (size_t i = 0; i < before.points.size(); ++i)
    EXPECT_LT(spltest::dist(before.points[i], after.points[i]), 1e-12) << "sample " << i;
}

struct SwapCase {
  const char *name;
  std::function<void(SplSurface *)> call;
};

void PrintTo(const SwapCase &c, std::ostream *os) { *os << c.name; }

class SwapUnwind : public ::testing::TestWithParam<SwapCase> {
 protected:
  void SetUp() override {
    g_saved_alloc = g_spl_alloc_hook;
    g_spl_alloc_hook = failing_alloc;
  }
  void TearDown() override {
    g_fail_at = -1;
    g_spl_alloc_hook = g_saved_alloc;
  }
};

// The v-direction routines work on the caller's surface with u and v exchanged; an allocation
// failing anywhere in that work must hand the surface back in its own directions, untouched.
TEST_P(SwapUnwind, AFailedAllocationLeavesTheSurfaceAsItWas) {
  const SwapCase &c = GetParam();
  const SurfaceShape shape = lopsided_shape();
  bool failed_once = false;
  for (long k = 0; k < MAX_FAILURE_POINTS; ++k) {
    SCOPED_TRACE(k);
    g_fail_at = -1;
    SplSurface *s = spltest::make_surface(shape);
    Snapshot before = snapshot(s);
    g_allocations = 0;
    g_fail_at = k;
    bool failed = false;
    try {
      c.call(s);
    } catch (const PlatformException &e) {
      failed = true;
      EXPECT_EQ(e.code(), ALLOCATION_FAILED);
    }
    g_fail_at = -1;
    if (failed) {
      failed_once = true;
      expect_unchanged(before, s);
    }
    spl_surf_destroy(&s);
    if (!failed || HasFatalFailure()) break;
  }
  EXPECT_TRUE(failed_once) << "the call made no allocation to fail";
}

INSTANTIATE_TEST_SUITE_P(
    VDirectionRoutines, SwapUnwind,
    ::testing::Values(
        SwapCase{"RaiseDegreeV",
                 [](SplSurface *s) {
                   SplSurface *r = spl_surf_raise_degree_v(s);
                   spl_surf_destroy(&r);
                 }},
        SwapCase{"InsertKnotV", [](SplSurface *s) { spl_surf_insert_knot_v(0.6, 1, s, g_spl_tol_param); }},
        SwapCase{"InsertKnotInV", [](SplSurface *s) { spl_surf_insert_knot(0.6, 2, s, 1, g_spl_tol_param); }},
        SwapCase{"TrimV", [](SplSurface *s) { spl_surf_trim_v(0.3, 1.2, s); }},
        SwapCase{"PatchRaiseDegreeV", [](SplSurface *s) { spl_surf_patch_raise_degree(s, 1); }},
        SwapCase{"RemoveKnotsV", [](SplSurface *s) { spl_surf_remove_knots(s, 1e-6, 2, nullptr); }},
        SwapCase{"MeasureKnotAtCursorV",
                 [](SplSurface *s) { spl_surf_remove_knot_at_cursor(s, 1, -1, 1, nullptr); }}),
    [](const ::testing::TestParamInfo<SwapCase> &info) { return std::string(info.param.name); });

// Appending in v consumes the second surface: the joined one keeps the caller's directions.
TEST(SwapUnwindAppend, AppendInVJoinsAndConsumesTheSecond) {
  SurfaceShape shape = lopsided_shape();
  SplSurface *first = spltest::make_surface(shape);
  SurfaceShape upper = shape;
  for (double &v : upper.vk) v += 1.5;
  // The second's first point row is the first's last one.
  for (int i = 0; i < shape.cols(); ++i)
    for (int j = 0; j < shape.rows(); ++j)
      for (int d = 0; d < 3; ++d) {
        double *p = &upper.points[(i * shape.rows() + j) * 3];
        const double *q = &shape.points[(i * shape.rows() + (shape.rows() - 1)) * 3];
        p[d] = j == 0 ? q[d] : p[d] + (d == 1 ? 2.0 : 0.0);
      }
  SplSurface *second = spltest::make_surface(upper);
  Snapshot low = snapshot(first);
  ASSERT_EQ(spl_surf_meets_v(first, second), 1);
  EXPECT_EQ(first->degree_u, 3);
  spl_surf_append_v(first, &second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(first->degree_u, 3);
  EXPECT_EQ(first->degree_v, 2);
  EXPECT_EQ(first->span_count_u, 3);
  // The junction knot runs to full multiplicity: its repeats count as empty spans.
  EXPECT_EQ(first->span_count_v, 1 + 1 + (shape.dv - 1));
  // The lower half is the first surface as it was.
  Snapshot joined = snapshot(first);
  for (size_t i = 0; i < low.points.size(); ++i)
    EXPECT_LT(spltest::dist(low.points[i], joined.points[i]), 1e-12) << "sample " << i;
  spl_surf_destroy(&first);
}

}  // namespace
