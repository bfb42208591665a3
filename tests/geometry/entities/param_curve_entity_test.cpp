// The parameter-curve entity: owning and referring entities, their use counts and those of the
// curves they refer to, with roll-back, and their saved records.

#include <memory>

#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "model/files/model_file.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_geometry.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/geometry/entities/spline_entity_fixtures.h"

namespace {

using spline_entity_fixture::edge_curve;
using spline_entity_fixture::expect_same_param_curve;

// Exercises an entity that supplies a parameter curve in one of two forms: referring, with a
// signed non-zero index into the parameter curves a curve keeps, or owning, with index 0 and a
// definition of its own. The step tests create objects in a change step that ends in success,
// alter them in later steps, and either keep the change or roll it back while watching the use
// counts of the entity and its curve. Half-edges then add holders of the entity itself. The save
// fixture sends both forms through a file and compares what comes back.
class ParamCurveEntityTest : public EntityStepTest {
 protected:
  // A curve entity on a two-surface spline from (0, 0, 0) to (1, 2, 3), with no use.
  static SplineCurve *two_surface_curve() {
    // The last argument asks for the second parameter curve as well. Index 1 is then the segment
    // (0, 0) to (1, 2) on the plane z = 0, and index 2 the segment (0, 0) to (2, 3) on the plane x
    // = 0, both over [0, 1].
    const SplineCurveDef def = edge_curve(Point3(0, 0, 0), Point3(1, 2, 3), true);
    return make_committed<SplineCurve>(&def);
  }
  // The curve definition's parameter curve n, as a value.
  static ParamCurveDef param_curve_of(const CurveEntity *curve, int n) {
    // The caller owns the definition that param_curve returns, so it is held here until its value
    // has been copied out. A null result becomes an empty definition, whose implementation is
    // null.
    std::unique_ptr<ParamCurveDef> heap(curve->definition()->param_curve(n));
    return heap != nullptr ? *heap : ParamCurveDef();
  }
  // What the entity stands for once its form is resolved: the indexed curve of its spline with
  // direction and offset applied, or its own definition. Comparing this value lets one check serve
  // both forms.
  static ParamCurveDef effective(const ParamCurveEntity *entity) {
    ParamCurveDef out;
    entity->definition(&out);
    return out;
  }
  // Must be called with a step open. The first call ends that step as failed, but the undoing
  // happens when the next step begins, so an empty step is opened and then ended as a success to
  // leave no step open.
  static void roll_back_failed_step() {
    change_step_end(0, 0);
    change_step_begin(0);
    change_step_end(1, 0);
  }
};

TEST_F(ParamCurveEntityTest, ReferringConstructorCountsTheCurveAndRunsBackwards) {
  SplineCurve *curve = two_surface_curve();
  change_step_begin(0);
  // Index 2 with the reversed flag set is stored as the single number -2: the size picks the
  // parameter curve and the sign gives the direction. The null offset selects the default one.
  auto *entity = new ParamCurveEntity(curve, 2, 1, nullptr);
  change_step_end(1, 0);
  EXPECT_EQ(entity->reference_index(), -2);
  EXPECT_EQ(entity->offset().du, PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
  EXPECT_EQ(entity->offset().dv, PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
  // Referring takes a use of the curve at construction. The entity's own count stays 0 until
  // something such as a half-edge holds it.
  EXPECT_EQ(curve->uses(), 1);
  EXPECT_EQ(entity->uses(), 0);

  const ParamCurveDef forward = param_curve_of(curve, 2);
  const ParamCurveDef backward = effective(entity);
  ASSERT_NE(backward.implementation(), nullptr);
  // Reversal negates the parameter, so the range [0, 1] becomes [-1, 0]. The forward curve at 0.25
  // must therefore meet the backward one at -0.25.
  for (double s : {0.0, 0.25, 1.0}) {
    Param2 a, b;
    forward.uv_at(&a, s);
    backward.uv_at(&b, -s);
    EXPECT_NEAR(a.u, b.u, 1e-12);
    EXPECT_NEAR(a.v, b.v, 1e-12);
  }
  // No transform, only a reversal on top of the reversed reference: the two cancel, so the result
  // must run forwards over [0, 1] again.
  std::unique_ptr<ParamCurveDef> again(entity->transformed_definition(nullptr, 1));
  expect_same_param_curve(*again, forward);

  // An offset of its own displaces the shared image.
  const ParamVec2 offset(0.5, -2.0);
  change_step_begin(0);
  // The curve already has its only use from this entity. If setting the reference left that use
  // released, the curve would be lost; if it took another without giving one back, the count would
  // be 2.
  entity->set_reference(curve, 1, 0, &offset);
  change_step_end(1, 0);
  EXPECT_EQ(curve->uses(), 1) << "the same curve again keeps its one use";
  Param2 a, b;
  // Parameter curve 1 is at (0.5, 1) for parameter 0.5, so with the offset (0.5, -2) the entity
  // must give (1, -1).
  param_curve_of(curve, 1).uv_at(&a, 0.5);
  effective(entity).uv_at(&b, 0.5);
  EXPECT_NEAR(b.u, a.u + 0.5, 1e-12);
  EXPECT_NEAR(b.v, a.v - 2.0, 1e-12);
  // The shift adds to the offset already there rather than replacing it: 0.5 + 0.5 = 1.
  entity->shift_offset(&offset);
  EXPECT_EQ(entity->offset().du, 1.0);

  // A parameter curve the curve does not keep gives the empty definition.
  change_step_begin(0);
  // The spline keeps parameter curves 1 and 2 only. Index 3 is accepted when set and shows up only
  // on evaluation, as an empty definition or a null pointer, so callers have to test for both.
  entity->set_reference(curve, 3, 0, nullptr);
  change_step_end(1, 0);
  EXPECT_EQ(effective(entity).implementation(), nullptr);
  EXPECT_EQ(entity->transformed_definition(nullptr, 0), nullptr);
  discard(entity);
  discard(curve);
}

TEST_F(ParamCurveEntityTest, ReverseTransformAndOffsetOfBothForms) {
  SplineCurve *curve = two_surface_curve();
  change_step_begin(0);
  auto *referring = new ParamCurveEntity(curve, 1, 0, nullptr);
  // Taken by value so that it can both seed the owning entity and serve later as the unchanged
  // picture of the curve's first parameter curve.
  const ParamCurveDef image = param_curve_of(curve, 1);
  auto *owning = new ParamCurveEntity(&image);
  change_step_end(1, 0);

  change_step_begin(0);
  // The two forms reverse differently: the referring one negates its index, from 1 to -1 and back,
  // and leaves the curve alone, while the owning one flips the sense of its definition. Two
  // reversals must bring either back to its start.
  referring->reverse();
  EXPECT_EQ(referring->reference_index(), -1);
  referring->reverse();
  owning->reverse();
  EXPECT_TRUE(owning->own_definition()->is_reversed());
  owning->reverse();
  change_step_end(1, 0);
  EXPECT_EQ(referring->reference_index(), 1);
  EXPECT_FALSE(owning->own_definition()->is_reversed());

  // A referring entity follows its curve: a transform changes and records nothing.
  Transform scale;
  transform_make_scaling(scale, 2.0);
  // A new step is needed for the record checks. Both entities were changed in the step before, and
  // the backups of a successful step last until the next one begins.
  change_step_begin(0);
  referring->transform(&scale);
  // Checked while the step is open, when a backup would still hang on the object. A null record
  // shows that the entity saved no state.
  EXPECT_EQ(referring->change_record, nullptr);
  owning->transform(&scale);
  EXPECT_NE(owning->change_record, nullptr);
  change_step_end(1, 0);
  expect_same_param_curve(effective(referring), image);

  const ParamVec2 d(1.0, 0.0);
  // The shift goes into the definition, whose offset moves from 0 to 1 in u. The offset kept by
  // the entity itself matters to the referring form and stays at its default.
  owning->shift_offset(&d);
  EXPECT_EQ(owning->own_definition()->offset().du, 1.0);
  EXPECT_EQ(owning->offset().du, PARAM_CURVE_ENTITY_DEFAULT_OFFSET)
      << "an owning entity shifts its definition";
  discard(referring);
  discard(owning);
  discard(curve);
}

TEST_F(ParamCurveEntityTest, SettingADefinitionReleasesTheCurveAndRollBackRestoresIt) {
  SplineCurve *curve = two_surface_curve();
  change_step_begin(0);
  const ParamVec2 offset(0.25, 0.75);
  auto *entity = new ParamCurveEntity(curve, 1, 0, &offset);
  change_step_end(1, 0);
  // Copied before the step, because the step removes the curve's last use and marks the curve as
  // deleted.
  const ParamCurveDef image = param_curve_of(curve, 2);

  change_step_begin(0);
  entity->set_definition(&image);
  // The record is tested first because the next check reads through it.
  ASSERT_NE(curve->change_record, nullptr);
  EXPECT_EQ(curve->change_record->kind(), CHANGE_DELETED) << "its last use: the curve is lost";
  EXPECT_EQ(entity->reference_index(), 0);
  EXPECT_EQ(entity->referenced_curve(), nullptr);
  expect_same_param_curve(effective(entity), image);
  // Roll-back has to undo linked changes on two objects: the curve is no longer deleted and
  // regains its use, and the entity regains its index, curve pointer and offset.
  roll_back_failed_step();
  EXPECT_EQ(curve->uses(), 1);
  EXPECT_EQ(entity->reference_index(), 1);
  EXPECT_EQ(entity->referenced_curve(), curve);
  EXPECT_EQ(entity->offset().dv, 0.75);

  // Roll-back of a step that set a reference to another curve restores both counts.
  SplineCurve *other = two_surface_curve();
  // The second curve was committed in a step of its own, so undoing this step takes away only the
  // use it gained and not the curve.
  change_step_begin(0);
  // A negative index and the reversed flag cancel: -2 reversed is stored as 2.
  entity->set_reference(other, -2, 1, nullptr);
  EXPECT_EQ(other->uses(), 1);
  EXPECT_EQ(entity->reference_index(), 2);
  roll_back_failed_step();
  EXPECT_EQ(curve->uses(), 1);
  EXPECT_EQ(other->uses(), 0);
  EXPECT_EQ(entity->referenced_curve(), curve);
  EXPECT_EQ(entity->reference_index(), 1);
  discard(entity);
  discard(curve);
  discard(other);
}

TEST_F(ParamCurveEntityTest, LosingTheLastHalfEdgeLosesTheEntityAndReleasesTheCurve) {
  SplineCurve *curve = two_surface_curve();
  change_step_begin(0);
  auto *edge = new Edge(nullptr, nullptr, curve, 0);
  auto *half_edge = new HalfEdge(edge, 0, nullptr, nullptr);
  auto *entity = new ParamCurveEntity(curve, 1, 0, nullptr);
  half_edge->set_param_curve(entity);
  change_step_end(1, 0);
  // One use comes from the edge and one from the entity. The entity's single use comes from the
  // half-edge.
  EXPECT_EQ(curve->uses(), 2);
  EXPECT_EQ(entity->uses(), 1);

  change_step_begin(0);
  // The loss passes down the chain: the half-edge gives up its use of the entity, the entity falls
  // from 1 to 0 and is deleted, and that releases its use of the curve, which falls from 2 to 1.
  half_edge->lose();
  EXPECT_EQ(entity->change_record->kind(), CHANGE_DELETED);
  EXPECT_EQ(curve->uses(), 1) << "the edge keeps its use";
  roll_back_failed_step();
  EXPECT_EQ(entity->uses(), 1);
  EXPECT_EQ(curve->uses(), 2);
  EXPECT_EQ(half_edge->param_curve, entity);
  discard(half_edge);
  discard(edge);
  discard(entity);
  discard(curve);
}

// Reversing one of two half-edges that share a parameter curve gives it one of its own, holding
// the shared one's effective definition, then reversed; the other keeps the shared entity.
TEST_F(ParamCurveEntityTest, ReversingAHalfEdgeUnsharesItsParameterCurve) {
  SplineCurve *curve = two_surface_curve();
  change_step_begin(0);
  auto *edge = new Edge(nullptr, nullptr, curve, 0);
  auto *first = new HalfEdge(edge, 0, nullptr, nullptr);
  auto *second = new HalfEdge(edge, 1, nullptr, nullptr);
  // A non-default offset makes the shared entity differ from the plain curve, so a copy that
  // dropped the offset would fail the comparison below.
  const ParamVec2 offset(1.0, 0.0);
  auto *shared = new ParamCurveEntity(curve, 1, 0, &offset);
  first->set_param_curve(shared);
  second->set_param_curve(shared);
  change_step_end(1, 0);
  EXPECT_EQ(shared->uses(), 2);
  // Recorded before the reversal, as the expected value for the untouched entity and the base for
  // the reversed one.
  const ParamCurveDef before = effective(shared);

  change_step_begin(0);
  second->reverse();
  change_step_end(1, 0);
  EXPECT_EQ(first->param_curve, shared);
  // Tested before the pointer is used as a separate entity, since the counts and index below mean
  // nothing if both half-edges still share one.
  ASSERT_NE(second->param_curve, shared);
  EXPECT_EQ(shared->uses(), 1);
  ParamCurveEntity *own = second->param_curve;
  EXPECT_EQ(own->uses(), 1);
  // Index 0 shows that the new entity owns its definition, so it no longer follows the curve as
  // the shared one does.
  EXPECT_EQ(own->reference_index(), 0);
  ParamCurveDef reversed;
  before.reversed_copy(&reversed);
  expect_same_param_curve(effective(own), reversed);
  expect_same_param_curve(effective(shared), before);

  Interval range;
  // The other half-edge still runs forwards over [0, 1]. Had the shared entity been reversed in
  // place, the range would be [-1, 0].
  topology_param_curve_range(first->param_curve, &range);
  EXPECT_EQ(range.low, 0.0);
  EXPECT_EQ(range.high, 1.0);
  discard(first);
  discard(second);
  discard(own);
  discard(shared);
  discard(edge);
  discard(curve);
}

// The debug print names what the entity holds: the curve it refers to with its index, or its own
// definition.
TEST_F(ParamCurveEntityTest, DebugPrintShowsTheReferenceOrTheOwnDefinition) {
  SplineCurve *curve = two_surface_curve();
  change_step_begin(0);
  auto *referring = new ParamCurveEntity(curve, 2, 1, nullptr);
  const ParamCurveDef image = param_curve_of(curve, 1);
  auto *owning = new ParamCurveEntity(&image);
  change_step_end(1, 0);
  // The expected texts are fragments to be found anywhere in the output. The index reads -2
  // because the first entity refers to parameter curve 2 backwards.
  const struct {
    ModelObject *object;
    const char *text;
  } cases[] = {{referring, "index -2"}, {owning, "owns"}, {curve, "spline curve"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    FILE *file = std::tmpfile();
    c.object->debug_print(file);
    // A null stream must be accepted too, and the call has to return without harm.
    c.object->debug_print(nullptr);
    EXPECT_NE(test_stream_contents(file).find(c.text), std::string::npos);
    std::fclose(file);
  }
  discard(referring);
  discard(owning);
  discard(curve);
}

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;

class ParamCurveEntitySave : public entity_save_test::EntitySaveTest {
 protected:
  // Builds the number that is compared with the file version constants: a minor number of 7 would
  // give 107.
  int version() const { return 100 + GetParam().minor; }
  // Saves the list and restores it into back.
  void round_trip(ObjectList *list, ObjectList *back) {
    FILE *file = std::tmpfile();
    // A fatal assertion returns from the function it stands in, which must then return nothing.
    // That is why the restored list comes back through an argument.
    ASSERT_EQ(save_object_list(file, GetParam().text, list), 1);
    // The same stream is written and then read, so it has to go back to its start in between.
    std::rewind(file);
    ASSERT_EQ(restore_object_list(file, GetParam().text, back), 1);
    std::fclose(file);
    ASSERT_EQ(back->count(), list->count());
  }
};

// The curve is the first object of the list, so the reference to it is list index 0.
TEST_P(ParamCurveEntitySave, ReferringAndOwningEntitiesRestore) {
  const SplineCurveDef def = edge_curve(Point3(0, 0, 0), Point3(1, 2, 3), true);
  const ParamVec2 offset(0.5, -0.25);
  // With 0 the use counts come from the file; with 1 they are rebuilt from the references among
  // the restored objects.
  for (int recount : {0, 1}) {
    SCOPED_TRACE(recount);
    g_recount_uses = recount;
    auto *curve = new SplineCurve(&def);
    auto *referring = new ParamCurveEntity(curve, 2, 1, &offset);
    // Nothing in the list holds this use or the two given to the owning entity. They survive only
    // when counts are read from the file, giving 1 and 2, and fall to 0 when counts are rebuilt.
    referring->add_use();
    std::unique_ptr<ParamCurveDef> image(curve->definition()->param_curve(1));
    // Source and result are the same object here, so the curve is shifted in place before the
    // owning entity is made from it.
    image->shifted(image.get(), &offset);
    auto *owning = new ParamCurveEntity(image.get());
    owning->add_use();
    owning->add_use();
    ObjectList list, back;
    list.add(curve);
    list.add(referring);
    list.add(owning);
    round_trip(&list, &back);

    ASSERT_EQ(back.get(0)->type_code(0), g_type_spline_curve);
    ASSERT_EQ(back.get(1)->type_code(0), g_type_param_curve_entity);
    ASSERT_EQ(back.get(2)->type_code(0), g_type_param_curve_entity);
    auto *curve_back = static_cast<SplineCurve *>(back.get(0));
    auto *referring_back = static_cast<ParamCurveEntity *>(back.get(1));
    auto *owning_back = static_cast<ParamCurveEntity *>(back.get(2));
    // The count is 1 in both modes, since the one entity that refers to the curve is in the list
    // with it.
    EXPECT_EQ(curve_back->uses(), 1) << "saved, or rebuilt from the referring entity";
    EXPECT_EQ(referring_back->uses(), recount == 0 ? 1 : 0) << "no holder of it was saved";
    EXPECT_EQ(owning_back->uses(), recount == 0 ? 2 : 0);
    EXPECT_EQ(referring_back->referenced_curve(), curve_back);
    EXPECT_EQ(referring_back->reference_index(), -2);
    EXPECT_EQ(owning_back->reference_index(), 0);

    // Files before the offset was written give a referring entity the default.
    const bool has_offset = version() >= MODEL_FILE_VERSION_ROOT_COUNT;
    EXPECT_EQ(referring_back->offset().du, has_offset ? 0.5 : PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
    EXPECT_EQ(referring_back->offset().dv, has_offset ? -0.25 : PARAM_CURVE_ENTITY_DEFAULT_OFFSET);
    ParamCurveDef expected, got;
    // Without a saved offset the restored entity stands for the curve's second parameter curve,
    // reversed and not displaced. Index -2 asks the curve definition for just that.
    if (has_offset) {
      referring->definition(&expected);
    } else {
      std::unique_ptr<ParamCurveDef> plain(curve->definition()->param_curve(-2));
      expected = *plain;
    }
    referring_back->definition(&got);
    expect_same_param_curve(got, expected);
    owning->definition(&expected);
    owning_back->definition(&got);
    expect_same_param_curve(got, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, ParamCurveEntitySave,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

}  // namespace
