/*
 * Implements the ellipse entity around a definition held in raw storage: the constructors build
 * it, the destructor ends it, and the code in between may rely on it being there. Setters call
 * backup() before they write. Saving, restoring and copying each run CurveEntity's part before the
 * definition's.
 */
#include "geometry/entities/ellipse_curve.h"

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"

int g_type_ellipse_curve = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(EllipseCurve);

EllipseCurve::EllipseCurve() { ellipse.construct(); }

EllipseCurve::EllipseCurve(const Point3 *centre, const UnitVector3 *normal,
                           const Vector3 *major_axis, double ratio) {
  ellipse.construct(centre, normal, major_axis, ratio);
}

EllipseCurve::EllipseCurve(const EllipseDef *definition) { ellipse.construct(*definition); }

// on_destroy() runs while the definition still exists. The storage has no destructor of its own,
// so without destruct() the definition's would not run.
EllipseCurve::~EllipseCurve() {
  on_destroy();
  ellipse.destruct();
}

// The backup has to come before the write, or it would already hold the new centre.
void EllipseCurve::set_centre(const Point3 *centre) {
  backup();
  ellipse.get()->centre = *centre;
}

void EllipseCurve::set_normal(const UnitVector3 *normal) {
  backup();
  ellipse.get()->normal = *normal;
}

void EllipseCurve::set_major_axis(const Vector3 *major_axis) {
  backup();
  ellipse.get()->major_axis = *major_axis;
}

void EllipseCurve::set_radius_ratio(double ratio) {
  backup();
  ellipse.get()->ratio = ratio;
}

Box3 *EllipseCurve::box(Box3 *out, const Point3 *start, const Point3 *end,
                        const Transform *t) const {
  return ellipse.get()->box_between(out, start, end, t);
}

void EllipseCurve::debug_print(FILE *stream) const {
  CurveEntity::debug_print(stream);
  // The parent's print is called even for a null stream; the lines below write to the stream
  // directly and need this return.
  if (stream == nullptr) return;
  const EllipseDef &e = *ellipse.get();
  std::fprintf(stream, "  ellipse\n");
  definition_debug_point(stream, ENTITY_FIELD_LABEL, "centre", e.centre);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "normal", e.normal);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "major axis", e.major_axis);
  definition_debug_double(stream, ENTITY_FIELD_LABEL, "ratio", e.ratio);
}

void EllipseCurve::collect_references(ObjectList *list) const {
  CurveEntity::collect_references(list);
}

void EllipseCurve::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  CurveEntity::save_data(saved);
  ellipse.get()->save_record();
}

// Reads in the order save_data writes, parent first; the class name is not read here.
void EllipseCurve::restore_data() {
  CurveEntity::restore_data();
  ellipse.get()->restore_record();
}

void EllipseCurve::copy_data(ObjectList *index, const EllipseCurve &source) {
  CurveEntity::copy_data(index, source);
  *ellipse.get() = *source.ellipse.get();
}

void EllipseCurve::fix_pointers_data(ModelObject **table) { CurveEntity::fix_pointers_data(table); }
