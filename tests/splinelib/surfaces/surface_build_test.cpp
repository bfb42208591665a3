// Surfaces made and remade from others: point-by-point combinations, translational sweeps,
// rational form, reparameterisation of one direction and the box of the span at the cursor.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/surfaces/surface_test_util.h"

using namespace spltest;

namespace {

// The control points of a net in (column, row) order, every stored value.
std::vector<std::vector<double>> net_points(const SplSurface *s) {
  // A point takes one more double than the dimension as soon as either direction is rational, so a
  // rational net in space gives entries of 4 and a plain one entries of 3. Both walks also stop at
  // a node without a point, so such a node adds no entry. With v running fastest, entry i is point
  // i of the shape's own array.
  std::vector<std::vector<double>> out;
  const int w = s->dimension + (s->rational_u != 0 || s->rational_v != 0 ? 1 : 0);
  for (SplNetNode *col = s->first_corner; col != nullptr && col->point != nullptr; col = col->next_u)
    for (SplNetNode *n = col; n != nullptr && n->point != nullptr; n = n->next_v)
      out.emplace_back(n->point, n->point + w);
  return out;
}

// The same knots as wavy_shape(nu, nv, ...) with other points.
SurfaceShape other_points(int nu, int nv, int rational) {
  SurfaceShape s = wavy_shape(nu, nv, 0.3, rational);
  Lcg rng;
  for (size_t i = 0; i < s.points.size(); ++i) {
    // In a rational net indices 3, 7, 11 and so on hold weights and keep the values of wavy_shape,
    // while the coordinates between them are replaced. A plain net has no weight slots, so there
    // every value is replaced.
    bool weight = rational != 0 && i % 4 == 3;
    if (!weight) s.points[i] = 2.0 * rng.next() - 1.0;
  }
  return s;
}

}  // namespace

TEST(SurfaceCombine, PlainSurfacesAddAndSubtractPointwise) {
  SurfaceShape sa = wavy_shape(2, 3, 0.7), sb = other_points(2, 3, 0);
  SplSurface *a = make_surface(sa), *b = make_surface(sb);
  for (int add : {1, 0}) {
    SCOPED_TRACE(add);
    SplSurface *r = spl_surf_combine(a, b, add);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rational_u, 0);
    EXPECT_EQ(r->rational_v, 0);
    // The basis is shared, so the surfaces combine as the points do.
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        // Two unit spans in u and three spans of 0.8 in v: i = 8 and j = 8 reach the range ends
        // 2.0 and 2.4, so the closing knots are tested too.
        double u = 2.0 * i / 8, v = 2.4 * j / 8;
        std::vector<double> pa = reference_point(sa, u, v), pb = reference_point(sb, u, v);
        std::vector<double> pr = point(r, u, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pr[k], add != 0 ? pa[k] + pb[k] : pa[k] - pb[k], 1e-12);
      }
    // The box is that of the new points.
    for (const auto &p : net_points(r)) EXPECT_EQ(spl_box_contains_point(p.data(), r->box, 3), 1);
    spl_surf_destroy(&r);
  }
  spl_surf_destroy(&a);
  spl_surf_destroy(&b);
}

TEST(SurfaceCombine, WeightsComeFromTheRationalSurfaces) {
  struct Case {
    const char *name;
    int rational_a, rational_b;
  };
  const Case cases[] = {{"both rational: weights multiply", 1, 1},
                        {"only the second rational: its weights", 0, 1},
                        {"only the first rational: its weights", 1, 0}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    SplSurface *a = make_surface(wavy_shape(1, 2, 0.4, cs.rational_a));
    SplSurface *b = make_surface(other_points(1, 2, cs.rational_b));
    SplSurface *r = spl_surf_combine(a, b, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rational_u, 1);
    EXPECT_EQ(r->rational_v, 1);
    // The three nets are walked in the same order, so one index i names the same control point in
    // each of them.
    auto pa = net_points(a), pb = net_points(b), pr = net_points(r);
    ASSERT_EQ(pr.size(), pa.size());
    for (size_t i = 0; i < pr.size(); ++i) {
      // The stored coordinates are added as they are, without their weights. With weights present
      // this is a rule about control points: points of the combined surface need not be sums of
      // points of a and b.
      for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(pr[i][k], pa[i][k] + pb[i][k]);
      // A plain surface counts as having weight 1, so one product covers the three cases: with
      // only the second rational it is 1 * wb. The test on the flag must come first, because an
      // entry of a plain net has no element 3.
      double wa = cs.rational_a != 0 ? pa[i][3] : 1.0, wb = cs.rational_b != 0 ? pb[i][3] : 1.0;
      EXPECT_DOUBLE_EQ(pr[i][3], wa * wb);
    }
    spl_surf_destroy(&r);
    spl_surf_destroy(&a);
    spl_surf_destroy(&b);
  }
}

