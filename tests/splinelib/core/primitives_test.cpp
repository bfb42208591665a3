// Composite primitives: polygon skeleton, regular polygon, arrow glyph, full revolution.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// Walks at most count links, because the last member of a closed ring points back to the first and
// the walk would otherwise never end. A chain that breaks early gives a shorter vector, which the
// callers' size assertions catch.
std::vector<SplCurve *> members(const SplComposite *x) {
  std::vector<SplCurve *> out;
  SplCurve *m = x->first;
  for (int i = 0; i < x->count && m != nullptr; ++i, m = m->next) out.push_back(m);
  return out;
}

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Fewer than three sides must give null. The six sides are then checked as a ring linked in both
// directions, with state 1 where the arrow's strokes expect -1.
TEST(Primitives, SkeletonIsAClosedRingOfUnitCirclePoints) {
  EXPECT_EQ(spl_ccurve_polygon_skeleton(2), nullptr);
  EXPECT_EQ(spl_ccurve_polygon_skeleton(-5), nullptr);
  SplComposite *x = spl_ccurve_polygon_skeleton(6);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->dimension, 3);
  EXPECT_EQ(x->count, 6);
  EXPECT_EQ(x->state, 1);
  std::vector<SplCurve *> m = members(x);
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[5]->next, x->first);
  EXPECT_EQ(x->first->prev, m[5]);
  // Vertices lie 60 degrees apart, counter-clockwise from (1, 0): the second is (cos 60, sin 60) =
  // (0.5, sqrt(3)/2).
  const double r3 = std::sqrt(3.0) / 2;
  const double expect[6][2] = {{1, 0}, {0.5, r3}, {-0.5, r3}, {-1, 0}, {-0.5, -r3}, {0.5, -r3}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Each side takes one unit of parameter, so side i runs from i to i + 1 and the ring covers 0
    // to 6.
    EXPECT_EQ(start_of(m[i]), i);
    EXPECT_EQ(end_of(m[i]), i + 1);
    EXPECT_NEAR(m[i]->first_node->point[0], expect[i][0], 1e-15);
    EXPECT_NEAR(m[i]->first_node->point[1], expect[i][1], 1e-15);
  }
  spl_ccurve_destroy(&x);
}

// The first vertex is centre + radius = (3, 2, 3), and the rest follow by quarter turns about the
// normal. The normal's length of 5 must not scale the result; a zero normal has no direction and
// gives null.
TEST(Primitives, RegularPolygonVerticesAndBox) {
  double centre[3] = {1, 2, 3}, radius[3] = {2, 0, 0}, normal[3] = {0, 0, 5}, zero[3] = {0, 0, 0};
  EXPECT_EQ(spl_ccurve_regular_polygon(2, centre, radius, normal), nullptr);
  EXPECT_EQ(spl_ccurve_regular_polygon(4, centre, radius, zero), nullptr);
  SplComposite *x = spl_ccurve_regular_polygon(4, centre, radius, normal);
  ASSERT_NE(x, nullptr);
  const double vertex[4][3] = {{3, 2, 3}, {1, 4, 3}, {-1, 2, 3}, {1, 0, 3}};
  std::vector<SplCurve *> m = members(x);
  ASSERT_EQ(m.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m[i]->first_node->point[k], vertex[i][k], 1e-14);
      // The index wraps, so side 3 must end on vertex 0.
      EXPECT_NEAR(m[i]->end_node->point[k], vertex[(i + 1) % 4][k], 1e-14);
      // A straight side's box is spanned by its two ends: side 1, from (1, 4, 3) to (-1, 2, 3),
      // has its minimum at (-1, 2, 3).
      EXPECT_NEAR(m[i]->box->min[k], std::fmin(vertex[i][k], vertex[(i + 1) % 4][k]), 1e-14);
    }
  }
  const double lo[3] = {-1, 0, 3}, hi[3] = {3, 4, 3};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(x->box->min[k], lo[k], 1e-14);
    EXPECT_NEAR(x->box->max[k], hi[k], 1e-14);
  }
  spl_ccurve_destroy(&x);

  // A tilted hexagon: every vertex at |radius| from the centre in the plane, sides of |radius|.
  double tilt[3] = {1, 1, 1}, r[3] = {1, -1, 0};
  x = spl_ccurve_regular_polygon(6, centre, r, tilt);
  ASSERT_NE(x, nullptr);
  for (SplCurve *c : members(x)) {
    double off[3], side[3];
    for (int k = 0; k < 3; ++k) {
      off[k] = c->first_node->point[k] - centre[k];
      side[k] = c->end_node->point[k] - c->first_node->point[k];
    }
    // The radius (1, -1, 0) has length sqrt(2) and is perpendicular to the tilt, since 1 - 1 + 0 =
    // 0. A hexagon's side equals its circumradius, hence the same length for the sides below.
    EXPECT_NEAR(std::sqrt(dot3(off, off)), std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(dot3(off, tilt), 0.0, 1e-14);
    EXPECT_NEAR(std::sqrt(dot3(side, side)), std::sqrt(2.0), 1e-14);
  }
  spl_ccurve_destroy(&x);
}

