// The surface entity kinds: use counts with roll-back, identity by derivation level, the entity
// operations over the embedded definition, the cone's shape normalisation and the sphere and
// torus boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/entities/cone_surface.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/sphere_surface.h"
#include "geometry/entities/torus_surface.h"
#include "model/objects/argument_checks.h"
#include "model/objects/change_history.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/transform_entity.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/geometry/surfaces/surface_test_support.h"
#include "tests/support/raised_code.h"

namespace {

using surface_test::expect_point_near;

// Exercises the plane, sphere, cone and torus entities under change steps: use counts, type codes,
// argument checks, transforms, setters, boxes and copies. Entities are created in a finished step
// by make_committed, changed in a step of the test's own and given up through discard. A step
// closed as failed is undone when the next one begins, so an empty step stands before each check
// of a rolled-back value. The torus box test also switches a named option that outlives the test,
// and has to leave it on.
const Point3 k_origin(0, 0, 0);
const UnitVector3 k_up(0, 0, 1);
// The same direction as k_up in the plain vector type, which the torus entity and the plane
// definition take.
const Vector3 k_z_vec(0, 0, 1);
const Vector3 k_x_vec(1, 0, 0);

class SurfaceEntityKinds : public EntityStepTest {};

TEST_F(SurfaceEntityKinds, UseCountsRiseAndFallAndRollBackRestoresThem) {
  auto *plane = make_committed<PlaneSurface>(&k_origin, &k_up);
  EXPECT_EQ(plane->uses(), 0);
  change_step_begin(0);
  // Starting from 0, two uses added and one released leave 1.
  plane->add_use();
  plane->add_use();
  plane->release();
  change_step_end(1, 0);
  EXPECT_EQ(plane->uses(), 1);
  // The last release inside a failed step loses the entity; roll-back brings it back.
  change_step_begin(0);
  plane->release();
  // Releasing the last use only marks the entity as deleted. Its memory has to survive the step,
  // because the record is read through it here and roll-back revives the same pointer.
  EXPECT_EQ(plane->change_record->kind(), CHANGE_DELETED);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(plane->uses(), 1);
  const PlaneDef expected(&k_origin, &k_z_vec);
  // The definition must come back along with the count, not just the entity's place in the model.
  EXPECT_EQ(plane->definition()->equals(&expected), 1);
  discard(plane);
}

TEST_F(SurfaceEntityKinds, KindsShareOneDebugNumbering) {
  auto *plane = make_committed<PlaneSurface>(&k_origin, &k_up);
  auto *sphere = make_committed<SphereSurface>(&k_origin, 2.0);
  // The order of these calls matters: the plane is numbered by this first request and the sphere
  // by the next, so the two numbers are consecutive only if both kinds draw on one sequence.
  const int first = plane->debug_index(1);
  EXPECT_EQ(sphere->debug_index(1), first + 1) << "a sphere numbered after a plane in one list";
  EXPECT_EQ(plane->debug_index(0), first);
  discard(sphere);
  discard(plane);
}

// Positive levels count down from the base, 1 being the surface entity and 2 the sphere. Level 0
// is the object's own class and -1 the one above it, so each code is reached in two ways. Level 3
// lies beyond the sphere and gives -1.
TEST_F(SurfaceEntityKinds, TypeCodesByDerivationLevel) {
  auto *sphere = make_committed<SphereSurface>(&k_origin, 1.0);
  EXPECT_EQ(sphere->type_code(0), g_type_sphere_surface);
  EXPECT_EQ(sphere->type_code(2), g_type_sphere_surface);
  EXPECT_EQ(sphere->type_code(1), g_type_surface_entity);
  EXPECT_EQ(sphere->type_code(-1), g_type_surface_entity);
  EXPECT_EQ(sphere->type_code(3), -1);
  EXPECT_NE(g_type_code_plane_surface, g_type_sphere_surface);
  EXPECT_NE(g_type_torus_surface, g_type_cone_surface);
  discard(sphere);
}

// The argument checks compare with the type codes the classes write at registration: a real
// plane and a real transform pass, a surface of another kind is refused.
TEST_F(SurfaceEntityKinds, ArgumentChecksKnowThePlaneAndTheTransformClasses) {
  auto *plane = make_committed<PlaneSurface>(&k_origin, &k_up);
  auto *sphere = make_committed<SphereSurface>(&k_origin, 1.0);
  auto *placement = make_committed<TransformEntity>();
  // raised_code gives 0 when the call raises nothing, so 0 means that the argument was accepted.
  EXPECT_EQ(raised_code([&] { check_plane_surface_arg(plane); }), 0);
  EXPECT_EQ(raised_code([&] { check_plane_surface_arg(sphere); }), MSG_ARG_NOT_A_PLANE_SURFACE);
  EXPECT_EQ(raised_code([&] { check_optional_transform_arg(placement); }), 0);
  EXPECT_EQ(raised_code([&] { check_optional_transform_arg(plane); }), MSG_ARG_NOT_A_TRANSFORM);
  discard(placement);
  discard(sphere);
  discard(plane);
}

TEST_F(SurfaceEntityKinds, TransformIsLoggedAndAShearChangesNothing) {
  auto *torus = make_committed<TorusSurface>(&k_origin, &k_z_vec, 3.0, 1.0);
  // A copy by value, because the transform changes the definition held inside the entity and a
  // pointer to it would follow the change.
  const TorusDef original = *torus->torus_definition();
  Transform move;
  transform_make_translation(move, Vector3(0, 0, 5));
  change_step_begin(0);
  torus->transform(&move);
  expect_point_near(torus->torus_definition()->centre, Point3(0, 0, 5), 0.0);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(torus->definition()->equals(&original), 1) << "roll-back restores the definition";

  Transform shear;
  // Unequal factors along the axes would turn the torus into a shape that a centre, an axis and
  // two radii cannot describe.
  transform_make_scaling_xyz(shear, 1, 2, 3);
  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { torus->transform(&shear); }), MSG_SURFACE_TORUS_SHEAR);
  // The caller owns the returned definition, so the delete would free it if the call returned
  // instead of raising.
  EXPECT_EQ(raised_code([&] { delete torus->transformed_definition(&shear, 0); }),
            MSG_SURFACE_TORUS_SHEAR);
  // The step ends as succeeded on purpose: no roll-back can hide a partial change, so the equality
  // below proves that the refused transform left the torus untouched.
  change_step_end(1, 0);
  EXPECT_EQ(torus->definition()->equals(&original), 1);
  discard(torus);
}

