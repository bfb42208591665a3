/*
 * Tests surfaces built from curves: skins through a ring of members, linear surfaces from a curve
 * towards a point, and sweeps that must be refused. members() makes the linked inputs,
 * chord_params() works out separately where each one should lie across the skin, and destroy()
 * takes the ring apart and frees it. Results are checked against the input curves themselves. Each
 * test ends by asking that no block is left, so its curves and surfaces must be destroyed before
 * that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/core/allocation_recorder.h"
#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

class Skinning : public spltest::RecordingAllocator {};

// count cubic members over one knot vector, each with its own points and weights, linked as a
// ring.
std::vector<SplCurve *> members(int count, int rational) {
  spltest::Lcg rng;
  std::vector<SplCurve *> out;
  for (int k = 0; k < count; ++k) {
    std::vector<double> pts;
    for (int i = 0; i < 6; ++i) {
      pts.push_back(i + 0.3 * rng.next());
      pts.push_back(rng.next());
      pts.push_back(2.0 * k + rng.next());
      if (rational != 0) pts.push_back(0.5 + rng.next());
    }
    // Six control points suit a cubic on four distinct knots: three spans plus degree three.
    out.push_back(make_curve(3, 3, pts, {0.0, 0.4, 1.5, 2.0}, rational));
  }
  for (int k = 0; k < count; ++k) {
    out[k]->next = out[(k + 1) % count];
    // Adding count before the remainder keeps the index from going negative at k = 0. With count 1
    // the curve links to itself.
    out[k]->prev = out[(k + count - 1) % count];
  }
  return out;
}

void destroy(std::vector<SplCurve *> &curves) {
  for (SplCurve *&c : curves) {
    // Each curve becomes a ring of one before it goes, so its links cannot lead to a neighbour
    // that was freed a step earlier.
    c->next = c->prev = c;
    spl_curve_destroy(&c);
  }
}

// Chord parameters: cumulative mean distance of corresponding control points, on [0, 1].
std::vector<double> chord_params(const std::vector<SplCurve *> &m) {
  std::vector<double> v = {0.0};
  for (size_t k = 1; k < m.size(); ++k) {
    double sum = 0.0;
    int n = 0;
    // Only the first curve's nodes end the walk, so both members must have equally many points.
    for (SplCurveNode *a = m[k - 1]->first_node, *b = m[k]->first_node; a != nullptr; a = a->next, b = b->next, ++n)
      sum += spl_vec_distance(a->point, b->point, 3);
    v.push_back(v.back() + sum / n);
  }
  // The last element is divided last, so v.back() stays the full length for the others. Mean
  // distances 2 and 3 give 0, 2, 5 and then 0, 0.4, 1. A total of zero would divide by zero.
  for (double &x : v) x /= v.back();
  return v;
}

TEST_F(Skinning, EveryMemberIsTheIsoCurveAtItsChordParameter) {
  for (int count : {2, 3, 4, 6}) {
    for (int rational : {0, 1}) {
      SCOPED_TRACE(testing::Message() << count << " members, rational " << rational);
      std::vector<SplCurve *> m = members(count, rational);
      int status = 0;
      SplSurface *s = spl_surf_skin_curves(count, m[0], 1.0e-12, 0, 0, 1, 1, &status);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(status, 0);
      // One less than the member count, capped at cubic: 1, 2, 3 and 3 for 2, 3, 4 and 6 members.
      EXPECT_EQ(s->degree_v, count - 1 < 3 ? count - 1 : 3);
      std::vector<double> v = chord_params(m);
      for (int k = 0; k < count; ++k) {
        SplCurve *iso = spl_surf_curve_at_v(v[k], s, nullptr);
        ASSERT_NE(iso, nullptr);
        EXPECT_LT(spltest::max_deviation(iso, m[k], 41), 1.0e-12) << "member " << k;
        spl_curve_destroy(&iso);
      }
      spl_surf_destroy(&s);
      destroy(m);
    }
  }
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(Skinning, MembersThatDoNotFitAndFlagsNotServedAreRefused) {
  std::vector<SplCurve *> m = members(3, 0);
  struct Case {
    const char *name;
    int count, start_tangents, end_tangents, open_start, open_end;
    double min_gap;
  } cases[] = {
      {"one member", 1, 0, 0, 1, 1, 0.0},       {"cross tangents", 3, 1, 0, 1, 1, 0.0},
      {"closed across", 3, 0, 0, 1, 0, 0.0},    {"members too close", 3, 0, 0, 1, 1, 100.0},
  };
  // Each case changes one argument of a plain open skin of three members.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    EXPECT_EQ(spl_surf_skin_curves(c.count, m[0], c.min_gap, c.start_tangents, c.end_tangents, c.open_start,
                                   c.open_end, &status),
              nullptr);
    EXPECT_NE(status, 0);
  }
  // A member with other knots.
  spl_curve_insert_knot_default(1.0, 1, m[1]);
  EXPECT_EQ(spl_surf_skin_ring(3, m[0]), nullptr);
  destroy(m);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(Skinning, TheCurveAndPointSurfaceRunsFromTheCurveToThePoint) {
  std::vector<SplCurve *> m = members(1, 1);
  const double P[3] = {1.0, 4.0, -2.0};
  struct Case {
    double f0, f1;
    int end_flag;
  } cases[] = {{0.0, 1.0, 2}, {0.25, 0.75, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.f1);
    SplSurface *s = spl_surf_from_curve_and_point(m[0], P, 1.0, 3.0, c.f0, c.f1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->degree_v, 1);
    // Bit 2 is expected only where f1 is 1, when the far edge shrinks to P.
    EXPECT_EQ(s->boundary_flags_v & 2, c.end_flag);
    for (double v : {1.0, 2.0, 3.0}) {
      // The fraction runs linearly from f0 at v = 1 to f1 at v = 3; for 0.25 to 0.75, v = 2 gives
      // 0.5.
      const double f = c.f0 + (c.f1 - c.f0) * (v - 1.0) / 2.0;
      for (double u : {0.0, 0.7, 2.0}) {
        double p[3];
        spl_surf_locate(u, v, s);
        spl_surf_eval_point(u, v, s, p);
        std::vector<double> q = spltest::eval(m[0], u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i] + f * (P[i] - q[i]), 1e-12);
      }
    }
    spl_surf_destroy(&s);
  }
  // Equal v limits leave no interval to span.
  EXPECT_EQ(spl_surf_from_curve_and_point(m[0], P, 1.0, 1.0, 0.0, 1.0), nullptr);
  destroy(m);
  EXPECT_EQ(blocks_left(), 0u);
}

TEST_F(Skinning, ASweepWithoutAFrameIsRefused) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {1, 0, 0}, d[3] = {5, 0, 0};
  SplCurve *path = spl_curve_make_line(a, b, 3);
  // A guide along the path's own line leaves G parallel to the tangent.
  SplCurve *guide = spl_curve_make_line(c, d, 3);
  SplCurve *profile = spl_curve_make_line(a, c, 3);
  struct Case {
    const char *name;
    SplCurve *path, *guide, *profile;
    double tolerance;
  } cases[] = {{"guide along the path", path, guide, profile, 1e-6},
               {"missing profile", path, guide, nullptr, 1e-6},
               {"zero tolerance", path, guide, profile, 0.0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    int status = 0;
    EXPECT_EQ(spl_surf_sweep(k.path, k.guide, k.profile, k.tolerance, &status), nullptr);
    EXPECT_NE(status, 0);
  }
  spl_curve_destroy(&path);
  spl_curve_destroy(&guide);
  spl_curve_destroy(&profile);
  EXPECT_EQ(blocks_left(), 0u);
}

}  // namespace
