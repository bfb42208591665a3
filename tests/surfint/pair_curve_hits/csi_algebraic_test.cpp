#include "surfint/pair_curve_hits/csi_algebraic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/pair_curve_hits/csi_hits.h"
#include "tests/support/point_distance.h"
#include "tests/support/sanitized_build.h"
#include "tests/surfint/torus_shape.h"

namespace {

struct Hit {
  double t;
  int before, after;
};

// The records of a list as values; the list goes back to the pool.
std::vector<Hit> take(IntersectionPoint *list) {
  std::vector<Hit> hits;
  for (IntersectionPoint *p = list; p != nullptr; p = p->next)
    hits.push_back({p->parameter, p->relation_before, p->relation_after});
  lib_free_intersection_points(list);
  return hits;
}

void expect_hits(const std::vector<Hit> &got, const std::vector<Hit> &expected, double t_tol) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].t, expected[i].t, t_tol);
    EXPECT_EQ(containment_state_name(got[i].before), std::string(containment_state_name(expected[i].before)));
    EXPECT_EQ(containment_state_name(got[i].after), std::string(containment_state_name(expected[i].after)));
  }
}

// p + t d.
RationalPolyCurve line(const Point3 &p, const Vector3 &d) {
  return RationalPolyCurve(PolyVector3(Polynomial(p.x, d.x, 0.0), Polynomial(p.y, d.y, 0.0), Polynomial(p.z, d.z, 0.0)),
                           Polynomial(1.0));
}

// The half ellipse c + cos(a) major + sin(a) minor for a in [-pi/2, pi/2], as t in [-1, 1] runs:
// (c (1 + t^2) + major (1 - t^2) + minor 2t) / (1 + t^2).
RationalPolyCurve half_ellipse(const Point3 &c, const Vector3 &major, const Vector3 &minor) {
  auto coordinate = [](double centre, double a, double b) {
    return Polynomial(centre + a, 2.0 * b, centre - a);
  };
  return RationalPolyCurve(PolyVector3(coordinate(c.x, major.x, minor.x), coordinate(c.y, major.y, minor.y),
                                       coordinate(c.z, major.z, minor.z)),
                           Polynomial(1.0, 0.0, 1.0));
}

Vector3 negated(const Vector3 &v) { return Vector3(-v.x, -v.y, -v.z); }

const Point3 origin(0, 0, 0);
const Vector3 x_dir(1, 0, 0), y_dir(0, 1, 0), z_dir(0, 0, 1);

ConeDef make_cone(const Point3 &centre, const UnitVector3 &axis, const Vector3 &major, double ratio, double half_angle,
                  double sense) {
  return ConeDef(&centre, &axis, &major, ratio, 1.0, sense * std::sin(half_angle), sense * std::cos(half_angle));
}

TEST(CsiAlgebraicTest, StatesOfTheRootSigns) {
  const int cases[][2] = {{ROOT_NEGATIVE, CS_INSIDE},         {ROOT_NEGATIVE_TANGENT, CS_TOUCH_INSIDE},
                          {ROOT_ZERO, CS_ON},                 {ROOT_POSITIVE_TANGENT, CS_TOUCH_OUTSIDE},
                          {ROOT_POSITIVE, CS_OUTSIDE},        {ROOT_OPEN, CS_UNDECIDED},
                          {7, CS_UNDECIDED},                  {-3, CS_UNDECIDED}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(root_sign_to_state(c[0]), c[1]);
  }
  const int touching[][2] = {{CS_INSIDE, CS_TOUCH_INSIDE}, {CS_OUTSIDE, CS_TOUCH_OUTSIDE}, {CS_ON, CS_ON},
                             {CS_UNDECIDED, CS_UNDECIDED}, {CS_TOUCH_INSIDE, CS_TOUCH_INSIDE}};
  for (const auto &c : touching) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(state_touching(c[0]), c[1]);
  }
}

