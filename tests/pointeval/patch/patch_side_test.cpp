/*
 * Exercises patch sides made from arcs, lines and parameter-plane segments on a surface, through
 * their shared interface. A side works as a cursor: a parameter is set first, an evaluation to
 * some order follows, and only then are the point, derivatives, normal or cross derivative read.
 * Expected values come from the underlying circle, a closed-form blend or the surface's own
 * partial derivatives. Locating and projecting points are checked in the middle of a side and past
 * its end.
 */
#include "pointeval/patch/patch_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "pointeval/patch/patch_side_kinds.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "runtime/values/interval.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/pointeval/patch/nsided_patch_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"

using namespace nsided_fixture;

namespace {

// Leaves the side standing at t with only the position requested. Callers that want derivatives
// there evaluate again to a higher order without setting the parameter anew. The point is returned
// by value, so later moves of the side do not change it.
Point3 side_point(PatchSide &side, double t) {
  side.set_param(t);
  side.evaluate_point(0);
  return *side.point();
}

TEST(PatchSide, ReversedArcRunsFromItsLowEnd) {
  const Point3 centre(1, 2, 3);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0, 1.0);
  std::unique_ptr<PatchSide> forward(make_patch_side_kind2(&circle, 0.2, 1.4, 0, 0, nullptr, 1.0));
  std::unique_ptr<PatchSide> reversed(make_patch_side_kind2(&circle, 1.4, 0.2, 0, 0, nullptr, 1.0));
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(reversed, nullptr);
  // An arc given from 1.4 down to 0.2 is stored over the negated range, -1.4 to -0.2, which keeps
  // the low bound below the high one while the side still starts at angle 1.4.
  const auto *arc = static_cast<const PatchSideKind2 *>(reversed.get());
  EXPECT_EQ(arc->range_low, -1.4);
  EXPECT_EQ(arc->range_high, -0.2);
  for (double t : {0.0, 0.3, 1.0}) {
    SCOPED_TRACE(t);
    Point3 expected;
    circle.point_at(&expected, 1.4 + t * (0.2 - 1.4), 0, 0);
    // At t = 0.3 the reversed arc is at angle 1.4 - 0.3 * 1.2 = 1.04, and the forward arc reaches
    // the same angle at 1 - t = 0.7, from 0.2 + 0.7 * 1.2.
    EXPECT_LT(separation(side_point(*reversed, t), expected), 1e-14);
    EXPECT_LT(separation(side_point(*forward, 1.0 - t), expected), 1e-14);
  }
}

TEST(PatchSide, ArcRibbonNormalPointsOutwardUnlessNegated) {
  const Point3 centre(1, 2, 3);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0, 1.0);
  for (int negate : {0, 1}) {
    SCOPED_TRACE(negate);
    std::unique_ptr<PatchSide> side(make_patch_side_kind2(&circle, 0.0, 1.0, negate, 0, nullptr, 1.0));
    // The sign of the radius carries the negation: (C - centre) / r points outward for r = 2 and
    // inward for r = -2, with unit length both times.
    EXPECT_EQ(static_cast<PatchSideKind2 *>(side.get())->radius, negate != 0 ? -2.0 : 2.0);
    for (double t : {0.0, 0.5, 1.0}) {
      const Point3 p = side_point(*side, t);
      // The parameter is still t from side_point, but that call asked only for the position, so
      // the derivatives need this second evaluation.
      side->evaluate_point(2);
      Vector3 n, dn;
      side->normal(&n);
      side->normal_derivative(&dn);
      EXPECT_NEAR(norm(n), 1.0, 1e-15);
      EXPECT_NEAR(dot(n, unit(sub(p, centre))), negate != 0 ? -1.0 : 1.0, 1e-15);
      // N' along the tangent, as the derivative of (C - centre) / r.
      Vector3 c1;
      side->first_derivative(&c1);
      // On a circle the derivative of (C - centre) / r is C' / r, which is parallel to the
      // tangent. The cross product vanishes for either sign of r, so one check covers both cases.
      EXPECT_NEAR(norm(cross(dn, c1)), 0.0, 1e-14);
    }
  }
}

