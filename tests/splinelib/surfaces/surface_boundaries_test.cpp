// Boundary flags of new surfaces: the sides that collapse to a point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "tests/splinelib/spline_test_util.h"
#include "tests/splinelib/surfaces/surface_test_util.h"
#include "splinelib/spline_library.h"

namespace {

using namespace spltest;

// A biquadratic net over [0, 1]^2, point (i, j) from the column and row index.
SplSurface *net_surface(void (*point)(int i, int j, double *out)) {
  SurfaceShape shape;
  shape.du = shape.dv = 2;
  shape.uk = {0.0, 1.0};
  shape.vk = {0.0, 1.0};
  for (int i = 0; i < shape.cols(); ++i)
    for (int j = 0; j < shape.rows(); ++j) {
      double p[3];
      point(i, j, p);
      shape.points.insert(shape.points.end(), p, p + 3);
    }
  return make_surface(shape);
}

TEST(SurfaceBoundaries, CollapsedSidesAreMarked) {
  struct Case {
    const char *name;
    SplSurface *(*make)();
    int flags_u;
    int flags_v;
  };
  const Case cases[] = {
      // The octant's first point column is the pole.
      {"sphere octant", [] { return sphere_octant(2.0); }, 1, 0},
      {"wavy patch", [] { return make_surface(wavy_shape(2, 3, 0.4)); }, 0, 0},
      // The swapped octant has its pole on the v start side.
      {"swapped octant",
       [] {
         SplSurface *s = sphere_octant(1.0);
         spl_surf_swap_uv(s);
         return s;
       },
       0, 1},
      // A spindle: the first and the last point columns are its two tips.
      {"spindle",
       [] {
         return net_surface([](int i, int j, double *p) {
           const double angle = 0.25 * std::numbers::pi * j;
           p[0] = i == 1 ? std::cos(angle) : 0.0;
           p[1] = i == 1 ? std::sin(angle) : 0.0;
           p[2] = i;
         });
       },
       3, 0},
      // A cone whose apex is the last point row.
      {"cone apex at the v end",
       [] {
         return net_surface([](int i, int j, double *p) {
           p[0] = j == 2 ? 0.0 : i;
           p[1] = j == 2 ? 0.0 : j;
           p[2] = j == 2 ? 2.0 : 0.0;
         });
       },
       0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplSurface *s = c.make();
    ASSERT_NE(s, nullptr);
    // Stale words must be overwritten, not merged: every bit starts the other way.
    s->boundary_flags_u = 3 - c.flags_u;
    s->boundary_flags_v = 3 - c.flags_v;
    spl_surf_mark_boundaries(s);
    EXPECT_EQ(s->boundary_flags_u, c.flags_u);
    EXPECT_EQ(s->boundary_flags_v, c.flags_v);
    spl_surf_destroy(&s);
  }
}

int g_reports = 0;
int g_allocations = 0;

TEST(SurfaceBoundaries, NullSurfaceIsIgnored) {
  // Ignored, not refused: nothing reported and nothing allocated.
  g_reports = g_allocations = 0;
  const SplErrorHook saved_error = g_spl_error_hook;
  const SplAllocHook saved_alloc = g_spl_alloc_hook;
  g_spl_error_hook = [](int, int) { ++g_reports; };
  g_spl_alloc_hook = [](int bytes) -> void * {
    ++g_allocations;
    return std::malloc(static_cast<size_t>(bytes > 0 ? bytes : 1));
  };
  spl_surf_mark_boundaries(nullptr);
  g_spl_error_hook = saved_error;
  g_spl_alloc_hook = saved_alloc;
  EXPECT_EQ(g_reports, 0);
  EXPECT_EQ(g_allocations, 0);
}

}  // namespace
