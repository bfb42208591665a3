#include "pointeval/patch/nsided_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/transform.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"
#include "tests/support/raised_code.h"

using namespace nsided_fixture;

namespace {

Point3 position_at(const NSidedPatch &patch, double u, double v) {
  const Param2 uv(u, v);
  Point3 p;
  patch.evaluate(&uv, &p, nullptr, nullptr);
  return p;
}

// The regular n-gon's corner k: (cos (2k - 1) a, sin (2k - 1) a) / cos a, a = pi / n.
Param2 expected_corner(int n, int k) {
  const double a = std::numbers::pi / n;
  return Param2(std::cos((2 * k - 1) * a) / std::cos(a), std::sin((2 * k - 1) * a) / std::cos(a));
}

TEST(NSidedPatch, DomainCornersOfTheTriangleAndTheSquare) {
  const auto square = planar_square();
  for (int k = 0; k < 4; ++k) {
    const Param2 c = square->side_end_point((k + 3) % 4);
    EXPECT_NEAR(std::fabs(c.u), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(c.v), 1.0, 1e-15);
  }
  const auto triangle = skew_line_patch(skew_polygon(3));
  const Param2 want[3] = {{1, -std::sqrt(3.0)}, {1, std::sqrt(3.0)}, {-2, 0}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Param2 c = triangle->side_end_point((k + 2) % 3);
    EXPECT_NEAR(c.u, want[k].u, 1e-15);
    EXPECT_NEAR(c.v, want[k].v, 1e-15);
  }
  // The corner on the u axis is exactly there, not a rounding away.
  EXPECT_EQ(triangle->side_end_point(1).v, 0.0);
  for (int n : {5, 6, 8}) {
    const auto patch = skew_line_patch(skew_polygon(n));
    for (int k = 0; k < n; ++k) {
      const Param2 c = patch->side_end_point((k + n - 1) % n), want = expected_corner(n, k);
      EXPECT_NEAR(c.u, want.u, 1e-15);
      EXPECT_NEAR(c.v, want.v, 1e-15);
    }
  }
}

TEST(NSidedPatch, SquarePatchIsPlanar) {
  const auto square = planar_square();
  // Inside and beyond the square: with four sides the patch formula holds everywhere.
  for (double u = -1.3; u <= 1.3; u += 0.1)
    for (double v = -1.3; v <= 1.3; v += 0.1) {
      const Param2 uv(u, v);
      Point3 p;
      Vector3 d1[2], d2[3];
      square->evaluate(&uv, &p, d1, d2);
      EXPECT_NEAR(p.z, 0.0, 1e-13);
      const Vector3 n = cross(d1[0], d1[1]);
      EXPECT_GT(n.z, 0.0);
      EXPECT_NEAR(n.x, 0.0, 1e-12);
      EXPECT_NEAR(n.y, 0.0, 1e-12);
      for (const Vector3 &d : d2) EXPECT_NEAR(d.z, 0.0, 1e-12);
    }
}

// The patch at corner k is P0_k and along side k it is C_k(t), for every side kind.
void expect_boundary_interpolation(const NSidedPatch &patch, double tol) {
  const int n = patch.n_sides;
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    const Param2 corner = patch.side_end_point((k + n - 1) % n);
    EXPECT_LT(separation(position_at(patch, corner.u, corner.v), patch.sides[k]->start_point), tol);
    // The side's own curve at t, from a clone that the patch never moved.
    double low = 0.0, high = 0.0;
    std::unique_ptr<CurveDef> curve(patch.sides[k]->as_curve(&low, &high));
    for (int i = 0; i <= 100; ++i) {
      const double f = i / 100.0;
      const Param2 uv = on_domain_side(patch, k, f);
      Point3 expected;
      curve->point_at(&expected, low + f * (high - low), 0, 0);
      ASSERT_LT(separation(position_at(patch, uv.u, uv.v), expected), tol) << "f = " << f;
    }
  }
}

TEST(NSidedPatch, MeetsItsStraightSidesRoundSkewPolygons) {
  for (int n : {3, 5, 6}) {
    SCOPED_TRACE(n);
    expect_boundary_interpolation(*skew_line_patch(skew_polygon(n)), 1e-12);
  }
}

