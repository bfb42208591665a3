/*
 * Makes a torus definition a surface entity of the model, which can be edited, printed, saved,
 * restored and copied, and which gives a face its bounding box. The definition is embedded in the
 * entity, so the constructors build it in place and the destructor takes it down. The box is
 * either a cube about the whole torus or, with opt_torus_box_from_loops on, the box of the face's
 * loops widened by those extreme points of the torus that lie in the face.
 */
#include "geometry/entities/torus_surface.h"

#include <cmath>

#include "geometry/curves/definition_fields.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/face_classifier_hook.h"
#include "model/files/model_stream_facade.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

int g_type_torus_surface = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(TorusSurface);
NamedOption opt_torus_box_from_loops("torus_box#_from_loops", 1);
TraceOption trace_torus_surface("torus_surface");

namespace {

// Below this length y x axis is too short to give an accurate spine direction, and x x axis is
// used instead.
constexpr double TORUS_BOX_AXIS_FALLBACK_LENGTH = 1.0e-3;
// The distance within which an extreme candidate of a torus whose tube reaches the axis must lie
// on the torus to count.
constexpr double TORUS_BOX_CONTAINS_TOLERANCE = 1.0e-6;

void trace_point(const char *text, const Point3 &q) {
  if (!trace_torus_surface.at(30) || g_debug_file == nullptr) return;
  std::fprintf(g_debug_file, "%s ", text);
  point3_debug_print(q, g_debug_file);
  debug_newline(g_debug_file);
}

}  // namespace

TorusSurface::TorusSurface() { torus.construct(); }

TorusSurface::TorusSurface(const Point3 *centre, const Vector3 *axis, double major, double minor) {
  torus.construct(centre, axis, major, minor);
}

TorusSurface::TorusSurface(const TorusDef *definition) { torus.construct(*definition); }

// backup() has to come first, while the definition still holds the old centre; the other setters
// keep the same order.
void TorusSurface::set_centre(const Point3 *centre) {
  backup();
  torus.get()->centre = *centre;
}

void TorusSurface::set_axis(const UnitVector3 *axis) {
  backup();
  torus.get()->axis = *axis;
}

void TorusSurface::set_major_radius(double radius) {
  backup();
  torus.get()->major_radius = radius;
}

void TorusSurface::set_minor_radius(double radius) {
  backup();
  torus.get()->minor_radius = radius;
}

// on_destroy() runs while the definition still exists; destruct() has to follow it, not precede
// it.
TorusSurface::~TorusSurface() {
  on_destroy();
  torus.destruct();
}

void TorusSurface::debug_print(FILE *stream) const {
  // The base class is called even for a null stream; the check after it guards the fields printed
  // here.
  SurfaceEntity::debug_print(stream);
  if (stream == nullptr) return;
  const TorusDef *def = torus.get();
  std::fprintf(stream, "  torus\n");
  definition_debug_point(stream, ENTITY_FIELD_LABEL, "centre", def->centre);
  definition_debug_vector(stream, ENTITY_FIELD_LABEL, "axis", def->axis);
  definition_debug_double(stream, ENTITY_FIELD_LABEL, "major radius", def->major_radius);
  definition_debug_double(stream, ENTITY_FIELD_LABEL, "minor radius", def->minor_radius);
}

void TorusSurface::collect_references(ObjectList *list) const {
  SurfaceEntity::collect_references(list);
}

// The definition's fields without its kind tag: the class already tells the kind.
void TorusSurface::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SurfaceEntity::save_data(saved);
  torus.get()->save_fields();
}

// Reads in the order save_data() wrote: the base class first, then the definition's fields.
void TorusSurface::restore_data() {
  SurfaceEntity::restore_data();
  torus.get()->restore_fields();
}

void TorusSurface::copy_data(ObjectList *index, const TorusSurface &source) {
  SurfaceEntity::copy_data(index, source);
  *torus.get() = *source.torus.get();
}

void TorusSurface::fix_pointers_data(ModelObject **table) {
  SurfaceEntity::fix_pointers_data(table);
}

