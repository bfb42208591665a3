/*
 * Gathers the crossings of a ray with a face's loops into one list, then turns a chosen crossing,
 * or the stretch of ray around a parameter, into an answer. Constructing PifCrossings fills the
 * list; the verdict functions read only the positions, parameters and side relations stored in it.
 */
#include "operations/faces/point_in_face_rays.h"

#include "curveint/edge_face_intersect.h"
#include "geometry/curves/curve_def.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/loop.h"
#include "operations/faces/point_in_face.h"

PifCrossings::PifCrossings(Loop *first_loop, int all_loops, const Transform *t,
                           const SurfaceDef *cutter, CurveDef *ray, IntersectionEndPoint *start,
                           IntersectionEndPoint *end, const Box3 &search_box)
    : record_(new SurfaceIntersection(ray, nullptr, start, end)) {
  for (Loop *loop = first_loop; loop != nullptr; loop = all_loops != 0 ? loop->next : nullptr) {
    edge_face_intersect(loop->first_half_edge, t, cutter, record_.get(), &hits_.holder, &search_box);
  }
}

PifCrossings::~PifCrossings() = default;

void PifCrossings::HitList::drop_before(CurveSurfaceHit *first_kept) {
  while (holder.first != nullptr && holder.first != first_kept) {
    CurveSurfaceHit *dropped = holder.first;
    holder.first = dropped->next;
    delete dropped;
  }
}

int pif_state_verdict(int state) {
  if (state == BS_INSIDE) return PIF_INSIDE;
  if (state == BS_OUTSIDE) return PIF_OUTSIDE;
  return PIF_UNDECIDED;
}

int pif_hit_verdict(const CurveSurfaceHit *hit, const Point3 &point) {
  if (hit == nullptr) return PIF_UNDECIDED;
  Vector3 gap;
  // Comes before the state, which describes the ray and not a point lying on the crossing itself.
  if (vec3_length(point3_diff(gap, hit->position, point)) < g_resolution) return PIF_ON_BOUNDARY;
  return pif_state_verdict(hit->side_a.relation);
}

bool pif_along_boundary(const CurveSurfaceHit *list, double param, double tolerance, bool closed) {
  const CurveSurfaceHit *previous = nullptr;
  for (const CurveSurfaceHit *hit = list; hit != nullptr; previous = hit, hit = hit->next) {
    // The first crossing not behind param decides: with crossings at 1 and 3, param 2 is judged by
    // the one at 3.
    if (param > hit->param + tolerance) continue;
    if (hit->side_a.relation != BS_ON) return false;
    return previous != nullptr || closed;
  }
  // Beyond the last crossing only a closed ray runs on, back to the first.
  return previous != nullptr && closed && previous->side_b.relation == BS_ON;
}
