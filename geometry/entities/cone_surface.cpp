/*
 * Implements a surface entity around an embedded cone definition, whose lifetime is managed by
 * hand: each constructor constructs it and the destructor destructs it. The setters call backup
 * before they change a field. Saving, restoring, copying and pointer fixing run the base class
 * step first, and all but the last then handle the definition. The definition adds no references
 * of its own to collect or fix.
 */
#include "geometry/entities/cone_surface.h"

#include <cmath>

#include "geometry/curves/definition_fields.h"
#include "model/files/model_stream_facade.h"

int g_type_cone_surface = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(ConeSurface);

ConeSurface::ConeSurface() { cone.construct(); }

ConeSurface::ConeSurface(const Point3 *centre, const UnitVector3 *normal, const Vector3 *major_axis,
                         double ratio, double first_shape, double second_shape) {
  // The shape values go in raw and are replaced below by the normalised pair.
  ConeDef *def = cone.construct(centre, normal, major_axis, ratio,
                                ELLIPSE_DEF_DEFAULT_RESERVED_SCALE, first_shape, second_shape);
  const double length = std::sqrt(first_shape * first_shape + second_shape * second_shape);
  // Dividing by the length makes a unit pair: 3 and 4 have length 5 and give 0.6 and 0.8. A pair
  // too short for a reliable division gets the fixed value in both places.
  if (length > g_direction_tolerance) {
    def->sin_half_angle = first_shape / length;
    def->cos_half_angle = second_shape / length;
  } else {
    def->sin_half_angle = def->cos_half_angle = CONE_SURFACE_SHORT_SHAPE;
  }
}

ConeSurface::ConeSurface(const ConeDef *definition) { cone.construct(*definition); }

void ConeSurface::set_centre(const Point3 *centre) {
  // As in every setter here, backup comes before the write, so it still sees the old value.
  backup();
  cone.get()->base.centre = *centre;
}

void ConeSurface::set_normal(const UnitVector3 *normal) {
  backup();
  cone.get()->base.normal = *normal;
}

void ConeSurface::set_major_axis(const Vector3 *major_axis) {
  backup();
  cone.get()->base.major_axis = *major_axis;
}

void ConeSurface::set_radius_ratio(double ratio) {
  backup();
  cone.get()->base.ratio = ratio;
}

void ConeSurface::set_first_shape_value(double value) {
  backup();
  cone.get()->sin_half_angle = value;
}

void ConeSurface::set_second_shape_value(double value) {
  backup();
  cone.get()->cos_half_angle = value;
}

ConeSurface::~ConeSurface() {
  // Runs while the definition still exists; the explicit destruct must come after it.
  on_destroy();
  cone.destruct();
}

void ConeSurface::debug_print(FILE *stream) const {
  SurfaceEntity::debug_print(stream);
  if (stream == nullptr) return;
  const ConeDef *def = cone.get();
  std::fprintf(stream, "  cone\n");
  definition_debug_point(stream, ENTITY_FIELD_LABEL, "centre", def->base.centre);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "normal", def->base.normal);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "major axis", def->base.major_axis);
  definition_debug_double(stream, ENTITY_FIELD_LABEL, "radius ratio", def->base.ratio);
  definition_debug_pair(stream, ENTITY_FIELD_LABEL, "shape", def->sin_half_angle,
                        def->cos_half_angle);
}

void ConeSurface::collect_references(ObjectList *list) const {
  SurfaceEntity::collect_references(list);
}

// The definition's fields without its kind tag: the class already tells the kind.
void ConeSurface::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SurfaceEntity::save_data(saved);
  cone.get()->save_fields();
}

// Reads the base fields and then the definition, in the order save_data writes them; the class
// name written first is not read here.
void ConeSurface::restore_data() {
  SurfaceEntity::restore_data();
  cone.get()->restore_fields();
}

// The definition is assigned, not constructed, so this entity must already hold a constructed one,
// as every constructor ensures.
void ConeSurface::copy_data(ObjectList *index, const ConeSurface &source) {
  SurfaceEntity::copy_data(index, source);
  *cone.get() = *source.cone.get();
}

void ConeSurface::fix_pointers_data(ModelObject **table) {
  SurfaceEntity::fix_pointers_data(table);
}
