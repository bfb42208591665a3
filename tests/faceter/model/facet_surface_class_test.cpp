/*
 * Checks that a face is classified by the surface it carries, with one row for each surface kind
 * built here and a null face at the end. The faces get a surface but no loops, so the class can't
 * depend on their boundary.
 */
#include "faceter/model/facet_surface_class.h"

#include <gtest/gtest.h>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/topology/face.h"
#include "tests/model/objects/model_step_fixture.h"

namespace {

using FacetSurfaceClassTest = RolledBackStepTest;

TEST_F(FacetSurfaceClassTest, EachSurfaceKindHasItsClass) {
  const Point3 origin(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 axis(0, 0, 1), major(1, 0, 0);
  struct Case {
    const char *name;
    SurfaceEntity *surface;
    FaceSurfaceClass expected;
  };
  // The last two ConeSurface arguments separate cylinder from cone: 0.0 and 1.0 give a cylinder,
  // 0.6 and 0.8 a cone. The 1e-300 row must still be a cone, so the comparison with zero has to be
  // exact, without a tolerance.
  const Case cases[] = {
      {"plane", new PlaneSurface(&origin, &normal), FACET_SURFACE_PLANE},
      {"cylinder", new ConeSurface(&origin, &normal, &major, 1.0, 0.0, 1.0), FACET_SURFACE_CYLINDER},
      {"cone", new ConeSurface(&origin, &normal, &major, 1.0, 0.6, 0.8), FACET_SURFACE_CONE},
      {"nearly a cylinder", new ConeSurface(&origin, &normal, &major, 1.0, 1e-300, 1.0), FACET_SURFACE_CONE},
      {"sphere", new SphereSurface(&origin, 2.0), FACET_SURFACE_SPHERE},
      {"torus", new TorusSurface(&origin, &axis, 3.0, 1.0), FACET_SURFACE_TORUS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(facet_face_surface_class(new Face(nullptr, nullptr, c.surface, 0)), c.expected);
  }
  // A null face is a valid argument and falls into the catch-all class.
  EXPECT_EQ(facet_face_surface_class(nullptr), FACET_SURFACE_OTHER);
}

}  // namespace
