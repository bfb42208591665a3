#pragma once
// A singular point of an intersection filed in a found-point set: its conic with the branch
// directions and the attachment slots through which the tracer's chains leave (even slots) and
// end (odd slots). Slot 0 belongs to the first direction, 1 to the second, 2 and 3 to their
// negations; grown slots only carry parity.

#include <vector>

#include "pointeval/local_models/found_point_set.h"

class MarchedChain;

// Values of ConicArc::kind.
enum ConicArcKind {
  ARC_KIND_CROSSING = 0,    // crossing branches
  ARC_KIND_POINT_LIKE = 1,  // no usable second-order part: chains attach by parity only
  ARC_KIND_FINISHED = 2,    // its attachments moved to another arc
};

class ConicArc : public FoundPointNode {
 public:
  // Takes ownership of point (the caller passes a clone); four free slots.
  ConicArc(Conic2 *point, double merge_radius);

  ConicArc *next_arc() const { return static_cast<ConicArc *>(next); }
  // The direction of slot i; 3 and every other value give the second direction negated.
  ParamVec2 branch_direction(int i) const;
  // Stores value in slot i, growing the slots to hold it; returns i.
  int set_slot(int i, MarchedChain *value);
  // Stores value in the first free slot of the parity (0 even, 1 odd), growing by two slots when
  // all of that parity are taken.
  void attach(int parity, MarchedChain *value);
  // The arc's point takes p's values and the merge radius r; the branch directions of an arc with
  // branches follow p's, keeping their orientation.
  void reset_from(const Conic2 *p, double r);
  // Descending keys order the arc list: arcs without a second order first, then from nearly
  // perpendicular branches (near 0) to nearly tangent ones (near -1).
  double sort_key() const;

  std::vector<MarchedChain *> slots;  // null (free), a chain or one of the two slot marks
  ParamVec2 first_direction, second_direction;
  int kind;
};

// The two singular points are one: their origins agree, or they lie within their axis extents
// and not farther apart than a fixed reach.
int arcs_coincide(const Conic2 *a, const Conic2 *b);
// One-sided: the origins agree, or a's origin lies within b's axis extent.
int origin_within_extent(const Conic2 *a, const Conic2 *b);

