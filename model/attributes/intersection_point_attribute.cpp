/*
 * Records the hits found on an owner against a partner object, and keeps the attributes in one
 * global list so that flush_all can lose them together. Construction with an owner, restoring and
 * copying add to that list; losing and destruction remove from it, and notify_rollback keeps it in
 * step with undo. Hits are shared: an edge's attribute owns the whole list, while another owner's
 * attribute points into it.
 */
#include "model/attributes/intersection_point_attribute.h"

#include "model/attributes/curve_curve_hit.h"
#include "model/files/model_stream_facade.h"
#include "model/topology/edge.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"

int g_type_intersection_point_attribute = TYPE_CODE_UNREGISTERED;

// Made before the class registers, so that every attribute finds it.
ObjectList g_intersection_point_attrs;

MODEL_CLASS_DEFINE(IntersectionPointAttribute);

// Does not join the global list; restore_data and copy_data add the attribute once the base part
// is filled.
IntersectionPointAttribute::IntersectionPointAttribute() {
  start_param = INTERSECTION_POINT_DEFAULT_START;
  end_param = INTERSECTION_POINT_DEFAULT_END;
}

IntersectionPointAttribute::IntersectionPointAttribute(ModelObject *owner_object, ModelObject *partner,
                                                       CurveCurveHit *first_hit, double start, double end) {
  partner_object = partner;
  hits = first_hit;
  start_param = start;
  end_param = end;
  // Stored now because the destructor needs the answer when the attribute may already be unhooked
  // and have no owner to ask.
  owner_is_edge = topology_is<Edge>(owner_object) ? 1 : 0;
  link_at_head(owner_object);
  g_intersection_point_attrs.add(this);
}

IntersectionPointAttribute::~IntersectionPointAttribute() {
  g_intersection_point_attrs.remove(this);
  // Only an edge's attribute frees hits. For other owners the list is the tail of an edge's list,
  // and freeing it here would free the same records twice.
  if (owner_is_edge == 1) {
    TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
    while (hits != nullptr) {
      guard.step(hits);
      CurveCurveHit *hit = hits;
      // next is read before the hit goes back to the pool. release comes before free_hit, since it
      // deletes the points the hit owns.
      hits = hit->next;
      hit->release();
      CurveCurveHit::free_hit(hit);
    }
  }
}

void IntersectionPointAttribute::flush_all() {
  g_intersection_point_attrs.rewind();
  // lose takes each attribute out of the list; next skips removed entries.
  for (ModelObject *attribute = g_intersection_point_attrs.next(); attribute != nullptr;
       attribute = g_intersection_point_attrs.next())
    attribute->lose();
  g_intersection_point_attrs.clear();
}

void IntersectionPointAttribute::notify_rollback(int kind, ModelObject *other) {
  switch (kind) {
    // Undoing the creation takes the attribute out of use, so flush_all must no longer find it.
    case ROLLBACK_CREATED:
      g_intersection_point_attrs.remove(this);
      break;
    case ROLLBACK_CHANGED:
      // The swap that follows gives this attribute the backup's fields: hand the backup the
      // current hits so that they come back.
      static_cast<IntersectionPointAttribute *>(other)->hits = hits;
      // Cleared so that after the swap the backup has no hits; otherwise both objects would point
      // to the same list and could each free it.
      hits = nullptr;
      break;
    // Any other kind brings the attribute back into use, so it rejoins the global list that lose
    // had taken it from.
    default:
      g_intersection_point_attrs.add(this);
      break;
  }
}

void IntersectionPointAttribute::lose() {
  // The attribute leaves the global list as soon as it is lost, not only when it is destroyed, so
  // a later flush_all does not lose it a second time. The destructor's own remove may then find it
  // already gone.
  g_intersection_point_attrs.remove(this);
  SystemAttribute::lose();
}

void IntersectionPointAttribute::debug_print(FILE *stream) const {
  SystemAttribute::debug_print(stream);
  if (stream == nullptr) return;
  topology_print_ref(stream, "partner", partner_object, 0);
  std::fprintf(stream, "  hits: %s\n", hits != nullptr ? "listed" : "none");
  // Only an edge's list is its own: any other owner's list is the tail of an edge's list that
  // starts at its own hit.
  const bool whole_list = topology_is<Edge>(owner);
  TopologyCycleGuard guard(MSG_TOPOLOGY_LIST_TOO_LONG);
  // For an owner that is not an edge the loop ends after one hit, since the following hits belong
  // to other places on the edge.
  for (const CurveCurveHit *hit = hits; hit != nullptr; hit = whole_list ? hit->next : nullptr) {
    guard.step(hit);
    hit->print_full(stream);
    std::fputs("  --\n", stream);
  }
}

void IntersectionPointAttribute::collect_references(ObjectList *list) const {
  SystemAttribute::collect_references(list);
}

// Only the class name and the base's data are written; hits, partner and parameters are left out.
void IntersectionPointAttribute::save_data(ObjectList *saved) const {
  ms_write_name_more(s_class_name);
  SystemAttribute::save_data(saved);
}

void IntersectionPointAttribute::restore_data() {
  SystemAttribute::restore_data();
  g_intersection_point_attrs.add(this);
}

void IntersectionPointAttribute::copy_data(ObjectList *index, const IntersectionPointAttribute &source) {
  SystemAttribute::copy_data(index, source);
  // A copy is a live attribute of its own, so it is listed separately from source. The hits are
  // not copied, which leaves source as their holder.
  g_intersection_point_attrs.add(this);
}

void IntersectionPointAttribute::fix_pointers_data(ModelObject **table) { SystemAttribute::fix_pointers_data(table); }