TEST(SurfaceCombine, NetsOfAnotherShapeAreRefused) {
  SplSurface *a = make_surface(wavy_shape(2, 2, 0.5));
  SplSurface *more_columns = make_surface(wavy_shape(3, 2, 0.5));
  SplSurface *more_rows = make_surface(wavy_shape(2, 3, 0.5));
  // The same net shape in two coordinates only.
  SurfaceShape flat = wavy_shape(2, 2, 0.5);
  flat.dim = 2;
  flat.points.clear();
  // The points are built again as pairs because a plain shape with dim 2 stores two doubles a
  // point; the old triples would no longer line up with the net.
  for (int i = 0; i < flat.cols(); ++i)
    for (int j = 0; j < flat.rows(); ++j) flat.points.insert(flat.points.end(), {1.0 * i, 1.0 * j});
  SplSurface *plane = make_surface(flat);
  EXPECT_EQ(spl_surf_combine(a, more_columns, 1), nullptr);
  EXPECT_EQ(spl_surf_combine(a, more_rows, 0), nullptr);
  // The mismatch in dimension is tried with the plane on either side, so a check that looks at one
  // operand alone would not pass.
  EXPECT_EQ(spl_surf_combine(plane, a, 1), nullptr);
  EXPECT_EQ(spl_surf_combine(a, plane, 1), nullptr);
  EXPECT_EQ(spl_surf_combine(nullptr, a, 1), nullptr);
  EXPECT_EQ(spl_surf_combine(a, nullptr, 1), nullptr);
  spl_surf_destroy(&a);
  spl_surf_destroy(&more_columns);
  spl_surf_destroy(&more_rows);
  spl_surf_destroy(&plane);
}

TEST(SurfaceSweep, TranslationalSurfaceIsProfilePlusPathMove) {
  for (int rational : {0, 1}) {
    SCOPED_TRACE(rational);
    // A cubic profile in the xz plane and a quadratic path, with weights when rational.
    std::vector<double> prof = {0, 0, 0, 1, 0, 1, 2, 0, -0.5, 3, 0, 0.5};
    std::vector<double> path = {1, 1, 1, 1, 3, 2, 0, 5, 1};
    if (rational != 0) {
      // These are the points of the plain pass with a weight after each, the coordinates not
      // multiplied by it. The path's first point therefore stays (1, 1, 1), and c0 below serves
      // both passes.
      prof = {0, 0, 0, 1, 1, 0, 1, 0.5, 2, 0, -0.5, 2, 3, 0, 0.5, 1};
      path = {1, 1, 1, 1, 1, 3, 2, 0.7, 0, 5, 1, 1};
    }
    SplCurve *profile = make_curve(3, 3, prof, {0.0, 1.0}, rational);
    SplCurve *way = make_curve(3, 2, path, {0.0, 2.0}, rational);
    SplSurface *s = spl_surf_make_translational_checked(profile, way);
    ASSERT_NE(s, nullptr);
    const double c0[3] = {1, 1, 1};  // the path's first control point
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) {
        double u = i / 10.0, v = 2.0 * j / 10;
        std::vector<double> a = spltest::eval(profile, u), b = spltest::eval(way, v);
        std::vector<double> p = point(s, u, v);
        // At v = 0 the path is at c0 and the row is the profile itself. In the plain pass at v = 1
        // the path is at (0.75, 3, 1.5), so the profile is moved by (-0.25, 2, 0.5). With weights
        // the sum still holds if net weights are products of the two curves' weights, as the
        // rational basis then splits into a u and a v factor.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], a[k] + b[k] - c0[k], 1e-12);
      }
    EXPECT_EQ(spl_surf_make_translational_checked(nullptr, way), nullptr);
    EXPECT_EQ(spl_surf_make_translational_checked(profile, nullptr), nullptr);
    spl_surf_destroy(&s);
    spl_curve_destroy(&profile);
    spl_curve_destroy(&way);
  }
}

TEST(SurfaceRational, PlainSurfaceGainsUnitWeightsAndKeepsItsShape) {
  SurfaceShape shape = wavy_shape(2, 2, 0.6);
  SplSurface *s = make_surface(shape);
  // The surface is converted in place: the same record comes back, so s remains the one pointer to
  // destroy.
  EXPECT_EQ(spl_surf_make_rational(s), s);
  EXPECT_EQ(s->rational_u, 1);
  EXPECT_EQ(s->rational_v, 1);
  auto pts = net_points(s);
  ASSERT_EQ(static_cast<int>(pts.size()), shape.cols() * shape.rows());
  for (size_t i = 0; i < pts.size(); ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pts[i][k], shape.points[3 * i + k]);
    EXPECT_EQ(pts[i][3], 1.0);
  }
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      double u = 2.0 * (i / 6.0), v = 1.6 * (j / 6.0);
      EXPECT_LT(dist(point(s, u, v), reference_point(shape, u, v)), 1e-12);
    }
  // A rational surface is left as it is.
  EXPECT_EQ(spl_surf_make_rational(s), s);
  // The comparison is exact and takes in the weights, so a second call that rescaled or widened
  // the points would show here.
  EXPECT_EQ(net_points(s), pts);
  EXPECT_EQ(spl_surf_make_rational(nullptr), nullptr);
  spl_surf_destroy(&s);
}

