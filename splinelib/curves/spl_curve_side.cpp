// One-sided evaluation at a knot: the cursor chooses which span's polynomial is evaluated.

#include "splinelib/spline_library.h"

int spl_curve_set_side(SplCurve *curve, int side) {
  if (curve == nullptr || curve->cursor == nullptr || curve->end_node == nullptr) return -1;
  SplCurveNode *node = curve->cursor;
  const double *knot = node->knot;
  // The last node of the knot's run starts the span on the right ...
  SplCurveNode *last = node;
  while (last->next != nullptr && last->next->knot == knot) last = last->next;
  // ... and the node before the run's first ends the span on the left.
  SplCurveNode *first = node;
  while (first->prev != nullptr && first->prev->knot == knot) first = first->prev;
  if (side > 0) {
    if (last == curve->end_node || *last->knot >= *curve->end_node->knot) return -1;
    curve->cursor = last;
    return 0;
  }
  SplCurveNode *left = first->prev;
  if (left == nullptr || *knot <= *curve->first_node->knot) return -1;
  curve->cursor = left;
  return 0;
}