Box3 *TorusSurface::box(Box3 *out, const Loop *first_loop) const {
  const TorusDef *def = torus.get();
  const double big = def->major_radius, a = std::fabs(def->minor_radius);
  if (trace_torus_surface.at(30) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "torus surface box ");
    debug_print_pointer(this, g_debug_file);
    debug_newline(g_debug_file);
  }
  if (!opt_torus_box_from_loops.is_on()) {
    // The lemon of a negative major radius reaches only its apexes; a tube too narrow to reach
    // the axis then leaves nothing, answered as the degenerate box at the centre.
    double half = a + big;
    // With minor radius 5 and major radius -3 the square is 25 - 9 = 16, so the cube reaches 4
    // from the centre, where a + big would give 2.
    if (big < 0.0) {
      const double square = def->minor_radius * def->minor_radius - big * big;
      half = square > 0.0 ? std::sqrt(square) : 0.0;
    }
    const Interval x(def->centre.x - half, def->centre.x + half);
    const Interval y(def->centre.y - half, def->centre.y + half);
    const Interval z(def->centre.z - half, def->centre.z + half);
    *out = Box3(x, y, z);
    return out;
  }
  Box3 bounds;
  if (first_loop != nullptr) surface_loop_chain_box(&bounds, first_loop);
  Vector3 u;
  // u is perpendicular to the axis and so lies in the plane of the spine. An axis along y makes
  // this product zero and the x axis takes over; an axis of zero length fails with both and raises
  // the error.
  vec3_cross(u, g_y_axis, def->axis);
  if (vec3_length(u) < TORUS_BOX_AXIS_FALLBACK_LENGTH) vec3_cross(u, g_x_axis, def->axis);
  const double length = vec3_length(u);
  if (!(length > 0.0)) raise_error(MSG_SURFACE_TORUS_ZERO_AXIS);
  // From here u is as long as the major radius, so centre + u is a point of the spine; a negative
  // radius turns it to the opposite side.
  vec3_scale_in_place(u, big / length);
  const EllipseDef spine(&def->centre, &def->axis, &u, 1.0);
  const bool tube_reaches_axis = a > big;
  Point3 candidates[6];
  int count = 0;
  const UnitVector3 *axes[3] = {&g_x_axis, &g_y_axis, &g_z_axis};
  for (const UnitVector3 *e : axes) {
    const Vector3 direction = *e;
    ParamNode *extremes = spine.extreme_params(&direction);
    if (extremes == nullptr) {
      // A null list is taken to mean that the spine is level in this direction, so the torus is
      // highest along a whole circle. One point of it is enough: a circle that is partly in the
      // face crosses a loop, whose box then already reaches that height.
      if (big > 0.0) {
        Point3 on_spine;
        Vector3 offset;
        point3_add_vec(on_spine, def->centre, u);
        point3_sub_vec(candidates[count++], on_spine, vec3_scale(offset, a, *e));
        point3_add_vec(candidates[count++], on_spine, offset);
      }
      continue;
    }
    for (ParamNode *node = extremes; node != nullptr && count < 6; node = node->next) {
      // The candidate lies a tube radius outward from the spine's extreme, or inward for a
      // negative major radius. With major radius -3, minor radius 5 and a direction in the spine's
      // plane, the greatest extreme at 3 moves by -5 to -2, on the lemon's side.
      double sign = big < 0.0 ? -1.0 : 1.0;
      if (node->extreme_kind == PARAM_NODE_LEAST) sign = -sign;
      Point3 q;
      Vector3 offset;
      spine.point_at(&q, node->parameter, 0, 0);
      point3_add_vec_in_place(q, vec3_scale(offset, sign * a, *e));
      if (!tube_reaches_axis ||
          def->contains_point(&q, TORUS_BOX_CONTAINS_TOLERANCE, nullptr, nullptr))
        candidates[count++] = q;
    }
    param_node_list_free(extremes);
  }
  for (int i = 0; i < count; ++i) {
    const Point3 &q = candidates[i];
    // A point the box already holds cannot widen it, so the face test is spared.
    if (bounds.contains_point(q)) {
      trace_point("torus box already holds", q);
      continue;
    }
    // Without loops there is no boundary to test against, and each remaining candidate counts.
    if (first_loop == nullptr || face_classifier_inside(&q, first_loop, def)) {
      trace_point("torus box takes", q);
      bounds.unite(Box3(q));
    } else {
      trace_point("torus box leaves out", q);
    }
  }
  *out = bounds;
  return out;
}
