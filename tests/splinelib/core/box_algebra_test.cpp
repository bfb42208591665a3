// Box algebra on SplBox records against brute force over the corners, closed forms and
// identities, and the box pool's flush entries.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::Lcg;
using spltest::RecordingAllocator;

namespace {

// A box over caller-owned arrays of up to four coordinates.
struct Box {
  double lo[4] = {0, 0, 0, 0};
  double hi[4] = {0, 0, 0, 0};
  SplBox box{lo, hi};
  Box(std::initializer_list<double> min, std::initializer_list<double> max) {
    int i = 0;
    for (double v : min) lo[i++] = v;
    i = 0;
    for (double v : max) hi[i++] = v;
  }
  // A copy owns copies of the arrays.
  Box(const Box &other) {
    for (int i = 0; i < 4; ++i) {
      lo[i] = other.lo[i];
      hi[i] = other.hi[i];
    }
  }
  Box &operator=(const Box &) = delete;
};

Box random_box(Lcg &rng, int n) {
  Box b({}, {});
  for (int i = 0; i < n; ++i) {
    b.lo[i] = rng.next() * 4.0 - 2.0;
    b.hi[i] = b.lo[i] + rng.next() * 3.0;
  }
  return b;
}

// Corner k of the box: coordinate i at the maximum when bit i of k is set.
std::vector<double> corner(const SplBox &b, int k, int n) {
  std::vector<double> c(n);
  for (int i = 0; i < n; ++i) c[i] = (k >> i & 1) != 0 ? b.max[i] : b.min[i];
  return c;
}

double distance_sq(const double *a, const double *b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

}  // namespace

TEST(BoxAlgebra, ContainsPointOnBoundaryAndOutsideInAnyCoordinate) {
  Box b({0, 0, 0}, {1, 2, 3});
  struct Case {
    double p[3];
    int inside;
  };
  const Case cases[] = {{{0.5, 1, 1.5}, 1},  {{0, 0, 0}, 1},    {{1, 2, 3}, 1},
                        {{-1e-12, 1, 1}, 0}, {{0.5, 2.1, 1}, 0}, {{0.5, 1, 3 + 1e-9}, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p[0] << " " << c.p[1] << " " << c.p[2]);
    EXPECT_EQ(spl_box_contains_point(c.p, &b.box, 3), c.inside);
  }
  // n counts the coordinates tested: a point outside only in the third passes with n = 2.
  const double high[3] = {0.5, 1, 9};
  EXPECT_EQ(spl_box_contains_point(high, &b.box, 2), 1);
}

TEST(BoxAlgebra, FarthestCornerMatchesTheFirstFarthestOfAllCorners) {
  Lcg rng;
  for (int n = 1; n <= 3; ++n) {
    for (int trial = 0; trial < 50; ++trial) {
      SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
      Box b = random_box(rng, n);
      double p[3];
      for (int i = 0; i < n; ++i) p[i] = rng.next() * 6.0 - 3.0;
      // Ties: a point on the middle plane of the first coordinate, where both bounds are as far.
      if (trial % 5 == 0) {
        b.lo[0] = -1.0;
        b.hi[0] = 1.0;
        p[0] = 0.0;
      }
      int best = 0;
      double best_d = -1.0;
      for (int k = 0; k < (1 << n); ++k) {
        double d = distance_sq(corner(b.box, k, n).data(), p, n);
        if (d > best_d) {
          best_d = d;
          best = k;
        }
      }
      double out[3];
      spl_box_farthest_corner(&b.box, p, out, n);
      std::vector<double> expect = corner(b.box, best, n);
      for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], expect[i]);
    }
  }
}

