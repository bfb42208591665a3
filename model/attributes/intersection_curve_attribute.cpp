/*
 * Holds the intersection curves of a face against one partner face as an owned list, from
 * construction until the destructor frees them. Backups carry no curves, so notify_rollback moves
 * the list across before an undo swaps the fields. The file and copy methods only call
 * SystemAttribute, so neither partner nor curves pass through them.
 */
#include "model/attributes/intersection_curve_attribute.h"

#include <cstdlib>

#include "model/attributes/surface_intersection.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/face.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"

int g_type_intersection_curve_attribute = TYPE_CODE_UNREGISTERED;

MODEL_CLASS_DEFINE(IntersectionCurveAttribute);

IntersectionCurveAttribute::IntersectionCurveAttribute(Face *owner_face, Face *partner,
                                                       SurfaceIntersection *first_curve) {
  partner_object = partner;
  curves = first_curve;
  link_at_head(owner_face);
}

IntersectionCurveAttribute::~IntersectionCurveAttribute() {
  on_destroy();
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  while (curves != nullptr) {
    guard.step(curves);
    SurfaceIntersection *record = curves;
    // The successor is fetched first, because the record cannot be read once it is destroyed.
    curves = surface_intersection_next(record);
    // Two steps per record: destroy deals with its contents, then std::free returns the record
    // itself. The records must therefore come from malloc or its relatives, not from new.
    surface_intersection_destroy(record);
    std::free(record);
  }
}

// Take an attribute with list L and a backup with null. The backup is given L and the attribute
// null; after the swap the attribute has L again and the backup null. Clearing the attribute's
// pointer keeps the two from both freeing L.
void IntersectionCurveAttribute::notify_rollback(int kind, ModelObject *other) {
  if (kind != ROLLBACK_CHANGED) return;
  // The swap that follows gives this attribute the backup's fields.
  static_cast<IntersectionCurveAttribute *>(other)->curves = curves;
  curves = nullptr;
}

void IntersectionCurveAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  if (stream == nullptr) return;
  topology_print_ref(stream, "partner", partner_object, 0);
  std::fprintf(stream, "  curves: %s\n", curves != nullptr ? "listed" : "none");
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  // The guard sees each record before it is printed, so a list that loops back is caught rather
  // than printed endlessly.
  for (const SurfaceIntersection *record = curves; record != nullptr; record = surface_intersection_next(record)) {
    guard.step(record);
    surface_intersection_print(record, stream);
    std::fputs("  --\n", stream);
  }
}

void IntersectionCurveAttribute::collect_references(ObjectList *list) const {
  SystemAttribute::collect_references(list);
}

void IntersectionCurveAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void IntersectionCurveAttribute::restore_data() { SystemAttribute::restore_data(); }

void IntersectionCurveAttribute::copy_data(ObjectList *index, const IntersectionCurveAttribute &source) {
  SystemAttribute::copy_data(index, source);
}

void IntersectionCurveAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