TEST(NSidedPatch, MeetsItsArcSidesOnTheSphere) {
  struct Case {
    int n, apex_side, reversed_side;
  };
  for (const Case &c : {Case{3, -1, -1}, Case{5, 2, -1}, Case{6, 0, 4}, Case{6, -1, 4}}) {
    SCOPED_TRACE(testing::Message() << c.n << " sides, apex " << c.apex_side);
    const auto patch = spherical_patch(c.n, c.apex_side, c.reversed_side);
    expect_boundary_interpolation(*patch, 1e-12);
    // Without an apex the ribbon is the sphere, and along every side the patch's normal is the
    // radial direction. (An apex turns the twists out of the sphere's tangent planes.)
    if (c.apex_side != -1) continue;
    for (int k = 0; k < c.n; ++k)
      for (int i = 1; i < 20; ++i) {
        const Param2 uv = on_domain_side(*patch, k, i / 20.0);
        Point3 p;
        Vector3 d1[2];
        patch->evaluate(&uv, &p, d1, nullptr);
        EXPECT_LT(norm(cross(unit(cross(d1[0], d1[1])), unit(Vector3(p.x, p.y, p.z)))), 1e-9)
            << k << " " << i;
      }
  }
}

struct Evaluation {
  Point3 p;
  Vector3 d1[2];
  Vector3 d2[3];
};

Evaluation evaluation_at(const NSidedPatch &patch, double u, double v) {
  const Param2 uv(u, v);
  Evaluation e;
  patch.evaluate(&uv, &e.p, e.d1, e.d2);
  return e;
}

Vector3 central_difference(const Vector3 &plus, const Vector3 &minus, double h) {
  return Vector3((plus.x - minus.x) / (2 * h), (plus.y - minus.y) / (2 * h),
                 (plus.z - minus.z) / (2 * h));
}

Vector3 as_vector(const Point3 &p) { return Vector3(p.x, p.y, p.z); }

// First and second derivatives against central differences of the evaluation, relative to the
// derivative's size.
void expect_derivatives_match(const NSidedPatch &patch, double u, double v, double tol) {
  constexpr double H = 1e-5;
  const Evaluation e = evaluation_at(patch, u, v);
  const Evaluation u_plus = evaluation_at(patch, u + H, v), u_minus = evaluation_at(patch, u - H, v);
  const Evaluation v_plus = evaluation_at(patch, u, v + H), v_minus = evaluation_at(patch, u, v - H);
  const auto near = [&](const Vector3 &have, const Vector3 &want, const char *what) {
    EXPECT_LT(norm(sub(have, want)), tol * (1.0 + norm(want))) << what << " at (" << u << ", " << v << ")";
  };
  near(e.d1[0], central_difference(as_vector(u_plus.p), as_vector(u_minus.p), H), "Su");
  near(e.d1[1], central_difference(as_vector(v_plus.p), as_vector(v_minus.p), H), "Sv");
  near(e.d2[0], central_difference(u_plus.d1[0], u_minus.d1[0], H), "Suu");
  near(e.d2[1], central_difference(v_plus.d1[0], v_minus.d1[0], H), "Suv");
  near(e.d2[1], central_difference(u_plus.d1[1], u_minus.d1[1], H), "Svu");
  near(e.d2[2], central_difference(v_plus.d1[1], v_minus.d1[1], H), "Svv");
}

// Points of the domain: a polar grid from the centre to just inside the sides, and points near
// every corner.
std::vector<Param2> domain_samples(const NSidedPatch &patch, int rings, int spokes) {
  std::vector<Param2> points;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < spokes; ++j) {
      const double r = 0.98 * i / rings, a = 2.0 * std::numbers::pi * (j + 0.37) / spokes;
      points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
  const int n = patch.n_sides;
  for (int k = 0; k < n; ++k) {
    // Towards the centre from corner k, by 1e-3 of its radius.
    const Param2 c = patch.side_end_point(k);
    points.emplace_back(c.u * 0.999, c.v * 0.999);
    const Param2 a = on_domain_side(patch, k, 0.002);
    points.emplace_back(a.u * 0.999, a.v * 0.999);
  }
  return points;
}

