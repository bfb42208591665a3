// The queries on an n-sided patch's polygonal domain and the boundary services of its adaptor.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "pointeval/patch/nsided_patch.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/messages/message_codes.h"
#include "tests/support/raised_code.h"

namespace {

using nsided_fixture::gon_corner;
using nsided_fixture::gon_depth;
using nsided_fixture::skew_line_patch;
using nsided_fixture::skew_polygon;

constexpr double PI = std::numbers::pi;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Straight sides round a skew polygon; for n = 4, whose opposite sides are parallel, the
// planar square.
std::unique_ptr<NSidedPatch> patch_of(int n) {
  return n == 4 ? nsided_fixture::planar_square() : skew_line_patch(skew_polygon(n));
}

TEST(NSidedPatchDomainTest, RangesBoundTheCorners) {
  for (int n = 3; n <= 9; ++n) {
    SCOPED_TRACE(n);
    std::unique_ptr<NSidedPatch> patch = patch_of(n);
    // Uniting one-point intervals leaves the smallest and largest corner coordinates, which relies
    // on a default Interval holding nothing. If it started at [0, 0], the bounds would merely be
    // stretched to take in 0.
    Interval u_expected, v_expected;
    for (int k = 0; k < n; ++k) {
      const Param2 c = gon_corner(n, k);
      u_expected.unite(Interval(c.u, c.u));
      v_expected.unite(Interval(c.v, c.v));
    }
    ParamBox box;
    patch->param_box(&box);
    EXPECT_NEAR(box.u.low, u_expected.low, 1e-12);
    EXPECT_NEAR(box.u.high, u_expected.high, 1e-12);
    EXPECT_NEAR(box.v.low, v_expected.low, 1e-12);
    EXPECT_NEAR(box.v.high, v_expected.high, 1e-12);
  }
  // Checks the triangle against fixed numbers instead of the fixture's corners. Its sides touch
  // the unit circle and side 0 lies on u = 1, so half a side is tan 60° = sqrt(3) long and the
  // opposite corner is at u = -2.
  std::unique_ptr<NSidedPatch> triangle = patch_of(3);
  Interval u, v;
  triangle->u_range(&u);
  triangle->v_range(&v);
  EXPECT_NEAR(u.low, -2.0, 1e-12);
  EXPECT_NEAR(v.high, std::sqrt(3.0), 1e-12);
}

// A line that misses the polygon is expected to give an empty span, written as low 1 and high 0,
// so low > high is the sign of a miss. A line through a single corner gives a span of zero length
// instead, and a line running along a side gives that whole side.
TEST(NSidedPatchDomainTest, SpanEdgeCases) {
  std::unique_ptr<NSidedPatch> square = patch_of(4);
  std::unique_ptr<NSidedPatch> triangle = patch_of(3);
  const struct {
    const char *name;
    // Borrowed from the unique_ptrs above, which must outlive the table.
    const NSidedPatch *patch;
    bool along_u;  // u_span_at (a line of constant v), else v_span_at
    double at;
    double low, high;
  } cases[] = {
      {"square, u extent on its top side", square.get(), true, 1.0, -1.0, 1.0},
      {"square, v extent on side 0", square.get(), false, 1.0, -1.0, 1.0},
      {"square, v extent through the centre", square.get(), false, 0.0, -1.0, 1.0},
      {"square, u extent through the centre", square.get(), true, 0.0, -1.0, 1.0},
      {"triangle, v extent at the left corner", triangle.get(), false, -2.0, 0.0, 0.0},
      {"triangle, v extent beyond side 0", triangle.get(), false, 1.5, 1.0, 0.0},
      {"triangle, u extent through the centre", triangle.get(), true, 0.0, -2.0, 1.0},
      {"triangle, u extent above the top corner", triangle.get(), true, 2.0, 1.0, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Interval span;
    if (c.along_u)
      c.patch->u_span_at(&span, c.at);
    else
      c.patch->v_span_at(&span, c.at);
    EXPECT_NEAR(span.low, c.low, 1e-12);
    EXPECT_NEAR(span.high, c.high, 1e-12);
  }
}

TEST(NSidedPatchDomainTest, SpansMatchTheHalfPlanes) {
  // The extent along a line, found independently by bisecting the depth function from a point
  // known to be inside.
  const auto edge = [](int n, Param2 inside, Param2 outside) {
    // Each pass halves the bracket and keeps one end inside and the other outside, so it closes on
    // the single crossing of a convex outline. A bracket 3 wide is below 1e-15 after 52 halvings
    // (3 / 2^52 is about 7e-16), so 200 passes leave a wide margin. A midpoint exactly on a side
    // has depth 0 and counts as inside.
    for (int i = 0; i < 200; ++i) {
      const Param2 mid((inside.u + outside.u) / 2, (inside.v + outside.v) / 2);
      (gon_depth(n, mid) >= 0.0 ? inside : outside) = mid;
    }
    return inside;
  };
  for (int n : {5, 6, 7}) {
    std::unique_ptr<NSidedPatch> patch = patch_of(n);
    // The values stay within (-1, 1), so (x, 0) and (0, x) lie in the inscribed unit circle and
    // are valid inside ends for the bisection. The outside ends at distance 3 or more are beyond
    // the farthest corner, which for n = 5 is at 1 / cos 36°, about 1.236.
    for (double x : {-0.83, -0.4, 0.05, 0.37, 0.91}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " at " << x);
      Interval v_span, u_span;
      patch->v_span_at(&v_span, x);
      patch->u_span_at(&u_span, x);
      EXPECT_NEAR(v_span.high, edge(n, Param2(x, 0), Param2(x, 3)).v, 1e-12);
      EXPECT_NEAR(v_span.low, edge(n, Param2(x, 0), Param2(x, -3)).v, 1e-12);
      EXPECT_NEAR(u_span.high, edge(n, Param2(0, x), Param2(3, x)).u, 1e-12);
      EXPECT_NEAR(u_span.low, edge(n, Param2(0, x), Param2(-3, x)).u, 1e-12);
    }
  }
}

// For a side that crosses the line of constant u, the result is the v of the crossing and the
// fraction along the side. Side 1 runs from u = 1 to u = -1, so u = 0.5 gives (1 - 0.5) / 2 =
// 0.25. Half a tolerance past an end still meets the side, with the fraction clamped to 0 or 1,
// while ten tolerances past does not.
TEST(NSidedPatchDomainTest, SideFractionsClampWithinTolerance) {
  std::unique_ptr<NSidedPatch> square = patch_of(4);
  const double tol = g_direction_tolerance;
  // Side 1 runs from (1, 1) to (-1, 1); side 0 is the segment u = 1.
  const struct {
    const char *name;
    int side;
    double u;
    int met;
    double v, fraction;
  } cases[] = {
      {"inside side 1", 1, 0.5, 1, 1.0, 0.25},
      {"just beyond side 1's start", 1, 1.0 + tol / 2, 1, 1.0, 0.0},
      {"just beyond side 1's end", 1, -1.0 - tol / 2, 1, 1.0, 1.0},
      {"beyond side 1", 1, 1.0 + 10 * tol, 0, 0, 0},
      {"on side 0", 0, 1.0, 1, g_unset_double, -7.0},
      {"off side 0", 0, 0.5, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The start values show what a call leaves alone. Side 0 lies along the line of constant u, so
    // no single v can be given: v becomes g_unset_double and the fraction must still be -7, the
    // value the table lists for that case.
    double v = -5.0, fraction = -7.0;
    EXPECT_EQ(square->side_fraction(c.side, c.u, &v, &fraction), c.met);
    // Without a meeting the outputs carry no promise, so they are not compared.
    if (c.met == 0) continue;
    // The unset marker is a sentinel and has to match exactly; a computed v is allowed rounding
    // error.
    if (c.v == g_unset_double)
      EXPECT_EQ(v, c.v);
    else
      EXPECT_NEAR(v, c.v, 1e-15);
    // A clamped fraction is exact.
    if (c.fraction == 0.0 || c.fraction == 1.0)
      EXPECT_EQ(fraction, c.fraction);
    else
      EXPECT_NEAR(fraction, c.fraction, 1e-15);
  }
}

TEST(NSidedPatchDomainTest, ContainmentMatchesTheHalfPlanes) {
  for (int n = 3; n <= 8; ++n) {
    SCOPED_TRACE(n);
    std::unique_ptr<NSidedPatch> patch = patch_of(n);
    int checked = 0;
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j) {
        // The grid covers u from -2.3 to 1.3 and v from -2.2 to 2.2, a little more than the
        // triangle, whose corners reach u = -2 and v = ±1.732. The polygons with more sides are
        // smaller, so both answers occur for them too.
        const Param2 p(-2.3 + 3.6 * i / 39.0, -2.2 + 4.4 * j / 39.0);
        const double depth = gon_depth(n, p);
        // Points this close to a side are left out because domain_contains accepts a small
        // tolerance beyond the side, where the sign of the depth already says outside.
        if (std::fabs(depth) < 1e-6) continue;
        ++checked;
        ASSERT_EQ(patch->domain_contains(p), depth > 0.0 ? 1 : 0) << p.u << ", " << p.v;
      }
    // Of the 1600 grid points more than 1000 must have been compared, so the skip above cannot
    // quietly empty the test.
    EXPECT_GT(checked, 1000);
  }
  // The square is [-1, 1] in both directions with its corners at distance sqrt(2). Half a
  // tolerance beyond side 0 is accepted at v = 0.5, yet the same excess in both coordinates at a
  // corner is refused, because it puts the point about 0.71 tol outside the circumscribed circle.
  std::unique_ptr<NSidedPatch> square = patch_of(4);
  const double tol = g_direction_tolerance;
  const struct {
    const char *name;
    Param2 p;
    int inside;
  } cases[] = {
      {"inside the inscribed circle", {0.99, 0}, 1},
      {"within tol beyond side 0", {1 + 0.5 * tol, 0.5}, 1},
      {"beyond the u range", {1 + 3 * tol, 0.5}, 0},
      {"beyond the circumscribed circle at a corner", {1 + 0.5 * tol, 1 + 0.5 * tol}, 0},
      {"a coordinate that is not a number", {NaN, 0}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(square->domain_contains(c.p), c.inside);
  }
}

TEST(NSidedPatchDomainTest, SectorsFollowThePolarAngle) {
  std::unique_ptr<NSidedPatch> hexagon = patch_of(6);
  // The radius plays no part in the expected sector; only the direction does.
  const auto at_angle = [](double degrees) {
    return Param2(0.7 * std::cos(degrees * PI / 180), 0.7 * std::sin(degrees * PI / 180));
  };
  EXPECT_EQ(hexagon->sector_of(Param2(0, 0)), 0);
  EXPECT_EQ(hexagon->sector_of(at_angle(60)), 1);
  // Exactly in the direction of a corner: the sector that starts there in the upper half.
  EXPECT_EQ(hexagon->sector_of(Param2(0, 0.7)), 2);
  // Corner 5 is at 270 degrees, between the normals of side 4 at 240 and side 5 at 300 degrees.
  EXPECT_EQ(hexagon->sector_of(Param2(0, -0.7)), 5);
  // Without a usable angle there is no sector, so callers have to check for -1 before using the
  // result as a side index.
  EXPECT_EQ(hexagon->sector_of(Param2(NaN, 0.3)), -1);
  EXPECT_EQ(hexagon->sector_of(Param2(0.3, NaN)), -1);
  EXPECT_EQ(hexagon->sector_of(Param2(INFINITY, 0.0)), -1);
  // Away from the corners' directions the sector is the side whose normal is nearest.
  for (int n = 3; n <= 9; ++n) {
    std::unique_ptr<NSidedPatch> patch = patch_of(n);
    for (int k = 0; k < n; ++k)
      for (double offset : {-0.8, -0.3, 0.0, 0.45, 0.9}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " side " << k << " offset " << offset);
        // The normal of side k points at 2k * PI / n and the corners next to it are at offsets -1
        // and 1, so offsets from -0.8 to 0.9 stay within the sector. For n = 6, k = 1 and offset
        // 0.9 the angle is 87 degrees, just short of the corner at 90.
        const double angle = (2 * k + offset) * PI / n;
        EXPECT_EQ(patch->sector_of(Param2(1.3 * std::cos(angle), 1.3 * std::sin(angle))), k);
      }
  }
}

// A point within the unit circle is inside whatever its direction, and comes back with side -1
// rather than a sector. Beyond the circle the side is reported even if the point did not move:
// (0.98, 0.3) is at distance 1.025 but still has u < 1, so it stays and gets side 0.
TEST(NSidedPatchDomainTest, ClampingMovesOutsidePointsOntoTheirSide) {
  std::unique_ptr<NSidedPatch> pentagon = patch_of(5);
  const struct {
    const char *name;
    Param2 p;
    int moved, side;
    Param2 out;
  } cases[] = {
      {"inside the unit circle", {0.3, -0.6}, 0, -1, {0.3, -0.6}},
      {"far out along u", {25.0, 0.0}, 1, 0, {1.0, 0.0}},
      {"inside the polygon beyond the circle", {0.98, 0.3}, 0, 0, {0.98, 0.3}},
      {"beyond the corner at 36 degrees", {3.0, 3.0 * std::tan(PI / 5)}, 1, 0, gon_corner(5, 1)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Param2 out;
    // Starts at a value that is no side of a pentagon, so that an output left unwritten shows up.
    int side = 7;
    EXPECT_EQ(pentagon->clamp_to_domain(c.p, &out, &side), c.moved);
    EXPECT_EQ(side, c.side);
    EXPECT_NEAR(out.u, c.out.u, 1e-12);
    EXPECT_NEAR(out.v, c.out.v, 1e-12);
  }
  Param2 out;
  int side = 7;
  // A result of 0 means only that the point was not moved, not that it is inside: a NaN coordinate
  // also gives 0 and is passed through to the output. Side -1 does not tell the cases apart
  // either, as points in the unit circle have it too.
  EXPECT_EQ(pentagon->clamp_to_domain(Param2(NaN, 2.0), &out, &side), 0);
  EXPECT_EQ(side, -1);
  EXPECT_TRUE(std::isnan(out.u));
}

TEST(NSidedPatchDomainTest, SideCoordinatesInvertPointsOnSides) {
  for (int n : {3, 5, 8}) {
    std::unique_ptr<NSidedPatch> patch = patch_of(n);
    for (int a = 0; a < n; ++a)
      for (double t : {0.0, 0.2, 0.5, 1.0}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " side " << a << " t " << t);
        Param2 p;
        // The parameter runs linearly from corner a at t = 0 to corner a + 1 at t = 1, and
        // side_coordinate has to give it back. For the last side, corner n is corner 0 again.
        patch->point_on_side(&p, t, a);
        const Param2 c0 = gon_corner(n, a), c1 = gon_corner(n, a + 1);
        EXPECT_NEAR(p.u, c0.u + t * (c1.u - c0.u), 1e-12);
        EXPECT_NEAR(p.v, c0.v + t * (c1.v - c0.v), 1e-12);
        EXPECT_NEAR(patch->side_coordinate(p, a), t, 1e-12);
      }
  }
}

TEST(NSidedPatchDomainTest, PatchesWithoutTheirSidesRefuseQueries) {
  NSidedPatch two(2);  // refused: no sides at all
  NSidedPatch five(5);  // its sides not set
  // At distance 1.204 the point lies between the pentagon's inscribed circle of radius 1 and its
  // circumscribed one of radius 1.236, so a shortcut for points within the unit circle does not
  // apply to it.
  const Param2 p(1.2, 0.1);
  // Both patches must raise the same code from every query below, rather than return an answer for
  // a polygon whose sides are not there.
  for (NSidedPatch *patch : {&two, &five}) {
    SCOPED_TRACE(patch->n_sides);
    Interval span;
    Param2 out;
    int side = 0, first = 0, second = 0;
    EXPECT_EQ(raised_code([&] { patch->domain_contains(p); }), MSG_PATCH_EVALUATION_FAILED);
    EXPECT_EQ(raised_code([&] { patch->v_span_at(&span, 0.5); }), MSG_PATCH_EVALUATION_FAILED);
    EXPECT_EQ(raised_code([&] { patch->clamp_to_domain(p, &out, &side); }),
              MSG_PATCH_EVALUATION_FAILED);
    EXPECT_EQ(raised_code([&] {
                patch->locate_on_boundary(p, Vector3(1, 0, 0), Vector3(0, 1, 0), 0.1, &first,
                                          &second, nullptr, nullptr);
              }),
              MSG_PATCH_EVALUATION_FAILED);
    const Point3 x(0, 0, 1);
    EXPECT_EQ(raised_code([&] { patch->param_of_point(&out, &x, nullptr); }),
              MSG_PATCH_EVALUATION_FAILED);
  }
}

// --- boundary location ---------------------------------------------------------------------

// The vector from p to its nearest point on side a of the n-gon.
ParamVec2 to_side(int n, int a, const Param2 &p) {
  const Param2 c0 = gon_corner(n, a), c1 = gon_corner(n, a + 1);
  const double eu = c1.u - c0.u, ev = c1.v - c0.v;
  // The foot of the perpendicular as a fraction of the side, clamped to [0, 1] so that a foot
  // beyond an end becomes that corner. For the pentagon's side 0 and p = (0.2, 0), s is 0.5 and
  // the vector is (0.8, 0).
  const double s = std::fmin(1.0, std::fmax(0.0, ((p.u - c0.u) * eu + (p.v - c0.v) * ev) /
                                                     (eu * eu + ev * ev)));
  return ParamVec2(c0.u + s * eu - p.u, c0.v + s * ev - p.v);
}

// A point on one side gives count 1 and second -1; a corner gives 2, with the side that starts
// there first and the one that ends there second. The offsets are filled in even for a count of 0,
// towards the sector's side and the nearer of its neighbours. At the middle of a side, where both
// neighbours are equally near, the previous one is taken: 0 for side 1 and 4 for side 0.
TEST(NSidedPatchBoundaryTest, LocatesSidesAndCorners) {
  std::unique_ptr<NSidedPatch> pentagon = patch_of(5);
  // Unit partials, so that the space distance is the parameter distance.
  const Vector3 Su(1, 0, 0), Sv(0, 1, 0);
  const double tol = 1e-3;
  const Param2 c1 = gon_corner(5, 1), c2 = gon_corner(5, 2);
  const Param2 mid1((c1.u + c2.u) / 2, (c1.v + c2.v) / 2);
  const struct {
    const char *name;
    Param2 p;
    int count, first, second;
    int sector, neighbour;  // the sides whose feet the offsets point to
  } cases[] = {
      {"middle of side 1", mid1, 1, 1, -1, 1, 0},
      {"corner 1, the start of side 1", c1, 2, 1, 0, 1, 0},
      {"three quarters along side 1", {0.25 * c1.u + 0.75 * c2.u, 0.25 * c1.v + 0.75 * c2.v},
       1, 1, -1, 1, 2},
      {"a hair outside side 0", {1 + tol / 2, 0}, 1, 0, -1, 0, 4},
      {"inner point", {0.2, 0}, 0, -1, -1, 0, 4},
      {"exactly tol inside side 0", {1 - tol, 0}, 0, -1, -1, 0, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // 9 is neither a side of the pentagon nor the -1 for no side, so both outputs must be written
    // by the call, also when the count is 0.
    int first = 9, second = 9;
    ParamVec2 offset1(9, 9), offset2(9, 9);
    EXPECT_EQ(pentagon->locate_on_boundary(c.p, Su, Sv, tol, &first, &second, &offset1, &offset2),
              c.count);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    const ParamVec2 expected1 = to_side(5, c.sector, c.p), expected2 = to_side(5, c.neighbour, c.p);
    EXPECT_NEAR(offset1.du, expected1.du, 1e-12);
    EXPECT_NEAR(offset1.dv, expected1.dv, 1e-12);
    EXPECT_NEAR(offset2.du, expected2.du, 1e-12);
    EXPECT_NEAR(offset2.dv, expected2.dv, 1e-12);
    // Without offsets the sides are the same.
    int first_alone = 9, second_alone = 9;
    pentagon->locate_on_boundary(c.p, Su, Sv, tol, &first_alone, &second_alone, nullptr, nullptr);
    EXPECT_EQ(first_alone, c.first);
    EXPECT_EQ(second_alone, c.second);
  }
}

TEST(NSidedPatchBoundaryTest, SpaceToleranceScalesWithThePartials) {
  std::unique_ptr<NSidedPatch> square = patch_of(4);
  // With unit partials the offset is 1e-3 in space, within the tolerance of 2e-3. With partials of
  // length 4 it becomes 4e-3, and the same point is no longer on the side.
  const Param2 p(1 - 1e-3, 0.0);  // 1e-3 inside side 0 in the domain
  int first = 9, second = 9;
  // Long partials make the same parameter offset a longer space distance.
  EXPECT_EQ(square->locate_on_boundary(p, Vector3(1, 0, 0), Vector3(0, 1, 0), 2e-3, &first, &second,
                                       nullptr, nullptr),
            1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(square->locate_on_boundary(p, Vector3(4, 0, 0), Vector3(0, 4, 0), 2e-3, &first, &second,
                                       nullptr, nullptr),
            0);
  // The variable held 0 from the call before, so -1 shows that a miss resets the side.
  EXPECT_EQ(first, -1);
}

// The sides are still reset to -1, but unlike for a finite inner point the offsets are left as
// they were, so a caller must not read them after such a call.
TEST(NSidedPatchBoundaryTest, NonFiniteParametersLieOnNoSide) {
  std::unique_ptr<NSidedPatch> square = patch_of(4);
  for (const Param2 &p : {Param2(NaN, 0.0), Param2(0.0, NaN), Param2(-INFINITY, 1.0)}) {
    int first = 9, second = 9;
    ParamVec2 offset1(5, 5), offset2(6, 6);
    EXPECT_EQ(square->locate_on_boundary(p, Vector3(1, 0, 0), Vector3(0, 1, 0), 1.0, &first,
                                         &second, &offset1, &offset2),
              0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(offset1.du, 5.0);
    EXPECT_EQ(offset2.dv, 6.0);
  }
}

// --- the patch's adaptor ---------------------------------------------------------------------

TEST(NSidedPatchAdaptorTest, AdaptorListsTheSidesAndTestsTheDomain) {
  for (int n : {3, 5, 6}) {
    SCOPED_TRACE(n);
    const std::vector<Point3> polygon = skew_polygon(n);
    // The patch is handed over as a raw pointer and later reached again through implementation().
    // The adaptor is built on the surface's address; being declared after it, it is destroyed
    // first.
    SplineSurfaceDef surface(skew_line_patch(polygon).release());
    ASSERT_EQ(surface_is_patch(&surface), 1);
    std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&surface, nullptr));
    ASSERT_NE(dynamic_cast<PatchSurfaceAdaptor *>(adaptor.get()), nullptr);
    // Fatal on a mismatch, since the loop below asks for boundaries 0 to n - 1.
    ASSERT_EQ(adaptor->boundary_count(), n);
    NSidedPatch *patch = dynamic_cast<NSidedPatch *>(surface.implementation());
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      LinearParamMap *side = adaptor->boundary(i);
      ASSERT_NE(side, nullptr);
      const Param2 start = gon_corner(n, i), end = gon_corner(n, i + 1);
      EXPECT_NEAR(side->start.u, start.u, 1e-12);
      EXPECT_NEAR(side->start.v, start.v, 1e-12);
      EXPECT_NEAR(side->end.u, end.u, 1e-12);
      EXPECT_NEAR(side->end.v, end.v, 1e-12);
      // The side curve runs from the patch's image of the start corner to that of the end.
      ASSERT_NE(side->curve->curve, nullptr);
      Point3 a, b;
      side->curve->curve->position_at(&a, side->curve->range.low);
      side->curve->curve->position_at(&b, side->curve->range.high);
      EXPECT_LT(nsided_fixture::separation(a, polygon[i]), 1e-12);
      EXPECT_LT(nsided_fixture::separation(b, polygon[(i + 1) % n]), 1e-12);
    }
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) {
        // The grid runs from -2.1 to 1.1 in u and from -2 to 2 in v, so it has points on both
        // sides of the outline for these n.
        const Param2 uv(-2.1 + 3.2 * i / 11.0, -2.0 + 4.0 * j / 11.0);
        SurfacePoint point(adaptor.get(), uv);
        const int inside = patch->domain_contains(uv);
        int first = -1, second = -1;
        // On a boundary a point is neither strictly inside nor outside, so the two answers below
        // need not be complementary there. Elsewhere exactly one must hold, in agreement with the
        // patch's own containment test.
        if (adaptor->boundary_of_point(&first, &second, &point, g_resolution) != 0) continue;
        EXPECT_EQ(adaptor->is_strictly_inside(&point, g_resolution), inside) << uv.u << " " << uv.v;
        EXPECT_EQ(adaptor->is_outside(&point, g_resolution), 1 - inside) << uv.u << " " << uv.v;
      }
  }
}

TEST(NSidedPatchAdaptorTest, PointsOnAPatchWithoutSplineReachThirdDerivatives) {
  // Without an approximating spline the third derivatives are zero and the rest is the patch's.
  SplineSurfaceDef surface(skew_line_patch(skew_polygon(5)).release());
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&surface, nullptr));
  const Param2 uv(0.3, -0.2);
  SurfacePoint point(adaptor.get(), uv);
  point.evaluate(3);
  Point3 p;
  Vector3 d1[2], d2[3];
  // The second derivatives come in the order uu, uv, vv, so d2[1] is the mixed one compared with
  // Suv.
  surface.evaluate(&uv, &p, d1, d2);
  EXPECT_LT(nsided_fixture::separation(point.position, p), 1e-15);
  EXPECT_LT(nsided_fixture::norm(nsided_fixture::sub(point.Suv, d2[1])), 1e-15);
  // There are four third derivatives, uuu to vvv, and they are compared exactly because they are
  // set to zero rather than computed.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(nsided_fixture::norm(point.third[k]), 0.0);
}

}  // namespace