TEST(SurfaceReparam, ADirectionMapsLinearlyOntoTheNewInterval) {
  struct Case {
    int in_v;
    double a, b;
  };
  const Case cases[] = {{0, 10.0, 14.0}, {1, -1.0, 1.0}, {1, 5.0, 5.5}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.in_v << ": " << cs.a << ", " << cs.b);
    SurfaceShape shape = wavy_shape(3, 3, 0.5, 1);  // [0, 3] x [0, 2.4]
    SplSurface *s = make_surface(shape);
    EXPECT_EQ(spl_surf_reparam(s, cs.in_v, cs.a, cs.b), 1);
    double r[2][2];
    spl_surf_ranges(s, r[0], r[1]);
    const double len = cs.in_v != 0 ? 2.4 : 3.0;
    // r[0] is the u range and r[1] the v range, so in_v picks the direction that changed and 1 -
    // in_v the one that must keep its start.
    EXPECT_NEAR(r[cs.in_v][0], cs.a, 1e-14);
    EXPECT_NEAR(r[cs.in_v][1], cs.b, 1e-14);
    EXPECT_EQ(r[1 - cs.in_v][0], 0.0);
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        double u = 3.0 * i / 8, v = 2.4 * j / 8;
        double x = cs.in_v != 0 ? v : u;
        // For the interval [-1, 1] in v, the old v = 0.6 of a range of 2.4 becomes -1 + 2 * 0.6 /
        // 2.4 = -0.5. The surface is asked at the new parameter and the reference, which knows the
        // old knots, at the old one.
        double mapped = cs.a + (cs.b - cs.a) * x / len;
        std::vector<double> p = cs.in_v != 0 ? point(s, u, mapped) : point(s, mapped, v);
        EXPECT_LT(dist(p, reference_point(shape, u, v)), 1e-12);
      }
    spl_surf_destroy(&s);
  }
  EXPECT_EQ(spl_surf_reparam(nullptr, 0, 0.0, 1.0), 0);
}

TEST(SurfaceSpanBox, BoxOfTheControlPointsOfTheSpanAtTheCursor) {
  SurfaceShape shape = wavy_shape(3, 3, 0.8, 1);  // u knots 0..3, v knots 0, 0.8, 1.6, 2.4
  SplSurface *s = make_surface(shape);
  SplBox *reused = spl_box_create(3);
  for (double u : {0.3, 1.5, 2.9})
    for (double v : {0.1, 1.0, 2.3}) {
      SCOPED_TRACE(testing::Message() << u << ", " << v);
      // The span box takes no parameters and works from the cursor, so the cursor has to be placed
      // before each request.
      spl_surf_locate(u, v, s);
      SplBox *box = spl_surf_span_box(s, nullptr);
      ASSERT_NE(box, nullptr);
      // The span's 4 x 4 control points, read from the arrays.
      const int k = static_cast<int>(u), l = static_cast<int>(v / 0.8);
      double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
      // The degree is 3 and the interior knots are simple, so span k draws on columns k to k + 3.
      // For u = 1.5, v = 1.0 both k and l are 1, giving columns 1 to 4 and rows 1 to 4.
      for (int i = k; i <= k + 3; ++i)
        for (int j = l; j <= l + 3; ++j)
          for (int c = 0; c < 3; ++c) {
            // Four doubles a point with rows running fastest; c stops at 2, so the weight stays
            // out of the extents.
            double x = shape.points[(i * shape.rows() + j) * 4 + c];
            lo[c] = std::fmin(lo[c], x);
            hi[c] = std::fmax(hi[c], x);
          }
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(box->min[c], lo[c]);
        EXPECT_EQ(box->max[c], hi[c]);
      }
      // The span lies inside its box (positive weights; its edges may touch the box, up to
      // rounding), and the box inside the surface's box.
      for (int a = 0; a <= 6; ++a)
        for (int b = 0; b <= 6; ++b) {
          // a = 6 or b = 6 lands on the next knot line, the closed end of the span, where the
          // surface may touch its box.
          std::vector<double> p = point(s, k + a / 6.0, 0.8 * (l + b / 6.0));
          EXPECT_LT(spl_box_dist_sq(box, p.data(), 3), 1e-26);
        }
      EXPECT_EQ(spl_box_within(box, s->box, 3), 1);
      spl_box_destroy(&box, 3);
      // A given box is filled and handed back.
      spl_surf_locate(u, v, s);
      // The cursor was placed again because the evaluations above reach the neighbouring knot
      // lines and may leave it in another span. The reused box still holds the extents of the
      // previous pair, so these must be replaced and not merely widened.
      EXPECT_EQ(spl_surf_span_box(s, reused), reused);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(reused->min[c], lo[c]);
    }
  EXPECT_EQ(spl_surf_span_box(nullptr, reused), reused);
  spl_box_destroy(&reused, 3);
  spl_surf_destroy(&s);
}