TEST(CsiAlgebraicTest, EdgeCases) {
  const SphereDef sphere(&origin, 1.0), reversed_sphere(&origin, -1.0);
  const PlaneDef plane(&origin, &z_dir);
  const ConeDef cone = make_cone(origin, g_z_axis, x_dir, 1.0, M_PI / 4, 1.0);
  const ConeDef cylinder = make_cone(origin, g_z_axis, x_dir, 1.0, 0.0, 1.0);
  const Vector3 axis = z_dir;
  const TorusDef ring(&origin, &axis, 2.0, 0.5), spindle(&origin, &axis, 1.0, 1.5);
  const struct {
    const char *name;
    RationalPolyCurve curve;
    double lo, hi;
    const SurfaceDef *surface;
    std::vector<Hit> expected;
  } cases[] = {
      {"line through a sphere's centre", line(Point3(-2, 0, 0), x_dir), 0, 4, &sphere,
       {{1, CS_OUTSIDE, CS_INSIDE}, {3, CS_INSIDE, CS_OUTSIDE}}},
      {"the same, reversed sense", line(Point3(-2, 0, 0), x_dir), 0, 4, &reversed_sphere,
       {{1, CS_INSIDE, CS_OUTSIDE}, {3, CS_OUTSIDE, CS_INSIDE}}},
      {"tangent line", line(Point3(-2, 1, 0), x_dir), 0, 4, &sphere, {{2, CS_TOUCH_OUTSIDE, CS_TOUCH_OUTSIDE}}},
      {"line missing the sphere", line(Point3(-2, 1.5, 0), x_dir), 0, 4, &sphere, {}},
      {"line crossing a plane", line(Point3(0, 0, -1), Vector3(1, 0, 2)), 0, 1, &plane, {{0.5, CS_INSIDE, CS_OUTSIDE}}},
      {"line in a plane", line(Point3(0, 0, 0), x_dir), 0, 1, &plane, {{0, CS_UNDECIDED, CS_ON}, {1, CS_ON, CS_UNDECIDED}}},
      // Parallel to the axis at 0.5 from it: radius 0.5 at height -0.5 (own nappe) and -1.5.
      {"other nappe of a cone", line(Point3(0.5, 0, -3), z_dir), 0, 6, &cone, {{2.5, CS_OUTSIDE, CS_INSIDE}}},
      {"line across a cylinder", line(Point3(-2, 0, 5), x_dir), 0, 4, &cylinder,
       {{1, CS_OUTSIDE, CS_INSIDE}, {3, CS_INSIDE, CS_OUTSIDE}}},
      {"line through a torus's hole", line(Point3(-4, 0, 0), x_dir), 0, 8, &ring,
       {{1.5, CS_OUTSIDE, CS_INSIDE}, {2.5, CS_INSIDE, CS_OUTSIDE}, {5.5, CS_OUTSIDE, CS_INSIDE},
        {6.5, CS_INSIDE, CS_OUTSIDE}}},
      // The quartic also vanishes at x = -0.5 and 0.5, beyond the axis: not the surface.
      {"spindle torus", line(Point3(-4, 0, 0), x_dir), 0, 8, &spindle,
       {{1.5, CS_OUTSIDE, CS_INSIDE}, {6.5, CS_INSIDE, CS_OUTSIDE}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expect_hits(take(csi_algebraic(c.curve, c.lo, c.hi, c.surface, 1e-9)), c.expected, 1e-9);
  }
  EXPECT_EQ(csi_algebraic(line(origin, x_dir), 0, 1, nullptr, 1e-9), nullptr);
}

// The curve (t, 0, (t - 0.5)^2) meets the plane z = 0 within tol from lo up to 0.5: a run, unless
// it is shorter than the resolution.
TEST(CsiAlgebraicTest, RunsShorterThanTheResolutionAreNoRuns) {
  const PlaneDef plane(&origin, &z_dir);
  const RationalPolyCurve parabola(PolyVector3(Polynomial(0.0, 1.0, 0.0), Polynomial(), Polynomial(0.25, -1.0, 1.0)),
                                   Polynomial(1.0));
  const struct {
    double run;
    int expected_before;
  } cases[] = {{0.5 * g_resolution, CS_UNDECIDED}, {1e-4, CS_ON}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.run);
    expect_hits(take(csi_algebraic_plane(parabola, 0.5 - c.run, 1.0, &plane, 1e-6)),
                {{0.5, c.expected_before, CS_TOUCH_OUTSIDE}}, 1e-12);
  }
}

// The two halves of the unit circle about the origin in z = 0 meet the plane x = 0 exactly at
// their joints: joined, each joint is one crossing.
TEST(CsiAlgebraicTest, CircleHalvesJoinAtAPlane) {
  const PlaneDef plane(&origin, &x_dir);
  const RationalPolyCurve right = half_ellipse(origin, x_dir, y_dir);
  const RationalPolyCurve left = half_ellipse(origin, negated(x_dir), negated(y_dir));
  IntersectionPoint *first = csi_algebraic(right, -1, 1, &plane, 1e-9);
  IntersectionPoint *second = csi_algebraic(left, -1, 1, &plane, 1e-9);
  IntersectionPoint *joined = csi_hits_merge(first, second);
  ASSERT_NE(joined, nullptr);
  EXPECT_LT(distance(joined->next->position, Point3(0, 1, 0)), 1e-12);
  expect_hits(take(csi_hits_close_seam(joined)), {{1, CS_OUTSIDE, CS_INSIDE}, {1, CS_INSIDE, CS_OUTSIDE}}, 1e-12);
}

// The sign of the surface's implicit function at p, taken from its foot point and normal.
int side_of(const SurfaceDef &surface, const Point3 &p) {
  Point3 foot;
  UnitVector3 normal;
  surface.project_point(&p, &foot, &normal, nullptr, nullptr, nullptr);
  const double d = (p.x - foot.x) * normal.x + (p.y - foot.y) * normal.y + (p.z - foot.z) * normal.z;
  return d > 0.0 ? 1 : -1;
}

int side_of_state(int state) {
  if (state == CS_INSIDE || state == CS_TOUCH_INSIDE) return -1;
  if (state == CS_OUTSIDE || state == CS_TOUCH_OUTSIDE) return 1;
  return 0;
}

double distance_to(const SurfaceDef &surface, const Point3 &p) {
  Point3 foot;
  surface.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  return distance(p, foot);
}

// Every record lies on the curve and on the surface, and its states agree with the side of the
// surface the curve is on just before and after it.
void check_hits(const RationalPolyCurve &curve, double lo, double hi, const SurfaceDef &surface, int &checked) {
  const std::vector<Hit> hits = [&] {
    std::vector<Hit> values;
    IntersectionPoint *list = csi_algebraic(curve, lo, hi, &surface, 1e-9);
    for (IntersectionPoint *p = list; p != nullptr; p = p->next) {
      EXPECT_LT(distance(p->position, curve.evaluate(p->parameter)), g_resolution);
      EXPECT_LT(distance_to(surface, p->position), g_resolution);
      values.push_back({p->parameter, p->relation_before, p->relation_after});
    }
    lib_free_intersection_points(list);
    return values;
  }();
  constexpr double step = 1e-6;
  for (size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "record at " << hits[i].t);
    if (i > 0) {
      EXPECT_GT(hits[i].t, hits[i - 1].t);
    }
    const bool clear_before = hits[i].t - 10 * step > lo && (i == 0 || hits[i - 1].t < hits[i].t - 10 * step);
    const bool clear_after = hits[i].t + 10 * step < hi && (i + 1 == hits.size() || hits[i + 1].t > hits[i].t + 10 * step);
    if (clear_before && side_of_state(hits[i].before) != 0) {
      EXPECT_EQ(side_of(surface, curve.evaluate(hits[i].t - step)), side_of_state(hits[i].before));
      ++checked;
    }
    if (clear_after && side_of_state(hits[i].after) != 0) {
      EXPECT_EQ(side_of(surface, curve.evaluate(hits[i].t + step)), side_of_state(hits[i].after));
      ++checked;
    }
  }
}