TEST(NSidedPatch, DerivativesAgreeWithDifferences) {
  struct Case {
    const char *name;
    std::unique_ptr<NSidedPatch> patch;
  };
  Case cases[] = {{"skew 5", skew_line_patch(skew_polygon(5))},
                  {"skew 6", skew_line_patch(skew_polygon(6))},
                  {"sphere 5 with apex", spherical_patch(5, 1)},
                  {"sphere 4", spherical_patch(4)},
                  {"sphere 7", spherical_patch(7)}};
  const int rings = 6;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const Param2 &uv : domain_samples(*c.patch, rings, 2 * rings + 1))
      expect_derivatives_match(*c.patch, uv.u, uv.v, 1e-5);
  }
}

TEST(NSidedPatch, TriangleCornerOppositeASideIsFinite) {
  // At corner 2 of a triangle the denominator of side 0's parameter vanishes.
  const auto triangle = skew_line_patch(skew_polygon(3));
  const Evaluation e = evaluation_at(*triangle, -2.0, 0.0);
  EXPECT_EQ(triangle->cache_block()->degenerate_side, 0);
  EXPECT_LT(separation(e.p, triangle->sides[2]->start_point), 1e-12);
  for (const Vector3 &d : e.d1) EXPECT_TRUE(std::isfinite(norm(d)));
  for (const Vector3 &d : e.d2) EXPECT_TRUE(std::isfinite(norm(d)));
  evaluation_at(*triangle, 0.2, 0.1);
  EXPECT_EQ(triangle->cache_block()->degenerate_side, -1);
}