TEST(BoxAlgebra, TranslateBothWaysAndScaleAboutAPoint) {
  Box b({1, -2, 3}, {4, 0, 5});
  const double v[3] = {0.25, -1.5, 2.0};
  Box moved({}, {});
  spl_box_translate_neg(&b.box, v, &moved.box, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(moved.lo[i], b.lo[i] - v[i]);
    EXPECT_EQ(moved.hi[i], b.hi[i] - v[i]);
  }
  // Translating back restores the box.
  EXPECT_EQ(spl_box_translate(&moved.box, v, 3), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(moved.lo[i], b.lo[i]);
    EXPECT_EQ(moved.hi[i], b.hi[i]);
  }

  // Every corner c goes to s c + (1 - s) p, the box stays ordered (s < 0 mirrors it).
  const double p[3] = {2, 2, -1};
  for (double s : {2.0, 0.5, 0.0, -1.5}) {
    SCOPED_TRACE(s);
    Box scaled = b;
    EXPECT_EQ(spl_box_scale_about(&scaled.box, p, s, 3), 0);
    for (int i = 0; i < 3; ++i) {
      double a = s * b.lo[i] + (1 - s) * p[i];
      double c = s * b.hi[i] + (1 - s) * p[i];
      EXPECT_DOUBLE_EQ(scaled.lo[i], std::fmin(a, c));
      EXPECT_DOUBLE_EQ(scaled.hi[i], std::fmax(a, c));
    }
  }

  SplBox no_corner{nullptr, b.hi};
  EXPECT_EQ(spl_box_translate(nullptr, v, 3), -1);
  EXPECT_EQ(spl_box_translate(&b.box, nullptr, 3), -1);
  EXPECT_EQ(spl_box_translate(&no_corner, v, 3), -1);
  EXPECT_EQ(spl_box_translate(&b.box, v, 0), -1);
  EXPECT_EQ(spl_box_scale_about(nullptr, p, 2.0, 3), -1);
  EXPECT_EQ(spl_box_scale_about(&b.box, nullptr, 2.0, 3), -1);
  EXPECT_EQ(spl_box_scale_about(&no_corner, p, 2.0, 3), -1);
  EXPECT_EQ(spl_box_scale_about(&b.box, p, 2.0, -1), -1);
  // Refused calls leave the box as it was.
  EXPECT_EQ(b.lo[0], 1.0);
  EXPECT_EQ(b.hi[2], 5.0);
}

TEST(BoxAlgebra, OverlapWithToleranceWithinAndEqual) {
  Box a({0, 0}, {1, 1});
  struct Case {
    Box b;
    double tol;
    int overlap;
    int a_within_b;
  };
  // Gaps of 0.5 in x, in y and from below: within a tolerance of 0.5 they still overlap.
  const Case cases[] = {
      {Box({1.5, 0}, {2, 1}), 0.4, 0, 0},      {Box({1.5, 0}, {2, 1}), 0.5, 1, 0},
      {Box({0, -2}, {1, -0.5}), 0.4, 0, 0},    {Box({0, -2}, {1, -0.5}), 0.6, 1, 0},
      {Box({0.5, 0.5}, {3, 3}), 0.0, 1, 0},    {Box({1, 1}, {2, 2}), 0.0, 1, 0},
      {Box({-1, -1}, {2, 2}), 0.0, 1, 1},      {Box({0, 0}, {1, 1}), 0.0, 1, 1},
      {Box({1, 0}, {2, 1}), -1e-9, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.lo[0] << "," << c.b.lo[1] << " tol " << c.tol);
    EXPECT_EQ(spl_box_overlap_tol(&a.box, &c.b.box, c.tol, 2), c.overlap);
    EXPECT_EQ(spl_box_overlap_tol(&c.b.box, &a.box, c.tol, 2), c.overlap);
    EXPECT_EQ(spl_box_within(&a.box, &c.b.box, 2), c.a_within_b);
  }

  Box near({1e-7, 0}, {1, 1 + 1e-7});
  for (double tol : {1e-9, 1e-6, 1e-3}) {
    SCOPED_TRACE(tol);
    // The corners differ by 1e-7 each: equal as vectors within any tolerance above that.
    EXPECT_EQ(spl_box_equal(&a.box, &near.box, tol, 2), tol > 1e-7 ? 1 : 0);
  }
  EXPECT_EQ(spl_box_equal(&a.box, &a.box, 0.0, 2), 1);
}

