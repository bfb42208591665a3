// Boundary flags of new surfaces: the sides that collapse to a point.

#include <gtest/gtest.h>

#include "spline_test_util.h"
#include "surface_test_util.h"
#include "splinelib/spline_library.h"

namespace {

using namespace spltest;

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
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplSurface *s = c.make();
    ASSERT_NE(s, nullptr);
    // Stale words must be overwritten, not merged.
    s->boundary_flags_u = 3;
    s->boundary_flags_v = 3;
    spl_surf_mark_boundaries(s);
    EXPECT_EQ(s->boundary_flags_u, c.flags_u);
    EXPECT_EQ(s->boundary_flags_v, c.flags_v);
    spl_surf_destroy(&s);
  }
}

TEST(SurfaceBoundaries, NullSurfaceIsIgnored) { spl_surf_mark_boundaries(nullptr); }

}  // namespace
