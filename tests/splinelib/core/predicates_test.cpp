// Geometric predicates on cases whose answer is known by construction: points, segments and
// quadrilaterals on planes, planarity of curves, composites and lists of them, meeting ends,
// simple knots, and tangent and bending continuity at knots.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/splinelib/spline_test_util.h"

using spltest::make_curve;

namespace {

// Sets the point tolerance and its square for the scope.
struct PointTolerance {
  double saved = g_spl_tol_point;
  double saved_sq = g_spl_tol_point_sq;
  explicit PointTolerance(double tol) {
    g_spl_tol_point = tol;
    g_spl_tol_point_sq = tol * tol;
  }
  ~PointTolerance() {
    g_spl_tol_point = saved;
    g_spl_tol_point_sq = saved_sq;
  }
};

const double TOLERANCES[] = {1e-8, 1e-5, 1e-2};

// A composite of the given members, in order.
SplComposite *composite_of(int dimension, std::initializer_list<SplCurve *> members) {
  SplComposite *x = spl_ccurve_create(dimension);
  for (SplCurve *m : members) spl_ccurve_append(x, m);
  return x;
}

SplList *list_of(const std::vector<SplComposite *> &composites) {
  SplList *list = spl_list_create();
  for (SplComposite *x : composites) spl_list_append(list, nullptr, x);
  return list;
}

// A polyline through the given 3-D points, one unit of parameter per leg.
SplCurve *polyline(const std::vector<double> &points) {
  std::vector<double> knots;
  for (size_t i = 0; i < points.size() / 3; ++i) knots.push_back(static_cast<double>(i));
  return make_curve(3, 1, points, knots);
}

bool parallel_to_z(const double *n) {
  return std::fabs(n[0]) < 1e-12 && std::fabs(n[1]) < 1e-12 && std::fabs(std::fabs(n[2]) - 1) < 1e-12;
}

}  // namespace

TEST(PointPredicates, PointOnPlaneAtSeveralTolerances) {
  const double p[3] = {1, 2, 3};
  const double n[3] = {0, 0.6, 0.8};
  for (double tol : TOLERANCES) {
    PointTolerance scope(tol);
    SCOPED_TRACE(tol);
    struct Case {
      double along;  // offset along the normal, in tolerances
      int on;
    };
    for (const Case &c : {Case{0, 1}, Case{0.5, 1}, Case{0.99, 1}, Case{-0.99, 1}, Case{1.01, 0},
                          Case{-2, 0}}) {
      SCOPED_TRACE(c.along);
      // Far out in the plane, along (0, 0.8, -0.6) and x.
      double x[3] = {p[0] + 50, p[1] + 0.8 * 7 + c.along * tol * n[1],
                     p[2] - 0.6 * 7 + c.along * tol * n[2]};
      EXPECT_EQ(spl_point_on_plane(x, p, n), c.on);
    }
  }
}

TEST(PointPredicates, FourPointsCoplanar) {
  const double p[3] = {0, 0, 0}, q[3] = {2, 0, 0}, r[3] = {2, 3, 0};
  for (double tol : TOLERANCES) {
    PointTolerance scope(tol);
    SCOPED_TRACE(tol);
    const double in[3] = {-4, 9, 0.5 * tol}, off[3] = {-4, 9, 2 * tol};
    EXPECT_EQ(spl_points4_coplanar(p, q, r, in), 1);
    EXPECT_EQ(spl_points4_coplanar(p, q, r, off), 0);
    // Three collinear points (or two equal ones) define no plane: any fourth point is coplanar.
    const double on_line[3] = {5, 0, 0};
    EXPECT_EQ(spl_points4_coplanar(p, q, on_line, off), 1);
    EXPECT_EQ(spl_points4_coplanar(p, p, r, off), 1);
  }
}

