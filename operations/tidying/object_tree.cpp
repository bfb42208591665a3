/*
 * Lists what an object reaches by gathering its whole closure first and filtering it by class
 * afterwards, so that an object of a left-out class still leads on to what it refers to.
 */
#include "operations/tidying/object_tree.h"

#include "geometry/entities/param_curve_entity.h"
#include "model/attributes/attribute.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/model_object.h"
#include "model/objects/object_closure.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/surface_entity.h"

namespace {

// The level-1 classes of geometry and annotation that the listing leaves out.
const int *const UNLISTED_CLASS_CODES[] = {&g_type_code_point_entity,     &g_type_attribute,
                                           &g_type_code_transform_entity, &g_type_param_curve_entity,
                                           &g_type_surface_entity,        &g_type_curve_entity};

// The code at level 1 is compared, so a class derived further down is judged by its level-1
// ancestor.
bool is_listed_class(const ModelObject *object) {
  const int code = object->type_code(1);
  for (const int *unlisted : UNLISTED_CLASS_CODES) {
    if (code == *unlisted) return false;
  }
  return true;
}

}  // namespace

void collect_referenced_objects(ModelObject *object, ObjectList *out) {
  ObjectList closure;
  collect_object_closure(object, &closure);
  const int count = closure.count();
  for (int i = 0; i < count; ++i) {
    ModelObject *entry = closure.get(i);
    // The closure is a separate list, so what out already holds does not cut the walk short.
    if (entry != nullptr && entry != OBJECT_LIST_REMOVED && is_listed_class(entry)) out->add(entry);
  }
}