TEST_F(SurfaceEntityKinds, TransformedDefinitionLeavesTheEntityAlone) {
  auto *cone = make_committed<ConeSurface>(&k_origin, &k_up, &k_x_vec, 1.0, 0.6, 0.8);
  Transform move;
  transform_make_translation(move, Vector3(1, 2, 3));
  // The second argument of 1 asks for the opposite handedness as well as the move. The result is a
  // separate definition that the caller must free.
  std::unique_ptr<SurfaceDef> moved(cone->transformed_definition(&move, 1));
  const Param2 uv(0.3, 0.4);
  Point3 a, b;
  moved->point_at_param(&a, &uv);
  cone->definition()->point_at_param(&b, &uv);
  // Point b was evaluated on the original cone and is moved only now; a must land on it at the
  // same parameters, so the flipped handedness does not disturb the parameters.
  expect_point_near(a, point3_transform_in_place(b, &move), 1e-12);
  EXPECT_NE(moved->is_left_handed(), cone->definition()->is_left_handed());
  EXPECT_EQ(cone->cone_definition()->base.centre.x, 0.0);
  discard(cone);
}

TEST_F(SurfaceEntityKinds, AConeFromExplicitValuesNormalisesItsShape) {
  struct Case {
    double first, second, stored_first, stored_second;
  };
  // The pair (3, 4) has length 5 and becomes (0.6, 0.8). The pair (0, 0) has no length to divide
  // by, so both values take the constant. The pair (-1, 0) already has length 1 and keeps its
  // sign.
  const Case cases[] = {
      {3, 4, 0.6, 0.8}, {0, 0, CONE_SURFACE_SHORT_SHAPE, CONE_SURFACE_SHORT_SHAPE}, {-1, 0, -1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first);
    auto *cone = make_committed<ConeSurface>(&k_origin, &k_up, &k_x_vec, 1.0, c.first, c.second);
    EXPECT_DOUBLE_EQ(cone->cone_definition()->sin_half_angle, c.stored_first);
    EXPECT_DOUBLE_EQ(cone->cone_definition()->cos_half_angle, c.stored_second);
    discard(cone);
  }
  // From a definition: the values as they stand.
  const ConeDef def(&k_origin, &k_up, &k_x_vec, 1.0, 0.0, 3.0, 4.0);
  auto *copy = make_committed<ConeSurface>(&def);
  EXPECT_EQ(copy->cone_definition()->sin_half_angle, 3.0);
  change_step_begin(0);
  // The setter stores -2 as given, without scaling the pair back to unit length.
  copy->set_second_shape_value(-2.0);
  EXPECT_EQ(copy->cone_definition()->cos_half_angle, -2.0);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(copy->cone_definition()->cos_half_angle, 4.0) << "setters are logged";
  discard(copy);
}

