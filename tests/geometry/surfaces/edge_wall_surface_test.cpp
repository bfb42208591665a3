// Wall surfaces through curves lying on surfaces: every special pair gives its plane or cylinder,
// any other pair the normal-ruled surface; each wall holds the curve and crosses the surface
// along it.

#include "geometry/surfaces/edge_wall_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

namespace {

// Builds pairs of a curve and a surface holding it, has make_curve_surface_intersector make the
// wall, and compares the wall's kind with the one expected. It then walks points along the curve,
// which must lie on both surfaces while the two normals stay clearly apart. The small builders fix
// the geometry by hand, so the right wall is known beforehand. Each table entry makes its pair
// only when the loop reaches it, and the pair owns curve and surface for as long as the wall is
// examined. Null arguments and a line on a sphere must yield no wall.
struct Pair {
  std::unique_ptr<CurveDef> curve;
  std::unique_ptr<SurfaceDef> surface;
};

std::unique_ptr<CurveDef> circle(const Point3 &centre, const UnitVector3 &normal,
                                 const Vector3 &major) {
  // The ratio 1.0 makes the ellipse a circle, so the length of major is the radius.
  return std::make_unique<EllipseDef>(&centre, &normal, &major, 1.0);
}

std::unique_ptr<SurfaceDef> plane_z0() {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  return std::make_unique<PlaneDef>(&origin, &up);
}

// A cone about z with its base circle of radius 1 at the origin, of the half angle given.
std::unique_ptr<ConeDef> cone(double half_angle) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(1, 0, 0);
  return std::make_unique<ConeDef>(&origin, &up, &major, 1.0, 1.0, std::sin(half_angle),
                                   std::cos(half_angle));
}

// The ruling of the cone through its points at (0, 0.7) and (0.1, 0.7).
std::unique_ptr<CurveDef> cone_ruling(const ConeDef &c) {
  Point3 a, b;
  const Param2 p(0.0, 0.7), q(0.1, 0.7);
  c.point_at_param(&a, &p);
  c.point_at_param(&b, &q);
  auto line = std::make_unique<LineDef>();
  // The velocity is the whole step from a to b, so parameters 0 to 1, the range sampled for lines,
  // run exactly between the two points.
  line->set_from_velocity(a, Vector3(b.x - a.x, b.y - a.y, b.z - a.z));
  return line;
}

// A negative r keeps the points and turns the normal inward, as the great circle case needs.
std::unique_ptr<SurfaceDef> sphere(double r) {
  const Point3 origin(0, 0, 0);
  return std::make_unique<SphereDef>(&origin, r);
}

std::unique_ptr<SurfaceDef> torus(double minor) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  // With major radius 3 and minor radius 1 the outer equator has radius 4 and the top circle lies
  // at z = 1 with radius 3.
  return std::make_unique<TorusDef>(&origin, &up, 3.0, minor);
}

struct Case {
  const char *name;
  std::function<Pair()> make;
  // Cylinders are expected as SURF_CONE, since they share the kind of the cones.
  SurfaceKind wall;
};

// At namespace scope, so that the lambdas in the table can name it without a capture.
const UnitVector3 Z(0, 0, 1);

}  // namespace

