// Identities every analytic surface kind must keep, checked over one table of planes, spheres,
// tori, cones and cylinders: derivatives against finite differences, normals against Su x Sv,
// curvatures against the second derivatives, inversion of evaluation, projection, containment,
// reversal, and transforms commuting with evaluation.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "surface_test_support.h"

namespace {

using surface_test::distance;
using surface_test::expect_point_near;
using surface_test::expect_vector_near;

constexpr double PI = std::numbers::pi;
constexpr double STEP = 1e-5;    // central differences
constexpr double FD_TOL = 1e-6;  // their error, relative to the surface's size
constexpr double TIGHT = 1e-9;   // closed forms and round trips
constexpr double OFFSET = 0.05;  // distance off the surface for projections
constexpr Vector3 k_z(0.0, 0.0, 1.0);

// One row of the table: how to build the surface and where to sample it. The name also becomes
// part of the test's name, so it must stay unique once its punctuation is replaced.
struct SurfaceCase {
  const char *name;
  // A maker instead of an object, so that each test gets a fresh surface and may change it freely.
  std::function<std::unique_ptr<SurfaceDef>()> make;
  std::vector<Param2> samples;
};

// Combines each u with each v, with v running fastest. Three values of each give nine samples.
std::vector<Param2> grid(const double *us, int nu, const double *vs, int nv) {
  std::vector<Param2> out;
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) out.emplace_back(us[i], vs[j]);
  return out;
}

const double k_us[] = {-0.4, 0.3, 0.9};
const double k_vs[] = {-2.5, 0.2, 1.7};

// Builds cones and cylinders alike, on a tilted axis away from the origin. The last two numbers
// passed to the constructor are a and b, whose squares add up to 1; a = 0 with b = 1 gives a
// cylinder. The radius is the length of the major axis, and the ratio scales the other axis, so
// 0.5 gives an ellipse.
std::unique_ptr<SurfaceDef> make_cone(double ratio, double a, double b, double radius = 2.0) {
  const Point3 centre(0.5, -1.0, 2.0);
  const UnitVector3 normal(0.0, 0.6, 0.8);
  const Vector3 major(radius, 0.0, 0.0);
  return std::make_unique<ConeDef>(&centre, &normal, &major, ratio, 0.0, a, b);
}