TEST(NSidedPatch, BadInputsAreRefused) {
  NSidedPatch two(2);
  EXPECT_EQ(two.n_sides, 0);
  EXPECT_EQ(two.sides, nullptr);
  EXPECT_EQ(two.set_side_count(-1), 0);
  NSidedPatch five(5);
  EXPECT_EQ(five.set_side_count(2), 0);
  EXPECT_EQ(five.n_sides, 0);
  EXPECT_EQ(five.set_side_count(5), 1);
  EXPECT_EQ(five.n_sides, 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(five.sides[k], nullptr);
  const Param2 centre(0.0, 0.0);
  Point3 p;
  // Unset sides, no sides at all, and a parameter that is not a number.
  EXPECT_EQ(raised_code([&] { five.evaluate(&centre, &p, nullptr, nullptr); }),
            MSG_PATCH_EVALUATION_FAILED);
  EXPECT_EQ(raised_code([&] { two.evaluate(&centre, &p, nullptr, nullptr); }),
            MSG_PATCH_EVALUATION_FAILED);
  const auto square = planar_square();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Param2 bad[] = {{nan, 0.0}, {0.0, nan}, {std::numeric_limits<double>::infinity(), 0.0}};
  for (const Param2 &uv : bad)
    EXPECT_EQ(raised_code([&] { square->evaluate(&uv, &p, nullptr, nullptr); }),
              MSG_PATCH_EVALUATION_FAILED);
  // A slot is filled once and only within range.
  const Point3 a(0, 0, 0), b(1, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef line(&a, &x, 1.0);
  const Vector3 z(0, 0, 1);
  EXPECT_EQ(square->set_side_kind1(0, &line, &z, 0.0, 1.0, 1.0), nullptr);
  EXPECT_EQ(square->set_side_kind1(4, &line, &z, 0.0, 1.0, 1.0), nullptr);
  EXPECT_EQ(square->set_side_kind1(-1, &line, &z, 0.0, 1.0, 1.0), nullptr);
  // An arc side needs an ellipse.
  EXPECT_EQ(make_patch_side_kind2(&line, 0.0, 1.0, 0, 0, nullptr, 1.0), nullptr);
  (void)b;
}

TEST(NSidedPatch, TablesFollowTheSideCount) {
  for (int n : {3, 4, 7, 12}) {
    SCOPED_TRACE(n);
    NSidedPatch patch(n);
    // Every unordered pair has its own entry, and both orders reach it.
    std::vector<const double *> seen;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        EXPECT_EQ(patch.pair_entry(i, j), patch.pair_entry(j, i));
        EXPECT_EQ(static_cast<void *>(patch.pair_vector_entry(i, j)),
                  static_cast<void *>(patch.pair_vector_entry(j, i)));
        const double *e = patch.pair_entry(i, j);
        EXPECT_GE(e, patch.weight_second_sums);
        EXPECT_LT(e, patch.weight_second_sums + n * (n + 1) / 2);
        for (const double *other : seen) EXPECT_NE(e, other);
        seen.push_back(e);
        for (int k = 0; k < n; ++k) {
          const double *t = patch.triple_entry(k, i, j);
          EXPECT_EQ(t, patch.triple_entry(k, j, i));
          EXPECT_GE(t, patch.weight_second_partials);
          EXPECT_LT(t, patch.weight_second_partials + n * n * (n + 1) / 2);
        }
      }
    EXPECT_NEAR(patch.alpha, std::numbers::pi / n, 1e-16);
  }
}

TEST(NSidedPatch, CopiesAreIndependent) {
  auto original = spherical_patch(5, 2);
  original->spline = domain_spline();
  original->band = 0.01;
  original->fit_option = 7;
  NSidedPatch copy(*original);
  std::unique_ptr<NSidedPatch> clone(original->clone());
  NSidedPatch assigned(3);
  assigned.assign(*original);
  const Point3 before = position_at(*original, 0.3, -0.2);
  for (const NSidedPatch *other : {&copy, clone.get(), &assigned}) {
    EXPECT_EQ(other->n_sides, 5);
    EXPECT_EQ(other->band, 0.01);
    EXPECT_EQ(other->fit_option, 7);
    EXPECT_NE(other->spline, original->spline);
    EXPECT_NE(other->cache_block(), original->cache_block());
    for (int k = 0; k < 5; ++k) EXPECT_NE(other->sides[k], original->sides[k]);
  }
  // Moving the original leaves every copy where it was.
  Transform shift;
  transform_make_translation(shift, Vector3(0, 0, 5));
  original->transform(&shift);
  EXPECT_NEAR(position_at(*original, 0.3, -0.2).z, before.z + 5.0, 1e-12);
  for (const NSidedPatch *other : {&copy, clone.get(), &assigned})
    EXPECT_LT(separation(position_at(*other, 0.3, -0.2), before), 1e-14);
  original.reset();
  EXPECT_LT(separation(position_at(copy, 0.3, -0.2), before), 1e-14);
}

TEST(NSidedPatch, TwistsAtACornerAgreeAfterPreparation) {
  // A square with three straight sides (no twist) and one spherical arc (a twist at each end):
  // the twists differ at the arc's corners and meet at their mean; elsewhere they stay zero.
  NSidedPatch patch(4);
  const Point3 c[4] = {on_sphere(0.5, -0.8), on_sphere(0.5, 0.8), on_sphere(0.5, 2.3),
                       on_sphere(0.5, 3.9)};
  double angle = 0.0;
  const EllipseDef arc = great_circle(c[0], c[1], &angle);
  ASSERT_NE(patch.set_side_kind2(0, &arc, 0.0, angle, 0, 0, nullptr, 1.0), nullptr);
  for (int k = 1; k < 4; ++k) {
    const Vector3 before = sub(c[k], c[k - 1]);
    const Vector3 after = sub(c[(k + 2) % 4], c[(k + 1) % 4]);
    set_line_side(patch, k, c[k], c[(k + 1) % 4], unit(cross(before, after)));
  }
  // The arc's own twists, from a copy of the side set up alone with the same neighbours.
  std::unique_ptr<PatchSide> alone(patch.sides[0]->clone());
  Vector3 previous_tangent, next_tangent;
  patch.sides[3]->set_param(1.0);
  patch.sides[3]->evaluate_point(1);
  patch.sides[3]->first_derivative(&previous_tangent);
  patch.sides[1]->set_param(0.0);
  patch.sides[1]->evaluate_point(1);
  patch.sides[1]->first_derivative(&next_tangent);
  alone->setup_corners(0, patch.alpha, patch.cos_alpha, &previous_tangent, nullptr, &next_tangent,
                       nullptr);
  ASSERT_GT(norm(alone->start_twist), 1e-3);
  patch.side_params();
  const PatchSide &side = *patch.sides[0];
  for (int i = 0; i < 3; ++i) {
    const double *have_start = &side.start_twist.x, *want_start = &alone->start_twist.x;
    const double *have_end = &side.end_twist.x, *want_end = &alone->end_twist.x;
    EXPECT_NEAR(have_start[i], 0.5 * want_start[i], 1e-15);
    EXPECT_NEAR(have_end[i], 0.5 * want_end[i], 1e-15);
  }
  EXPECT_LT(norm(sub(patch.sides[3]->end_twist, side.start_twist)), 1e-15);
  EXPECT_LT(norm(sub(patch.sides[1]->start_twist, side.end_twist)), 1e-15);
  // The working twists moved by the same amount: the arc's neighbours give it no axis, so its
  // working twists were its twists.
  EXPECT_LT(norm(sub(side.work_start_twist, side.start_twist)), 1e-15);
  EXPECT_LT(norm(sub(side.work_end_twist, side.end_twist)), 1e-15);
  // Corners between straight sides keep their zero twists.
  EXPECT_EQ(norm(patch.sides[2]->start_twist), 0.0);
  EXPECT_EQ(norm(patch.sides[2]->end_twist), 0.0);
  // Twists that agree within the resolution are left as they are.
  const auto sphere = spherical_patch(5);
  sphere->side_params();
  for (int k = 0; k < 5; ++k) {
    const PatchSide &ending = *sphere->sides[k];
    const PatchSide &starting = *sphere->sides[(k + 1) % 5];
    if (norm(sub(ending.end_twist, starting.start_twist)) <= g_resolution) continue;
    ADD_FAILURE() << "corner " << k << " kept different twists";
  }
}

// x = ((1 - t_{n-1}) t_1)^2 of a point beyond side 0 of an n-gon, from the distance functions
// d_j = 1 - n_j . p and t_i = d_{i-1} / (d_{i-1} + d_{i+1}).
double beyond_side_zero(int n, const Param2 &p) {
  const auto d = [&](int j) {
    const double a = 2.0 * std::numbers::pi * (((j % n) + n) % n) / n;
    return 1.0 - (std::cos(a) * p.u + std::sin(a) * p.v);
  };
  const double t1 = d(0) / (d(0) + d(2));
  const double t_last = d(n - 2) / (d(n - 2) + d(0));
  const double x = (1.0 - t_last) * t1;
  return x * x;
}

TEST(NSidedPatch, BandBlendsWithTheApproximatingSpline) {
  auto patch = spherical_patch(5);
  patch->spline = domain_spline();
  patch->band = 0.002;
  // Beyond side 0 (u > 1): the blend with weight ((band - x) / band)^3, then the spline alone.
  for (double u : {1.0, 1.02, 1.05, 1.08, 1.1, 1.2, 1.5}) {
    SCOPED_TRACE(u);
    const Param2 uv(u, 0.05);
    const double x = beyond_side_zero(5, uv);
    const int code = patch->evaluate_domain(&uv, 2);
    if (u == 1.0) {
      EXPECT_EQ(code, PATCH_REGION_PATCH);
    } else if (x <= patch->band) {
      EXPECT_EQ(code, PATCH_REGION_BAND);
      const double w = (patch->band - x) / patch->band;
      EXPECT_NEAR(patch->cache_block()->band_weight[0], w * w * w, 1e-12);
    } else {
      EXPECT_EQ(code, PATCH_REGION_SPLINE);
      Point3 have, want;
      patch->evaluate(&uv, &have, nullptr, nullptr);
      SplineSurfaceData::point_at(want, uv, patch->spline);
      EXPECT_EQ(separation(have, want), 0.0);
    }
  }
  // On the side the weight is 1 and the blend is the patch; at the band's edge it is 0.
  const Param2 on_side(1.0 + 1e-3, 0.05);
  ASSERT_EQ(patch->evaluate_domain(&on_side, 0), PATCH_REGION_BAND);
  EXPECT_NEAR(patch->cache_block()->band_weight[0], 1.0, 1e-5);
  double low = 1.0, high = 1.5;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (low + high);
    const Param2 uv(mid, 0.05);
    (patch->evaluate_domain(&uv, 0) == PATCH_REGION_BAND ? low : high) = mid;
  }
  const Param2 edge(low, 0.05);
  patch->evaluate_domain(&edge, 0);
  EXPECT_NEAR(patch->cache_block()->band_weight[0], 0.0, 1e-12);
  // Derivatives across the band's width.
  for (double f : {0.1, 0.4, 0.7, 0.95})
    for (double v : {-0.1, 0.05, 0.2}) {
      const double u = 1.0 + f * (low - 1.0);
      const Param2 uv(u, v);
      ASSERT_EQ(patch->evaluate_domain(&uv, 2), PATCH_REGION_BAND) << u << " " << v;
      expect_derivatives_match(*patch, u, v, 1e-5);
    }
}