TEST(CurveSurfaceIntersector, EveryWallHoldsTheCurveAndCrossesTheSurface) {
  const Case cases[] = {
      {"line on a plane",
       [] {
         auto line = std::make_unique<LineDef>();
         line->set_from_velocity(Point3(0.5, 0, 0), Vector3(1, 1, 0));
         return Pair{std::move(line), plane_z0()};
       },
       SURF_PLANE},
      {"line on a cone",
       [] {
         auto c = cone(0.4);
         // The ruling is computed while c still owns the cone; the return below moves it away.
         auto line = cone_ruling(*c);
         return Pair{std::move(line), std::move(c)};
       },
       SURF_PLANE},
      {"circle on a plane", [] { return Pair{circle(Point3(1, 2, 0), Z, Vector3(2, 0, 0)), plane_z0()}; },
       SURF_CONE},
      {"parallel of a narrow cone",
       [] {
         // The cone's normal leans out of the circle's plane by 0.3. A plane wall therefore
         // crosses at sine cos(0.3) = 0.96, a cylinder only at sin(0.3) = 0.30, so the plane is
         // expected.
         auto c = cone(0.3);
         // Cloned because the pair owns its curve separately from the cone that holds the base.
         std::unique_ptr<CurveDef> base(c->base.clone());
         return Pair{std::move(base), std::move(c)};
       },
       SURF_PLANE},
      {"parallel of a wide cone",
       [] {
         // At 1.2 the choice turns round: the plane would give cos(1.2) = 0.36 and the cylinder
         // gives sin(1.2) = 0.93.
         auto c = cone(1.2);
         std::unique_ptr<CurveDef> base(c->base.clone());
         return Pair{std::move(base), std::move(c)};
       },
       SURF_CONE},
      {"small circle of a sphere",
       [] { return Pair{circle(Point3(0, 0, 1.8), Z, Vector3(std::sqrt(4 - 3.24), 0, 0)), sphere(2.0)}; },
       SURF_CONE},
      {"great circle of an inward sphere",
       [] { return Pair{circle(Point3(0, 0, 0), Z, Vector3(0, 2, 0)), sphere(-2.0)}; }, SURF_PLANE},
      {"top circle of a torus", [] { return Pair{circle(Point3(0, 0, 1), Z, Vector3(3, 0, 0)), torus(1.0)}; },
       SURF_CONE},
      {"outer equator of an inward torus",
       [] { return Pair{circle(Point3(0, 0, 0), Z, Vector3(4, 0, 0)), torus(-1.0)}; }, SURF_PLANE},
      {"meridian of a torus",
       [] {
         // This circle is the tube's section at y = 0; the torus normals along it lie in its
         // plane, so that plane crosses at a right angle.
         return Pair{circle(Point3(3, 0, 0), UnitVector3(0, 1, 0), Vector3(1, 0, 0)), torus(1.0)};
       },
       SURF_PLANE},
      {"spline circle on a plane",
       [] {
         std::unique_ptr<CurveDef> c = circle(Point3(1, 2, 0), Z, Vector3(2, 0, 0));
         // The shape is that of the circle on a plane above, cut to parameters 0 to 2; only the
         // kind of curve differs, and that alone leads to the normal-ruled wall.
         SplineCurveData *spline = curve_def_approximate(c.get(), Interval(0.0, 2.0), 0.0, nullptr);
         std::unique_ptr<CurveDef> curve = std::make_unique<SplineCurveDef>(
             spline, 0.0, nullptr, nullptr, nullptr, nullptr);
         return Pair{std::move(curve), plane_z0()};
       },
       SURF_NORMAL_RULED},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const Pair pair = k.make();
    const std::unique_ptr<SurfaceDef> wall(
        make_curve_surface_intersector(pair.curve.get(), pair.surface.get(), nullptr));
    // Fatal, because the lines below dereference the wall.
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->kind(), k.wall);
    Interval range;
    pair.curve->param_range(&range, nullptr);
    // A line has no range of its own: from its root to one direction's length on.
    if (pair.curve->kind() == CURVE_LINE) range = Interval(0.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
      // Dividing by 999 for 1000 samples puts the first on the low end and the last on the high
      // end.
      const double s = range.low + (range.high - range.low) * i / 999;
      Point3 p;
      pair.curve->point_at(&p, s, 0, 0);
      ASSERT_EQ(pair.surface->contains_point(&p, g_resolution, nullptr, nullptr), 1) << s;
      EXPECT_EQ(wall->contains_point(&p, g_resolution, nullptr, nullptr), 1) << s;
      UnitVector3 nw, ns;
      wall->normal_at_point(&nw, &p, nullptr);
      pair.surface->normal_at_point(&ns, &p, nullptr);
      Vector3 across;
      // For unit normals this length is the sine of the angle between them, so the surfaces must
      // meet at more than about 5.7 degrees.
      EXPECT_GT(vec3_length(vec3_cross(across, nw, ns)), 0.1) << s;
      if (k.wall == SURF_NORMAL_RULED) {
        // The wall contains the surface's normal as its ruling, so its own normal must be
        // perpendicular to it.
        EXPECT_LT(std::fabs(vec3_dot(nw, ns)), 1e-9) << s;
      }
    }
  }
}

TEST(CurveSurfaceIntersector, NullArgumentsGiveNoWall) {
  const std::unique_ptr<SurfaceDef> plane = plane_z0();
  LineDef line;
  line.set_from_velocity(Point3(0, 0, 0), Vector3(1, 0, 0));
  EXPECT_EQ(make_curve_surface_intersector(nullptr, plane.get(), nullptr), nullptr);
  EXPECT_EQ(make_curve_surface_intersector(&line, nullptr, nullptr), nullptr);
  // A line on a surface of another kind has no plane wall.
  EXPECT_EQ(make_wall_surface_line(&line, sphere(1.0).get()), nullptr);
}
