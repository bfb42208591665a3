#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operations/loft/spline_surface_ref.h"
#include "runtime/homogeneous_array.h"
#include "runtime/knot_array.h"
#include "runtime/param2.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

GenericArray *row_at(GenericArray &rows, int i) { return static_cast<GenericArray *>(rows.get(i)); }

// A bicubic-by-quadratic net on [0, 1] x [0, 2]: u knots 0(3) 0.25 0.5 1(3), v knots 0(2) 1 2(2)
// in the flat convention (the clamped vector without its outer knots).
constexpr int DEG_U = 3, DEG_V = 2, COUNT_U = 6, COUNT_V = 4;
const std::vector<double> U_FLAT = {0, 0, 0, 0.25, 0.5, 1, 1, 1};
const std::vector<double> V_FLAT = {0, 0, 1, 2, 2};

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
  std::vector<double> u = flat;
  u.insert(u.begin(), u.front());
  u.push_back(u.back());
  std::vector<double> out(n, 0.0);
  for (int k = 0; k < n; ++k) {
    std::vector<double> d(n, 0.0);
    d[k] = 1.0;
    int span = p;
    while (span < n - 1 && t >= u[span + 1]) ++span;
    std::vector<double> c(p + 1);
    for (int j = 0; j <= p; ++j) c[j] = d[span - p + j];
    for (int level = 1; level <= p; ++level)
      for (int j = p; j >= level; --j) {
        const int i = span - p + j;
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
  const double expected[4][2] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_DOUBLE_EQ(homogeneous_array_point(corners, c)->x(), expected[c][0]);
    EXPECT_DOUBLE_EQ(homogeneous_array_point(corners, c)->y(), expected[c][1]);
  }
  for (int a = 0; a <= 20; ++a)
    for (int b = 0; b <= 20; ++b) {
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
    taken = copy.take_data();
    ref.release();
  }
  // Handed out through one copy: the last release left it to its new owner.
  Point3 p;
  SplineSurfaceData::point_at(p, Param2(0.5, 1.0), taken);
  EXPECT_LT(std::hypot(p.x - reference_point(0.5, 1.0).x, p.z - reference_point(0.5, 1.0).z), 1e-12);
  {
    SplineSurfaceRef borrowed;
    borrowed.wrap(taken);
    EXPECT_EQ(borrowed.degree_u(), DEG_U);
    EXPECT_EQ(borrowed.count_v(), COUNT_V);
  }
  SplineSurfaceData::point_at(p, Param2(0.25, 0.5), taken);
  EXPECT_LT(std::hypot(p.x - reference_point(0.25, 0.5).x, p.z - reference_point(0.25, 0.5).z), 1e-12);
  SplineSurfaceData::destroy(&taken);
}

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
          const double along = c.breaks[m] + (c.breaks[m + 1] - c.breaks[m]) * a / 16.0;
          const double u = c.in_v ? b / 16.0 : along, v = c.in_v ? along : 2.0 * b / 16.0;
          EXPECT_LT(distance(strip.point_at(HomogeneousPoint(2, {u, v})), reference_point(u, v)), 1e-12);
        }
      if (m > 0) {
        SplineSurfaceRef &before = *static_cast<SplineSurfaceRef *>(strips.get(m - 1));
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
  ref.split_v(strips, &ends);
  ASSERT_EQ(strips.count(), 1);
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(strips.get(0))->data(), ref.data());
  ref.split_u(strips, nullptr);
  ASSERT_EQ(strips.count(), 1);
  EXPECT_EQ(static_cast<SplineSurfaceRef *>(strips.get(0))->data(), ref.data());
}

}  // namespace
