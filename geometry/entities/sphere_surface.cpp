/*
 * Keeps a sphere definition inside a surface entity and bounds the face that lies on it. Edits
 * take a backup before they write, and saved data is read back in the order it was written, base
 * entity first. The box is built from the points where the sphere reaches farthest along each
 * coordinate axis, optionally limited to those the face's loops enclose.
 */
#include "geometry/entities/sphere_surface.h"

#include <initializer_list>

#include "geometry/curves/definition_fields.h"
#include "geometry/entities/face_classifier_hook.h"
#include "model/files/model_stream_facade.h"
#include "runtime/settings/named_option.h"

int g_type_sphere_surface = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(SphereSurface);
NamedOption opt_sphere_box_from_loops("sphere_box#_from_loops", 0);

SphereSurface::SphereSurface() { sphere.construct(); }

SphereSurface::SphereSurface(const Point3 *centre, double radius) {
  sphere.construct(centre, radius);
}

SphereSurface::SphereSurface(const SphereDef *definition) { sphere.construct(*definition); }

void SphereSurface::set_centre(const Point3 *centre) {
  backup();
  sphere.get()->centre = *centre;
}

void SphereSurface::set_radius(double radius) {
  // The radius is stored as given, sign included, and same_sphere tells radii of opposite sign
  // apart.
  backup();
  sphere.get()->radius = radius;
}

SphereSurface::~SphereSurface() {
  on_destroy();
  sphere.destruct();
}

void SphereSurface::debug_print(FILE *stream) const {
  SurfaceEntity::debug_print(stream);
  if (stream == nullptr) return;
  std::fprintf(stream, "  sphere\n");
  definition_debug_point(stream, ENTITY_FIELD_LABEL, "centre", sphere.get()->centre);
  definition_debug_double(stream, ENTITY_FIELD_LABEL, "radius", sphere.get()->radius);
}

void SphereSurface::collect_references(ObjectList *list) const {
  SurfaceEntity::collect_references(list);
}

// The definition's fields without its kind tag: the class already tells the kind.
void SphereSurface::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SurfaceEntity::save_data(saved);
  sphere.get()->save_fields();
}

void SphereSurface::restore_data() {
  SurfaceEntity::restore_data();
  sphere.get()->restore_fields();
}

void SphereSurface::copy_data(ObjectList *index, const SphereSurface &source) {
  SurfaceEntity::copy_data(index, source);
  *sphere.get() = *source.sphere.get();
}

void SphereSurface::fix_pointers_data(ModelObject **table) {
  SurfaceEntity::fix_pointers_data(table);
}

Box3 *SphereSurface::box(Box3 *out, const Loop *first_loop) const {
  // With the option off the loops are dropped, and the result is the box of the whole sphere.
  const Loop *loops = opt_sphere_box_from_loops.is_on() ? first_loop : nullptr;
  Box3 bounds;
  // The loops' box bounds only the boundary; the face can bulge past it, which the axis extremes
  // below make up for.
  if (loops != nullptr) surface_loop_chain_box(&bounds, loops);
  const SphereDef *def = sphere.get();
  const double rho = def->radius;
  const UnitVector3 *axes[3] = {&g_x_axis, &g_y_axis, &g_z_axis};
  for (const UnitVector3 *axis : axes) {
    for (double sign : {-1.0, 1.0}) {
      Point3 q;
      Vector3 offset;
      // Gives centre plus and minus the radius along each axis: centre (1,0,0) and radius 2 reach
      // x = -1 and x = 3. A negative radius yields the same six points in another order.
      point3_add_vec(q, def->centre, vec3_scale(offset, sign * rho, *axis));
      // A point already inside cannot enlarge the box, so the classifier call is saved.
      if (bounds.contains_point(q)) continue;
      // Without loops each remaining extreme is taken; with them, only one that the classifier
      // places inside the face.
      if (loops == nullptr || face_classifier_inside(&q, loops, def)) bounds.unite(Box3(q));
    }
  }
  *out = bounds;
  return out;
}