TEST(PointPredicates, LinesCoincide) {
  const double p[3] = {0, 0, 0}, u[3] = {1, 0, 0}, back[3] = {-1, 0, 0};
  const double up[3] = {0, 1, 0};
  const double tol = 1e-6;
  struct Case {
    const char *name;
    double r[3];
    double s[3];
    const double *v;
    int coincide;
  };
  const Case cases[] = {
      {"same line", {2, 0.5 * tol, 0}, {5, 0, 0}, back, 1},
      {"r off the line", {2, 2 * tol, 0}, {5, 0, 0}, back, 0},
      {"s off the line", {2, 0, 0}, {5, 0, -2 * tol}, back, 0},
      // s and r lie on p's line, but p does not lie on the line through s along v.
      {"other direction at s", {2, 0, 0}, {5, 0, 0}, up, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spl_lines_coincide(p, u, c.r, c.s, c.v, tol, 3), c.coincide);
  }
  // Two dimensions.
  const double p2[2] = {1, 1}, u2[2] = {0, 1}, r2[2] = {1, 4}, s2[2] = {1, -3}, v2[2] = {0, -1};
  EXPECT_EQ(spl_lines_coincide(p2, u2, r2, s2, v2, tol, 2), 1);
}

TEST(PointPredicates, QuadrilateralCornersAndConvexity) {
  struct Case {
    const char *name;
    double p[3], q[3], r[3], s[3];
    int corner;  // spl_quad_corner_normal at p
    int quad;    // spl_quad_planar_convex
  };
  const Case cases[] = {
      {"square", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1, 4},
      {"square the other way", {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, 1, 4},
      {"tilted parallelogram", {0, 0, 0}, {2, 0, 1}, {3, 1, 1}, {1, 1, 0}, 1, 4},
      {"dart", {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1.5, 0.5, 0}, 1, 0},
      {"bent out of plane", {0, 0, 0}, {1, 0, 0}, {1, 1, 0.3}, {0, 1, 0}, 1, 0},
      // q on p: the corner is the triangle q, r, s.
      {"triangle, q at p", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 3},
      // s on p: the triangle p, q, r.
      {"triangle, s at p", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, 3, 3},
      {"q at p, rest collinear", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0, 0},
      {"legs at p parallel", {0, 0, 0}, {1, 0, 0}, {5, 5, 0}, {2, 0, 0}, 0, 0},
      {"q and s at p", {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double normal[3] = {0, 0, 0};
    EXPECT_EQ(spl_quad_corner_normal(c.p, c.q, c.r, c.s, normal), c.corner);
    if (c.corner == 1) {
      // The unit normal of the corner's two legs, right-handed.
      double a[3], b[3], expect[3];
      spl_vec_sub(c.q, c.p, a, 3);
      spl_vec_sub(c.s, c.p, b, 3);
      spl_vec_cross3(a, b, expect);
      spl_vec_normalise(expect, 3);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(normal[i], expect[i], 1e-15);
    }
    EXPECT_EQ(spl_quad_planar_convex(c.p, c.q, c.r, c.s), c.quad);
  }
}

TEST(PointPredicates, PlaneOfTwoSegments) {
  for (double tol : TOLERANCES) {
    PointTolerance scope(tol);
    SCOPED_TRACE(tol);
    struct Case {
      const char *name;
      double a0[3], a1[3], b0[3], b1[3];
      int result;
      double normal[3];  // expected when the result is 1
    };
    const Case cases[] = {
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1, {0, 0, 1}},
        {"nearly coplanar", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0.5 * tol}, 1, {0, 0, 1}},
        {"skew", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 1}, 0, {}},
        {"collinear", {0, 0, 0}, {2, 0, 0}, {3, 0.5 * tol, 0}, {4, 0, 0}, -1, {}},
        {"both points", {1, 1, 1}, {1, 1, 1 + 0.5 * tol}, {0, 0, 0}, {0.5 * tol, 0, 0}, -2, {}},
        // Equal lengths: b0-b1 gives the axis, so the normal is (b1 - b0) x (a1 - b0).
        {"equal lengths", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, 1, {0, 0, -1}},
        // a longer: its start is the origin, b's farther end the third point.
        {"a longer", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1.5, 0}, 1, {0, 0, 1}},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      double normal[3];
      EXPECT_EQ(spl_segments_plane(c.a0, c.a1, c.b0, c.b1, normal), c.result);
      if (c.result == 1) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(normal[i], c.normal[i], tol);
      }
    }
  }
}

