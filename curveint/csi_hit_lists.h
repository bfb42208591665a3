#pragma once
// The frame every curve-surface pair routine shares: classify the given ends of the bounds first,
// compute the meetings over a stretch that may be longer than the bounded piece, then cut the
// list down to the bounds and the box. And the small list operations the routines use. Lists are
// ascending in the curve parameter; the routines take them over and return them, records they
// drop going back to the pool.

#include "geometry/curves/curve_bounds.h"
#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"

class SurfaceDef;

// Owns a list under construction and frees it when an error unwinds past it, so that no partial
// list is ever left behind.
class HitList {
 public:
  explicit HitList(IntersectionPoint *list = nullptr) : head(list) {}
  ~HitList() { lib_free_intersection_points(head); }
  HitList(const HitList &) = delete;
  HitList &operator=(const HitList &) = delete;
  IntersectionPoint *release() {
    IntersectionPoint *list = head;
    head = nullptr;
    return list;
  }
  IntersectionPoint *head;
};

// Every end of kind BOUND_POINT becomes BOUND_ON when the box holds it and the surface contains
// it, else BOUND_OFF. A null bounds raises 19001.
void csi_classify_bound_ends(CurveBounds *bounds, const Box3 *box, const SurfaceDef *surface);

// The answer when the bounded piece lies in the surface: a record at each bounded end, CS_ON
// (CS_ON_BEYOND_BOX outside the box, its outer side undecided); with both ends open one record
// {6, 6} at the start.
IntersectionPoint *csi_coincident_result(const Box3 *box, const CurveBounds *bounds);

// The list cut to the bounds; period 0 for a curve that is not periodic. A coincident piece that
// runs over a bounded end is cut there. Null bounds or an empty list: unchanged.
IntersectionPoint *csi_clip_to_bounds(IntersectionPoint *list, const CurveBounds *bounds, double period);
// Moves the records nearest the ends of kind BOUND_ON onto those ends.
void csi_snap_to_bound_ends(IntersectionPoint *list, const CurveBounds *bounds);
// From from onwards, the record whose parameter is nearest t.
IntersectionPoint *csi_nearest_hit(IntersectionPoint *from, double t);
// The parameters of a periodic curve's list brought into the period window centred on [lo, hi],
// the list reordered to stay ascending; one point seen from both sides of the seam becomes one.
IntersectionPoint *csi_normalise_periodic(IntersectionPoint *list, double lo, double hi, double period);
// Records outside the box are removed, unless they belong to a coincident piece: those stay with
// CS_ON made CS_ON_BEYOND_BOX and every other state undecided. A null box changes nothing.
IntersectionPoint *csi_clip_to_box(IntersectionPoint *list, const Box3 *box);
// The list of the same meetings on the curve with its parameter negated.
IntersectionPoint *csi_reverse_hits(IntersectionPoint *list);
// Inside and outside exchanged in every state.
IntersectionPoint *csi_swap_sides(IntersectionPoint *list);
// The state with inside and outside exchanged.
int csi_swapped_state(int state);
// One point merged into the list: a record whose interval (its range, else its parameter +- dt;
// across the seam for the first and last records of a periodic curve) holds t takes the point's
// position, parameter and states (a state CS_ON is kept, never given), and records that follow
// within dt are removed; otherwise a new record is inserted in order.
IntersectionPoint *csi_insert_hit(IntersectionPoint *list, const Point3 &position, double t, double dt, double period,
                                  int before, int after);
// Unlinks the record after prev (the head when prev is null) from list and returns it to the
// pool; answers the record that followed it.
IntersectionPoint *csi_remove_after(IntersectionPoint **list, IntersectionPoint *prev);