std::vector<SurfaceCase> surface_cases() {
  const std::vector<Param2> samples = grid(k_us, 3, k_vs, 3);
  std::vector<SurfaceCase> cases;
  cases.push_back({"plane",
                   [] {
                     const Point3 root(1, 2, 3);
                     const Vector3 n = UnitVector3(1, 1, 1);
                     return std::make_unique<PlaneDef>(&root, &n);
                   },
                   samples});
  cases.push_back({"plane with a scaled u axis",
                   [] {
                     const Point3 root(0, 0, 0);
                     auto p = std::make_unique<PlaneDef>(&root, &k_z);
                     p->u_axis = Vector3(2, 0, 0.5);
                     return p;
                   },
                   samples});
  cases.push_back({"reversed plane",
                   [] {
                     const Point3 root(1, 0, -1);
                     const Vector3 n = UnitVector3(0, 1, 0);
                     auto p = std::make_unique<PlaneDef>(&root, &n);
                     p->reverse();
                     return p;
                   },
                   samples});
  cases.push_back({"sphere",
                   [] {
                     const Point3 c(1, -1, 2);
                     return std::make_unique<SphereDef>(&c, 2.0);
                   },
                   samples});
  cases.push_back({"inward sphere",
                   [] {
                     const Point3 c(0, 0, 0);
                     // The negative radius keeps the sphere's size and turns its normal inwards,
                     // so the signs of the curvatures turn too.
                     return std::make_unique<SphereDef>(&c, -1.5);
                   },
                   samples});
  cases.push_back({"ring torus",
                   [] {
                     const Point3 c(0, 0, 0);
                     return std::make_unique<TorusDef>(&c, &k_z, 3.0, 1.0);
                   },
                   samples});
  cases.push_back({"inward torus",
                   [] {
                     const Point3 c(0, 0, 0);
                     return std::make_unique<TorusDef>(&c, &k_z, 3.0, -1.0);
                   },
                   samples});
  cases.push_back({"tilted torus",
                   [] {
                     const Point3 c(1, 1, 1);
                     const Vector3 axis = UnitVector3(1, 2, 2);
                     return std::make_unique<TorusDef>(&c, &axis, 5.0, 2.0);
                   },
                   samples});
  cases.push_back({"spindle torus",
                   [] {
                     const Point3 c(0, 0, 0);
                     // The tube radius 2 exceeds the distance 1 from the axis to the tube's
                     // centre, so the surface crosses itself on the axis. Formulas that assume a
                     // ring would fail here.
                     return std::make_unique<TorusDef>(&c, &k_z, 1.0, 2.0);
                   },
                   samples});
  cases.push_back({"circular cone", [] { return make_cone(1.0, 0.6, 0.8); }, samples});
  cases.push_back(
      {"cone with the apex on the other side", [] { return make_cone(1.0, 0.6, -0.8); }, samples});
  cases.push_back({"reversed cone",
                   [] {
                     // Reversed inside the maker, so that each test already starts from the turned
                     // surface.
                     auto c = make_cone(1.0, 0.6, 0.8);
                     c->reverse();
                     return c;
                   },
                   samples});
  cases.push_back({"cylinder", [] { return make_cone(1.0, 0.0, 1.0); }, samples});
  cases.push_back({"elliptic cone", [] { return make_cone(0.5, 0.6, 0.8); }, samples});
  cases.push_back({"elliptic cylinder", [] { return make_cone(0.5, 0.0, 1.0); }, samples});
  return cases;
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of SurfaceCase.
// Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const SurfaceCase &c, std::ostream *os) { *os << c.name; }

// The transforms that a surface must commute with.
struct TransformCase {
  const char *name;
  Transform t;
};

std::vector<TransformCase> transform_cases() {
  std::vector<TransformCase> out;
  // Each call below fills t anew and its result is copied into the row, so one variable can serve
  // for several rows.
  Transform t;
  out.push_back({"rotation", transform_make_rotation(t, 0.7, UnitVector3(1, 2, 3))});
  out.push_back({"translation", transform_make_translation(t, Vector3(4, -1, 2))});
  out.push_back({"uniform scale", transform_make_scaling(t, 2.5)});
  out.push_back({"reflection", transform_make_reflection(t, Vector3(1, -2, 0.5))});
  Transform rotation, reflection, shift, placed;
  transform_make_rotation(rotation, -1.1, UnitVector3(0, 1, 1));
  transform_make_reflection(reflection, Vector3(0, 0, 1));
  transform_make_translation(shift, Vector3(-3, 0, 1));
  // Combines the rotation with the reflection first and then folds in the shift. The mixed case
  // catches a kind that handles each part alone but loses the handedness or the offset when they
  // come together.
  transform_compose(placed, &rotation, &reflection);
  placed.compose_in_place(&shift);
  out.push_back({"rotation, reflection and translation", placed});
  return out;
}

Point3 at(const SurfaceDef &s, const Param2 &uv) {
  Point3 p;
  s.point_at_param(&p, &uv);
  return p;
}

// Gives a scale for tolerances from the lengths of the two first derivatives. Lengths of 2 and 1
// give 4, so FD_TOL allows 4e-6 there. The leading 1 keeps the tolerance from vanishing where the
// derivatives are small.
double size_of(const SurfaceDef &s, const Param2 &uv) {
  Vector3 d1[2];
  s.evaluate(&uv, nullptr, d1, nullptr);
  return 1.0 + vec3_length(d1[0]) + vec3_length(d1[1]);
}

class SurfaceKinds : public ::testing::TestWithParam<SurfaceCase> {};

// Compares the closed-form derivatives with differences of nearby values, so it does not depend on
// the formulas under test beyond the level below: points check the first derivatives, and those in
// turn check the second.
TEST_P(SurfaceKinds, DerivativesAgreeWithFiniteDifferences) {
  const auto surface = GetParam().make();
  for (const Param2 &uv : GetParam().samples) {
    SCOPED_TRACE(::testing::Message() << "u " << uv.u << " v " << uv.v);
    Point3 p;
    Vector3 d1[2], d2[3];
    surface->evaluate(&uv, &p, d1, d2);
    // The point from the full evaluation must match the one from the point-only call, since the
    // differences below use the latter.
    expect_point_near(p, at(*surface, uv), TIGHT);
    const double tol = FD_TOL * size_of(*surface, uv);
    // Steps to both sides cancel the first-order error, leaving one that shrinks with the square
    // of STEP. The points are 2 * STEP apart, hence the divisor below.
    const Param2 du_plus(uv.u + STEP, uv.v), du_minus(uv.u - STEP, uv.v);
    const Param2 dv_plus(uv.u, uv.v + STEP), dv_minus(uv.u, uv.v - STEP);
    Vector3 fd;
    Vector3 up, um;
    point3_diff(up, at(*surface, du_plus), at(*surface, du_minus));
    expect_vector_near(vec3_div(fd, up, 2 * STEP), d1[0], tol);
    point3_diff(up, at(*surface, dv_plus), at(*surface, dv_minus));
    expect_vector_near(vec3_div(fd, up, 2 * STEP), d1[1], tol);
    // Second derivatives from differences of the first.
    Vector3 a[2], b[2];
    // Stepping in u gives two second derivatives at once: the change in Su is d2[0], and the
    // change in Sv is the mixed d2[1].
    surface->evaluate(&du_plus, nullptr, a, nullptr);
    surface->evaluate(&du_minus, nullptr, b, nullptr);
    expect_vector_near(vec3_div(fd, vec3_sub(um, a[0], b[0]), 2 * STEP), d2[0], tol);
    expect_vector_near(vec3_div(fd, vec3_sub(um, a[1], b[1]), 2 * STEP), d2[1], tol);
    // Stepping in v supplies the last one, d2[2], from the change in Sv. The change in Su would
    // only give the mixed derivative again.
    surface->evaluate(&dv_plus, nullptr, a, nullptr);
    surface->evaluate(&dv_minus, nullptr, b, nullptr);
    expect_vector_near(vec3_div(fd, vec3_sub(um, a[1], b[1]), 2 * STEP), d2[2], tol);
  }
}

TEST_P(SurfaceKinds, NormalsFollowTheHandednessAndAgreeAtPointAndParameter) {
  const auto surface = GetParam().make();
  for (const Param2 &uv : GetParam().samples) {
    SCOPED_TRACE(::testing::Message() << "u " << uv.u << " v " << uv.v);
    Vector3 d1[2], cross;
    surface->evaluate(&uv, nullptr, d1, nullptr);
    UnitVector3 expected;
    vec3_normalise(expected, vec3_cross(cross, d1[0], d1[1]));
    // The cross product depends on the parameterisation alone. A left-handed surface has its
    // normal on the opposite side, so the expected value is turned before comparison.
    if (surface->is_left_handed()) unit3_neg(expected, expected);
    UnitVector3 by_param, by_point, safe;
    surface->normal_at_param(&by_param, &uv);
    const Point3 p = at(*surface, uv);
    // The parameters are passed along as a guess for the point forms. All three ways of asking
    // must give the same normal at these regular samples.
    surface->normal_at_point(&by_point, &p, &uv);
    surface->safe_normal_at_point(&safe, &p, &uv);
    expect_vector_near(by_param, expected, TIGHT);
    expect_vector_near(by_point, expected, TIGHT);
    expect_vector_near(safe, expected, TIGHT);
  }
}

// Checks the curvatures a kind states in closed form against those that follow from its own second
// derivatives, then checks that the point form, the parameter form and the across form agree on
// values and order.
TEST_P(SurfaceKinds, PrincipalCurvaturesAreTheNormalCurvaturesOfTheSecondDerivatives) {
  const auto surface = GetParam().make();
  for (const Param2 &uv : GetParam().samples) {
    SCOPED_TRACE(::testing::Message() << "u " << uv.u << " v " << uv.v);
    Vector3 d1[2], d2[3];
    surface->evaluate(&uv, nullptr, d1, d2);
    UnitVector3 n, dirs[2];
    double ks[2];
    surface->normal_at_param(&n, &uv);
    surface->curvatures_at_param(&uv, &dirs[0], &ks[0], &dirs[1], &ks[1]);
    EXPECT_NEAR(vec3_dot(dirs[0], dirs[1]), 0.0, 1e-9);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(vec3_dot(dirs[i], n), 0.0, 1e-9);
      // The tangent's parameter direction, then -(N . S_dd) / |S_d|^2 along it.
      ParamVec2 d;
      const Vector3 dir = dirs[i];
      // Finds the du and dv for which du Su + dv Sv equals the direction. The sum sd is rebuilt
      // below and compared with dir, so a wrong solution is caught before it can blur the
      // curvature check.
      surface->param_vector(&d, &dir, &uv);
      Vector3 sd, sdd, t1, t2, t3;
      vec3_add(sd, vec3_scale(t1, d.du, d1[0]), vec3_scale(t2, d.dv, d1[1]));
      // The second derivative along the direction is du^2 Suu + 2 du dv Suv + dv^2 Svv. The mixed
      // term counts twice because it arises once from each order.
      vec3_add(sdd, vec3_scale(t1, d.du * d.du, d2[0]), vec3_scale(t2, 2 * d.du * d.dv, d2[1]));
      vec3_add(sdd, sdd, vec3_scale(t3, d.dv * d.dv, d2[2]));
      expect_vector_near(sd, dir, 1e-9);
      // The minus sign makes an outward normal on a convex surface give a positive curvature: on a
      // sphere of radius 2, N . S_dd is -1/2 for a unit direction, so the result is +1/2.
      EXPECT_NEAR(ks[i], -vec3_dot(n, sdd) / vec3_dot(sd, sd), 1e-9) << "direction " << i;
    }
    // The point form agrees with the parameter form, and the curvature across a principal
    // direction is the other principal curvature.
    UnitVector3 p_dirs[2];
    double p_ks[2];
    const Point3 p = at(*surface, uv);
    surface->curvatures_at_point(&p, &p_dirs[0], &p_ks[0], &p_dirs[1], &p_ks[1], &uv);
    EXPECT_NEAR(p_ks[0], ks[0], 1e-9);
    EXPECT_NEAR(p_ks[1], ks[1], 1e-9);
    // Given the first direction the answer must be the second curvature, and the other way round
    // on the next line. On a sphere the two are equal, so it is the tori, cones and cylinders that
    // tell a swap apart.
    EXPECT_NEAR(surface->curvature_across_at_point(&p, &dirs[0], &uv), ks[1], 1e-9);
    EXPECT_NEAR(surface->curvature_across_at_param(&uv, &dirs[1]), ks[0], 1e-9);
  }
}

