// Face boundaries against intersection records.

#include "geometry/entities/face_boundary_intersect_records.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/edge_wall_surface.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"

namespace {

void no_edge_face_intersection(Face *, const Transform *, const SurfaceDef *, SurfaceIntersection *,
                               CurveSurfaceHitHolder *, const Box3 *) {}

}  // namespace

// Starts non-null, so the calls below go through it unchecked; whoever installs a function must
// not set it to null.
BodyWiresFaceIntersect g_body_wires_face_intersect = &no_edge_face_intersection;

SurfaceIntersection *face_boundary_intersect_records(Face *face, const Transform *t,
                                                     const SurfaceDef *face_surface,
                                                     SurfaceIntersection *records,
                                                     CurveSurfaceHitHolder **holders,
                                                     const SurfaceDef *cutter) {
  if (records == nullptr) return nullptr;
  Box3 face_limit;
  face_box(&face_limit, face, t);
  if (cutter != nullptr) {
    Box3 search;
    // Every record gets its holder, even one without a curve, which keeps the counts equal.
    // Starting from an empty list, records A, B, C leave the holders C, B, A.
    for (SurfaceIntersection *r = records; r != nullptr; r = r->next) {
      *holders = new CurveSurfaceHitHolder{*holders, nullptr};
      if (r->curve == nullptr) continue;
      Box3 curve_box;
      search.unite(*r->curve->box_within(&curve_box, &face_limit, nullptr));
    }
    g_body_wires_face_intersect(face, t, cutter, records, *holders, &search);
    return nullptr;
  }
  // The rest is saved before the link is cleared, and the cleared link limits the hook to this one
  // record. A list A, B, C is worked off by three calls, which answer the list from B, the list
  // from C and null.
  SurfaceIntersection *rest = records->next;
  records->next = nullptr;
  *holders = new CurveSurfaceHitHolder{nullptr, nullptr};
  if (records->curve != nullptr) {
    // The wall lives only for this block, so the hook may use it during the call but not keep it.
    const std::unique_ptr<SurfaceDef> wall(
        make_curve_surface_intersector(records->curve, face_surface, records->param_curve_a));
    Box3 search;
    records->curve->box_within(&search, &face_limit, nullptr);
    g_body_wires_face_intersect(face, t, wall.get(), records, *holders, &search);
  }
  return rest;
}