TEST(NSidedPatch, MeetsTheCylinderAlongSurfaceSides) {
  const SplineSurfaceDef cylinder(pointeval_fixture::spline_cylinder(1.0));
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&cylinder, nullptr));
  const ParamBox &box = adaptor->box;
  const auto at = [&](double fu, double fv) {
    return Param2(box.u.low + fu * (box.u.high - box.u.low), box.v.low + fv * (box.v.high - box.v.low));
  };
  // A quadrilateral and a triangle in the cylinder's parameter plane.
  const std::vector<std::vector<Param2>> holes = {
      {at(0.3, 0.2), at(0.7, 0.25), at(0.65, 0.45), at(0.35, 0.4)},
      {at(0.2, 0.1), at(0.8, 0.15), at(0.5, 0.4)}};
  for (const auto &hole : holes) {
    const int n = static_cast<int>(hole.size());
    SCOPED_TRACE(n);
    NSidedPatch patch(n);
    for (int k = 0; k < n; ++k) {
      const Param2 &a = hole[k], &b = hole[(k + 1) % n];
      const ParamCurveDef side(param_curve_fixture::segment(a.u, a.v, b.u, b.v, 0.0, 1.0), 0.0,
                               &cylinder);
      ASSERT_NE(patch.set_side_kind0(k, &side, 1, nullptr, 1.0), nullptr);
    }
    for (int k = 0; k < n; ++k)
      for (int i = 0; i <= 20; ++i) {
        const double f = i / 20.0;
        const Param2 uv = on_domain_side(patch, k, f);
        Point3 p;
        Vector3 d1[2];
        patch.evaluate(&uv, &p, d1, nullptr);
        const Param2 &a = hole[k], &b = hole[(k + 1) % n];
        SurfacePoint truth(adaptor.get(), Param2(a.u + f * (b.u - a.u), a.v + f * (b.v - a.v)));
        truth.evaluate(1);
        Vector3 want;
        truth.normal(want);
        EXPECT_LT(separation(p, truth.position), 1e-12) << k << " " << f;
        EXPECT_LT(norm(cross(unit(cross(d1[0], d1[1])), want)), 1e-9) << k << " " << f;
      }
  }
}

