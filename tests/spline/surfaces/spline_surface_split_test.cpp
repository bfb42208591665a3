/*
 * Checks cutting a surface at a parameter, joining the pieces again and taking out a parameter
 * box. split_u and split_v take the address of a holder: the part below the cut is returned and
 * the holder keeps the part above, so one of them is null when the cut falls on an end. Since the
 * split changes its input, the tests hold on to separate copies as references. Pieces keep the
 * parameters of the whole, so both sides are evaluated at the same u and v.
 */
#include <gtest/gtest.h>

#include "runtime/values/interval.h"
#include "runtime/values/param_box.h"
#include "runtime/settings/tolerance.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"

using namespace splgeom;

namespace {

// Split pieces meet at the cut and reproduce the surface at sampled parameters on both sides.
TEST(SplineSurfaceSplit, PiecesMeetAndReproduce) {
  struct Case {
    const char *name;
    SplineSurfaceData *(*make)();
    bool along_u;
    // Position of the cut within the range: on a range from 0 to 2, 0.37 cuts at 0.74.
    double fraction;
  } cases[] = {
      {"saddle in u", [] { return saddle_holder(); }, true, 0.37},
      {"saddle in v at a knot", [] { return saddle_holder(); }, false, 0.5},
      {"sphere in u", [] { return sphere_holder(); }, true, 0.6},
      {"sphere in v", [] { return sphere_holder(); }, false, 0.3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineSurfaceData *whole = c.make();
    // The split works through this pointer, so it gets a copy and whole stays as the reference.
    SplineSurfaceData *after = SplineSurfaceData::copy(whole);
    Interval ru;
    Interval rv;
    surface_ranges(whole, ru, rv);
    const Interval &r = c.along_u ? ru : rv;
    const double t = r.low + c.fraction * r.length();
    SplineSurfaceData *before =
        c.along_u ? SplineSurfaceData::split_u(&after, t) : SplineSurfaceData::split_v(&after, t);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // One cut opens a closed direction, so even the sphere's piece in v must come back open.
    EXPECT_EQ(c.along_u ? before->closure_u : before->closure_v, CLOSURE_OPEN);
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        const double u = ru.low + ru.length() * i / 8;
        const double v = rv.low + rv.length() * j / 8;
        const double s = c.along_u ? u : v;
        // A sample exactly on the cut is given to the lower piece; the loop below evaluates the
        // cut on both.
        SplineSurfaceData *piece = s <= t ? before : after;
        EXPECT_LT(distance(at(piece, u, v), at(whole, u, v)), 1e-9) << u << " " << v;
      }
    for (int j = 0; j <= 8; ++j) {
      // Runs along the cut edge, in the direction that was not split.
      const double o = (c.along_u ? rv : ru).low + (c.along_u ? rv : ru).length() * j / 8;
      const Point3 a = c.along_u ? at(before, t, o) : at(before, o, t);
      const Point3 b = c.along_u ? at(after, t, o) : at(after, o, t);
      EXPECT_LT(distance(a, b), 1e-12);
    }
    // No shared knots: moving one piece leaves the other alone.
    const Point3 probe = at(after, ru.high, rv.high);
    // This changes the parameters of before. Knots shared with after would shift too, and the
    // probe would land elsewhere.
    SplineSurfaceData::shift_u(5.0, before);
    EXPECT_LT(distance(at(after, ru.high, rv.high), probe), 1e-12);
    SplineSurfaceData::destroy(&before);
    SplineSurfaceData::destroy(&after);
    SplineSurfaceData::destroy(&whole);
  }
}

TEST(SplineSurfaceSplit, AtTheEnds) {
  SplineSurfaceData *h = saddle_holder();
  // Nothing lies below the low end, so the result is null and h keeps the whole surface.
  EXPECT_EQ(SplineSurfaceData::split_u(&h, 0.0), nullptr);
  ASSERT_NE(h, nullptr);
  // At the high end everything lies below the cut: the surface moves to the result and h becomes
  // null, leaving one holder to destroy.
  SplineSurfaceData *all = SplineSurfaceData::split_v(&h, 2.0);
  EXPECT_EQ(h, nullptr);
  ASSERT_NE(all, nullptr);
  SplineSurfaceData::destroy(&all);
  SplineSurfaceData *sphere = sphere_holder();
  Interval rv;
  SplineSurfaceData::v_range(rv, sphere);
  EXPECT_EQ(SplineSurfaceData::split_v(&sphere, rv.low), nullptr);
  ASSERT_NE(sphere, nullptr);
  // A cut at the start of v removes nothing but still fixes the seam there, so the sphere ends up
  // closed and no longer periodic.
  EXPECT_EQ(sphere->closure_v, CLOSURE_CLOSED);
  SplineSurfaceData::destroy(&sphere);
}

TEST(SplineSurfaceSplit, AppendedSurfacesReproduceBothPieces) {
  for (bool along_u : {true, false}) {
    SCOPED_TRACE(along_u);
    SplineSurfaceData *whole = sphere_holder();
    Interval ru;
    Interval rv;
    surface_ranges(whole, ru, rv);
    SplineSurfaceData *second = SplineSurfaceData::copy(whole);
    const double t = along_u ? ru.low + 0.4 * ru.length() : rv.low + 0.7 * rv.length();
    SplineSurfaceData *first =
        along_u ? SplineSurfaceData::split_u(&second, t) : SplineSurfaceData::split_v(&second, t);
    // Appending extends first in place and takes second over, so the references are copied
    // beforehand. Afterwards only joined, which is first itself, is destroyed.
    SplineSurfaceData *a = SplineSurfaceData::copy(first);
    SplineSurfaceData *b = SplineSurfaceData::copy(second);
    SplineSurfaceData *joined = along_u ? SplineSurfaceData::append_u(first, second)
                                        : SplineSurfaceData::append_v(first, second);
    ASSERT_EQ(joined, first);
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        const double u = ru.low + ru.length() * i / 8;
        const double v = rv.low + rv.length() * j / 8;
        SplineSurfaceData *piece = (along_u ? u : v) <= t ? a : b;
        EXPECT_LT(distance(at(joined, u, v), at(piece, u, v)), 1e-9) << u << " " << v;
      }
    // The full turn in v closes again, but only as closed.
    if (!along_u) {
      EXPECT_EQ(joined->closure_v, CLOSURE_CLOSED);
    }
    SplineSurfaceData::destroy(&joined);
    SplineSurfaceData::destroy(&a);
    SplineSurfaceData::destroy(&b);
    SplineSurfaceData::destroy(&whole);
  }
}