TEST(PatchSide, ConstantNormalMakesTheCrossDerivativeACubic) {
  // A line with normal +z; end cross vectors in the plane z = 0 are met exactly.
  const Point3 a(0, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef line(&a, &x, 1.0);
  // Given three times too long: the side keeps the unit normal.
  const Vector3 long_z(0, 0, 3);
  std::unique_ptr<PatchSide> side(make_patch_side_kind1(&line, &long_z, 0.0, 2.0, 1.0));
  // The side's start vector is the previous one reversed and its end vector is the next one as
  // given, both without their part along the normal. So (0.3, -1, 0.4) gives (-0.3, 1, 0), and
  // (-0.2, 1, 0.5) gives (-0.2, 1, 0).
  const Vector3 previous(0.3, -1.0, 0.4), next(-0.2, 1.0, 0.5);
  side->setup_corners(0, std::numbers::pi / 4, std::cos(std::numbers::pi / 4), &previous, nullptr,
                      &next, nullptr);
  // The closed form used further down holds only without twist; a non-zero one would add terms to
  // the cubic.
  EXPECT_EQ(norm(side->start_twist), 0.0);
  const Vector3 e(-0.3, 1.0, 0.0), f(-0.2, 1.0, 0.0);  // the cross vectors less their z parts
  for (double t : {0.0, 1.0}) {
    side->set_param(t);
    side->evaluate(3);
    EXPECT_LT(norm(sub(side->D, t == 0.0 ? e : f)), 1e-15);
  }
  // Zero twists: the Hermite cubic from E to F, i.e. 3t^2 - 2t^3 blending, with no z part.
  for (double t : {0.25, 0.5, 0.8}) {
    side->set_param(t);
    side->evaluate(3);
    // At t = 0.25, h is 0.1875 - 0.03125 = 0.15625, so the x part is -0.3 + 0.15625 * 0.1 =
    // -0.284375. The y part stays 1, as both ends share it.
    const double h = 3 * t * t - 2 * t * t * t;
    const Vector3 want(e.x + h * (f.x - e.x), e.y + h * (f.y - e.y), 0.0);
    EXPECT_LT(norm(sub(side->D, want)), 1e-15);
    // First and second derivatives of h with respect to t. D1 and D2 are therefore derivatives
    // over the side's unit range, not over the line's length of 2.
    const double h1 = 6 * t - 6 * t * t, h2 = 6 - 12 * t;
    EXPECT_LT(norm(sub(side->D1, Vector3(h1 * (f.x - e.x), h1 * (f.y - e.y), 0))), 1e-14);
    EXPECT_LT(norm(sub(side->D2, Vector3(h2 * (f.x - e.x), h2 * (f.y - e.y), 0))), 1e-14);
  }
}

// The answer is either a parameter on the side or one of two markers outside [0, 1]: -1 for the
// start and 2 for beyond the end. Callers have to tell these apart before using the value as a
// parameter.
TEST(PatchSide, LocatePointAnswersEndsAndFeet) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef circle(&centre, &normal, &major, 1.0, 1.0);
  std::unique_ptr<PatchSide> arc(make_patch_side_kind2(&circle, 0.0, 1.0, 0, 0, nullptr, 1.0));
  const Point3 a(0, 0, 0);
  const UnitVector3 x(1, 0, 0);
  const LineDef line(&a, &x, 1.0);
  const Vector3 z(0, 0, 1);
  std::unique_ptr<PatchSide> straight(make_patch_side_kind1(&line, &z, 0.0, 2.0, 1.0));
  for (PatchSide *side : {arc.get(), straight.get()}) {
    const Vector3 tangent(0, 0, 0);
    side->setup_corners(0, std::numbers::pi / 4, std::cos(std::numbers::pi / 4), &tangent, nullptr,
                        &tangent, nullptr);
    // The start point itself: its foot is no nearer than the start.
    EXPECT_EQ(side->locate_point(&side->start_point, 0.5), -1.0);
    // A point in the middle, off the side.
    const Point3 middle = side_point(*side, 0.4);
    // Each offset keeps the foot in place. The line point (0.8, 0, 0) moves only at right angles
    // to the line, and the arc point moves radially and along the circle's axis, so both feet
    // remain at t = 0.4.
    const Point3 off = side == straight.get() ? Point3(middle.x, 0.3, 0.1)
                                              : Point3(middle.x * 1.2, middle.y * 1.2, 0.1);
    EXPECT_NEAR(side->locate_point(&off, 0.5), 0.4, 1e-9);
    // Beyond the end.
    const Point3 beyond = side == straight.get() ? Point3(3, 0.1, 0) : side_point(*side, 1.3);
    // For the line, x = 3 lies past its end at x = 2. For the arc, t = 1.3 continues the same
    // circle to angle 1.3, past the end at angle 1.
    EXPECT_EQ(side->locate_point(&beyond, 0.5), 2.0);
  }
}