TEST(NSidedPatch, EvaluatesBehindASplineSurfaceHandle) {
  NSidedPatch *patch = spherical_patch(5, 3).release();
  const SplineSurfaceDef surface(patch);  // the handle takes the patch
  EXPECT_STREQ(surface.implementation()->class_name(), NSIDED_PATCH_CLASS_NAME);
  for (const Param2 &uv : {Param2(0.0, 0.0), Param2(0.4, -0.3), Param2(-0.7, 0.2)}) {
    Point3 have, want;
    Vector3 have1[2], want1[2], have2[3], want2[3];
    surface.evaluate(&uv, &have, have1, have2);
    patch->evaluate(&uv, &want, want1, want2);
    EXPECT_EQ(separation(have, want), 0.0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(norm(sub(have1[i], want1[i])), 0.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(norm(sub(have2[i], want2[i])), 0.0);
  }
  // A patch is the same surface only as itself: neither its clone nor an empty patch (no
  // approximating spline to compare either) passes for it.
  std::unique_ptr<SplineSurfaceImpl> clone(patch->clone());
  EXPECT_EQ(patch->equals(patch), 1);
  EXPECT_EQ(patch->equals(clone.get()), 0);
  EXPECT_EQ(NSidedPatch(5).equals(clone.get()), 0);
}

// w_k = prod over j not in {k, k+1} of (1 - t_{j-2}) t_j, from its closed form in the side
// parameters.
double weight_of(int k, const std::vector<double> &t) {
  const int n = static_cast<int>(t.size());
  double w = 1.0;
  for (int j = 0; j < n; ++j)
    if (j != k && j != (k + 1) % n) w *= (1.0 - t[(j + n - 2) % n]) * t[j];
  return w;
}

// d2 w_k / dt_j dt_l by central differences, exact up to rounding as w_k is of degree at most
// two in each side parameter and bilinear in any two.
double weight_second_difference(int k, int j, int l, std::vector<double> t) {
  const double h = 1e-3;
  const auto at = [&](double dj, double dl) {
    std::vector<double> s = t;
    s[j] += dj;
    s[l] += dl;
    return weight_of(k, s);
  };
  if (j == l) return (at(h, 0) - 2.0 * weight_of(k, t) + at(-h, 0)) / (h * h);
  return (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4.0 * h * h);
}

std::vector<double> side_parameters(const NSidedPatch &patch) {
  std::vector<double> t;
  for (int m = 0; m < patch.n_sides; ++m) t.push_back(patch.sides[m]->t);
  return t;
}

TEST(NSidedPatch, WeightSecondPartialsInQuotientFormMatchDifferences) {
  const auto patch = skew_line_patch(skew_polygon(5));
  const int n = patch->n_sides;
  const Param2 uv(0.21, -0.37);
  patch->evaluate_domain(&uv, 2);
  const PatchEvalCache *cache = patch->cache_block();
  const std::vector<double> t = side_parameters(*patch);
  double product = 1.0;
  for (double x : t) product *= x * (1.0 - x);
  EXPECT_EQ(cache->second_order_ok, 1);
  EXPECT_EQ(cache->zero_side_a, -1);
  EXPECT_EQ(cache->zero_side_b, -1);
  EXPECT_NEAR(cache->product, product, 1e-15);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l) {
        SCOPED_TRACE(::testing::Message() << k << " " << j << " " << l);
        const double want = weight_second_difference(k, j, l, t);
        const double w = patch->corner_weight(k);
        EXPECT_NEAR(patch->corner_weight_second_partial(k, j, l, w), want, 1e-9);
        // The factor scales the form: with 2 w_k it is twice the partial.
        EXPECT_NEAR(patch->corner_weight_second_partial(k, j, l, 2.0 * w), 2.0 * want, 2e-9);
        EXPECT_NEAR(patch->corner_weight_second_partial_near_zero(k, j, l), want, 1e-9);
      }
}

TEST(NSidedPatch, NearZeroSecondPartialsHoldWhereSideParametersVanish) {
  const auto patch = skew_line_patch(skew_polygon(5));
  const int n = patch->n_sides;
  // On side 2 (d_2 = 0) the parameter of side 3 vanishes; at corner 2, on sides 1 and 2, those
  // of sides 2 and 3.
  struct Case {
    Param2 uv;
    int zero_a, zero_b;
  } cases[] = {{on_domain_side(*patch, 2, 0.3), 3, -1}, {gon_corner(5, 2), 2, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.uv.u << " " << c.uv.v);
    patch->evaluate_domain(&c.uv, 2);
    const PatchEvalCache *cache = patch->cache_block();
    EXPECT_EQ(cache->second_order_ok, 0);
    EXPECT_EQ(cache->zero_side_a, c.zero_a);
    EXPECT_EQ(cache->zero_side_b, c.zero_b);
    EXPECT_NEAR(cache->product, 0.0, 1e-12);
    std::vector<double> t = side_parameters(*patch);
    EXPECT_NEAR(t[c.zero_a], 0.0, 1e-12);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < n; ++l) {
          SCOPED_TRACE(::testing::Message() << k << " " << j << " " << l);
          EXPECT_NEAR(patch->corner_weight_second_partial_near_zero(k, j, l),
                      weight_second_difference(k, j, l, t), 1e-8);
        }
  }
}

}  // namespace
