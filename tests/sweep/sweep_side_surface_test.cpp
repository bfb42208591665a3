/*
 * Checks the surface that one profile half-edge sweeps along a straight or circular path. Each
 * result is held to the expected kind and, in the geometric tests, to points of the profile moved
 * part of the way, which must lie on it. With a zero measure the sweep gives a plane, cone, torus
 * or sphere where one fits and a spline otherwise; with a nonzero measure even a flat side is a
 * spline. The last test follows who owns a surface prepared in advance on the path's frame
 * attribute.
 */
#include "sweep/sweep_side_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "runtime/settings/tolerance.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/sweep/sweep_fixtures.h"

namespace {

using namespace curved_face_fixture;
using namespace sweep_fixture;
using SweepSideSurfaceTest = RolledBackStepTest;

// Every point the profile passes through on its way lies on the surface.
void expect_holds_translates(const SurfaceDef &surface, const HalfEdge *profile, const Vector3 &by, double tol) {
  for (const Point3 &p : profile_samples(profile)) {
    // Fractions 0 and 1 are the profile's first and last positions; the inner ones catch a surface
    // that fits only at its ends.
    for (double s : {0.0, 0.3, 0.7, 1.0}) {
      const Point3 q(p.x + s * by.x, p.y + s * by.y, p.z + s * by.z);
      EXPECT_LT(distance_to(surface, q), tol) << q.x << " " << q.y << " " << q.z;
    }
  }
}

// The same check for a path turning about the z axis, with the angle in radians. For PI / 2 the
// fraction 0.25 turns each sample by 22.5 degrees.
void expect_holds_turns(const SurfaceDef &surface, const HalfEdge *profile, double angle, double tol) {
  for (const Point3 &p : profile_samples(profile)) {
    for (double s : {0.0, 0.25, 0.5, 1.0}) {
      const Point3 q = turned_about_z(p, s * angle);
      EXPECT_LT(distance_to(surface, q), tol) << q.x << " " << q.y << " " << q.z;
    }
  }
}

TEST_F(SweepSideSurfaceTest, ASquareAlongALineSweepsFourPlanesAndOnAMeasuredSegmentFourSplines) {
  Loop *square = polygon_loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, nullptr);
  // The path leans along x, so the sides on the edges along x stay upright while the other two
  // tilt; all four are still planes.
  HalfEdge *path = path_line({0, 0, 0}, {0.5, 0, 4});
  HalfEdge *h = square->first_half_edge;
  for (int i = 0; i < 4; ++i, h = h->next) {
    SCOPED_TRACE(i);
    std::unique_ptr<SurfaceDef> plane(sweep_side_surface(h, path, nullptr, 0.0));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->kind(), SURF_PLANE);
    expect_holds_translates(*plane, h, Vector3(0.5, 0, 4), 1e-12);

    std::unique_ptr<SurfaceDef> swept(sweep_side_surface(h, path, nullptr, 0.5));
    ASSERT_NE(swept, nullptr);
    EXPECT_EQ(swept->kind(), SURF_SPLINE);
    for (const Point3 &p : profile_samples(h)) EXPECT_LT(distance_to(*swept, p), 1e-6) << "the profile starts it";
  }
}

TEST_F(SweepSideSurfaceTest, ProfilesTurnedAboutAnAxisGiveTheirSurfacesOfRevolution) {
  struct Case {
    const char *name;
    // A plain function pointer, so each profile is built only when its case runs; the lambdas in
    // the table can capture nothing.
    HalfEdge *(*profile)();
    SurfaceKind kind;
    double tol;
  };
  // A cylinder counts as SURF_CONE. The slanted line goes from radius 1 to 2 over a height of 3,
  // which gives a true cone. The skew line keeps x = 2 while y goes from 0 to 1, so its radius
  // grows from 2 to the root of 5 along a curve and no cone fits. The tilted circle's plane does
  // not contain the axis direction, so its turn is no torus.
  const Case cases[] = {
      {"line parallel to the axis: a cylinder", [] { return profile_line({2, 0, 0}, {2, 0, 3}, {1, 0, 0}); }, SURF_CONE,
       1e-12},
      {"line across the axis: an annulus", [] { return profile_line({1, 0, 1}, {2, 0, 1}, {1, 0, 3}); }, SURF_PLANE,
       1e-12},
      {"slanted line in a plane through the axis: a cone",
       [] { return profile_line({1, 0, 0}, {2, 0, 3}, {1, 0, 3}); }, SURF_CONE, 1e-12},
      {"line skew to the axis: a revolved spline", [] { return profile_line({2, 0, 0}, {2, 1, 3}, {1, 0, 0}); },
       SURF_SPLINE, 1e-6},
      {"circle in a plane through the axis: a torus", [] { return profile_circle({3, 0, 0}, g_y_axis, {1, 0, 0}); },
       SURF_TORUS, 1e-12},
      {"circle about a centre on the axis: a sphere", [] { return profile_circle({0, 0, 1}, g_y_axis, {1, 0, 0}); },
       SURF_SPHERE, 1e-12},
      {"tilted circle: a revolved spline",
       [] { return profile_circle({3, 0, 0}, UnitVector3(0, 1, 1), {1, 0, 0}); }, SURF_SPLINE, 1e-6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HalfEdge *profile = c.profile();
    std::unique_ptr<SurfaceDef> surface(sweep_side_surface(profile, path_quarter_turn(), nullptr, 0.0));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->kind(), c.kind);
    expect_holds_turns(*surface, profile, PI / 2, c.tol);
  }
}