// A parameter-plane segment on the surface, over [0, 1].
ParamCurveDef segment_on(const SurfaceDef *surface, const Param2 &a, const Param2 &b) {
  return ParamCurveDef(param_curve_fixture::segment(a.u, a.v, b.u, b.v, 0.0, 1.0), 0.0, surface);
}

TEST(PatchSide, SurfaceSideFollowsItsSurface) {
  const SplineSurfaceDef cylinder(pointeval_fixture::spline_cylinder(1.0));
  const Point3 root(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&root, &up);
  const ParamCurveDef on_plane = segment_on(&plane, Param2(0, 0), Param2(1, 2));
  std::unique_ptr<PatchSide> flat(make_patch_side_kind0(&on_plane, 0, nullptr, 1.0));
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->is_simple(), 1);
  std::unique_ptr<SurfaceAdaptor> adaptor(make_surface_adaptor(&cylinder, nullptr));
  const ParamBox &box = adaptor->box;
  // The segment runs from 30% to 60% of the u range and from 20% to 50% of the v range. This
  // leaves room for the later shift of 5% and 10% to stay inside the box.
  const Param2 a(box.u.low + 0.3 * (box.u.high - box.u.low), box.v.low + 0.2 * (box.v.high - box.v.low));
  const Param2 b(box.u.low + 0.6 * (box.u.high - box.u.low), box.v.low + 0.5 * (box.v.high - box.v.low));
  const ParamCurveDef on_cylinder = segment_on(&cylinder, a, b);
  std::unique_ptr<PatchSide> round(make_patch_side_kind0(&on_cylinder, 1, nullptr, 1.0));
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->is_simple(), 0);
  EXPECT_EQ(round->has_axis(), 1);
  // C(t) is the surface at the segment's point; C' and C'' by the chain rule.
  for (double t : {0.0, 0.35, 1.0}) {
    SCOPED_TRACE(t);
    const Param2 uv(a.u + t * (b.u - a.u), a.v + t * (b.v - a.v));
    SurfacePoint truth(adaptor.get(), uv);
    truth.evaluate(2);
    round->set_param(t);
    round->evaluate_point(2);
    EXPECT_LT(separation(*round->point(), truth.position), 1e-14);
    const double du = b.u - a.u, dv = b.v - a.v;
    Vector3 c1, c2;
    round->first_derivative(&c1);
    round->second_derivative(&c2);
    const Vector3 want1(du * truth.Su.x + dv * truth.Sv.x, du * truth.Su.y + dv * truth.Sv.y,
                        du * truth.Su.z + dv * truth.Sv.z);
    EXPECT_LT(norm(sub(c1, want1)), 1e-12);
    // The surface parameters are linear in t, so their own second derivatives are zero and the
    // chain rule leaves only these three terms, with the mixed one counted twice.
    const Vector3 want2(du * du * truth.Suu.x + 2 * du * dv * truth.Suv.x + dv * dv * truth.Svv.x,
                        du * du * truth.Suu.y + 2 * du * dv * truth.Suv.y + dv * dv * truth.Svv.y,
                        du * du * truth.Suu.z + 2 * du * dv * truth.Suv.z + dv * dv * truth.Svv.z);
    EXPECT_LT(norm(sub(c2, want2)), 1e-11);
  }
  // Without a space curve the side fits one through ten of its points, with its end directions;
  // the curve follows the handle's sense and offset too.
  ParamCurveDef reversed, shifted;
  on_cylinder.reversed_copy(&reversed);
  const ParamVec2 shift(0.05 * (box.u.high - box.u.low), 0.1 * (box.v.high - box.v.low));
  on_cylinder.shifted(&shifted, &shift);
  const ParamCurveDef *handles[] = {&on_cylinder, &reversed, &shifted};
  for (const ParamCurveDef *handle : handles) {
    std::unique_ptr<PatchSide> side(make_patch_side_kind0(handle, 1, nullptr, 1.0));
    // Starting from -1 means that an output left unwritten fails the range checks below.
    double low = -1.0, high = -1.0;
    std::unique_ptr<CurveDef> fitted(side->as_curve(&low, &high));
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 1.0);
    // Steps of 1/18 land on the ninths of the range for even k and halfway between them for odd k,
    // so the fit is also judged between evenly placed tenfold samples.
    for (int k = 0; k <= 18; ++k) {
      SCOPED_TRACE(k);
      Point3 p;
      fitted->point_at(&p, k / 18.0, 0, 0);
      EXPECT_LT(separation(p, side_point(*side, k / 18.0)), 1e-9);
    }
    for (double t : {0.0, 1.0}) {
      Vector3 have, want;
      fitted->derivative_at(&have, t, 0, 0);
      side->set_param(t);
      side->evaluate_point(1);
      side->first_derivative(&want);
      // Only directions are compared: the unit vectors' dot product is 1 when they agree, and the
      // speeds of the two curves may differ.
      EXPECT_NEAR(dot(unit(have), unit(want)), 1.0, 1e-9);
    }
  }
  // The shifted side runs where its offset puts it.
  std::unique_ptr<PatchSide> moved(make_patch_side_kind0(&shifted, 1, nullptr, 1.0));
  // A parameter-plane offset moves both coordinates of the start, so the expected point comes from
  // evaluating the surface there, not from translating the old point in space.
  SurfacePoint moved_start(adaptor.get(), Param2(a.u + shift.du, a.v + shift.dv));
  moved_start.evaluate(0);
  EXPECT_LT(separation(side_point(*moved, 0.0), moved_start.position), 1e-12);
  // A point off the middle of the side projects onto it; one beyond its end does not.
  const Point3 middle = side_point(*round, 0.5);
  const Point3 off(middle.x * 1.1, middle.y * 1.1, middle.z);
  EXPECT_EQ(round->project_point(&off, 0.2), 1);
  // A successful projection leaves its foot in the side's own parameter, so it must be read before
  // anything else moves the side.
  EXPECT_NEAR(round->t, 0.5, 1e-6);
  const Point3 end = side_point(*round, 1.0);
  Vector3 tangent;
  // side_point has just left the side at t = 1, so this gives the end tangent, along which the
  // next point is placed half a unit ahead.
  round->evaluate_point(1);
  round->first_derivative(&tangent);
  const Vector3 ahead = unit(tangent);
  const Point3 beyond(end.x + 0.5 * ahead.x, end.y + 0.5 * ahead.y, end.z + 0.5 * ahead.z);
  EXPECT_EQ(round->project_point(&beyond, 0.5), 0);
  // For the same point, projection reports failure with 0 while locating still gives a usable
  // answer, the marker for beyond the end.
  EXPECT_EQ(round->locate_point(&beyond, 0.5), 2.0);
}

}  // namespace