TEST_P(SurfaceKinds, ParameterOfAPointInvertsEvaluation) {
  const auto surface = GetParam().make();
  for (const Param2 &uv : GetParam().samples) {
    SCOPED_TRACE(::testing::Message() << "u " << uv.u << " v " << uv.v);
    const Point3 p = at(*surface, uv);
    Param2 back;
    // No guess is given, so on a periodic surface the answer may be any image of the sample, not
    // necessarily the one it was made from.
    surface->param_of_point(&back, &p, nullptr);
    const double pu = surface->period_u(), pv = surface->period_v();
    double du = back.u - uv.u, dv = back.v - uv.v;
    // Reduces the difference to the nearest multiple of the period, so an answer one full turn
    // away, say 2 PI, counts as zero. A period of 0 marks a direction that does not repeat, and
    // its difference is left alone.
    if (pu > 0) du = std::remainder(du, pu);
    if (pv > 0) dv = std::remainder(dv, pv);
    EXPECT_NEAR(du, 0.0, 1e-9);
    EXPECT_NEAR(dv, 0.0, 1e-9);
    Param2 found;
    // The computed point carries rounding error and is still accepted with 0.0, so that value does
    // not ask for an exact match. The parameters found are compared through their point, which
    // avoids the question of periods.
    EXPECT_EQ(surface->contains_point(&p, 0.0, &uv, &found), 1);
    expect_point_near(at(*surface, found), p, 1e-9);
  }
}

