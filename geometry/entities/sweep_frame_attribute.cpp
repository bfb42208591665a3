/*
 * Carries prepared sweep data on a model object as an attribute: three vectors, two curves and a
 * surface. The constructor takes over the pointers and links the attribute to its owner, and the
 * destructor frees whatever the fields still hold. Copies receive the vectors alone, and saving
 * and restoring pass straight to the base attribute.
 */
#include "geometry/entities/sweep_frame_attribute.h"

#include "geometry/surfaces/surface_def.h"
#include "model/files/model_stream_facade.h"
#include "spline/curves/spl_host.h"

int g_type_sweep_frame_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SweepFrameAttribute);

namespace {

const Vector3 SWEEP_FRAME_ZERO(0.0, 0.0, 0.0);

}  // namespace

SweepFrameAttribute::SweepFrameAttribute() { tangent = first_vector = second_vector = SWEEP_FRAME_ZERO; }

SweepFrameAttribute::SweepFrameAttribute(ModelObject *owner_object, const Vector3 *tangent_vector, const Vector3 *first,
                                         const Vector3 *second, SplineCurveData *curve_a_data,
                                         SplineCurveData *curve_b_data, SurfaceDef *surface) {
  tangent = tangent_vector != nullptr ? *tangent_vector : SWEEP_FRAME_ZERO;
  first_vector = first != nullptr ? *first : SWEEP_FRAME_ZERO;
  second_vector = second != nullptr ? *second : SWEEP_FRAME_ZERO;
  curve_a = curve_a_data;
  curve_b = curve_b_data;
  surface_def = surface;
  // Linked last, once the fields are filled, so the owner's list gains a complete attribute.
  link_at_head(owner_object);
}

SweepFrameAttribute::~SweepFrameAttribute() {
  on_destroy();
  // What is freed depends on the fields at this moment, so whoever takes the surface must clear
  // its field first, or it would be deleted here as well.
  spl_host_curve_holder_destroy(&curve_a);
  spl_host_curve_holder_destroy(&curve_b);
  delete surface_def;
}

void SweepFrameAttribute::debug_print(FILE *stream) const {
  WorkAttribute::debug_print(stream);
  if (stream == nullptr) return;
  // The table refers to the members by reference, so the vectors are printed without being copied.
  const struct {
    const char *label;
    const Vector3 &value;
  } lines[] = {{"tangent", tangent}, {"first vector", first_vector}, {"second vector", second_vector}};
  for (const auto &line : lines) {
    std::fprintf(stream, "  %s ", line.label);
    vec3_debug_print(line.value, stream);
    std::fputs("\n", stream);
  }
}

void SweepFrameAttribute::collect_references(ObjectList *list) const { WorkAttribute::collect_references(list); }

void SweepFrameAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  WorkAttribute::save_data(saved);
}

// save_data adds nothing after the base attribute's data, so nothing more may be read here; a
// field added to one needs its counterpart in the other.
void SweepFrameAttribute::restore_data() { WorkAttribute::restore_data(); }

void SweepFrameAttribute::copy_data(ObjectList *index, const SweepFrameAttribute &source) {
  WorkAttribute::copy_data(index, source);
  // The pointers are left out on purpose: with them copied, both destructors would free the same
  // curves and surface.
  tangent = source.tangent;
  first_vector = source.first_vector;
  second_vector = source.second_vector;
}

void SweepFrameAttribute::fix_pointers_data(ModelObject **table) { WorkAttribute::fix_pointers_data(table); }
