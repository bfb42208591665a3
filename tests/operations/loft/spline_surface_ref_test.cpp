/*
 * Checks a counted reference to a B-spline surface against a small net whose points come from a
 * formula. A separate evaluator gives the expected surface points; the surface is read back, split
 * into strips and turned into side sections, which are compared with that evaluator, the net or
 * the kernel's own derivatives. Other cases follow who owns the surface data as references are
 * copied, wrapped and stored in arrays. Sides are numbered around the boundary: 0 at the v start,
 * 1 at the u end, 2 at the v end and 3 at the u start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operations/loft/spline_surface_ref.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/containers/knot_array.h"
#include "runtime/values/param2.h"
#include "operations/loft/loft_section.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/operations/loft/loft_section_checks.h"

namespace {

GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

// A bicubic-by-quadratic net on [0, 1] x [0, 2]: u knots 0(3) 0.25 0.5 1(3), v knots 0(2) 1 2(2)
// in the flat convention (the clamped vector without its outer knots).
constexpr int DEG_U = 3, DEG_V = 2, COUNT_U = 6, COUNT_V = 4;
// A flat vector has count + degree - 1 entries: 6 + 3 - 1 = 8 in u and 4 + 2 - 1 = 5 in v.
// Changing a degree or count means changing these too.
const std::vector<double> U_FLAT = {0, 0, 0, 0.25, 0.5, 1, 1, 1};
const std::vector<double> V_FLAT = {0, 0, 1, 2, 2};

// The two indices enter differently and z is curved, so swapped directions or a misplaced row show
// up as wrong points.
Point3 net_point(int i, int j) { return Point3(i, j + 0.3 * i, std::sin(i + 2.0 * j)); }

KnotArray knots_of(const std::vector<double> &flat) {
  KnotArray k(5, 0);
  for (double x : flat) k.add_knot(x);
  return k;
}

SplineSurfaceRef make_surface() {
  GenericArray rows(COUNT_U, &g_generic_array_type, 0);
  for (int i = 0; i < COUNT_U; ++i) {
    GenericArray row;
    homogeneous_point_array(row, COUNT_V, COUNT_V);
    for (int j = 0; j < COUNT_V; ++j) *homogeneous_array_point(row, j) = HomogeneousPoint(net_point(i, j), 0.0);
    rows.append(&row);
  }
  SplineNetInit record{DEG_U, DEG_V, 0, rows, knots_of(U_FLAT), knots_of(V_FLAT), 0, 0};
  SplineSurfaceRef ref;
  EXPECT_TRUE(ref.from_net(record));
  return ref;
}

// De Boor on a full clamped vector, written apart from the kernel's evaluators.
std::vector<double> basis_weights(const std::vector<double> &flat, int p, int n, double t) {
  // Gets the n basis values by running De Boor once per basis function on coefficients that are 1
  // at k and 0 elsewhere; the value of that curve at t is the basis function itself.
  std::vector<double> u = flat;
  u.insert(u.begin(), u.front());
  u.push_back(u.back());
  std::vector<double> out(n, 0.0);
  for (int k = 0; k < n; ++k) {
    std::vector<double> d(n, 0.0);
    d[k] = 1.0;
    // Stopping at n - 1 keeps the end of the range in the last non-empty span. In u, t = 0.5 moves
    // from span 3 to span 5, which is [0.5, 1], and t = 1 ends in that same span.
    int span = p;
    while (span < n - 1 && t >= u[span + 1]) ++span;
    std::vector<double> c(p + 1);
    for (int j = 0; j <= p; ++j) c[j] = d[span - p + j];
    for (int level = 1; level <= p; ++level)
      for (int j = p; j >= level; --j) {
        // j runs downwards so that c[j - 1] still belongs to the level before.
        const int i = span - p + j;
        // u[i] is at or before the span's start and the other knot at or after its end, so the
        // divisor is positive even beside repeated knots.
        const double a = (t - u[i]) / (u[i + p + 1 - level] - u[i]);
        c[j] = (1 - a) * c[j - 1] + a * c[j];
      }
    out[k] = c[p];
  }
  return out;
}

Point3 reference_point(double u, double v) {
  std::vector<double> bu = basis_weights(U_FLAT, DEG_U, COUNT_U, u);
  std::vector<double> bv = basis_weights(V_FLAT, DEG_V, COUNT_V, v);
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < COUNT_U; ++i)
    for (int j = 0; j < COUNT_V; ++j) {
      const Point3 p = net_point(i, j);
      x += bu[i] * bv[j] * p.x;
      y += bu[i] * bv[j] * p.y;
      z += bu[i] * bv[j] * p.z;
    }
  return Point3(x, y, z);
}

double distance(const HomogeneousPoint &a, const Point3 &b) {
  return std::sqrt((a.x() - b.x) * (a.x() - b.x) + (a.y() - b.y) * (a.y() - b.y) + (a.z() - b.z) * (a.z() - b.z));
}

TEST(SplineSurfaceRef, NetKnotsCornersAndPointsMatchTheNetItWasBuiltFrom) {
  SplineSurfaceRef ref = make_surface();
  ASSERT_TRUE(ref.is_filled());
  EXPECT_EQ(ref.count_u(), COUNT_U);
  EXPECT_EQ(ref.count_v(), COUNT_V);
  for (int i = 0; i < static_cast<int>(U_FLAT.size()); ++i) EXPECT_DOUBLE_EQ(ref.knot_u(i), U_FLAT[i]);
  for (int j = 0; j < static_cast<int>(V_FLAT.size()); ++j) EXPECT_DOUBLE_EQ(ref.knot_v(j), V_FLAT[j]);
  KnotArray k;
  // knots_u groups what knot_u lists one by one: the eight flat entries become 0, 0.25, 0.5 and 1,
  // so index 3 is the end knot.
  ref.knots_u(k);
  ASSERT_EQ(k.count(), 4);
  EXPECT_EQ(*k.multiplicity(0), 3);
  EXPECT_EQ(*k.multiplicity(3), 3);
  GenericArray net;
  ref.control_net(net);
  ASSERT_EQ(net.count(), COUNT_U);
  for (int i = 0; i < COUNT_U; ++i)
    for (int j = 0; j < COUNT_V; ++j) EXPECT_LT(distance(*homogeneous_array_point(*row_at(net, i), j), net_point(i, j)), 1e-14);
  GenericArray corners;
  ref.corner_params(corners);
  // The corners run around the boundary, so corner 0 has both low parameters and corner 2 both
  // high ones, which the strip test relies on.
  const double expected[4][2] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_DOUBLE_EQ(homogeneous_array_point(corners, c)->x(), expected[c][0]);
    EXPECT_DOUBLE_EQ(homogeneous_array_point(corners, c)->y(), expected[c][1]);
  }
  for (int a = 0; a <= 20; ++a)
    for (int b = 0; b <= 20; ++b) {
      // The grid hits the inner knots themselves, for instance u = 0.25 at a = 5 and v = 1 at b =
      // 10, and both ends of each range.
      const double u = a / 20.0, v = b / 10.0;
      EXPECT_LT(distance(ref.point_at(HomogeneousPoint(2, {u, v})), reference_point(u, v)), 1e-12);
    }
}

TEST(SplineSurfaceRef, OwnershipFollowsSharingWrappingAndHandingOut) {
  SplineSurfaceRef ref = make_surface();
  {
    SplineSurfaceRef copy(ref);
    EXPECT_EQ(ref.use_count(), 2);
  }
  EXPECT_EQ(ref.use_count(), 1);
  SplineSurfaceData *taken = nullptr;
  {
    SplineSurfaceRef copy(ref);
    // The data has to be taken before the last reference goes. It is still shared at this point,
    // so the handover must hold for both references and neither release may destroy it.
    taken = copy.take_data();
    ref.release();
  }
  // Handed out through one copy: the last release left it to its new owner.
  Point3 p;
  SplineSurfaceData::point_at(p, Param2(0.5, 1.0), taken);
  EXPECT_LT(std::hypot(p.x - reference_point(0.5, 1.0).x, p.z - reference_point(0.5, 1.0).z), 1e-12);
  {
    SplineSurfaceRef borrowed;
    // A wrapped surface is borrowed: the end of this scope must leave it alive, because it is
    // evaluated again below and then destroyed by the test as its owner.
    borrowed.wrap(taken);
    EXPECT_EQ(borrowed.degree_u(), DEG_U);
    EXPECT_EQ(borrowed.count_v(), COUNT_V);
  }
  SplineSurfaceData::point_at(p, Param2(0.25, 0.5), taken);
  EXPECT_LT(std::hypot(p.x - reference_point(0.25, 0.5).x, p.z - reference_point(0.25, 0.5).z), 1e-12);
  SplineSurfaceData::destroy(&taken);
}

// breaks lists the cuts together with both ends of the range, in ascending order, so n values make
// n - 1 strips.
struct SplitCase {
  const char *name;
  int in_v;
  std::vector<double> breaks;
};

// Splitting moves nothing: every strip reproduces the surface on its sub-range, and neighbouring
// strips share their boundary row, also at breaks that were no knot or a simple knot.
TEST(SplineSurfaceRef, StripsReproduceTheSurfaceOnTheirRanges) {
  const SplitCase cases[] = {
      {"u at a simple knot and a non-knot", 0, {0, 0.3, 0.5, 1}},
      {"u at a non-knot only", 0, {0, 0.7, 1}},
      {"u at the two simple knots", 0, {0, 0.25, 0.5, 1}},
      {"v at the simple knot and a non-knot", 1, {0, 0.6, 1, 2}},
  };
  SplineSurfaceRef ref = make_surface();
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.name);
    KnotArray breaks = knots_of(c.breaks);
    GenericArray strips;
    c.in_v ? ref.split_v(strips, &breaks) : ref.split_u(strips, &breaks);
    ASSERT_EQ(strips.count(), static_cast<int>(c.breaks.size()) - 1);
    for (int m = 0; m < strips.count(); ++m) {
      SplineSurfaceRef &strip = *static_cast<SplineSurfaceRef *>(strips.get(m));
      ASSERT_TRUE(strip.is_filled());
      GenericArray corners;
      strip.corner_params(corners);
      const HomogeneousPoint &lo = *homogeneous_array_point(corners, 0);
      const HomogeneousPoint &hi = *homogeneous_array_point(corners, 2);
      EXPECT_NEAR(c.in_v ? lo.y() : lo.x(), c.breaks[m], 1e-12);
      EXPECT_NEAR(c.in_v ? hi.y() : hi.x(), c.breaks[m + 1], 1e-12);
      for (int a = 0; a <= 16; ++a)
        for (int b = 0; b <= 16; ++b) {
          // a steps through the strip's own range and b through the full range of the other
          // direction. For the strip from 0.3 to 0.5, a = 8 gives u = 0.4.
          const double along = c.breaks[m] + (c.breaks[m + 1] - c.breaks[m]) * a / 16.0;
          const double u = c.in_v ? b / 16.0 : along, v = c.in_v ? along : 2.0 * b / 16.0;
          EXPECT_LT(distance(strip.point_at(HomogeneousPoint(2, {u, v})), reference_point(u, v)), 1e-12);
        }
      if (m > 0) {
        SplineSurfaceRef &before = *static_cast<SplineSurfaceRef *>(strips.get(m - 1));
        // n counts the control points along the shared boundary, which runs in u when the split is
        // in v. The first line of this strip is matched with the last line of the one before.
        const int n = c.in_v ? strip.count_u() : strip.count_v();
        for (int k = 0; k < n; ++k) {
          const HomogeneousPoint first = c.in_v ? strip.control_point(k, 0) : strip.control_point(0, k);
          const HomogeneousPoint last = c.in_v ? before.control_point(k, before.count_v() - 1)
                                               : before.control_point(before.count_u() - 1, k);
          Point3 q;
          EXPECT_LT(distance(first, last.cartesian(q)), 1e-14);
        }
      }
    }
  }
}

TEST(SplineSurfaceRef, TwoBreaksOrNoneReturnTheReferenceItself) {
  SplineSurfaceRef ref = make_surface();
  KnotArray ends = knots_of({0, 2});
  GenericArray strips;
  // The breaks 0 and 2 are just the ends of the v range, so nothing is cut, and equal data
  // pointers show that no copy was made.
  ref.split_v(strips, &ends);
  ASSERT_EQ(strips.count(), 1);
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(strips.get(0))->data(), ref.data());
  // strips still holds the result of the first call; a count of 1 afterwards shows that it is
  // replaced, not added to.
  ref.split_u(strips, nullptr);
  ASSERT_EQ(strips.count(), 1);
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(strips.get(0))->data(), ref.data());
}


// Mean control polygon length of the fixture's net along v (across_v) or along u, from the net.
double net_polygon_length(int across_v) {
  const int lines = across_v ? COUNT_U : COUNT_V, along = across_v ? COUNT_V : COUNT_U;
  double total = 0.0;
  for (int line = 0; line < lines; ++line)
    for (int k = 1; k < along; ++k) {
      const Point3 a = across_v ? net_point(line, k - 1) : net_point(k - 1, line);
      const Point3 b = across_v ? net_point(line, k) : net_point(k, line);
      total += std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
  return total / lines;
}

// A side section's position row traces the surface along the side and its derivative row the
// surface's cross derivative times the cross range over the mean polygon length across,
// pointing inwards (into = 1 where the cross parameter grows into the surface, else -1).
void expect_side_section(const SplineSurfaceRef &ref, int side, double into) {
  // Sides 0 and 2 run along u and are crossed by v; sides 1 and 3 are the other way round. The
  // value also serves as an index below, picking the u or v derivative out of d1.
  const int across_v = side == 0 || side == 2 ? 1 : 0;
  KnotArray along, across;
  across_v ? ref.knots_u(along) : ref.knots_v(along);
  across_v ? ref.knots_v(across) : ref.knots_u(across);
  const int cross_degree = across_v ? ref.degree_v() : ref.degree_u();
  // A clamped end holds as many flat knots as the degree, so counting that many in from each end
  // lands on the ends of the range, 0 and 2 for the fixture's v.
  const double cross_start = *across.value(across.index_at_count(cross_degree));
  const double cross_end = *across.value(across.index_at_count_from_end(cross_degree));
  const double fixed = side == 0 || side == 3 ? cross_start : cross_end;
  LoftSection s;
  ref.side_section(s, side);
  ASSERT_TRUE(s.is_filled());
  ASSERT_EQ(s.row_count(), 2);
  EXPECT_EQ(s.position_row(), 1);
  EXPECT_EQ(s.closed(), 0);
  EXPECT_EQ(s.degree(), across_v ? ref.degree_u() : ref.degree_v());
  EXPECT_TRUE(homogeneous_array_point(*row_at(s.rows_array(), 0), 0)->is_vector());
  EXPECT_FALSE(s.position(0).is_vector());
  const double polygon = ref.mean_polygon_length(across_v);
  const double a = s.range_start(), b = s.range_end();
  for (int k = 0; k <= 50; ++k) {
    const double t = a + (b - a) * k / 50.0;
    const Param2 uv = across_v ? Param2(t, fixed) : Param2(fixed, t);
    Point3 on_surface;
    Vector3 d1[2];
    SplineSurfaceData::evaluate(uv, ref.data(), &on_surface, d1, nullptr);
    const Point3 on_side = loft_checks::evaluate(s, t);
    EXPECT_NEAR(on_side.x, on_surface.x, 1e-12);
    EXPECT_NEAR(on_side.y, on_surface.y, 1e-12);
    EXPECT_NEAR(on_side.z, on_surface.z, 1e-12);
    const Vector3 &cross = d1[across_v];
    const std::vector<double> derivative = loft_checks::evaluate_row(s, 0, t);
    // The scaled derivative does not change when the cross knots are stretched or the whole net is
    // enlarged, because the range or the polygon length makes up for the change in the derivative.
    const double factor = into * (cross_end - cross_start) / polygon;
    EXPECT_NEAR(derivative[0], factor * cross.x, 1e-11);
    EXPECT_NEAR(derivative[1], factor * cross.y, 1e-11);
    EXPECT_NEAR(derivative[2], factor * cross.z, 1e-11);
    EXPECT_EQ(derivative[3], 0.0);
  }
}

TEST(SplineSurfaceRef, SideSectionsCarryTheSideAndTheScaledDerivativeIntoTheSurface) {
  SplineSurfaceRef ref = make_surface();
  EXPECT_NEAR(ref.mean_polygon_length(1), net_polygon_length(1), 1e-13);
  EXPECT_NEAR(ref.mean_polygon_length(0), net_polygon_length(0), 1e-13);
  // At sides 0 and 3 the cross parameter starts its range and grows inwards; at sides 1 and 2 it
  // ends there, so the inward direction is minus the derivative.
  const double into[4] = {1.0, -1.0, -1.0, 1.0};
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    expect_side_section(ref, side, into[side]);
  }
  // There is no side 4, so the section must stay unfilled.
  LoftSection none;
  ref.side_section(none, 4);
  EXPECT_FALSE(none.is_filled());
}

TEST(SplineSurfaceRef, BezierSideDerivativesAreThreeLegsOverTheMeanPolygon) {
  GenericArray rows(4, &g_generic_array_type, 0);
  for (int i = 0; i < 4; ++i) {
    GenericArray row;
    homogeneous_point_array(row, 4, 4);
    for (int j = 0; j < 4; ++j) *homogeneous_array_point(row, j) = HomogeneousPoint(net_point(i, j), 0.0);
    rows.append(&row);
  }
  // With one cubic span over [0, 1] the cross derivative at the v start has control vectors 3 *
  // (p1 - p0), and the range factor is 1. The first legs all rise by 1 in y, so that component is
  // 3 / polygon in each row.
  SplineNetInit record{3, 3, 0, rows, knots_of({0, 0, 0, 1, 1, 1}), knots_of({0, 0, 0, 1, 1, 1}), 0, 0};
  SplineSurfaceRef ref;
  ASSERT_TRUE(ref.from_net(record));
  LoftSection s;
  ref.side_section(s, 0);
  ASSERT_EQ(s.point_count(), 4);
  double polygon = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 1; j < 4; ++j) {
      const Point3 a = net_point(i, j - 1), b = net_point(i, j);
      polygon += std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)) / 4.0;
    }
  for (int i = 0; i < 4; ++i) {
    const HomogeneousPoint &d = *homogeneous_array_point(*row_at(s.rows_array(), 0), i);
    const Point3 p0 = net_point(i, 0), p1 = net_point(i, 1);
    EXPECT_NEAR(d.stored(0), 3.0 * (p1.x - p0.x) / polygon, 1e-13);
    EXPECT_NEAR(d.stored(1), 3.0 * (p1.y - p0.y) / polygon, 1e-13);
    EXPECT_NEAR(d.stored(2), 3.0 * (p1.z - p0.z) / polygon, 1e-13);
    EXPECT_LT(distance(s.position(i), p0), 1e-14);
  }
}

TEST(SplineSurfaceRef, SideFlagsReadTheSurfacesCollapsedSides) {
  // Flags on the u ends only: sides 3 (u start) and 1 (u end) are degenerate.
  const Point3 points[4] = {Point3(0, 0, 0), Point3(0, 1, 0), Point3(1, 0, 0), Point3(1, 1, 0)};
  // from_arrays takes full clamped vectors, here 2 + 1 + 1 = 4 knots for two points of degree 1,
  // not the flat form given to from_net. The points form a plain unit square, so the degenerate
  // sides can come from the flags alone.
  const double knots[4] = {0, 0, 1, 1};
  const int flags_u = SPLINE_BOUNDARY_START | SPLINE_BOUNDARY_END, flags_v = 0;
  SplineSurfaceData *surface = SplineSurfaceData::from_arrays(1, 0, 0, &flags_u, 2, 1, 0, 0, &flags_v, 2, points, nullptr,
                                                             0.0, 4, knots, 4, knots, 1e-10);
  ASSERT_NE(surface, nullptr);
  {
    SplineSurfaceRef ref;
    ref.wrap(surface);
    EXPECT_EQ(ref.side_flag_u_start(), 1);
    EXPECT_EQ(ref.side_flag_u_end(), 1);
    EXPECT_EQ(ref.side_flag_v_start(), 0);
    EXPECT_EQ(ref.side_flag_v_end(), 0);
    const int expected[6] = {0, 1, 0, 1, 0, 0};
    for (int side = 0; side < 6; ++side) EXPECT_EQ(ref.side_is_degenerate(side), expected[side]) << side;
  }
  SplineSurfaceData::destroy(&surface);
}

TEST(SplineSurfaceRef, GridColumnsShareTheirReferences) {
  SplineSurfaceRef a = make_surface(), b = make_surface(), c = make_surface();
  // Both grid rows hold a and b, so column 1 is b twice. Comparing data pointers shows that the
  // column shares the surfaces rather than copying them.
  GenericArray grid(2, &g_generic_array_type, 0);
  for (int i = 0; i < 2; ++i) {
    GenericArray inner(2, &g_spline_surface_ref_type, 0);
    inner.append(&a);
    inner.append(&b);
    grid.append(&inner);
  }
  GenericArray column;
  spline_surface_ref_grid_column(grid, column, 1);
  ASSERT_EQ(column.count(), 2);
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(column.get(0))->data(), b.data());
  GenericArray replacement(2, &g_spline_surface_ref_type, 0);
  replacement.append(&c);
  replacement.append(&a);
  EXPECT_EQ(spline_surface_ref_grid_set_column(grid, replacement, 0), 2);
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(static_cast<GenericArray *>(grid.get(0))->get(0))->data(), c.data());
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(static_cast<GenericArray *>(grid.get(1))->get(0))->data(), a.data());
  // c itself, the replacement column and the grid slot it was shared into.
  EXPECT_EQ(c.use_count(), 3);
}

}  // namespace