TEST_P(SurfaceKinds, ProjectionOfAnOffsetPointReturnsTheSurfacePoint) {
  const auto surface = GetParam().make();
  for (const Param2 &uv : GetParam().samples) {
    SCOPED_TRACE(::testing::Message() << "u " << uv.u << " v " << uv.v);
    const Point3 p = at(*surface, uv);
    UnitVector3 n;
    surface->normal_at_param(&n, &uv);
    // Both sides are tried because the foot has to be the same, and its normal has to keep the
    // surface's side, whether the point lies along the normal or against it.
    for (double side : {-1.0, 1.0}) {
      Point3 off;
      Vector3 step;
      point3_add_vec(off, p, vec3_scale(step, side * OFFSET, n));
      Point3 foot;
      UnitVector3 foot_normal;
      CurvatureRecord curvature;
      Param2 param;
      // The sample's parameters serve as the guess. All outputs are asked for in one call, and the
      // parameter is checked by evaluating it, so an answer a period away is still correct.
      surface->project_point(&off, &foot, &foot_normal, &curvature, &uv, &param);
      expect_point_near(foot, p, 1e-7);
      expect_vector_near(foot_normal, n, 1e-7);
      expect_point_near(at(*surface, param), p, 1e-7);
      // The point is 0.05 off the surface, so it must be refused at 0.0 and accepted at 0.1.
      // Together the two lines show that the tolerance passed in is really used.
      EXPECT_EQ(surface->contains_point(&off, 0.0, nullptr, nullptr), 0);
      EXPECT_EQ(surface->contains_point(&off, 2 * OFFSET, nullptr, nullptr), 1);
    }
  }
}