TEST_F(SweepSideSurfaceTest, ALineOnTheAxisSweepsNothing) {
  HalfEdge *profile = profile_line({0, 0, 0}, {0, 0, 3}, {1, 0, 0});
  // Turning about the z axis leaves every point of this line in place, so there is no surface and
  // the result is null.
  EXPECT_EQ(sweep_side_surface(profile, path_quarter_turn(), nullptr, 0.0), nullptr);
}

TEST_F(SweepSideSurfaceTest, AnEllipseAlongASlantedLineGivesTheCylinderOnItsRightSection) {
  HalfEdge *profile = profile_circle({0, 0, 0}, g_z_axis, {1, 0, 0});
  // The path rises at 45 degrees to the circle's plane, so the circle is an oblique section of the
  // cylinder.
  HalfEdge *path = path_line({0, 0, 0}, {2, 0, 2});
  std::unique_ptr<SurfaceDef> surface(sweep_side_surface(profile, path, nullptr, 0.0));
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->kind(), SURF_CONE);
  const auto &cylinder = static_cast<const ConeDef &>(*surface);
  EXPECT_EQ(cylinder.is_cylinder(), 1);
  EXPECT_NEAR(vec3_dot(cylinder.base.normal, UnitVector3(1, 0, 1)), 1.0, 1e-15) << "the section is square to the path";
  // Across the path the circle keeps its radius 1 along y, while its x radius shrinks by cos 45
  // degrees to about 0.707.
  EXPECT_NEAR(cylinder.base.ratio, std::sqrt(0.5), 1e-12) << "a unit circle seen along 45 degrees";
  expect_holds_translates(*surface, profile, Vector3(2, 0, 2), 1e-12);
}

TEST_F(SweepSideSurfaceTest, APreparedSurfaceIsTakenOnceAndAPlaneDropsIt) {
  HalfEdge *profile = profile_line({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  HalfEdge *path = path_line({0, 0, 0}, {0, 0, 2});
  const Point3 root(0, 0, 0);
  const Vector3 normal(0, 0, 1);
  // This plane z = 0 is not the one this sweep would make, which is y = 0, so getting it back
  // shows that it was handed over.
  auto *prepared = new PlaneDef(&root, &normal);
  const Vector3 profile_tangent(1, 0, 0);
  auto *frame = new SweepFrameAttribute(path, &profile_tangent, nullptr, nullptr, nullptr, nullptr, prepared);
  std::unique_ptr<SurfaceDef> first(sweep_side_surface(profile, path, nullptr, 0.25));
  EXPECT_EQ(first.get(), prepared) << "the surface made in advance passes to the caller";
  // The attribute lets go of its pointer, so the surface has one owner.
  EXPECT_EQ(frame->surface_def, nullptr);
  std::unique_ptr<SurfaceDef> second(sweep_side_surface(profile, path, nullptr, 0.25));
  ASSERT_NE(second, nullptr);
  // The first surface is still alive here, so a new one cannot have the same address by chance.
  EXPECT_NE(second.get(), prepared);
  EXPECT_EQ(second->kind(), SURF_SPLINE);
  EXPECT_NE(frame->curve_a, nullptr) << "the path spline is cached";
  EXPECT_NE(frame->curve_b, nullptr) << "the orientation curve is cached";

  // No other pointer to this plane is kept, because the next call destroys it.
  frame->surface_def = new PlaneDef(&root, &normal);
  // With a zero measure the line gives a plane made afresh, so the prepared surface is not used.
  std::unique_ptr<SurfaceDef> plane(sweep_side_surface(profile, path, nullptr, 0.0));
  EXPECT_EQ(plane->kind(), SURF_PLANE);
  EXPECT_EQ(frame->surface_def, nullptr) << "a builder making another surface destroys the prepared one";
}

}  // namespace