TEST(CurvePlanes, ControlPointsOnAGivenPlane) {
  const double z1[3] = {0, 0, 1}, up[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
  SplCurve *flat = make_curve(3, 3, {0, 0, 1, 1, 2, 1, 3, -1, 1, 4, 0, 1}, {0, 1});
  SplCurve *raised = make_curve(3, 2, {0, 0, 1, 1, 2, 1.5, 3, -1, 1}, {0, 1});
  // Weights do not move the points: plain coordinates, then weights in multiplied form.
  SplCurve *weighted = make_curve(3, 2, {0, 0, 1, 2, 1, 1, 1, 3, 2, 0, 1, 1}, {0, 1}, 1);
  SplCurve *multiplied = make_curve(3, 2, {0, 0, 2, 2, 3, 3, 3, 3, 2, 0, 1, 1}, {0, 1}, -1);
  // A plane curve lies in z = 0.
  SplCurve *plane = make_curve(2, 2, {0, 0, 1, 1, 5, -2}, {0, 1});
  SplCurve *plane_rational = make_curve(2, 2, {0, 0, 2, 1, 1, 3, 5, -2, 1}, {0, 1}, -1);
  // Four coordinates, weights multiplied in: the first three are (x, y, 1), whatever the fourth.
  SplCurve *wide = make_curve(4, 1, {0, 0, 2, 6, 2, 3, 3, 3, 9, 3}, {0, 1}, -1);
  struct Case {
    const char *name;
    SplCurve *curve;
    const double *point;
    int on;
  };
  const Case cases[] = {{"flat", flat, z1, 1},
                        {"raised", raised, z1, 0},
                        {"weighted", weighted, z1, 1},
                        {"multiplied", multiplied, z1, 1},
                        {"plane", plane, origin, 1},
                        {"plane, other level", plane, z1, 0},
                        {"plane rational", plane_rational, origin, 1},
                        {"four coordinates", wide, z1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spl_curve_on_plane(c.curve, c.point, up), c.on);
  }
  EXPECT_EQ(spl_curve_on_plane(nullptr, z1, up), 0);

  // A composite: every member's points count.
  SplComposite *both = composite_of(3, {flat, weighted});
  EXPECT_EQ(spl_ccurve_on_plane(both, z1, up), 1);
  SplComposite *mixed = composite_of(3, {spl_curve_copy(flat, nullptr, nullptr), raised});
  EXPECT_EQ(spl_ccurve_on_plane(mixed, z1, up), 0);
  EXPECT_EQ(spl_ccurve_on_plane(nullptr, z1, up), 0);
  spl_ccurve_destroy(&both);
  spl_ccurve_destroy(&mixed);
  spl_curve_destroy(&multiplied);
  spl_curve_destroy(&plane);
  spl_curve_destroy(&plane_rational);
  spl_curve_destroy(&wide);
}

TEST(CurvePlanes, PairsOfCurves) {
  struct Case {
    const char *name;
    std::vector<double> a;  // polyline points
    std::vector<double> b;
    int result;
  };
  // Square-ish bends in z = 1 and z = 2, straight runs, and a curve that is no plane at all.
  const std::vector<double> bend1 = {0, 0, 1, 1, 0, 1, 1, 1, 1};
  const std::vector<double> bend1_far = {5, 5, 1, 6, 5, 1, 6, 7, 1};
  const std::vector<double> bend2 = {0, 0, 2, 1, 0, 2, 1, 1, 2};
  const std::vector<double> bend_xz = {0, 0, 1, 1, 0, 1, 1, 0, 2};
  const std::vector<double> line_in = {3, 3, 1, 4, 4, 1, 5, 5, 1};
  const std::vector<double> line_out = {3, 3, 1, 4, 4, 1.5, 5, 5, 2};
  const std::vector<double> line_x = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  const std::vector<double> line_x_on = {4, 0, 0, 6, 0, 0};
  const std::vector<double> line_y = {0, 1, 0, 2, 1, 0};
  const std::vector<double> line_skew = {0, 1, 1, 0, 2, 1};
  const std::vector<double> twisted = {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1};
  const Case cases[] = {
      {"same plane", bend1, bend1_far, 1},
      {"parallel planes", bend1, bend2, 0},
      {"crossing planes", bend1, bend_xz, 0},
      {"plane and line in it", bend1, line_in, 1},
      {"line in the plane first", line_in, bend1, 1},
      {"plane and line leaving it", bend1, line_out, 0},
      {"parallel lines", line_x, line_y, 1},
      {"skew lines", line_x, line_skew, 0},
      {"one line", line_x, line_x_on, -1},
      {"not planar", twisted, bend1, 0},
      {"not planar second", bend1, twisted, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *a = polyline(c.a);
    SplCurve *b = polyline(c.b);
    double normal[3] = {0, 0, 0};
    EXPECT_EQ(spl_curve_pair_plane(a, b, normal), c.result);
    if (c.result == 1) {
      EXPECT_NEAR(spl_vec_length(normal, 3), 1.0, 1e-12);
      EXPECT_EQ(spl_curve_on_plane(a, a->first_node->point, normal), 1);
      EXPECT_EQ(spl_curve_on_plane(b, a->first_node->point, normal), 1);
    }
    // As one-member composites the answer is the same.
    SplComposite *x = spl_ccurve_from_curve(a);
    SplComposite *y = spl_ccurve_from_curve(b);
    EXPECT_EQ(spl_ccurve_pair_plane(x, y, normal), c.result);
    spl_ccurve_destroy(&x);
    spl_ccurve_destroy(&y);
  }
  // Plane curves are planar together in z = 0.
  SplCurve *p = make_curve(2, 2, {0, 0, 1, 1, 5, -2}, {0, 1});
  SplCurve *q = make_curve(2, 1, {7, 7, 8, 9}, {0, 1});
  double normal[3];
  EXPECT_EQ(spl_curve_pair_plane(p, q, normal), 1);
  EXPECT_TRUE(parallel_to_z(normal));
  EXPECT_EQ(spl_curve_pair_plane(p, nullptr, normal), 0);
  EXPECT_EQ(spl_curve_pair_plane(nullptr, q, normal), 0);
  EXPECT_EQ(spl_ccurve_pair_plane(nullptr, nullptr, normal), 0);
  spl_curve_destroy(&p);
  spl_curve_destroy(&q);
}

TEST(CurvePlanes, StraightCompositesUseTheirEndToEndSegments) {
  // Two straight chains of two members each along x (y = 0 and y = 1): one plane, z = 0.
  SplComposite *a = composite_of(3, {polyline({0, 0, 0, 1, 0, 0}), polyline({1, 0, 0, 3, 0, 0})});
  SplComposite *b = composite_of(3, {polyline({0, 1, 0, 2, 1, 0}), polyline({2, 1, 0, 5, 1, 0})});
  double normal[3];
  EXPECT_EQ(spl_ccurve_pair_plane(a, b, normal), 1);
  EXPECT_TRUE(parallel_to_z(normal));
  // A chain bent within z = 0 is planar, and a's points lie in its plane.
  SplComposite *c = composite_of(3, {polyline({0, 1, 0, 2, 1, 0}), polyline({2, 1, 0, 5, 2, 0})});
  EXPECT_EQ(spl_ccurve_pair_plane(a, c, normal), 1);
  EXPECT_TRUE(parallel_to_z(normal));
  // One bent within y = 1, which a (at y = 0) does not reach.
  SplComposite *d = composite_of(3, {polyline({0, 1, 0, 2, 1, 0}), polyline({2, 1, 0, 5, 1, 1})});
  EXPECT_EQ(spl_ccurve_pair_plane(a, d, normal), 0);
  spl_ccurve_destroy(&a);
  spl_ccurve_destroy(&b);
  spl_ccurve_destroy(&c);
  spl_ccurve_destroy(&d);
}

TEST(CurvePlanes, ListsOfComposites) {
  auto line = [](double y, double z) {
    return spl_ccurve_from_curve(polyline({0, y, z, 1, y, z, 2, y, z}));
  };
  auto bend = [](double z) { return spl_ccurve_from_curve(polyline({0, 0, z, 1, 0, z, 1, 1, z})); };
  // A straight run out and back: its segment has no length.
  auto there_and_back = [](double x) {
    return spl_ccurve_from_curve(polyline({x, 0, 0, x + 1, 0, 0, x, 0, 0}));
  };
  struct Case {
    const char *name;
    std::vector<SplComposite *> members;
    int result;
  };
  std::vector<Case> cases = {
      {"one bend", {bend(0)}, 1},
      {"one line", {line(0, 0)}, -1},
      {"bend, line, line in one plane", {bend(0), line(1, 0), line(2, 0)}, 1},
      {"lines on one line", {line(0, 0), line(0, 0)}, -1},
      // A collinear pair first, then a planar pair: planar.
      {"line, line, bend", {line(0, 0), line(0, 0), bend(0)}, 1},
      {"third leaves the plane", {bend(0), line(1, 0), bend(5)}, 0},
      {"planar after a failure", {bend(0), bend(3), bend(3)}, 0},
      {"degenerate pair", {there_and_back(0), there_and_back(0)}, -2},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplList *list = list_of(c.members);
    double normal[3];
    EXPECT_EQ(spl_ccurve_list_plane(list, normal), c.result);
    if (c.result == 1) {
      EXPECT_TRUE(parallel_to_z(normal));
    }
    for (SplComposite *x : c.members) spl_ccurve_destroy(&x);
    spl_list_destroy(&list);
  }
  double normal[3];
  EXPECT_EQ(spl_ccurve_list_plane(nullptr, normal), 0);
  SplList *empty = spl_list_create();
  EXPECT_EQ(spl_ccurve_list_plane(empty, normal), 0);
  spl_list_destroy(&empty);
}

TEST(CurveEnds, EndsMeetAtSeveralTolerances) {
  for (double tol : TOLERANCES) {
    PointTolerance scope(tol);
    SCOPED_TRACE(tol);
    for (double gap : {0.0, 0.5, 2.0}) {
      SCOPED_TRACE(gap);
      const int meet = gap < 1.0 ? 1 : 0;
      SplCurve *loop = make_curve(2, 3, {0, 0, 4, 0, 4, 4, gap * tol, 0}, {0, 1});
      EXPECT_EQ(spl_curve_ends_meet(loop), meet);
      // The same loop as a chain of two members.
      SplComposite *x = composite_of(2, {make_curve(2, 1, {0, 0, 4, 2}, {0, 1}),
                                         make_curve(2, 2, {4, 2, 0, 5, gap * tol, 0}, {0, 1})});
      EXPECT_EQ(spl_ccurve_ends_meet(x), meet);
      spl_ccurve_destroy(&x);
      spl_curve_destroy(&loop);
    }
  }
  // Unclamped ends are evaluated: a uniform closed cubic whose first and last control points
  // differ, but whose curve closes because the last three points repeat the first three.
  std::vector<double> pts = {0, 0, 2, 0, 2, 2, 0, 2, 0, 0, 2, 0, 2, 2};
  std::vector<double> knots;
  for (int i = 0; i < 2 * 3 + 4 - 1; ++i) knots.push_back(i);
  SplCurve *periodic = make_curve(2, 3, pts, knots, 0, false);
  EXPECT_EQ(spl_curve_ends_meet(periodic), 1);
  spl_curve_destroy(&periodic);
  SplCurve *open = make_curve(2, 3, {0, 0, 2, 0, 2, 2, 0, 2, 1, 1, 3, 3, 2, 5}, knots, 0, false);
  EXPECT_EQ(spl_curve_ends_meet(open), 0);
  spl_curve_destroy(&open);
  EXPECT_EQ(spl_curve_ends_meet(nullptr), 0);
  EXPECT_EQ(spl_ccurve_ends_meet(nullptr), 0);
}

TEST(CurveEnds, InteriorKnotsSimple) {
  struct Case {
    const char *name;
    int spans;
    std::vector<double> knots;  // every stored knot
    int simple;
  };
  const Case cases[] = {
      {"simple", 4, {0, 0, 0, 1, 2, 3, 4, 4, 4}, 1},
      {"double interior knot", 4, {0, 0, 0, 1, 1, 2, 4, 4, 4}, 0},
      {"last interior knot at the end", 4, {0, 0, 0, 1, 2, 4, 4, 4, 4}, 0},
      // The first span is not tested: an empty one at the start passes.
      {"empty first span", 4, {0, 0, 0, 0, 1, 2, 4, 4, 4}, 1},
      {"one span", 1, {0, 0, 0, 1, 1, 1}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> pts;
    for (int i = 0; i < 3 + c.spans; ++i) pts.push_back(i * i);
    SplCurve *curve = spl_curve_from_arrays(1, 0, 3, c.spans, 0, 0, pts.data(), c.knots.data());
    EXPECT_EQ(spl_curve_interior_knots_simple(curve), c.simple);
    spl_curve_destroy(&curve);
  }
  EXPECT_EQ(spl_curve_interior_knots_simple(nullptr), 0);
}

TEST(CurveJoins, CurvesMeetWithAContinuousTangent) {
  // a: a clamped cubic along x ending at (3, 0). Clamped joints compare the control legs.
  const std::vector<double> a_pts = {0, 0, 1, 0, 2, 0, 3, 0};
  struct Case {
    const char *name;
    std::vector<double> b;  // clamped quadratic from the joint
    int meets;
  };
  const double tol = g_spl_tol_point;
  const Case cases[] = {
      {"straight on", {3, 0, 5, 0, 6, 1}, 1},
      {"straight on, within tolerance", {3, 0.5 * tol, 5, 0, 6, 1}, 1},
      {"gap", {3, 2 * tol, 5, 0, 6, 1}, 0},
      {"kink", {3, 0, 4, 1, 6, 1}, 0},
      {"turns back", {3, 0, 2.5, 0, 6, 1}, 0},
      {"turns back onto a's leg", {3, 0, 2, 0, 6, 1}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *a = make_curve(2, 3, a_pts, {0, 1});
    SplCurve *b = make_curve(2, 2, c.b, {0, 1});
    EXPECT_EQ(spl_curve_meets(a, b), c.meets);
    spl_curve_destroy(&a);
    spl_curve_destroy(&b);
  }
  // Unclamped ends compare unit tangents: a uniform cubic B-spline along the line y = x.
  std::vector<double> knots;
  for (int i = 0; i < 2 * 3 + 2 - 1; ++i) knots.push_back(i);
  SplCurve *a = make_curve(2, 3, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, knots, 0, false);
  std::vector<double> end(2);
  spl_curve_end_point(a, 1, end.data());
  SplCurve *along = make_curve(2, 1, {end[0], end[1], end[0] + 1, end[1] + 1}, {0, 1});
  SplCurve *across = make_curve(2, 1, {end[0], end[1], end[0] + 1, end[1] - 1}, {0, 1});
  SplCurve *backward = make_curve(2, 1, {end[0], end[1], end[0] - 1, end[1] - 1}, {0, 1});
  EXPECT_EQ(spl_curve_meets(a, along), 1);
  EXPECT_EQ(spl_curve_meets(a, across), 0);
  EXPECT_EQ(spl_curve_meets(a, backward), 0);
  SplCurve *space = make_curve(3, 1, {0, 0, 0, 1, 1, 1}, {0, 1});
  EXPECT_EQ(spl_curve_meets(a, space), 0);
  EXPECT_EQ(spl_curve_meets(a, nullptr), 0);
  EXPECT_EQ(spl_curve_meets(nullptr, a), 0);
  for (SplCurve *c : {a, along, across, backward, space}) spl_curve_destroy(&c);
}

TEST(CurveJoins, TangentContinuityAtTheCursorKnot) {
  // Two cubic Bezier pieces joined at t = 1 (triple knot); the second leaves the joint (3, 0)
  // towards the given point.
  struct Case {
    const char *name;
    double next[2];
    int continuous;
  };
  // Directions count as the same within an angle of the point tolerance.
  const double tol = g_spl_tol_point;
  const Case cases[] = {
      {"straight on", {4, 0}, 1},
      {"straight on, shorter leg", {3.5, 0}, 1},
      {"turned by half the tolerance", {4, 0.5 * tol}, 1},
      {"turned by twice the tolerance", {4, 2 * tol}, 0},
      {"kink", {3, 1}, 0},
      {"cusp", {2, 0}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplCurve *curve = make_curve(2, 3, {0, 0, 1, 1, 2, 0, 3, 0, c.next[0], c.next[1], 5, 1, 6, 0},
                                 {0, 1, 1, 1, 2});
    // The cursor at the start of the span that starts at the joint.
    SplCurveNode *joint = curve->end_node->prev;
    ASSERT_EQ(*joint->knot, 1.0);
    curve->cursor = joint;
    EXPECT_EQ(spl_curve_tangent_continuous(curve), c.continuous);
    EXPECT_EQ(curve->cursor, joint);
    spl_curve_destroy(&curve);
  }
  // A cubic with simple knots is smooth at every interior knot, however the two sides' rounding
  // falls.
  spltest::Lcg rng;
  for (int trial = 0; trial < 20; ++trial) {
    SplCurve *smooth = spltest::random_cubic(4, trial % 2, rng);
    int index = 1;
    for (SplCurveNode *n = smooth->first_node->next; n != smooth->end_node; n = n->next, ++index) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " knot " << index);
      smooth->cursor = n;
      EXPECT_EQ(spl_curve_tangent_continuous(smooth), 1);
    }
    spl_curve_destroy(&smooth);
  }

  // At the ends the neighbours in the ring decide; a lone curve has none.
  SplCurve *lone = make_curve(2, 2, {0, 0, 1, 0, 2, 1}, {0, 1});
  lone->cursor = lone->first_node;
  EXPECT_EQ(spl_curve_tangent_continuous(lone), 1);
  lone->cursor = lone->end_node;
  EXPECT_EQ(spl_curve_tangent_continuous(lone), 1);
  spl_curve_destroy(&lone);
  struct Join {
    const char *name;
    std::vector<double> second;
    int result;
  };
  const Join joins[] = {
      {"smooth", {2, 1, 3, 2, 5, 2}, 1},
      {"kinked", {2, 1, 3, 1, 5, 2}, 0},
      {"apart", {2, 1.5, 3, 2.5, 5, 2}, -1},
  };
  for (const Join &j : joins) {
    SCOPED_TRACE(j.name);
    SplComposite *x = composite_of(2, {make_curve(2, 2, {0, 0, 1, 0, 2, 1}, {0, 1}),
                                       make_curve(2, 2, j.second, {0, 1})});
    SplCurve *first = x->first;
    SplCurve *second = first->next;
    first->cursor = first->end_node;
    EXPECT_EQ(spl_curve_tangent_continuous(first), j.result);
    second->cursor = second->first_node;
    EXPECT_EQ(spl_curve_tangent_continuous(second), j.result);
    EXPECT_EQ(second->cursor, second->first_node);
    spl_ccurve_destroy(&x);
  }
  EXPECT_EQ(spl_curve_tangent_continuous(nullptr), 1);
}

TEST(CurveJoins, BendingChangesAtTheCursorKnot) {
  // Quadratics with a simple knot at t = 1 (tangent continuous): the bending keeps its side
  // when the control polygon turns one way, and changes when it turns both ways.
  struct Case {
    const char *name;
    std::vector<double> points;  // four points in the plane
    int changes;
  };
  const Case cases[] = {
      {"turns one way", {0, 0, 1, 1, 2, 1, 3, 0}, 0},
      {"turns both ways", {0, 0, 1, 1, 2, -1, 3, 0}, 1},
  };
  for (const Case &c : cases) {
    for (int dim : {2, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", dimension " << dim);
      std::vector<double> pts;
      for (size_t i = 0; i < c.points.size(); i += 2) {
        pts.push_back(c.points[i]);
        pts.push_back(c.points[i + 1]);
        if (dim == 3) pts.push_back(0.0);
      }
      SplCurve *curve = make_curve(dim, 2, pts, {0, 1, 2});
      SplCurveNode *knot = curve->first_node->next;
      curve->cursor = knot;
      EXPECT_EQ(spl_curve_bend_changes(curve), c.changes);
      EXPECT_EQ(curve->cursor, knot);
      spl_curve_destroy(&curve);
    }
  }
  // A curve of one coordinate never bends.
  SplCurve *line = make_curve(1, 3, {0, 1, 3, 4, 8}, {0, 1, 2});
  line->cursor = line->first_node->next;
  EXPECT_EQ(spl_curve_bend_changes(line), 1);
  spl_curve_destroy(&line);

  // At the start: a straight start counts as a change; otherwise the previous curve decides,
  // and a lone curve has none.
  SplCurve *straight_start = make_curve(2, 3, {0, 0, 1, 0, 2, 0, 3, 1}, {0, 1});
  straight_start->cursor = straight_start->first_node;
  EXPECT_EQ(spl_curve_bend_changes(straight_start), 1);
  spl_curve_destroy(&straight_start);
  SplCurve *lone = make_curve(2, 2, {0, 0, 1, 0, 2, 1}, {0, 1});
  lone->cursor = lone->first_node;
  EXPECT_EQ(spl_curve_bend_changes(lone), 0);
  lone->cursor = lone->end_node;
  EXPECT_EQ(spl_curve_bend_changes(lone), 0);
  spl_curve_destroy(&lone);
  struct Join {
    const char *name;
    std::vector<double> second;
    int changes;
  };
  // The first member bends to the left (counter-clockwise) into the joint (2, 1).
  const Join joins[] = {
      {"keeps bending left", {2, 1, 3, 2, 3, 3}, 0},
      {"bends right after", {2, 1, 3, 2, 5, 2}, 1},
      {"apart", {2, 1.5, 3, 2.5, 3, 3}, 0},
  };
  for (const Join &j : joins) {
    SCOPED_TRACE(j.name);
    SplComposite *x = composite_of(2, {make_curve(2, 2, {0, 0, 1, 0, 2, 1}, {0, 1}),
                                       make_curve(2, 2, j.second, {0, 1})});
    SplCurve *first = x->first;
    SplCurve *second = first->next;
    first->cursor = first->end_node;
    EXPECT_EQ(spl_curve_bend_changes(first), j.changes);
    second->cursor = second->first_node;
    EXPECT_EQ(spl_curve_bend_changes(second), j.changes);
    spl_ccurve_destroy(&x);
  }
  EXPECT_EQ(spl_curve_bend_changes(nullptr), 0);
}

TEST(PointPredicates, PlaneCrossProduct) {
  struct Case {
    double a[2], b[2], cross;
  };
  const Case cases[] = {{{1, 0}, {0, 1}, 1},  {{0, 1}, {1, 0}, -1}, {{2, 3}, {4, 6}, 0},
                        {{1, 2}, {3, 4}, -2}, {{-1, 5}, {2, 0.5}, -10.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cross);
    EXPECT_EQ(spl_vec_cross2(c.a, c.b), c.cross);
    // The third coordinate of the cross product in space.
    const double a3[3] = {c.a[0], c.a[1], 0}, b3[3] = {c.b[0], c.b[1], 0};
    double out[3];
    spl_vec_cross3(a3, b3, out);
    EXPECT_EQ(out[2], c.cross);
  }
}
