// Relaxation of points onto two and three surfaces, against the circles, lines and points where
// planes, spheres and a cylinder meet.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "runtime/settings/tolerance.h"
#include "surfint/point_lists/point_relax.h"
#include "tests/geometry/surfaces/bare_surface_def.h"

namespace {

// The plane z = level, where level rises by a tenth of a micron at every foot-point question: a
// surface no iteration can settle on, though each step is short.
class DriftingPlane final : public BareSurfaceDef {
 public:
  SurfaceDef *clone() const override { return new DriftingPlane(*this); }
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal, CurvatureRecord *, const Param2 *,
                     Param2 *param) const override {
    // The level rises before the foot is written, so the first question already answers with z =
    // 1e-7 and two questions about one point never agree. The foot keeps the x and y of the point,
    // so only z drifts.
    level += 1e-7;
    *foot = Point3(p->x, p->y, level);
    if (normal != nullptr) *normal = g_z_axis;
    if (param != nullptr) *param = Param2(p->x, p->y);
  }
  const char *kind_name() const override { return "drifting plane"; }

  // Mutable because project_point is const yet has to move the plane. A clone starts from the
  // level reached so far and then drifts on its own.
  mutable double level = 0.0;
};

PlaneDef plane(Point3 root, Vector3 normal) { return PlaneDef(&root, &normal); }
SphereDef sphere(Point3 centre, double radius) { return SphereDef(&centre, radius); }

// Unsigned distance from p to its foot on s, measured by the surface's own projection; the
// optional outputs are passed as null.
double off(const SurfaceDef &s, const Point3 &p) {
  Point3 foot;
  s.project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
  Vector3 d;
  return vec3_length(point3_diff(d, p, foot));
}