TEST(BoxAlgebra, GapsAndLargestDistanceMatchCornerBruteForce) {
  // Closed forms: boxes apart by 3 in x and 4 in y.
  Box a({0, 0}, {1, 1});
  Box b({4, 5}, {6, 7});
  EXPECT_EQ(spl_box_axis_gap(0, 1, 4, 6), 3.0);
  EXPECT_EQ(spl_box_axis_gap(4, 6, 0, 1), 3.0);
  EXPECT_EQ(spl_box_axis_gap(0, 5, 4, 6), 0.0);
  EXPECT_EQ(spl_box_gap_l1(&a.box, &b.box, 2), 7.0);
  EXPECT_EQ(spl_box_gap_sq(&a.box, &b.box, 2), 25.0);
  EXPECT_EQ(spl_box_axis_max_dist(0, 1, 4, 6), 6.0);
  EXPECT_EQ(spl_box_axis_max_dist(4, 6, 0, 1), 6.0);
  EXPECT_EQ(spl_box_max_dist_sq(&a.box, &b.box, 2), 36.0 + 49.0);

  // Random boxes: the gap is the nearest approach of the two boxes (zero when they overlap)
  // and the largest distance that of the farthest pair of corners.
  Lcg rng;
  for (int trial = 0; trial < 100; ++trial) {
    SCOPED_TRACE(trial);
    Box p = random_box(rng, 3);
    Box q = random_box(rng, 3);
    double far = 0.0;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        far = std::fmax(far, distance_sq(corner(p.box, i, 3).data(), corner(q.box, j, 3).data(), 3));
    EXPECT_NEAR(spl_box_max_dist_sq(&p.box, &q.box, 3), far, 1e-12 * far);
    // The nearest approach: clamp each coordinate to the common interval or its ends.
    double near_sq = 0.0, near_l1 = 0.0;
    for (int i = 0; i < 3; ++i) {
      double g = std::fmax(0.0, std::fmax(q.lo[i] - p.hi[i], p.lo[i] - q.hi[i]));
      near_sq += g * g;
      near_l1 += g;
    }
    EXPECT_NEAR(spl_box_gap_sq(&p.box, &q.box, 3), near_sq, 1e-14);
    EXPECT_NEAR(spl_box_gap_l1(&p.box, &q.box, 3), near_l1, 1e-14);
    EXPECT_EQ(spl_box_gap_sq(&p.box, &q.box, 3) == 0.0, spl_box_overlap(&p.box, &q.box, 3) != 0);
  }
}

TEST(BoxAlgebra, NearPlaneAgreesWithTheCornersSignedDistances) {
  Lcg rng;
  int hits = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    Box b = random_box(rng, 3);
    double p[3], nrm[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = rng.next() * 8.0 - 4.0;
      nrm[i] = rng.next() * 2.0 - 1.0;
    }
    // Axis-aligned normals in some trials, where whole faces lie at one distance.
    if (trial % 7 == 0) nrm[0] = nrm[1] = 0.0;
    spl_vec_normalise(nrm, 3);
    double w = rng.next() * 1.5;
    // The box reaches the slab |(x - p).n| <= w when the range of its corners' signed distances
    // meets [-w, w].
    double lo = INFINITY, hi = -INFINITY;
    for (int k = 0; k < 8; ++k) {
      std::vector<double> c = corner(b.box, k, 3);
      double d = 0.0;
      for (int i = 0; i < 3; ++i) d += (c[i] - p[i]) * nrm[i];
      lo = std::fmin(lo, d);
      hi = std::fmax(hi, d);
    }
    // Stay clear of the boundary, where rounding decides.
    if (std::fabs(lo - w) < 1e-9 || std::fabs(hi + w) < 1e-9) continue;
    int expect = lo <= w && hi >= -w ? 1 : 0;
    hits += expect;
    EXPECT_EQ(spl_box_near_plane(p, nrm, &b.box, w), expect);
  }
  // Both answers were exercised.
  EXPECT_GT(hits, 50);
  EXPECT_LT(hits, 350);
}