TEST_P(SurfaceKinds, ReversalKeepsThePointsAndTurnsTheNormal) {
  const auto surface = GetParam().make();
  // Reversal works in place, so it is done on a clone and the original stays as the reference.
  std::unique_ptr<SurfaceDef> reversed(surface->clone());
  reversed->reverse();
  EXPECT_NE(reversed->is_left_handed(), surface->is_left_handed());
  EXPECT_EQ(reversed->equals(surface.get()), 0);
  for (const Param2 &uv : GetParam().samples) {
    expect_point_near(at(*reversed, uv), at(*surface, uv), TIGHT);
    UnitVector3 n, m;
    surface->normal_at_param(&n, &uv);
    reversed->normal_at_param(&m, &uv);
    expect_vector_near(m, Vector3(-n.x, -n.y, -n.z), TIGHT);
    double k1, k2, r1, r2;
    // The directions are not needed here, and null is accepted for them. Each curvature must
    // change its sign but keep its place: an implementation that re-sorted the pair after reversal
    // would fail.
    surface->curvatures_at_param(&uv, nullptr, &k1, nullptr, &k2);
    reversed->curvatures_at_param(&uv, nullptr, &r1, nullptr, &r2);
    EXPECT_NEAR(r1, -k1, 1e-9);
    EXPECT_NEAR(r2, -k2, 1e-9);
  }
  // A second reversal must bring back an equal definition, so nothing may be lost or rounded by
  // the first.
  reversed->reverse();
  EXPECT_EQ(reversed->equals(surface.get()), 1);
}

TEST_P(SurfaceKinds, TransformsCommuteWithEvaluation) {
  const auto surface = GetParam().make();
  for (const TransformCase &tc : transform_cases()) {
    SCOPED_TRACE(tc.name);
    std::unique_ptr<SurfaceDef> moved(surface->clone());
    moved->transform(&tc.t);
    for (const Param2 &uv : GetParam().samples) {
      // The moved surface must give the image of the point at the same u and v. It is not enough
      // that it covers the same set of points: its parameterisation has to move along.
      Point3 image = at(*surface, uv);
      point3_transform_in_place(image, &tc.t);
      // The tolerance is taken from the moved surface, because the scaling by 2.5 enlarges the
      // coordinates and their rounding error with them.
      expect_point_near(at(*moved, uv), image, 1e-9 * size_of(*moved, uv));
      UnitVector3 n, m;
      surface->normal_at_param(&n, &uv);
      moved->normal_at_param(&m, &uv);
      // The normal is carried over as a direction. Under a reflection Su x Sv of the moved surface
      // points against this image, so the kind has to change its handedness for the comparison to
      // hold.
      unit3_transform_in_place(n, &tc.t);
      expect_vector_near(m, n, 1e-9);
    }
  }
}

TEST_P(SurfaceKinds, AShearIsRefusedAndChangesNothing) {
  const auto surface = GetParam().make();
  std::unique_ptr<SurfaceDef> target(surface->clone());
  Transform shear;
  // Different factors per axis would turn a sphere into an ellipsoid, which none of these kinds
  // can represent in general.
  transform_make_scaling_xyz(shear, 1.0, 2.0, 3.0);
  const int code = raised_code([&] { target->transform(&shear); });
  // Spheres and tori report a code of their own. Planes and cones, cylinders included, pass on the
  // one raised for a unit vector.
  const int expected = surface->kind() == SURF_SPHERE  ? MSG_SURFACE_SPHERE_SHEAR
                       : surface->kind() == SURF_TORUS ? MSG_SURFACE_TORUS_SHEAR
                                                       : MSG_TRANSFORM_SHEAR_UNIT_VECTOR;
  EXPECT_EQ(code, expected);
  // The refusal must leave the definition as it was. A kind that moved its centre before finding
  // out about the shear would fail here.
  EXPECT_EQ(target->equals(surface.get()), 1);
}

