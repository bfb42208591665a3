// The spline curve entity: sharing its implementation through copies, backups and roll-back,
// its box and its saved record.

#include <memory>

#include "geometry/entities/spline_curve.h"
#include "model/attributes/attribute.h"
#include "model/files/model_file.h"
#include "model/objects/change_step.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/geometry/entities/spline_entity_fixtures.h"

namespace {

using spline_entity_fixture::edge_curve;

// Follows the reference count of a spline implementation as definitions, entities, backups and
// copies share it, which shows who holds it after an assignment, a roll-back, a commit, a copy and
// a discard. Counts are read after an empty step has released old backups, because a leftover
// backup would add to them. Further tests cover the box, the transform and the type codes, then a
// save and restore in each listed encoding.
class SplineCurveEntityTest : public EntityStepTest {
 protected:
  // The backups of a succeeded step live until the next step begins: an empty step frees them.
  static void settle() {
    change_step_begin(0);
    change_step_end(1, 0);
  }
};

TEST_F(SplineCurveEntityTest, SharesItsImplementationAndRollsBackAnAssignment) {
  const SplineCurveDef first = edge_curve(Point3(0, 0, 0), Point3(1, 0, 0));
  const SplineCurveDef second = edge_curve(Point3(0, 0, 0), Point3(0, 2, 0));
  // The two local definitions keep one use each for the whole test, so a count of 1 below means
  // that no entity, backup or copy is left on that implementation.
  SplineCurveImpl *a = first.implementation();
  SplineCurveImpl *b = second.implementation();
  auto *curve = make_committed<SplineCurve>(&first);
  settle();
  EXPECT_EQ(curve->uses(), 0);
  EXPECT_EQ(curve->spline_definition()->implementation(), a);
  EXPECT_EQ(a->reference_count, 2) << "the entity shares the definition's implementation";

  change_step_begin(0);
  curve->set_definition(&second);
  EXPECT_EQ(curve->spline_definition()->implementation(), b);
  // The entity has moved to the new implementation, so the two uses are the local definition and
  // the backup. Without the backup's use there would be nothing sure to return to.
  EXPECT_EQ(a->reference_count, 2) << "the backup holds a use of the old implementation";
  EXPECT_EQ(b->reference_count, 2);
  change_step_end(0, 0);
  change_step_begin(0);  // rolls the failed step back
  change_step_end(1, 0);
  // The entity is back on the first implementation, which again has two holders, while the second
  // keeps only its local definition.
  EXPECT_EQ(curve->spline_definition()->implementation(), a);
  EXPECT_EQ(a->reference_count, 2);
  EXPECT_EQ(b->reference_count, 1) << "the discarded backup gave its use back";

  // The same assignment, this time kept. Once the backup is freed the first count drops to 1, and
  // the second is 2 with the entity as its other holder.
  change_step_begin(0);
  curve->set_definition(&second);
  change_step_end(1, 0);
  settle();
  EXPECT_EQ(a->reference_count, 1);
  EXPECT_EQ(b->reference_count, 2);

  change_step_begin(0);
  // The copy is released through destroy with the flag that frees memory, so the pointer needs
  // this deleter in place of a plain delete.
  std::unique_ptr<ModelObject, void (*)(ModelObject *)> copy(
      copy_object_graph(curve), [](ModelObject *object) { object->destroy(DESTROY_FREE_MEMORY); });
  change_step_end(1, 0);
  settle();
  ASSERT_EQ(copy->type_code(0), g_type_spline_curve);
  EXPECT_EQ(static_cast<SplineCurve *>(copy.get())->spline_definition()->implementation(), b);
  // The three holders are the local definition, the original entity and the copy. Destroying the
  // copy and then discarding the entity takes the count to 2 and then 1.
  EXPECT_EQ(b->reference_count, 3) << "a copy shares the implementation";
  copy.reset();
  EXPECT_EQ(b->reference_count, 2);
  discard(curve);
  EXPECT_EQ(b->reference_count, 1);
}

TEST_F(SplineCurveEntityTest, BoxTransformAndTypeCodes) {
  const SplineCurveDef line = edge_curve(Point3(0, 0, 0), Point3(4, 0, 0));
  auto *curve = make_committed<SplineCurve>(&line);
  // Levels count down the type chain: 1 is the curve entity, 2 the spline curve, and a level below
  // the last type gives -1. Level 0, used in the other tests, gives the object's own type.
  EXPECT_EQ(curve->type_code(2), g_type_spline_curve);
  EXPECT_EQ(curve->type_code(1), g_type_curve_entity);
  EXPECT_EQ(curve->type_code(3), -1);

  Box3 box;
  curve->box(&box, nullptr, nullptr, nullptr);
  EXPECT_NEAR(box.x.high, 4.0, 1e-12) << "the whole curve for missing ends";
  // The spline's own box between two points, which holds the piece between them.
  const Point3 start(1, 0, 0), end(2, 0, 0);
  Box3 expected;
  line.box_between(&expected, &start, &end, nullptr);
  curve->box(&box, &start, &end, nullptr);
  EXPECT_EQ(box.x.low, expected.x.low);
  EXPECT_EQ(box.x.high, expected.x.high);
  // The box may be larger than the piece from 1 to 2 but must contain it, so these are bounds and
  // not equalities.
  EXPECT_LE(box.x.low, 1.0);
  EXPECT_GE(box.x.high, 2.0);

  Transform move;
  transform_make_translation(move, Vector3(0, 0, 3));
  std::unique_ptr<CurveDef> moved(curve->transformed_definition(&move, 1));
  Point3 p;
  // The reversed flag turns the range [0, 1] into [-1, 0], so -1 is the old end (4, 0, 0), moved
  // up to (4, 0, 3).
  moved->point_at(&p, -1.0, 0, 0);
  EXPECT_NEAR3(p, Point3(4, 0, 3), 1e-12);
  EXPECT_EQ(curve->definition()->equals(&line), 1) << "the entity is left alone";

  change_step_begin(0);
  // Unlike the call above, this changes the entity itself and does not reverse it, so parameter 0
  // is still the start point. The step then fails on purpose to test the backup.
  curve->transform(&move);
  curve->definition()->point_at(&p, 0.0, 0, 0);
  EXPECT_NEAR3(p, Point3(0, 0, 3), 1e-12);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(curve->definition()->equals(&line), 1) << "roll-back restores the definition";
  discard(curve);
}

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

class SplineCurveEntitySave : public entity_save_test::EntitySaveTest {};

TEST_P(SplineCurveEntitySave, RestoresUseCountAttributeAndDefinition) {
  const SplineCurveDef line = edge_curve(Point3(0, 1, 0), Point3(3, 2, 0), true);
  auto *curve = new SplineCurve(&line);
  // Reversed before saving so that the sense has to survive the file too. The curve then runs over
  // [-1, 0], which is why the samples below are negative.
  curve->definition_for_update()->reverse();
  curve->add_use();
  curve->add_use();
  // The attribute attaches itself to the curve when constructed, so its pointer is not kept.
  new Attribute(curve);
  const std::string first = save_one(curve, GetParam().text);
  ModelObject *restored = restore_one(first, GetParam().text);
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->type_code(0), g_type_spline_curve);
  auto *back = static_cast<SplineCurve *>(restored);
  EXPECT_EQ(back->uses(), 2);
  ASSERT_NE(back->first_attribute, nullptr);
  // The owner must be the restored curve, which shows that the link was rebuilt between the new
  // objects.
  EXPECT_EQ(static_cast<Attribute *>(back->first_attribute)->owner, back);
  EXPECT_TRUE(back->spline_definition()->is_reversed());
  for (double s : {-1.0, -0.5, 0.0}) {
    Point3 p, q;
    curve->definition()->point_at(&p, s, 0, 0);
    back->definition()->point_at(&q, s, 0, 0);
    EXPECT_NEAR3(p, q, 1e-12);
  }
  EXPECT_EQ(back->definition()->has_param_curve(2), 1);
  // Saving the restored curve must give exactly the same contents, which also catches differences
  // that the checks above do not look at.
  EXPECT_EQ(save_one(restored, GetParam().text), first);
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SplineCurveEntitySave,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

}  // namespace
