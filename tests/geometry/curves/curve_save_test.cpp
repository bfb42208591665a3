// Saved forms of the curve definitions and the geometry entities: every kind saved at every model
// version in every encoding restores equal to the original, and saves again to the same bytes.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/end_data_curve.h"
#include "geometry/entities/line_curve.h"
#include "model/objects/object_list.h"
#include "model/topology/transform_entity.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/entities/entity_save_test_support.h"

// Type code variable given to the class macro below; it starts out unregistered.
extern int g_type_curve_field_holder;
int g_type_curve_field_holder = TYPE_CODE_UNREGISTERED;

// A test-only model object with one curve definition field, saved through the field protocol.
struct CurveFieldHolderFields {
  CurveDef *curve;  // owned; may be null
};

// The saved form is the base data followed by the curve, and save_data and restore_data must keep
// that same order. The curve is no model object, so collecting references and fixing pointers is
// left to the base class.
class CurveFieldHolder final
    : public ModelClass<CurveFieldHolder, ModelObject, CurveFieldHolderFields> {
  MODEL_CLASS_STATICS(CurveFieldHolder, "CurveFieldHolderTest", g_type_curve_field_holder);

 public:
  CurveFieldHolder() = default;
  // The holder owns its curve and deletes it after on_destroy; deleting a null curve does nothing.
  ~CurveFieldHolder() override {
    on_destroy();
    delete curve;
  }
  void debug_print(FILE *stream) const override { ModelObject::debug_print(stream); }
  void collect_references(ObjectList *list) const override { ModelObject::collect_references(list); }
  void save_data(ObjectList *saved) const {
    ms_write_name(s_class_name);
    ModelObject::save_data(saved);
    curve_def_save(curve);
  }
  // Meant for a newly made holder: the field is assigned without deleting an earlier curve.
  void restore_data() {
    ModelObject::restore_data();
    curve = curve_def_restore();
  }
  // The copy gets a clone, since two holders sharing one curve would both delete it.
  void copy_data(ObjectList *index, const CurveFieldHolder &source) {
    ModelObject::copy_data(index, source);
    curve = source.curve == nullptr ? nullptr : source.curve->clone();
  }
  void fix_pointers_data(ModelObject **table) { ModelObject::fix_pointers_data(table); }
};

MODEL_CLASS_DEFINE(CurveFieldHolder);

namespace {

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

class CurveSaveTest : public entity_save_test::EntitySaveTest {
 protected:
  // Saves, restores and saves again: the second file must equal the first unless restoring
  // normalises what was saved.
  template <class T>
  T *round_trip(T *object, bool same_bytes = true) {
    const std::string first = save_one(object, GetParam().text);
    ModelObject *restored = restore_one(first, GetParam().text);
    // An ASSERT macro returns void and cannot be used in a function with a result. The null check
    // is therefore written out, and callers assert on the pointer they get.
    EXPECT_NE(restored, nullptr);
    if (restored == nullptr) return nullptr;
    EXPECT_EQ(restored->type_code(0), object->type_code(0));
    if (same_bytes) {
      EXPECT_EQ(save_one(restored, GetParam().text), first);
    }
    // The type codes were compared above, which is what the cast rests on.
    return static_cast<T *>(restored);
  }
};

}  // namespace

