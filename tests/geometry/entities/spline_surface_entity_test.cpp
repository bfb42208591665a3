// The spline surface entity: sharing its implementation through copies, backups and roll-back,
// its box, and its saved record with the sense word of the oldest files.

#include <memory>

#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/spline_surface.h"
#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/model/topology/cube_fixture.h"

namespace {

// Follows one reference-counted implementation as a spline surface entity shares it with the
// definition it was built from, with its backups and with its copies, then checks the entity's box
// and its saved record. The step tests change the entity inside a change step that they close as
// succeeded or failed, and run an empty step before reading the final pointers and counts, because
// backups are freed and failed steps undone only when another step begins. The save tests run once
// per encoding and compare the restored entity as well as the bytes of a second save.
class SplineSurfaceEntityTest : public EntityStepTest {
 protected:
  // The backups of a succeeded step live until the next step begins: an empty step frees them.
  static void settle() {
    // Beginning a step is what deals with the previous one, whether that means freeing its backups
    // or rolling it back; the step opened here changes nothing itself.
    change_step_begin(0);
    change_step_end(1, 0);
  }
};

// The count of a is traced through its holders: 2 for first and the entity, 2 again for first and
// the backup, 3 once a copy joins, and 1 when only first is left.
TEST_F(SplineSurfaceEntityTest, SharesItsImplementationAndRollsBackAnAssignment) {
  const SplineSurfaceDef first = spline_surface_fixture::saddle();
  const SplineSurfaceDef second = spline_surface_fixture::sphere();
  // Raw pointers that take no use of their own; they stay valid because first and second live to
  // the end of the test.
  SplineSurfaceImpl *a = first.implementation();
  SplineSurfaceImpl *b = second.implementation();
  change_step_begin(0);
  auto *surface = static_cast<SplineSurface *>(surface_def_make_entity(&first));
  change_step_end(1, 0);
  settle();
  ASSERT_EQ(surface->type_code(0), g_type_spline_surface);
  EXPECT_EQ(surface->uses(), 0);
  EXPECT_EQ(a->reference_count, 2) << "the factory's entity shares the implementation";

  change_step_begin(0);
  surface->set_definition(&second);
  // The number is the same as before but the holders differ: the entity now uses b, while first
  // and the backup hold a.
  EXPECT_EQ(a->reference_count, 2) << "the backup holds a use of the old implementation";
  change_step_end(0, 0);
  settle();  // rolls the failed step back
  EXPECT_EQ(surface->spline_definition()->implementation(), a);
  // Roll-back dropped the entity's use of b, so second is its only holder.
  EXPECT_EQ(b->reference_count, 1);

  change_step_begin(0);
  // The copy has to go through destroy rather than a plain delete, hence the custom deleter. It is
  // reset outside any step, before the counts below are taken.
  std::unique_ptr<ModelObject, void (*)(ModelObject *)> copy(
      copy_object_graph(surface), [](ModelObject *object) { object->destroy(DESTROY_FREE_MEMORY); });
  change_step_end(1, 0);
  settle();
  EXPECT_EQ(static_cast<SplineSurface *>(copy.get())->spline_definition()->implementation(), a);
  EXPECT_EQ(a->reference_count, 3) << "a copy shares the implementation";
  copy.reset();

  // Changing the definition through the entity copies on write.
  Transform move;
  transform_make_translation(move, Vector3(0, 0, 1));
  change_step_begin(0);
  surface->transform(&move);
  change_step_end(1, 0);
  settle();
  EXPECT_NE(surface->spline_definition()->implementation(), a);
  // Only first remains: the copy is gone, the entity has an implementation of its own, and
  // settling freed the backup that still held a.
  EXPECT_EQ(a->reference_count, 1);
  Point3 p, q;
  const Param2 uv(0.5, 1.0);
  // The unmoved definition is the reference here. Had the transform written into the shared
  // implementation, both points would have moved and the difference in z would be 0 instead of 1.
  first.point_at_param(&p, &uv);
  surface->definition()->point_at_param(&q, &uv);
  EXPECT_NEAR(q.z - p.z, 1.0, 1e-12);
  discard(surface);
}

// The box of the whole surface, whatever the face's loops.
TEST_F(SplineSurfaceEntityTest, BoxIgnoresTheLoops) {
  const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
  auto *surface = make_committed<SplineSurface>(&saddle);
  Box3 whole, expected;
  // With no parameter box given, the definition's own box covers the whole surface; the cast gives
  // the null pointer a type to choose the overload by.
  saddle.box_over(&expected, static_cast<const ParamBox *>(nullptr), nullptr);
  surface->box(&whole, nullptr);
  // The cube only lends a loop to pass to box, so its step is ended as failed and nothing of it is
  // kept; with_loop is a plain value that outlives it.
  change_step_begin(0);
  const CubeModel cube = cube_build();
  Box3 with_loop;
  surface->box(&with_loop, cube.loops[0]);
  change_step_end(0, 1);
  for (const Box3 *box : {&whole, &with_loop}) {
    EXPECT_EQ(box->x.low, expected.x.low);
    EXPECT_EQ(box->x.high, expected.x.high);
    EXPECT_EQ(box->z.low, expected.z.low);
    EXPECT_EQ(box->z.high, expected.z.high);
  }
  FILE *file = std::tmpfile();
  surface->debug_print(file);
  // The contents must be read before the stream is closed, since closing a tmpfile deletes it.
  EXPECT_NE(test_stream_contents(file).find("spline surface"), std::string::npos);
  std::fclose(file);
  discard(surface);
}

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

class SplineSurfaceEntitySave : public entity_save_test::EntitySaveTest {};

// A reversed handle keeps its sense at every version: the definition's record carries it from
// version 103, the entity's own word before.
TEST_P(SplineSurfaceEntitySave, RestoresUseCountSenseAndDefinition) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    const SplineSurfaceDef saddle = spline_surface_fixture::saddle();
    auto *surface = new SplineSurface(&saddle);
    if (reversed) surface->definition_for_update()->reverse();
    // A new entity has 0 uses, so a count of 1 shows whether the record really carries it.
    surface->add_use();
    const std::string first = save_one(surface, GetParam().text);
    ModelObject *restored = restore_one(first, GetParam().text);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->type_code(0), g_type_spline_surface);
    auto *back = static_cast<SplineSurface *>(restored);
    EXPECT_EQ(back->uses(), 1);
    EXPECT_EQ(back->spline_definition()->is_reversed(), reversed);
    EXPECT_EQ(back->definition()->equals(surface->definition()), 1);
    // Saving the restored entity again also catches a difference in the record that equals would
    // not notice.
    EXPECT_EQ(save_one(restored, GetParam().text), first);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SplineSurfaceEntitySave,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

}  // namespace