TEST_F(SurfaceEntityKinds, ASphereFaceWithoutLoopsGetsTheBoundingCube) {
  const Point3 centre(1, 2, 3);
  // A negative radius counts by its size: around the centre (1, 2, 3) the half-width is 2, so x
  // runs from -1 to 3 and z from 1 to 5. Using the sign as it stands would swap low and high.
  auto *sphere = make_committed<SphereSurface>(&centre, -2.0);
  Box3 box;
  sphere->box(&box, nullptr);
  EXPECT_EQ(box.x.low, -1.0);
  EXPECT_EQ(box.x.high, 3.0);
  EXPECT_EQ(box.z.low, 1.0);
  EXPECT_EQ(box.z.high, 5.0);
  discard(sphere);
}

TEST_F(SurfaceEntityKinds, TorusBoxesWithTheOptionOnAndOff) {
  struct Case {
    double major, minor, half_width;
  };
  // With the option off the box has one half-width in all directions. For radii 10 and 2 it is 10
  // + 2 = 12. For -1 and 2 the surface meets its axis at sqrt(4 - 1), about 1.73, which is farther
  // out than its equator at 2 - 1 = 1.
  const Case cases[] = {{10, 2, 12}, {-1, 2, std::sqrt(3.0)}};
  NamedOption *option = option_find("torus_box_from_loops");
  ASSERT_NE(option, nullptr);
  ASSERT_TRUE(option->is_on());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.major);
    auto *torus = make_committed<TorusSurface>(&k_origin, &k_z_vec, c.major, c.minor);
    option->set_int(0);
    Box3 box;
    torus->box(&box, nullptr);
    EXPECT_NEAR(box.x.high, c.half_width, 1e-12);
    EXPECT_NEAR(box.z.low, -c.half_width, 1e-12);
    // Switched back on in every pass, so that the ring below and later tests find the option as it
    // was. A failed EXPECT does not leave the loop, so this line is still reached.
    option->set_int(1);
    discard(torus);
  }
  // With the option on and no loops: the extremes of the whole torus; the axis along z gives the
  // top and bottom from one spine point moved across the tube.
  auto *ring = make_committed<TorusSurface>(&k_origin, &k_z_vec, 3.0, 1.0);
  Box3 box;
  ring->box(&box, nullptr);
  // Across the axis the ring reaches 3 + 1 = 4, but along it only the tube's radius of 1; the
  // single half-width used with the option off would give 4 there too.
  EXPECT_NEAR(box.x.low, -4, 1e-12);
  EXPECT_NEAR(box.y.high, 4, 1e-12);
  EXPECT_NEAR(box.z.high, 1, 1e-12);
  EXPECT_NEAR(box.z.low, -1, 1e-12);
  discard(ring);
}

TEST_F(SurfaceEntityKinds, CopiesCarryTheDefinition) {
  auto *torus = make_committed<TorusSurface>(&k_origin, &k_z_vec, 3.0, -1.0);
  change_step_begin(0);
  // Changed in the same step, before copying, so the copy has to take the current -1.5 and not the
  // committed -1.
  torus->set_minor_radius(-1.5);
  ObjectList index;
  index.add(torus);
  ModelObject *copy = torus->copy(&index);
  // Copying takes two passes: copy is given the index, then fix_pointers the table. Both hold just
  // the torus.
  ModelObject *table[1] = {torus};
  copy->fix_pointers(table);
  change_step_end(1, 0);
  auto *torus_copy = static_cast<TorusSurface *>(copy);
  EXPECT_EQ(torus_copy->definition()->equals(torus->definition()), 1);
  EXPECT_EQ(torus_copy->torus_definition()->minor_radius, -1.5);
  discard(copy);
  discard(torus);
}

}  // namespace