TEST_P(CurveSaveTest, EveryCurveEntityRestoresEqual) {
  LineDef line;
  line.set_from_velocity(Point3(1, -2, 3.25), Vector3(0.5, 1.5, -2));
  auto *line_curve = new LineCurve(&line);
  // Two uses give the saved count a value that a newly built curve, with its count of 0, could not
  // show by chance.
  line_curve->add_use();
  line_curve->add_use();
  const LineCurve *line_back = round_trip(line_curve);
  ASSERT_NE(line_back, nullptr);
  EXPECT_EQ(line_back->definition()->equals(&line), 1);
  EXPECT_EQ(line_back->uses(), 2);

  const Point3 centre(0.1, 0.2, 0.3);
  // The normal has length 3 and is stored as (1/3, 2/3, 2/3). It is perpendicular to the major
  // axis below: 1*2 + 2*(-1) + 2*0 = 0.
  const UnitVector3 normal(1, 2, 2);
  const Vector3 major(2, -1, 0);
  const EllipseDef ellipse(&centre, &normal, &major, 0.3);
  auto *ellipse_curve = new EllipseCurve(&ellipse);
  const EllipseCurve *ellipse_back = round_trip(ellipse_curve);
  ASSERT_NE(ellipse_back, nullptr);
  EXPECT_EQ(ellipse_back->definition()->equals(&ellipse), 1);
  EXPECT_EQ(ellipse_back->uses(), 0);

  // Tangents stored unnormalised come back normalised; curvatures unchanged.
  const Point3 a(0, 0, 0), b(1, 2, 3);
  // from_unit_components takes the numbers as they are, so this tangent keeps length 2. The first
  // file holds (2, 0, 0) and a second save would hold (1, 0, 0), which is why the byte comparison
  // is switched off for this curve.
  const UnitVector3 ta = UnitVector3::from_unit_components(2, 0, 0);
  const UnitVector3 tb(0, 1, 0);
  const Vector3 ka(0, 0.5, 0), kb(0.25, 0, 0);
  auto *ends = new EndDataCurve(&a, &ta, &ka, &b, &tb, &kb);
  const EndDataCurve *ends_back = round_trip(ends, false);
  ASSERT_NE(ends_back, nullptr);
  const EndDataCurveDef &r = *ends_back->end_data_definition();
  EXPECT_NEAR3(r.start_tangent, Vector3(1, 0, 0), 0.0);
  EXPECT_NEAR3(r.end_point, b, 0.0);
  EXPECT_NEAR3(r.start_curvature, ka, 0.0);
  EXPECT_NEAR3(r.end_curvature, kb, 0.0);
}

TEST_P(CurveSaveTest, TransformEntityRestoresEqualFlagsIncluded) {
  Transform t;
  transform_make_reflection(t, Vector3(1, 2, 0));
  t.translation = Vector3(4, 5, 6);
  t.scale = 0.5;
  auto *placement = new TransformEntity(&t);
  const TransformEntity *back = round_trip(placement);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(transform_equal(*back->transform(), t), 1);
  // The flags are compared one by one besides transform_equal, so that a flag lost in the file
  // shows up by name.
  EXPECT_EQ(back->transform()->reflection, t.reflection);
  EXPECT_EQ(back->transform()->rotation, t.rotation);
  EXPECT_EQ(back->transform()->shear, t.shear);
}

TEST_P(CurveSaveTest, DefinitionFieldsOfEveryKindAndNull) {
  LineDef line;
  line.set_from_velocity(Point3(1, 2, 3), Vector3(0, 0, 2));
  const Point3 centre(0, 0, 1);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const EllipseDef ellipse(&centre, &normal, &major, 1.0);
  const CurveDef *fields[] = {&line, &ellipse, nullptr};
  for (const CurveDef *field : fields) {
    SCOPED_TRACE(field != nullptr ? field->kind_name() : "null");
    auto *holder = new CurveFieldHolder;
    // The holder deletes its curve, so it is given a clone and never the address of a local
    // definition.
    holder->curve = field != nullptr ? field->clone() : nullptr;
    const CurveFieldHolder *back = round_trip(holder);
    ASSERT_NE(back, nullptr);
    if (field == nullptr) {
      EXPECT_EQ(back->curve, nullptr);
    } else {
      ASSERT_NE(back->curve, nullptr);
      EXPECT_EQ(back->curve->equals(field), 1);
    }
  }
}