TEST_P(SurfaceKinds, ACloneIsEqualAndAMovedCopyIsNot) {
  const auto surface = GetParam().make();
  // Uses the free function rather than the member, because it also accepts null and answers null,
  // as the last line checks.
  std::unique_ptr<SurfaceDef> copy(surface_def_clone(surface.get()));
  EXPECT_EQ(copy->equals(surface.get()), 1);
  EXPECT_EQ(copy->kind(), surface->kind());
  Transform shift;
  // For the reversed plane, whose normal is along y, this shift only slides the plane within
  // itself. It still has to compare unequal: equality is about the definition, including its root,
  // and not about the set of points.
  transform_make_translation(shift, Vector3(0, 0, 1e-3));
  copy->transform(&shift);
  EXPECT_EQ(copy->equals(surface.get()), 0);
  EXPECT_EQ(surface_def_clone(nullptr), nullptr);
}

TEST_P(SurfaceKinds, TheBoxOverARegionHoldsItsPoints) {
  const auto surface = GetParam().make();
  // The region spans the same extremes as the sample grid, but its inside is checked much more
  // densely.
  ParamBox region(Interval(-0.4, 0.9), Interval(-2.5, 1.7));
  Transform rotation;
  transform_make_rotation(rotation, 0.4, UnitVector3(1, 0, 1));
  // The null entry stands for no transform. The rotation checks that the box is built around the
  // turned surface, as the corners of a turned box would be a different matter.
  for (const Transform *t :
       {static_cast<const Transform *>(nullptr), static_cast<const Transform *>(&rotation)}) {
    Box3 box;
    surface->box_over(&box, &region, t);
    Point3 low, high;
    box.low_corner(low);
    box.high_corner(high);
    double diagonal = distance(low, high);
    // Thirteen steps each way give 169 points, with both edges of the region included, where the
    // extremes often lie.
    for (int i = 0; i <= 12; ++i) {
      for (int j = 0; j <= 12; ++j) {
        const Param2 uv(region.u.interpolate(i / 12.0), region.v.interpolate(j / 12.0));
        Point3 p = at(*surface, uv);
        point3_transform_in_place(p, t);
        EXPECT_TRUE(box.contains_point(p)) << "u " << uv.u << " v " << uv.v;
      }
    }
    // Not an unbounded stand-in.
    EXPECT_LT(diagonal, 100.0);
  }
}

TEST_P(SurfaceKinds, DebugPrintLabelsEveryLineAndNeedsAStream) {
  const auto surface = GetParam().make();
  // A null stream must be accepted without a crash; nothing can be checked about its output.
  surface->debug_print("LBL", nullptr);
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  surface->debug_print("LBL", stream);
  // The stream was just written, so it has to be set back to its start before reading, which the
  // standard also requires between output and input.
  std::rewind(stream);
  char line[512];
  int lines = 0;
  while (std::fgets(line, sizeof line, stream) != nullptr) {
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix without scanning the rest of the line.
    EXPECT_EQ(std::string(line).rfind("LBL", 0), 0u) << line;
    ++lines;
  }
  std::fclose(stream);
  EXPECT_GE(lines, 2);
}

TEST_P(SurfaceKinds, DebugPrintWithoutALabelPrintsLinesUnlabelled) {
  const auto surface = GetParam().make();
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  surface->debug_print(nullptr, stream);
  std::rewind(stream);
  char line[512];
  int lines = 0;
  while (std::fgets(line, sizeof line, stream) != nullptr) {
    // Some C libraries print a null string argument as "(null)". Finding that text would mean that
    // the missing label was passed straight on to the format.
    EXPECT_EQ(std::string(line).find("null"), std::string::npos) << line;
    ++lines;
  }
  std::fclose(stream);
  EXPECT_GE(lines, 2);
}

INSTANTIATE_TEST_SUITE_P(AnalyticKinds, SurfaceKinds, ::testing::ValuesIn(surface_cases()),
                         [](const ::testing::TestParamInfo<SurfaceCase> &info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "ring torus" becomes ring_torus. The cast is needed because
                           // isalnum is undefined for negative char values.
                           std::string name;
                           for (const char *c = info.param.name; *c != '\0'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