TEST(SplineSurfaceSplit, SubsurfaceAcrossThePeriodicSeam) {
  SplineSurfaceData *h = sphere_holder();
  Interval ru;
  Interval rv;
  surface_ranges(h, ru, rv);
  const double T = rv.length();
  // The v interval is half a turn that crosses the seam: on a range from 0 to 10 it would run from
  // 8 to 13.
  const ParamBox box(Interval(ru.low + 0.2 * ru.length(), ru.low + 0.7 * ru.length()),
                     Interval(rv.high - 0.2 * T, rv.high + 0.3 * T));
  SplineSurfaceData *sub = SplineSurfaceData::subsurface(h, &box, 0.0, nullptr);
  ASSERT_NE(sub, nullptr);
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const double u = box.u.low + box.u.length() * i / 6;
      const double v = box.v.low + box.v.length() * j / 6;
      // Past rv.high the sphere itself is evaluated beyond its range, which works because v is
      // periodic; the piece must use the box's parameters unwrapped.
      EXPECT_LT(distance(at(sub, u, v), at(h, u, v)), 1e-9) << u << " " << v;
    }
  // The box lies wholly beyond the u range, which does not wrap, so the answer is null and not a
  // clamped piece.
  const ParamBox missing(Interval(ru.high + 1.0, ru.high + 2.0), rv);
  EXPECT_EQ(SplineSurfaceData::subsurface(h, &missing, 0.0, nullptr), nullptr);
  SplineSurfaceData::destroy(&sub);
  SplineSurfaceData::destroy(&h);
}

}  // namespace