TEST_P(CurveSaveTest, KindsAreNamedFrom103AndCodedBefore) {
  LineDef line;
  line.set_from_velocity(Point3(0, 0, 0), Vector3(1, 0, 0));
  auto *holder = new CurveFieldHolder;
  holder->curve = line.clone();
  const std::string bytes = save_one(holder, GetParam().text);
  // Looks for the kind name in the raw bytes. The name must not occur anywhere else in the file,
  // or the versions before minor 3, which store a code, would seem to be named too.
  const bool named = bytes.find(LINE_DEF_KIND_NAME) != std::string::npos;
  EXPECT_EQ(named, GetParam().minor >= 3);
}

TEST_P(CurveSaveTest, UseCountsTravelOnlyWhileNotRecounted) {
  LineDef line;
  line.set_from_velocity(Point3(0, 0, 0), Vector3(1, 0, 0));
  auto *curve = new LineCurve(&line);
  curve->add_use();
  // With recounting on, the count of 1 leaves no trace in the file: the restored curve has count
  // 0, yet round_trip still finds the same bytes on the second save.
  g_recount_uses = 1;
  const LineCurve *back = round_trip(curve);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->uses(), 0) << "rebuilt by the holders, not read";
}

TEST_P(CurveSaveTest, DegenerateLinesAndEllipsesAreRefusedOnRestore) {
  const Point3 root(1, 2, 3);
  const UnitVector3 direction(1, 0, 0);
  // The constructor accepts a line of zero velocity and saving it succeeds; only the restore
  // refuses it. The ellipses below behave the same way.
  const LineDef point_line(&root, &direction, 0.0);
  const std::string line_bytes = save_one(new LineCurve(&point_line), GetParam().text);
  EXPECT_EQ(raised_code([&] { restore_one(line_bytes, GetParam().text); }), MSG_CURVE_ZERO_DIRECTION);

  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0), no_major(0, 0, 0);
  // One ellipse has no minor radius and the other no major radius; both raise the same code.
  const EllipseDef flat(&root, &normal, &major, 0.0), pointlike(&root, &normal, &no_major, 0.5);
  for (const EllipseDef *e : {&flat, &pointlike}) {
    const std::string bytes = save_one(new EllipseCurve(e), GetParam().text);
    EXPECT_EQ(raised_code([&] { restore_one(bytes, GetParam().text); }), MSG_CURVE_ELLIPSE_RADIUS);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, CurveSaveTest, ::testing::ValuesIn(k_encodings),
                         encoding_test_name);

TEST(CurveSaveText, AKindNameNoNodeCarriesIsRefused) {
  // A plain TEST has no fixture to prepare the save state, so version 1.5 and an open change step
  // are set up here.
  change_abort_open_steps();
  set_save_version(1, 5);
  change_step_begin(0);
  LineDef line;
  line.set_from_velocity(Point3(0, 0, 0), Vector3(1, 0, 0));
  auto *holder = new CurveFieldHolder;
  holder->curve = line.clone();
  const std::string bytes = save_one(holder, 1);
  const std::size_t at = bytes.find(LINE_DEF_KIND_NAME);
  ASSERT_NE(at, std::string::npos);
  std::string unknown = bytes;
  // "lime" is as long as the name it replaces, so everything after it stays in place and only the
  // name lookup can fail.
  unknown.replace(at, std::strlen(LINE_DEF_KIND_NAME), "lime");
  EXPECT_EQ(raised_code([&] { restore_one(unknown, 1); }), MSG_CURVE_KIND_UNKNOWN);
  std::string too_long = bytes;
  // An overlong name fails while the text is being read, before any lookup, and so has a code of
  // its own. The journal reader answers the same length with the unknown-kind code.
  too_long.replace(at, std::strlen(LINE_DEF_KIND_NAME), std::string(300, 'l'));
  EXPECT_EQ(raised_code([&] { restore_one(too_long, 1); }), MSG_STREAM_TEXT_TOO_LONG);
  // Closes the step and resets the current stream and the version globals, so that no later test
  // inherits version 1.5.
  change_step_end(0, 1);
  ms_set_current(nullptr);
  g_save_version = 0;
  g_save_major = 0;
  g_save_minor = 0;
}
