// Filling a fresh curve's nodes one at a time: the builders of chained Bezier samples set each
// node with the knot it starts, or share the previous one.

#include <cmath>

#include "splinelib/core/spl_internal.h"

using spl_detail::chain_changed;
using spl_detail::curve_width;

int spl_curve_begin_nodes(SplCurve *curve, double t0, const double *point, double tolerance) {
  (void)tolerance;  // the first knot has no neighbour to merge with
  if (curve == nullptr || point == nullptr || curve->first_node == nullptr) return -1;
  SplCurveNode *first = curve->first_node;
  double *knot = first->knot;
  if (knot == nullptr) knot = spl_knot_create(t0);
  *knot = t0;
  // The phantoms of the clamped start share node 0's knot.
  for (SplCurveNode *n = first; n != nullptr; n = n->prev) n->knot = knot;
  spl_vec_copy(point, first->point, curve_width(curve));
  curve->cursor = first;
  chain_changed(curve);
  return 0;
}

int spl_curve_add_node(SplCurve *curve, const double *knot, const double *point,
                       double tolerance) {
  if (curve == nullptr || point == nullptr || curve->cursor == nullptr) return -1;
  SplCurveNode *previous = curve->cursor;
  SplCurveNode *node = previous->next;
  if (node == nullptr || previous->knot == nullptr) return -1;
  if (knot == nullptr || std::fabs(*knot - *previous->knot) <= tolerance) {
    node->knot = previous->knot;
  } else {
    node->knot = spl_knot_create(*knot);
  }
  spl_vec_copy(point, node->point, curve_width(curve));
  curve->cursor = node;
  chain_changed(curve);
  return 0;
}