TEST(BoxAlgebra, CentreVolumeSurfaceMeasureAndCube) {
  Box b({1, 2, 3}, {2, 4, 6});
  double c[3];
  spl_box_center(&b.box, c, 3);
  EXPECT_EQ(c[0], 1.5);
  EXPECT_EQ(c[1], 3.0);
  EXPECT_EQ(c[2], 4.5);
  // Extents 1, 2, 3.
  EXPECT_EQ(spl_box_volume3(&b.box), 6.0);
  EXPECT_EQ(spl_box_surface_measure(&b.box, 3), 2.0 * (1 * 2 + 2 * 3 + 1 * 3));
  EXPECT_EQ(spl_box_surface_measure(&b.box, 2), 2.0);
  // The surface moments use the same measure.
  double moments[10];
  spl_box_moments(&b.box, nullptr, 1, moments);
  EXPECT_EQ(moments[0], spl_box_surface_measure(&b.box, 3));
  spl_box_moments(&b.box, nullptr, 2, moments);
  EXPECT_EQ(moments[0], spl_box_volume3(&b.box));

  spl_box_make_cube(&b.box, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(b.hi[i] - b.lo[i], 3.0);
    EXPECT_DOUBLE_EQ(0.5 * (b.lo[i] + b.hi[i]), c[i]);
  }
  // A cube stays as it is.
  spl_box_make_cube(&b.box, 3);
  EXPECT_DOUBLE_EQ(b.hi[0] - b.lo[0], 3.0);
  // Over two coordinates only the first two are widened.
  Box flat({0, 0, 0}, {4, 1, 1});
  spl_box_make_cube(&flat.box, 2);
  EXPECT_EQ(flat.lo[1], -1.5);
  EXPECT_EQ(flat.hi[1], 2.5);
  EXPECT_EQ(flat.hi[2], 1.0);
}

TEST(BoxAlgebra, InitBindsArraysAsAnEmptyBox) {
  double lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
  SplBox box{nullptr, nullptr};
  spl_box_init(&box, lo, hi, 3);
  EXPECT_EQ(box.min, lo);
  EXPECT_EQ(box.max, hi);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lo[i], SPL_BOX_EMPTY_MIN);
    EXPECT_EQ(hi[i], SPL_BOX_EMPTY_MAX);
  }
  // An empty box contains nothing, and a union with it gives the other box.
  const double origin[3] = {0, 0, 0};
  EXPECT_EQ(spl_box_contains_point(origin, &box, 3), 0);
  Box unit({0, 0, 0}, {1, 1, 1});
  spl_box_union(&box, &unit.box, &box, 3);
  EXPECT_EQ(spl_box_equal(&box, &unit.box, 0.0, 3), 1);
}

TEST_F(RecordingAllocator, BoxPoolFlushEntriesDestroyEveryPooledBox) {
  // Both entries empty the pool: every record and array goes back with its size.
  for (int (*flush)() : {spl_box_pool_flush, spl_box_pool_flush_alt}) {
    for (int dimension = 1; dimension <= 4; ++dimension) {
      SplBox *box = spl_box_create(dimension);
      spl_box_pool_put(&box, dimension);
      EXPECT_EQ(box, nullptr);
    }
    EXPECT_FALSE(recorder_.live.empty());
    EXPECT_EQ(flush(), 0);
    EXPECT_TRUE(recorder_.live.empty()) << recorder_.live.size() << " blocks left";
  }
  EXPECT_EQ(recorder_.frees, 2 * 4 * 3);
  EXPECT_EQ(recorder_.mismatches, 0);
}