// Exact comparison on purpose: a refused relaxation must leave the point untouched, not merely
// close to where it was.
bool same(const Point3 &p, const Point3 &q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

TEST(PointRelax, TwoSurfacesMoveAPointOntoTheirCurve) {
  const PlaneDef flat = plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const Point3 o(0, 0, 0);
  const UnitVector3 axis(0, 0, 1);
  const Vector3 x(1, 0, 0);
  const ConeDef cylinder(&o, &axis, &x, 1.0, 1.0, 0.0, 1.0);
  // Subtracting x^2 + y^2 = 1 from (x - 0.5)^2 + y^2 = 1 at z = 0 gives x = 0.25 and y =
  // sqrt(0.9375) = 0.968..., the point the third case starts beside.
  const SphereDef ball = sphere(Point3(0.5, 0, 0), 1.0);
  struct Case {
    const char *name;
    const SurfaceDef *a, *b;
    Point3 start;
    double step_limit;
    int expected;
  };
  // The points on the plane and cylinder use 0.6^2 + 0.8^2 = 1. The last two cases are both about
  // 1e-3 off each surface; the step limit decides between them, 1e-2 leaving room for the move and
  // g_fit_tolerance not.
  const Case cases[] = {
      {"already on both", &flat, &cylinder, Point3(0.6, 0.8, 0), g_fit_tolerance, 1},
      {"near the circle, on neither", &flat, &cylinder, Point3(0.6 + 3e-7, 0.8 - 2e-7, 2e-7), g_fit_tolerance, 1},
      {"near sphere and cylinder", &ball, &cylinder, Point3(0.25 + 1e-7, 0.9682458365518543 + 2e-7, 0), g_fit_tolerance,
       1},
      {"at several resolutions of tolerance", &flat, &cylinder, Point3(0.8, 0.6 + 1e-3, 1e-3), 1e-2, 1},
      {"beyond twice the step limit", &flat, &cylinder, Point3(0.6, 0.8 + 1e-3, 1e-3), g_fit_tolerance, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 p = c.start;
    EXPECT_EQ(relax_point_two_surfaces(&p, c.step_limit, c.a, c.b, nullptr, nullptr), c.expected);
    if (c.expected == 0) {
      EXPECT_TRUE(same(p, c.start));
      continue;
    }
    EXPECT_LE(off(*c.a, p), g_resolution);
    EXPECT_LE(off(*c.b, p), g_resolution);
    Vector3 moved;
    // The whole move may reach twice the step limit, so the bound is not the limit itself.
    EXPECT_LE(vec3_length(point3_diff(moved, p, c.start)), 2.0 * c.step_limit);
  }
  Point3 on(0.6, 0.8, 0);
  ASSERT_EQ(relax_point_two_surfaces(&on, g_fit_tolerance, &flat, &cylinder, nullptr, nullptr), 1);
  EXPECT_NEAR(on.x, 0.6, 1e-15);
  EXPECT_NEAR(on.y, 0.8, 1e-15);
}

// A plane and a sphere touching at the origin: the point stands exactly when it is on both.
TEST(PointRelax, TangentSurfacesHoldOnlyAPointOnBoth) {
  // The sphere's lowest point is the origin, where both normals lie along z and fix no curve
  // direction. A start at height h is |h| from both surfaces, so 0.5e-8 counts as on them while
  // 1e-7 does not. Even an accepted point must not move.
  const PlaneDef flat = plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const SphereDef ball = sphere(Point3(0, 0, 1), 1.0);
  struct Case {
    double height;
    int expected;
  };
  for (const Case &c : {Case{0.0, 1}, Case{0.5 * 1e-8, 1}, Case{1e-6, 0}, Case{-1e-7, 0}}) {
    SCOPED_TRACE(c.height);
    const Point3 start(0, 0, c.height);
    Point3 p = start;
    EXPECT_EQ(relax_point_two_surfaces(&p, g_fit_tolerance, &flat, &ball, nullptr, nullptr), c.expected);
    EXPECT_TRUE(same(p, start));
  }
}

TEST(PointRelax, ThreeSurfacesMoveAPointOntoTheirCommonPoint) {
  const PlaneDef px = plane(Point3(1, 0, 0), Vector3(1, 0, 0));
  const PlaneDef py = plane(Point3(0, 2, 0), Vector3(0, 1, 0));
  const PlaneDef pz = plane(Point3(0, 0, 3), Vector3(0, 0, 1));
  // About 2.9 degrees from py and through the same root, so the two still cross in a well-defined
  // line, x = 0 and y = 2, which pz cuts at z = 3.
  const PlaneDef near_py = plane(Point3(0, 2, 0), Vector3(0.05, 1, 0));
  const PlaneDef pz_again = plane(Point3(0, 0, 4), Vector3(0, 0, 1));
  const PlaneDef low = plane(Point3(0, 0, 0.1), Vector3(0, 0, 1));
  const SphereDef a = sphere(Point3(0, 0, 0), 1.0), b = sphere(Point3(1, 0, 0), 1.0);
  struct Case {
    const char *name;
    const SurfaceDef *s[3];
    Point3 start;
    int expected;
    Point3 truth;
  };
  // The spheres meet in the circle x = 0.5, y^2 + z^2 = 0.75; at z = 0.1 that leaves y^2 = 0.74.
  // The start at y = 0.8 selects the positive root.
  const double y = std::sqrt(0.75 - 0.01);
  const Case cases[] = {
      {"three planes", {&px, &py, &pz}, Point3(0, 0, 0), 1, Point3(1, 2, 3)},
      {"two nearly parallel normals first", {&py, &near_py, &pz}, Point3(0.3, 1.9, 2.5), 1, Point3(0, 2, 3)},
      {"two spheres and a plane", {&a, &b, &low}, Point3(0.5, 0.8, 0.05), 1, Point3(0.5, y, 0.1)},
      {"parallel planes apart", {&pz, &pz_again, &px}, Point3(1, 0, 3.5), 0, Point3(0, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Point3 p = c.start;
    // A limit of 0.0 does not hold the point in place here: the first case has to travel sqrt(14),
    // about 3.7.
    EXPECT_EQ(relax_point_three_surfaces(&p, 0.0, c.s[0], c.s[1], c.s[2], nullptr, nullptr, nullptr), c.expected);
    if (c.expected == 0) {
      EXPECT_TRUE(same(p, c.start));
      continue;
    }
    EXPECT_NEAR(p.x, c.truth.x, 1e-8);
    EXPECT_NEAR(p.y, c.truth.y, 1e-8);
    EXPECT_NEAR(p.z, c.truth.z, 1e-8);
  }
}

}  // namespace

namespace {

// Both iterations are capped: a surface that never lets them settle fails them, and the point
// stays where it was.
TEST(PointRelax, AnIterationThatNeverSettlesFails) {
  // The start lies on both fixed planes, so only the drifting one can keep the iterations from
  // settling.
  const PlaneDef px = plane(Point3(0, 0, 0), Vector3(1, 0, 0));
  const PlaneDef py = plane(Point3(0, 0, 0), Vector3(0, 1, 0));
  const Point3 start(0, 0, 0);
  DriftingPlane drifting;
  Point3 p = start;
  EXPECT_EQ(relax_point_two_surfaces(&p, g_fit_tolerance, &px, &drifting, nullptr, nullptr), 0);
  EXPECT_TRUE(same(p, start));
  // A fresh surface starts again at level zero, so the second iteration does not depend on how
  // many questions the first one asked.
  DriftingPlane drifting_again;
  EXPECT_EQ(relax_point_three_surfaces(&p, 0.0, &px, &py, &drifting_again, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(same(p, start));
}

}  // namespace