TEST(Primitives, ArrowShaftAndBarbs) {
  double base[3] = {1, 1, 1}, dir[3] = {0, 0, 2}, sx[3] = {3, 0, 0}, sy[3] = {0, 4, 0};
  double zero[3] = {0, 0, 0}, along[3] = {0, 0, 1};
  struct Case { const char *name; const double *s1, *s2; double length; int count; };
  const Case cases[] = {{"side1 only", sx, nullptr, 10, 5},
                        {"side2 only", nullptr, sy, 10, 5},
                        {"both", sx, sy, 10, 5},
                        {"no shaft", sx, sy, -10, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplComposite *x = spl_ccurve_arrow(base, dir, c.s1, c.s2, c.length);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->state, -1);
    std::vector<SplCurve *> m = members(x);
    ASSERT_EQ(static_cast<int>(m.size()), c.count);
    // The shaft runs the given length along the unit direction: 1 + 10 = 11, although dir has
    // length 2. With a negative length the tip stays at the base.
    double tip[3] = {1, 1, c.length > 0 ? 11.0 : 1.0};
    if (c.count == 5)
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m[0]->first_node->point[k], base[k], 1e-14);
        EXPECT_NEAR(m[0]->end_node->point[k], tip[k], 1e-14);
      }
    const double *end[4];
    for (int j = 0; j < 4; ++j) {
      // The barbs are the last four members: 1 to 4 after a shaft, 0 to 3 without one.
      SplCurve *b = m[c.count - 4 + j];
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(b->first_node->point[k], tip[k], 1e-14);
      // These pointers reach into the curves' own nodes, so they may be read only until the
      // composite is destroyed.
      end[j] = b->end_node->point;
    }
    // Barbs 0 and 1 spread along x, 2 and 3 along y (side2 = dir x side1 = +y), equally far
    // from the axis and equally far back from the tip.
    for (int j = 0; j < 4; ++j) {
      const double lat = j < 2 ? end[j][0] - tip[0] : end[j][1] - tip[1];
      const double other = j < 2 ? end[j][1] - tip[1] : end[j][0] - tip[0];
      EXPECT_NEAR(other, 0.0, 1e-14);
      EXPECT_NEAR(std::fabs(lat), std::fabs(end[0][0] - tip[0]), 1e-14);
      EXPECT_GT(std::fabs(lat), 0.0);
      EXPECT_NEAR(end[j][2], end[0][2], 1e-14);
    }
    EXPECT_LT(end[0][2], tip[2]);
    EXPECT_NEAR(end[0][0] - tip[0], -(end[1][0] - tip[0]), 1e-14);
    // Barbs 0 and 2 must lie on the same signed side of their axes; the product fixes this pairing
    // without fixing the sign itself.
    EXPECT_GT((end[0][0] - tip[0]) * (end[2][1] - tip[1]), 0.0);
    EXPECT_LE(x->box->min[2], end[0][2] + 1e-14);
    EXPECT_GE(x->box->max[2], tip[2] - 1e-14);
    spl_ccurve_destroy(&x);
  }
  // Without sides the barbs still spread in two perpendicular directions.
  SplComposite *x = spl_ccurve_arrow(base, dir, nullptr, nullptr, 4);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->count, 5);
  spl_ccurve_destroy(&x);
  EXPECT_EQ(spl_ccurve_arrow(base, zero, sx, nullptr, 1), nullptr);
  // A side parallel to the direction leaves no perpendicular part to spread the barbs along, so
  // the result is null.
  EXPECT_EQ(spl_ccurve_arrow(base, dir, along, nullptr, 1), nullptr);
}

TEST(Primitives, FullRevolutionOfAComposite) {
  int status = 0;
  double o[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  EXPECT_EQ(spl_ccurve_make_full_revolution(nullptr, o, axis, 0, 0.0, &status), nullptr);
  double p[3] = {1, 0, 0}, q[3] = {1, 0, 1}, r[3] = {2, 0, 2};
  SplComposite *profile = spl_ccurve_make_polyline3(p, q, r, 3);
  ASSERT_NE(profile, nullptr);
  SplSurface *s = spl_ccurve_make_full_revolution(profile, o, axis, 0, 0.0, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s->closure_v, 1);
  // The parameter range ends at the polyline's length: 1 from p to q, plus sqrt(1 + 1) from q to
  // r.
  const double end = 1.0 + std::sqrt(2.0);
  Lcg rng;
  for (int k = 0; k < 50; ++k) {
    double u = end * rng.next(), v = 2 * M_PI * rng.next();
    std::vector<double> got = point(s, u, v);
    double ref[3];
    spl_ccurve_point(u, profile, ref);
    // Turning about the z axis keeps a point's distance from the axis and its height, so these are
    // compared with the profile at the same u. How v maps to the angle is not tested.
    EXPECT_NEAR(std::hypot(got[0], got[1]), std::hypot(ref[0], ref[1]), 1e-12);
    EXPECT_NEAR(got[2], ref[2], 1e-12);
  }
  spl_surf_destroy(&s);
  spl_ccurve_destroy(&profile);
}
