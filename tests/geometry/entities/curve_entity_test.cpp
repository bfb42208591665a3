// Geometry entities: use counts with roll-back, the per-class identity, the entity operations.

#include <memory>

#include "geometry/curves/curve_evaluator.h"
#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/entities/line_curve.h"
#include "model/objects/change_history.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/topology/surface_entity.h"
#include "model/topology/transform_entity.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/entities/entity_step_test_support.h"

namespace {

constexpr double PI = std::numbers::pi;

class EntityTest : public EntityStepTest {};

// The line through (1, 0, 0) along y at speed 2. The end positions (1, 0, 0) and (1, 4, 0) of the
// box test lie on it.
LineDef sample_line() {
  LineDef line;
  line.set_from_velocity(Point3(1, 0, 0), Vector3(0, 2, 0));
  return line;
}

}  // namespace

TEST_F(EntityTest, UseCountsRiseAndFallAndRollBackRestoresThem) {
  const LineDef line = sample_line();
  // The entity has to exist before the steps below, so that rolling one back undoes changes to it
  // and not its creation.
  auto *curve = make_committed<LineCurve>(&line);
  EXPECT_EQ(curve->uses(), 0);

  change_step_begin(0);
  curve->add_use();
  curve->add_use();
  curve->release();
  // A first argument of 1 ends the step as succeeded, 0 as failed. The count here is 0 + 1 + 1 - 1
  // = 1.
  change_step_end(1, 0);
  EXPECT_EQ(curve->uses(), 1);

  // A failed step that releases the last use: the entity is lost, then brought back.
  change_step_begin(0);
  curve->release();
  // Looked at while the step is still open. The entity can still be read after its last release,
  // because roll-back may need to bring it back.
  EXPECT_EQ(curve->change_record->kind(), CHANGE_DELETED) << "the last release loses the entity";
  change_step_end(0, 0);
  change_step_begin(0);  // rolls the failed step back
  // The empty step succeeds, so what the roll-back restored stays in place for the checks.
  change_step_end(1, 0);
  EXPECT_EQ(curve->uses(), 1) << "roll-back restores the entity with its count";
  EXPECT_EQ(curve->definition()->equals(&line), 1);

  // A failed step that adds uses gives them back.
  change_step_begin(0);
  curve->add_use();
  curve->add_use();
  // The count had reached 3 in this step and must fall back to 1, the value before it, not to 0.
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(curve->uses(), 1);
  discard(curve);
}

TEST_F(EntityTest, SurfaceUseCountsRollBack) {
  auto *surface = make_committed<SurfaceEntity>();
  change_step_begin(0);
  surface->add_use();
  // Kept by success, so the count of 1 is what the failed step below has to return to.
  change_step_end(1, 0);
  change_step_begin(0);
  surface->add_use();
  EXPECT_EQ(surface->uses(), 2);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(surface->uses(), 1);
  Box3 box;
  surface->box(&box, nullptr);
  EXPECT_TRUE(box.x.is_empty()) << "no loop: the empty box";
  discard(surface);
}

TEST_F(EntityTest, TypeCodesByDerivationLevel) {
  const LineDef line = sample_line();
  auto *curve = make_committed<LineCurve>(&line);
  // Level 0 is the object's own class. Positive levels count down from the base, 1 being the curve
  // entity and 2 the line; negative ones count up from the object's class, -1 being the curve
  // entity and -2 the model object.
  EXPECT_EQ(curve->type_code(0), g_type_line_curve);
  EXPECT_EQ(curve->type_code(2), g_type_line_curve);
  EXPECT_EQ(curve->type_code(1), g_type_curve_entity);
  EXPECT_EQ(curve->type_code(-1), g_type_curve_entity);
  EXPECT_EQ(curve->type_code(-2), MODEL_OBJECT_TYPE_CODE);
  // A line has only two levels below the model object, so level 3 answers -1 and not a type code.
  EXPECT_EQ(curve->type_code(3), -1);
  EXPECT_NE(g_type_line_curve, g_type_ellipse_curve);
  discard(curve);
}

