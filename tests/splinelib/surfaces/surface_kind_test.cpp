// The closed-form projections of recognised surfaces against the subdivision search: the same
// nearest point, on-surface points inverting evaluation, at several tolerances.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "splinelib/surfaces/spl_surface_kind.h"
#include "tests/splinelib/surfaces/surface_kind_test_util.h"

using namespace spltest;

namespace {

// A bilinear patch over [us, ue] x [vs, ve] from its four corners (rational with weight w when
// w is positive).
SplSurface *bilinear(const double c00[3], const double c10[3], const double c01[3],
                     const double c11[3], double us = 0.0, double ue = 1.0, double vs = 0.0,
                     double ve = 1.0, double w = 0.0) {
  std::vector<double> pts;
  // The v index runs fastest: c01, the corner at the end of v, comes second, and c10 third.
  // Swapping the two would exchange the u and v directions.
  for (const double *c : {c00, c01, c10, c11}) {
    pts.insert(pts.end(), c, c + 3);
    if (w > 0.0) pts.push_back(w);
  }
  // Two knots per direction are enough for two points of degree 1; these arrays carry no extra
  // knot at either end.
  double uk[2] = {us, ue}, vk[2] = {vs, ve};
  // This flag must agree with the loop above, which stores four doubles per point when w is
  // positive and three otherwise.
  const int r = w > 0.0 ? 1 : 0;
  return spl_surf_from_arrays(3, 0, 1, 1, 1, 1, 0, 0, r, r, pts.data(), uk, vk);
}

std::vector<double> to_vec(const double *p) { return std::vector<double>(p, p + 3); }

// The kind routine's answer through the dispatcher against the search: on-surface points give
// back their parameters and 1; points off the surface the search's nearest point.
void check_against_search(SplSurface *s, const char *name, int grid = 6) {
  SCOPED_TRACE(name);
  const double us = *s->first_corner->u_knot, ue = *s->last_corner->u_knot;
  const double vs = *s->first_corner->v_knot, ve = *s->last_corner->v_knot;
  for (double tol : {1e-9, 1e-6, 1e-3}) {
    SCOPED_TRACE(tol);
    for (int i = 0; i <= grid; ++i)
      for (int j = 0; j <= grid; ++j) {
        // Both ends are sampled, so corners and edges are covered too. For u over [-1, 2] and a
        // grid of 6 the step is 0.5.
        const double u = us + (ue - us) * i / grid, v = vs + (ve - vs) * j / grid;
        std::vector<double> x = point(s, u, v);
        double pu = -1, pv = -1;
        ASSERT_EQ(spl_surf_project_point(s, x.data(), &pu, &pv, tol, nullptr), 1) << u << " " << v;
        // Positions are compared, not parameters, because on a collapsed edge many parameter pairs
        // give the same point.
        EXPECT_LT(dist(point(s, pu, pv), x), 1e-12);
        expect_off_surface_agrees_with_search(s, x, tol, 0.4);
      }
  }
}

TEST(SurfaceKind, ClassifierNamesTheShapes) {
  // ab equals a + b - o, which closes the parallelogram.
  const double o[3] = {1, 2, 3}, a[3] = {3, 1, 0}, b[3] = {0.5, 2, 1}, ab[3] = {2.5, 1, -2};
  // skew is ab moved by half of a - o, so it stays in the plane but breaks the parallelogram;
  // twist is ab raised by 1 in z, which leaves the plane.
  const double skew[3] = {3.5, 0.5, -3.5}, twist[3] = {2.5, 1, -1};
  struct Case {
    const char *name;
    SplSurface *s;
    int kind;
  } cases[] = {
      {"parallelogram", bilinear(o, a, b, ab), SPL_KIND_PLANAR},
      {"parallelogram with equal weights", bilinear(o, a, b, ab, 0, 2, 1, 3, 0.7), SPL_KIND_PLANAR},
      {"planar quadrilateral", bilinear(o, a, b, skew), SPL_KIND_BILINEAR},
      {"twisted patch", bilinear(o, a, b, twist), SPL_KIND_BILINEAR},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Owned own(c.s);
    SplSurfKind k;
    EXPECT_EQ(spl_surf_kind(c.s, &k), c.kind);
  }
  Owned wavy(make_surface(wavy_shape(3, 2, 0.5)));
  // The record argument may be null when just the kind is wanted, and a null surface counts as
  // general.
  EXPECT_EQ(spl_surf_kind(wavy.s, nullptr), SPL_KIND_GENERAL);
  EXPECT_EQ(spl_surf_kind(nullptr, nullptr), SPL_KIND_GENERAL);
}

TEST(SurfaceKind, PlanarAndBilinearAgreeWithTheSearch) {
  const double o[3] = {1, 2, 3}, a[3] = {3, 1, 0}, b[3] = {0.5, 2, 1}, ab[3] = {2.5, 1, -2};
  const double skew[3] = {3.5, 0.5, -3.5}, twist[3] = {2.5, 1, -1};
  // Ranges that don't start at 0 or have length 1 catch an answer left as a fraction of the side:
  // halfway along u is 0.5 here, and halfway along v is 1.0.
  Owned plane(bilinear(o, a, b, ab, -1, 2, 0.5, 1.5));
  Owned quad(bilinear(o, a, b, skew));
  Owned twisted(bilinear(o, a, b, twist, 0, 3, 0, 2));
  check_against_search(plane.s, "parallelogram");
  check_against_search(quad.s, "planar quadrilateral");
  check_against_search(twisted.s, "twisted patch");
}

TEST(SurfaceKind, PlanarPointJustOutsideSnapsToTheRangeEnd) {
  // The sides 2 and 3 match the ranges below, so the point at (u, v) is (u, v, 0) and expected
  // parameters can be read off x and y.
  const double o[3] = {0, 0, 0}, a[3] = {2, 0, 0}, b[3] = {0, 3, 0}, ab[3] = {2, 3, 0};
  Owned plane(bilinear(o, a, b, ab, 0, 2, 0, 3));
  SplSurfKind k;
  ASSERT_EQ(spl_surf_kind(plane.s, &k), SPL_KIND_PLANAR);
  // Half the parameter tolerance beyond an end still snaps, in one direction or both at once; a
  // hundred times it is refused, and then the u and v columns aren't compared.
  struct Case {
    double x, y, u, v;
    int answer;
  } cases[] = {
      {2 + 0.5 * g_spl_tol_param, 1.0, 2.0, 1.0, 1},
      {-0.5 * g_spl_tol_param, 3 + 0.5 * g_spl_tol_param, 0.0, 3.0, 1},
      {2 + 100 * g_spl_tol_param, 1.0, 0.0, 0.0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x);
    const double p[3] = {c.x, c.y, 0.0};
    double u = -1, v = -1;
    // The planar routine is called directly, so that a refusal shows as 0 instead of being
    // answered by the dispatcher in another way.
    ASSERT_EQ(spl_surf_project_planar(plane.s, p, &u, &v, 1e-9, nullptr), c.answer);
    if (c.answer == 1) {
      // Equality is exact because a snapped parameter must be the end of the range itself, not a
      // value close to it.
      EXPECT_EQ(u, c.u);
      EXPECT_EQ(v, c.v);
    }
  }
  // Off the plane by more than the tolerance: no answer from the closed form.
  const double above[3] = {1, 1, 1e-6};
  double u, v;
  // The foot (1, 1) is well inside the patch, so height alone decides: 1e-6 exceeds the tolerance
  // 1e-9 but not 1e-5.
  EXPECT_EQ(spl_surf_project_planar(plane.s, above, &u, &v, 1e-9, nullptr), 0);
  EXPECT_EQ(spl_surf_project_planar(plane.s, above, &u, &v, 1e-5, nullptr), 1);
}

TEST(SurfaceKind, TrianglesOfBilinearPatches) {
  const double c00[3] = {0, 0, 0}, c10[3] = {2, 0, 0}, c01[3] = {0, 2, 0}, c11[3] = {2, 2, 0};
  const double apex[3] = {1, 3, 1};
  struct Case {
    const char *name;
    SplSurface *s;
    double corner[3];
    double u, v;
  } cases[] = {
      {"collapsed first edge", bilinear(c00, c00, c01, c11, 0, 1, 0, 1), {0, 0, 0}, 0, 0},
      {"collapsed last edge", bilinear(c00, c10, apex, apex, 0, 2, 1, 2), {1, 3, 1}, 2, 2},
      {"collapsed side", bilinear(c00, c10, c00, c11, 0, 1, 0, 1), {0, 0, 0}, 0, 0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Owned own(c.s);
    // A triangle isn't planar in kind, since c00 + c11 must equal c10 + c01 for a parallelogram;
    // the first case has (2, 2, 0) against (0, 2, 0).
    ASSERT_EQ(spl_surf_kind(c.s, nullptr), SPL_KIND_BILINEAR);
    double u = -1, v = -1;
    ASSERT_EQ(spl_surf_project_bilinear(c.s, c.corner, &u, &v, 1e-9, nullptr), 1);
    EXPECT_LT(dist(point(c.s, u, v), to_vec(c.corner)), 1e-12);
    check_against_search(c.s, c.name, 3);
  }
}

}  // namespace
