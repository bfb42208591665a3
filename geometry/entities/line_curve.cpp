/*
 * Wraps a line definition as a model entity and passes printing, saving, restoring and copying on
 * to it. Each of these handles the CurveEntity part before the line, so restore_data reads fields
 * in the order save_data wrote them. The setters call backup() before they touch the line, which
 * lets the change be rolled back.
 */
#include "geometry/entities/line_curve.h"

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"

int g_type_line_curve = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(LineCurve);

LineCurve::LineCurve() { line.construct(); }

LineCurve::LineCurve(const Point3 *root, const UnitVector3 *direction) {
  line.construct(root, direction, LINE_CURVE_DEFAULT_SCALE);
}

LineCurve::LineCurve(const LineDef *definition) { line.construct(*definition); }

LineCurve::~LineCurve() {
  on_destroy();
  line.destruct();
}

void LineCurve::set_root_point(const Point3 *root) {
  backup();
  line.get()->root = *root;
}

// The vector carries both direction and scale: (0, 3, 4) gives direction (0, 0.6, 0.8) and scale
// 5. The root is passed back in unchanged.
void LineCurve::set_direction(const Vector3 *v) {
  backup();
  line.get()->set_from_velocity(line.get()->root, *v);
}

void LineCurve::debug_print(FILE *stream) const {
  CurveEntity::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  line\n");
  definition_debug_point(stream, ENTITY_FIELD_LABEL, "root", line.get()->root);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "direction * scale", line.get()->velocity());
}

void LineCurve::collect_references(ObjectList *list) const { CurveEntity::collect_references(list); }

void LineCurve::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  CurveEntity::save_data(saved);
  line.get()->save_record();
}

void LineCurve::restore_data() {
  CurveEntity::restore_data();
  line.get()->restore_record();
}

void LineCurve::copy_data(ObjectList *index, const LineCurve &source) {
  CurveEntity::copy_data(index, source);
  *line.get() = *source.line.get();
}

void LineCurve::fix_pointers_data(ModelObject **table) { CurveEntity::fix_pointers_data(table); }
