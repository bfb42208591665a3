// The definition-to-entity factories: the entity class each kind makes, a copy of the definition
// in it, and null for a kind without an entity class.

#include "geometry/entities/definition_entity_factory.h"

#include <memory>
#include <string>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/cone_surface.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/entities/spline_surface.h"
#include "geometry/entities/torus_surface.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/geometry/entities/spline_entity_fixtures.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/geometry/surfaces/bare_surface.h"

namespace {

// Adds to the step fixture a way to drop the backups, which the test of shared implementations
// needs before it can count references.
class DefinitionEntityFactory : public EntityStepTest {
 protected:
  // The backups of a succeeded step live until the next step begins: an empty step frees them.
  static void settle() {
    change_step_begin(0);
    change_step_end(1, 0);
  }
};

TEST_F(DefinitionEntityFactory, EachCurveKindMakesItsEntity) {
  LineDef line;
  line.set_from_velocity(Point3(1, 2, 3), Vector3(0, 0, 2));
  const Point3 origin(0, 0, 0);
  const UnitVector3 up(0, 0, 1), across(1, 0, 0);
  const Vector3 major(2, 0, 0), bend(0, 1, 0);
  const EllipseDef ellipse(&origin, &up, &major, 0.5);
  // Both ends sit at the origin and share a curvature but have different tangents, so exchanged
  // ends would show in the tangent checks.
  const EndDataCurveDef ends(&origin, &across, &bend, &origin, &up, &bend);
  const SplineCurveDef spline = spline_entity_fixture::edge_curve(Point3(0, 0, 0), Point3(1, 1, 0));
  const struct {
    const char *name;
    const CurveDef *def;
    // A pointer to the cell and not its value, so the code is read when the case is checked.
    int *type_code;
  } cases[] = {{"line", &line, &g_type_line_curve},
               {"ellipse", &ellipse, &g_type_ellipse_curve},
               {"spline", &spline, &g_type_spline_curve},
               {"end data", &ends, &g_type_end_data_curve}};
  // End-data curves offer no comparison; their ends are compared below.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The entity is made inside a step of its own that succeeds, so it remains for the checks and
    // for discard.
    change_step_begin(0);
    CurveEntity *entity = curve_def_make_entity(c.def);
    change_step_end(1, 0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->type_code(0), *c.type_code);
    // The factory counts no use for its caller; whoever attaches the entity has to add one.
    EXPECT_EQ(entity->uses(), 0);
    // The definitions here are locals of the test, so the entity must not keep a pointer to the
    // one it was given.
    EXPECT_NE(entity->definition(), c.def) << "a copy";
    EXPECT_EQ(entity->definition()->kind(), c.def->kind());
    if (c.def != &ends) {
      EXPECT_EQ(entity->definition()->equals(c.def), 1);
    } else {
      // The ends are compared one by one: the start tangent was across, along x, the end tangent
      // up, along z, and both curvatures were bend, along y.
      const EndDataCurveDef *copy = static_cast<EndDataCurve *>(entity)->end_data_definition();
      EXPECT_EQ(copy->start_tangent.x, 1.0);
      EXPECT_EQ(copy->end_tangent.z, 1.0);
      EXPECT_EQ(copy->start_curvature.y, 1.0);
    }
    discard(entity);
  }
}

TEST_F(DefinitionEntityFactory, EachSurfaceKindMakesItsEntity) {
  const Point3 root(1, 0, 0);
  const Vector3 normal(0, 0, 1);
  const UnitVector3 up(0, 0, 1);
  const Vector3 major(2, 0, 0);
  const PlaneDef plane(&root, &normal);
  // 3 and 4 are no sine and cosine, since 9 + 16 = 25 and not 1. That makes any normalising
  // visible: it would turn them into 0.6 and 0.8.
  const ConeDef cone(&root, &up, &major, 1.0, ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, 3.0, 4.0);
  const SphereDef sphere(&root, 2.0);
  const TorusDef torus(&root, &normal, 3.0, 1.0);
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  const struct {
    const char *name;
    const SurfaceDef *def;
    int *type_code;
  } cases[] = {{"plane", &plane, &g_type_code_plane_surface},
               {"cone", &cone, &g_type_cone_surface},
               {"sphere", &sphere, &g_type_sphere_surface},
               {"torus", &torus, &g_type_torus_surface},
               {"spline", &saddle, &g_type_spline_surface}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    SurfaceEntity *entity = surface_def_make_entity(c.def);
    change_step_end(1, 0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->type_code(0), *c.type_code);
    EXPECT_EQ(entity->uses(), 0);
    // Each surface kind here offers a comparison, so none needs the separate treatment the
    // end-data curve got.
    EXPECT_EQ(entity->definition()->equals(c.def), 1);
    discard(entity);
  }
  // A cone made from its definition keeps the shape values unnormalised.
  change_step_begin(0);
  // Made a second time because the entity of the loop has been discarded and was seen there only
  // as a SurfaceEntity.
  auto *cone_entity = static_cast<ConeSurface *>(surface_def_make_entity(&cone));
  change_step_end(1, 0);
  EXPECT_EQ(cone_entity->cone_definition()->sin_half_angle, 3.0);
  EXPECT_EQ(cone_entity->cone_definition()->cos_half_angle, 4.0);
  discard(cone_entity);

  // A kind of surface that no entity class carries.
  const surface_test::BareSurface ruled;
  // An unknown kind answers null and not an error, so callers have to test the result.
  EXPECT_EQ(surface_def_make_entity(&ruled), nullptr);
}

TEST_F(DefinitionEntityFactory, ASplineEntitySharesTheImplementationUntilItChanges) {
  const SplineCurveDef spline = spline_entity_fixture::edge_curve(Point3(0, 0, 0), Point3(1, 1, 0));
  SplineCurveImpl *impl = spline.implementation();
  // The only handle so far is the local definition, which keeps the implementation alive to the
  // end of the test.
  EXPECT_EQ(impl->reference_count, 1);
  change_step_begin(0);
  auto *entity = static_cast<SplineCurve *>(curve_def_make_entity(&spline));
  change_step_end(1, 0);
  settle();
  // One reference for the local definition and one for the entity's copy: copying a definition
  // adds a handle and leaves the spline data shared.
  EXPECT_EQ(impl->reference_count, 2);
  EXPECT_EQ(entity->spline_definition()->implementation(), impl);

  change_step_begin(0);
  // Asking for the definition to update comes first, so that the step can restore the old state;
  // make_unique then gives this handle an implementation of its own.
  static_cast<SplineCurveDef *>(entity->definition_for_update())->make_unique();
  change_step_end(1, 0);
  // Needed before counting: the step's backup of the definition is also a handle on the old
  // implementation, and until it is freed the count would not be back at 1.
  settle();
  EXPECT_NE(entity->spline_definition()->implementation(), impl) << "copied on write";
  // Only the local definition is left on the old implementation, so the entity's change cannot
  // reach it.
  EXPECT_EQ(impl->reference_count, 1);
  discard(entity);
}

}  // namespace