TEST_F(EntityTest, TransformIsLoggedAndAShearChangesNothing) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  auto *curve = make_committed<EllipseCurve>(&centre, &normal, &major, 0.5);
  // Copied by value: a pointer would follow the entity's definition through the transform and
  // compare it with itself.
  const EllipseDef original = *curve->ellipse_definition();

  Transform move;
  transform_make_translation(move, Vector3(0, 0, 5));
  change_step_begin(0);
  curve->transform(&move);
  // A tolerance of zero is fair here, as 0 + 5 has no rounding.
  EXPECT_NEAR3(curve->ellipse_definition()->centre, Point3(0, 0, 5), 0.0);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_EQ(curve->definition()->equals(&original), 1) << "roll-back restores the definition";

  Transform shear;
  // Unequal factors along the axes do not keep directions at right angles, which is why the unit
  // normal cannot be carried through and the call raises.
  transform_make_scaling_xyz(shear, 1, 2, 3);
  change_step_begin(0);
  EXPECT_EQ(raised_code([&] { curve->transform(&shear); }), MSG_TRANSFORM_SHEAR_UNIT_VECTOR);
  // Ended as succeeded on purpose: with no roll-back, the equality below proves that the transform
  // raised before it changed the definition.
  change_step_end(1, 0);
  EXPECT_EQ(curve->definition()->equals(&original), 1);
  discard(curve);
}

TEST_F(EntityTest, TransformedDefinitionLeavesTheEntityAlone) {
  const LineDef line = sample_line();
  auto *curve = make_committed<LineCurve>(&line);
  // No transform, only the reversal. The caller owns the new definition.
  std::unique_ptr<CurveDef> reversed(curve->transformed_definition(nullptr, 1));
  Point3 a, b;
  // Reversal negates the parameter, so the reversed line at 2 is the original at -2.
  reversed->point_at(&a, 2.0, 0, 0);
  curve->definition()->point_at(&b, -2.0, 0, 0);
  EXPECT_NEAR3(a, b, 0.0);
  EXPECT_EQ(curve->definition()->equals(&line), 1);
  discard(curve);
}

TEST_F(EntityTest, SettersAndConstructors) {
  const Point3 root(1, 2, 3);
  const UnitVector3 direction(1, 0, 0);
  auto *curve = make_committed<LineCurve>(&root, &direction);
  // A unit direction carries no length, so this constructor has to supply the scale itself.
  EXPECT_EQ(curve->line_definition()->scale, LINE_CURVE_DEFAULT_SCALE);
  change_step_begin(0);
  const Vector3 v(0, 0, 5);
  // The vector is split into direction and length: (0, 0, 5) gives (0, 0, 1) and scale 5.
  curve->set_direction(&v);
  EXPECT_NEAR3(curve->line_definition()->direction, Vector3(0, 0, 1), 0.0);
  EXPECT_EQ(curve->line_definition()->scale, 5.0);
  // A tenth of the tolerance is too short to give a direction. The direction becomes null, while
  // the scale still records the length exactly.
  const Vector3 tiny(0, 0, 0.1 * g_direction_tolerance);
  curve->set_direction(&tiny);
  EXPECT_TRUE(curve->line_definition()->direction.is_null());
  EXPECT_EQ(curve->line_definition()->scale, 0.1 * g_direction_tolerance);
  change_step_end(1, 0);
  discard(curve);
}

