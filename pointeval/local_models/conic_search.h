#pragma once
// The damped search that moves a local conic's origin until the conic has a property there (its
// value, its gradient, its offset from a centre along a direction vanishes), the base of the
// found-point set's conic searches; and small parameter-box helpers.

#include "pointeval/local_models/conic2.h"
#include "runtime/values/param_box.h"

class FoundPointSet;

// One search: a kind gives the step towards the sought point and a measure that is zero exactly
// there and positive elsewhere.
class ConicSearch {
 public:
  // box (normalised parameters) is where the search may move; direction and target serve the
  // kinds that need them.
  ConicSearch(FoundPointSet *owner_, const ParamBox &box_, const ParamVec2 &direction_, double target_)
      : owner(owner_), box(box_), direction(direction_), target(target_) {}
  virtual ~ConicSearch() = default;

  // The displacement of the origin towards the sought point; g_unset_double components for none.
  virtual ParamVec2 step(const Conic2 *point) = 0;
  virtual double measure(const Conic2 *point) = 0;

  FoundPointSet *owner;
  ParamBox box;
  ParamVec2 direction;
  double target;
};

// Runs the search from start; the answer is the owner's point object where it stopped (or null
// when the owner could not make one) and the owner's search_status tells why.
Conic2 *conic_search_run(ConicSearch *search, Conic2 *start);

// Each coordinate clamped into its interval of the box.
Param2 param_box_clamp(const ParamBox &box, const Param2 &p);
// The mids of the two intervals.
Param2 param_box_centre(const ParamBox &box);
// The mean of a and b.
inline Param2 param2_midpoint(const Param2 &a, const Param2 &b) {
  return Param2((a.u + b.u) / 2.0, (a.v + b.v) / 2.0);
}
