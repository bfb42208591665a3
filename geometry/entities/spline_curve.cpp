/*
 * Ties a shared spline curve handle to a curve entity, so that edges can be edited, bounded, saved
 * and copied through it. Copying or assigning the handle shares the implementation, and the
 * destructor gives up this entity's use of it.
 */
#include "geometry/entities/spline_curve.h"

#include "model/files/model_stream_facade.h"
#include "runtime/messages/debug_print.h"

int g_type_spline_curve = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SplineCurve);

SplineCurve::SplineCurve() { spline.construct(); }

SplineCurve::SplineCurve(const SplineCurveDef *definition) { spline.construct(*definition); }

SplineCurve::~SplineCurve() {
  on_destroy();
  spline.destruct();
}

void SplineCurve::set_definition(const SplineCurveDef *definition) {
  // The backup takes its own use of the old implementation first. The assignment then releases the
  // handle's use, and without that order the old curve could be gone before a roll-back needs it.
  backup();
  *spline.get() = *definition;
}

Box3 *SplineCurve::box(Box3 *out, const Point3 *start, const Point3 *end,
                       const Transform *t) const {
  return spline.get()->box_between(out, start, end, t);
}

void SplineCurve::debug_print(FILE *stream) const {
  CurveEntity::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  spline curve\n");
  spline.get()->debug_print("(null)", stream);
  debug_newline(stream);
}

void SplineCurve::collect_references(ObjectList *list) const {
  CurveEntity::collect_references(list);
}

void SplineCurve::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  CurveEntity::save_data(saved);
  spline.get()->save_fields();
}

void SplineCurve::restore_data() {
  // Reads in the order save_data writes: base entity, then spline fields.
  CurveEntity::restore_data();
  spline.get()->restore_fields();
}

void SplineCurve::copy_data(ObjectList *index, const SplineCurve &source) {
  CurveEntity::copy_data(index, source);
  *spline.get() = *source.spline.get();
}

void SplineCurve::fix_pointers_data(ModelObject **table) { CurveEntity::fix_pointers_data(table); }