// A cone of half angle close to 90 degrees is nearly the plane through its apex, and the zeros of
// its implicit function are ill-conditioned: its records are corrected onto the surface and keep
// their crossing states.
TEST(CsiAlgebraicTest, NearlyFlatCones) {
  for (double cosine : {5e-4, 1e-5, 1e-6}) {
    for (double sense : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "cos " << cosine << " sense " << sense);
      const ConeDef cone = make_cone(origin, g_z_axis, x_dir, 1.0, std::acos(cosine), sense);
      int checked = 0;
      check_hits(line(Point3(0.5, 0, -1), z_dir), 0.0, 2.0, cone, checked);
      check_hits(line(Point3(-3, 0.2, -1), UnitVector3(1.0, 0.0, 1.0)), 0.0, 8.0, cone, checked);
      check_hits(half_ellipse(Point3(0.3, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 0.5)), -1.0, 1.0, cone, checked);
      EXPECT_EQ(checked, 6);
    }
  }
}

TEST(CsiAlgebraicTest, RandomCurvesAgainstRandomSurfaces) {
  std::mt19937 random(8115);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  auto vector = [&] { return Vector3(unit(random), unit(random), unit(random)); };
  auto point = [&] {
    const Vector3 v = vector();
    return Point3(v.x, v.y, v.z);
  };
  auto direction = [&] {
    Vector3 v;
    do v = vector();
    while (vec3_length(v) < 0.2);
    return UnitVector3(v);
  };
  int checked = 0;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const double sense = trial % 2 == 0 ? 1.0 : -1.0;
    const Point3 centre = point();
    const UnitVector3 axis = direction();
    Vector3 across;
    vec3_cross(across, axis, direction());
    const UnitVector3 major_dir(across);
    std::unique_ptr<SurfaceDef> surface;
    switch (trial % 4) {
      case 0: {
        const Vector3 normal(axis.x * sense, axis.y * sense, axis.z * sense);
        surface = std::make_unique<PlaneDef>(&centre, &normal);
        break;
      }
      case 1:
        surface = std::make_unique<SphereDef>(&centre, sense * (0.5 + std::fabs(unit(random))));
        break;
      case 2: {
        Vector3 major;
        vec3_scale(major, 0.5 + 0.5 * std::fabs(unit(random)), major_dir);
        const double half_angle = 0.25 + 0.8 * std::fabs(unit(random));
        surface = std::make_unique<ConeDef>(make_cone(centre, axis, major, 1.0, half_angle, sense));
        break;
      }
      default: {
        const Vector3 axis_vector = axis;
        surface = std::make_unique<TorusDef>(&centre, &axis_vector, 1.0 + std::fabs(unit(random)),
                                             sense * (0.2 + 0.5 * std::fabs(unit(random))));
        break;
      }
    }
    // A line through a point near the surface's centre, and a half ellipse about it.
    const Point3 through(centre.x + 0.3 * unit(random), centre.y + 0.3 * unit(random), centre.z + 0.3 * unit(random));
    const UnitVector3 d = direction();
    check_hits(line(Point3(through.x - 4 * d.x, through.y - 4 * d.y, through.z - 4 * d.z), d), 0.0, 8.0, *surface,
               checked);
    Vector3 major, minor, second;
    vec3_scale(major, 0.5 + 1.5 * std::fabs(unit(random)), d);
    vec3_cross(second, d, direction());
    vec3_scale(minor, 0.3 + std::fabs(unit(random)), UnitVector3(second));
    check_hits(half_ellipse(through, major, minor), -1.0, 1.0, *surface, checked);
  }
  EXPECT_GT(checked, 400);
}

