/*
 * Keeps a curve described by a point, a unit tangent and a curvature vector at each of its two
 * ends. Every constructor builds the embedded definition, so the other methods use it unchecked,
 * and the destructor takes it down again. Each setter replaces one of the six values and leaves
 * the other five alone, so moving an end completely takes three calls.
 */
#include "geometry/entities/end_data_curve.h"

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"

int g_type_end_data_curve = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(EndDataCurve);

EndDataCurve::EndDataCurve() { end_data.construct(); }

EndDataCurve::EndDataCurve(const Point3 *start_point, const UnitVector3 *start_tangent,
                           const Vector3 *start_curvature, const Point3 *end_point,
                           const UnitVector3 *end_tangent, const Vector3 *end_curvature) {
  end_data.construct(start_point, start_tangent, start_curvature, end_point, end_tangent,
                     end_curvature);
}

// Copies the definition into the entity's own storage; the caller keeps its object.
EndDataCurve::EndDataCurve(const EndDataCurveDef *definition) { end_data.construct(*definition); }

// The definition is destroyed last, so that it is still whole while on_destroy() runs.
EndDataCurve::~EndDataCurve() {
  on_destroy();
  end_data.destruct();
}

void EndDataCurve::set_start_point(const Point3 *p) {
  // Taken before the change so that the old start point can be brought back.
  backup();
  end_data.get()->start_point = *p;
}
void EndDataCurve::set_start_tangent(const UnitVector3 *u) {
  backup();
  end_data.get()->start_tangent = *u;
}
void EndDataCurve::set_start_curvature(const Vector3 *v) {
  backup();
  end_data.get()->start_curvature = *v;
}
void EndDataCurve::set_end_point(const Point3 *p) {
  backup();
  end_data.get()->end_point = *p;
}
void EndDataCurve::set_end_tangent(const UnitVector3 *u) {
  backup();
  end_data.get()->end_tangent = *u;
}
void EndDataCurve::set_end_curvature(const Vector3 *v) {
  backup();
  end_data.get()->end_curvature = *v;
}

void EndDataCurve::debug_print(FILE *stream) const {
  CurveEntity::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  end-data curve\n");
  end_data.get()->debug_print(ENTITY_FIELD_LABEL, stream);
}

void EndDataCurve::collect_references(ObjectList *list) const {
  CurveEntity::collect_references(list);
}

void EndDataCurve::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  CurveEntity::save_data(saved);
  end_data.get()->save_record();
}

// The definition must already be constructed, since its record is read into the existing object.
void EndDataCurve::restore_data() {
  CurveEntity::restore_data();
  end_data.get()->restore_record();
}

void EndDataCurve::copy_data(ObjectList *index, const EndDataCurve &source) {
  CurveEntity::copy_data(index, source);
  *end_data.get() = *source.end_data.get();
}

void EndDataCurve::fix_pointers_data(ModelObject **table) { CurveEntity::fix_pointers_data(table); }