TEST_F(EntityTest, BoxesBetweenEndPositions) {
  const LineDef line = sample_line();
  auto *straight = make_committed<LineCurve>(&line);
  const Point3 a(1, 0, 0), b(1, 4, 0);
  Box3 box;
  // With one end missing a line has no bounded extent, and the answer is the empty box.
  straight->box(&box, &a, nullptr, nullptr);
  EXPECT_TRUE(box.x.is_empty());
  straight->box_between(&box, &a, &b, nullptr);
  EXPECT_EQ(box.y.high, 4.0);

  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  auto *circle = make_committed<EllipseCurve>(&centre, &normal, &major, 1.0);
  circle->box(&box, nullptr, nullptr, nullptr);
  EXPECT_NEAR(box.x.low, -1.0, 1e-15) << "the whole ellipse for missing ends";
  const Point3 start(1, 0, 0), end(0, 1, 0);
  // From (1, 0, 0) round to (0, 1, 0) x runs between 0 and 1. Taking the rest of the circle
  // instead would give a low of -1.
  circle->box(&box, &start, &end, nullptr);
  EXPECT_NEAR(box.x.low, 0.0, 1e-15) << "the quarter arc";
  discard(straight);
  discard(circle);
}

TEST_F(EntityTest, EvaluatorAnswersCurvatureUnderTheTransform) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  auto *circle = make_committed<EllipseCurve>(&centre, &normal, &major, 1.0);
  Transform scaling;
  transform_make_scaling(scaling, 4.0);
  // The scaling by 4 turns the unit circle into one of radius 4, and the 1 asks for the reversed
  // sense.
  std::unique_ptr<CurveEvaluator> evaluator(circle->make_evaluator(&scaling, 1));
  const Point3 p(0, 4, 0);
  // The point (0, 4, 0) lies at PI / 2 on the circle, hence at -PI / 2 on the reversed one.
  const double t = -PI / 2;
  Vector3 k;
  evaluator->curvature(&k, &p, &t);
  // Length 1/4, towards the centre from (0, 4, 0). Reversal leaves curvature unchanged, so only
  // the scaling shows.
  EXPECT_NEAR3(k, Vector3(0, -0.25, 0), 1e-15);
  discard(circle);
}

TEST_F(EntityTest, EndDataEntityKeepsItsEnds) {
  const Point3 a(0, 0, 0), b(1, 1, 1);
  const UnitVector3 ta(1, 0, 0), tb(0, 1, 0);
  const Vector3 ka(0, 1, 0), kb(-1, 0, 0);
  auto *curve = make_committed<EndDataCurve>(&a, &ta, &ka, &b, &tb, &kb);
  change_step_begin(0);
  const Point3 moved(2, 2, 2);
  // A changed end in a step that fails: the old end must come back exactly, hence the zero
  // tolerance below.
  curve->set_end_point(&moved);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  EXPECT_NEAR3(curve->end_data_definition()->end_point, b, 0.0);
  discard(curve);
}

TEST_F(EntityTest, TransformEntityComposesInOrder) {
  auto *placement = make_committed<TransformEntity>();
  // A new placement is the identity, so composing the shift onto it must give just the shift.
  EXPECT_EQ(transform_equal(*placement->transform(), Transform()), 1);
  Transform shift, turn;
  transform_make_translation(shift, Vector3(1, 0, 0));
  transform_make_rotation(turn, PI / 2, UnitVector3(0, 0, 1));
  placement->compose(&shift);
  EXPECT_EQ(transform_equal(*placement->transform(), shift), 1);
  placement->compose(&turn);
  Point3 p;
  point3_transform(p, Point3(0, 0, 0), placement->transform());
  // The origin goes to (1, 0, 0) and the quarter turn takes that to (0, 1, 0). In the other order
  // the turn would leave the origin alone and the result would be (1, 0, 0).
  EXPECT_NEAR3(p, Point3(0, 1, 0), 1e-15) << "translated first, then rotated";

  change_step_begin(0);
  placement->set_transform(nullptr);
  change_step_end(0, 0);
  change_step_begin(0);
  change_step_end(1, 0);
  point3_transform(p, Point3(0, 0, 0), placement->transform());
  EXPECT_NEAR3(p, Point3(0, 1, 0), 1e-15) << "roll-back restores the transform";
  discard(placement);
}