// Circles through the upper apex p = (0, 0, sqrt 3) of the spindle torus(O, z, 1, +-2) with a
// horizontal tangent there, so that they touch the sphere through the spindle's apexes at p, in the
// plane of a horizontal h and a unit m tilted 30 degrees from z, their centres at p - rho m on
// either side. The torus's implicit function, scaled to a distance, has a removable pole at p on
// such a circle; every crossing of the spindle found by sign changes of its distance along the
// circle (the truth, refined by bisection) must be a record, with the states points just before
// and after it give. The circle is cut in two halves, p inside one or at their joint (the ends of
// both intervals). Both senses.
TEST(CsiAlgebraicTest, CirclesTouchingASpindlesApexSphere) {
  const Point3 apex(0, 0, std::sqrt(3.0));
  const double turn = 35.0 * M_PI / 180.0;
  const Vector3 e(std::cos(turn), std::sin(turn), 0), m(-0.5 * e.x, -0.5 * e.y, std::sqrt(0.75));
  const Vector3 h(-e.y, e.x, 0);
  for (const double sense : {1.0, -1.0}) {
    const TorusDef spindle = ssi_test::torus(origin, z_dir, 1.0, 2.0 * sense);
    for (const double side : {1.0, -1.0}) {
      for (const double rho : {2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5}) {
        for (const bool apex_at_joint : {false, true}) {
          SCOPED_TRACE(testing::Message() << "sense " << sense << ", side " << side << ", radius " << rho
                                          << ", apex at the joint " << apex_at_joint);
          Vector3 toward, along;
          vec3_scale(toward, side * rho, m);
          vec3_scale(along, rho, h);
          const Point3 centre(apex.x - toward.x, apex.y - toward.y, apex.z - toward.z);
          const Vector3 &major = apex_at_joint ? along : toward, &minor = apex_at_joint ? toward : along;
          int crossings = 0;
          for (const bool far_half : {false, true}) {
            const RationalPolyCurve half =
                far_half ? half_ellipse(centre, negated(major), negated(minor)) : half_ellipse(centre, major, minor);
            std::vector<IntersectionPoint> records;
            IntersectionPoint *list = csi_algebraic(half, -1.0, 1.0, &spindle, 1e-9);
            for (IntersectionPoint *p = list; p != nullptr; p = p->next) {
              EXPECT_LT(std::fabs(ssi_test::torus_signed(spindle, p->position)), 1e-9);
              records.push_back(*p);
            }
            lib_free_intersection_points(list);
            const auto signed_at = [&](double t) { return ssi_test::torus_signed(spindle, half.evaluate(t)); };
            // Odd, so that no sample falls on the apex inside a half, where the distance is zero.
            const int samples = sanitized_sample_count(4000) + 1;
            for (int k = 0; k < samples; ++k) {
              double lo = -1.0 + 2.0 * k / samples, hi = -1.0 + 2.0 * (k + 1) / samples;
              // A sample on the apex at a joint reads zero up to rounding: no crossing there.
              if ((signed_at(lo) > 0.0) == (signed_at(hi) > 0.0) || std::fabs(signed_at(lo)) < 1e-12 ||
                  std::fabs(signed_at(hi)) < 1e-12)
                continue;
              const bool rising = signed_at(hi) > 0.0;
              for (int n = 0; n < 60; ++n) {
                const double mid = 0.5 * (lo + hi);
                ((signed_at(mid) > 0.0) == rising ? hi : lo) = mid;
              }
              const double t = 0.5 * (lo + hi);
              ++crossings;
              SCOPED_TRACE(testing::Message() << (far_half ? "far half" : "near half") << ", crossing at " << t);
              const IntersectionPoint *found = nullptr;
              for (const IntersectionPoint &r : records) {
                if (std::fabs(r.parameter - t) < 1e-7) found = &r;
              }
              if (found == nullptr) {
                ADD_FAILURE() << "crossing lost";
                continue;
              }
              EXPECT_EQ(found->relation_before, rising ? CS_INSIDE : CS_OUTSIDE);
              EXPECT_EQ(found->relation_after, rising ? CS_OUTSIDE : CS_INSIDE);
              EXPECT_EQ(signed_at(found->parameter - 1e-5) > 0.0, !rising);
              EXPECT_EQ(signed_at(found->parameter + 1e-5) > 0.0, rising);
            }
          }
          EXPECT_GT(crossings, 0);
        }
      }
    }
  }
}

}  // namespace
